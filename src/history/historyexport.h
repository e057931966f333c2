#pragma once

#include "history/historycells.h"
#include "unit/eventrecord.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace vork {

struct udppack;

// The comma-separated files the grids leave the program as: lines end in CR LF, fields are
// joined by ",", text is 8-bit. A field holding ",", '"' or a line break is quoted, and one a
// spreadsheet would run as a formula is written "'..." (core/csvfield.h).
namespace historyexport {

enum class Grid { History, Monitor, UnitList };

// The unit's identity block of a history export, ending with its empty line.
QByteArray unitBlock(const udppack &unit);

// A history export: the unit's configuration block (as the setup files write it), the unit block,
// the header (as the grid shows it), a line of seven empty fields and one line per record in grid
// order, readers as their index and errors as their bare code.
QByteArray historyFile(const QByteArray &configurationBlock, const udppack &unit, const std::vector<DataPack> &records,
                       HistoryCellContext context, const QStringList &header);

// Any other grid: its header cells, then one line per row of cells.
QByteArray gridFile(const QStringList &header, const std::vector<QStringList> &rows);

// "H." / "M." + the MAC address + "." + the date with "." between its parts; "DL." + date for
// the unit list. Empty for the history and monitor grids without a unit.
QString defaultName(Grid grid, const QString &mac, const QDate &date, const QString &shortDateFormat);

} // namespace historyexport
} // namespace vork
