#include "history/historyexport.h"

#include "core/csvfield.h"
#include "unit/records.h"
#include "unit/unitrules.h"

namespace vork::historyexport {

namespace {

constexpr char crlf[] = "\r\n";

QByteArray field(const QString &text)
{
    return csv::field(text);
}

QByteArray hexByte(std::uint8_t b)
{
    return QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
}

QByteArray line(const QStringList &cells)
{
    QByteArray out;
    for (int i = 0; i < cells.size(); ++i) {
        if (i)
            out += ',';
        csv::appendField(out, cells.at(i));
    }
    return out + crlf;
}

} // namespace

QByteArray unitBlock(const udppack &unit)
{
    QByteArray out;
    const auto add = [&](const char *name, const QByteArray &value) { out += QByteArray(",") + name + ',' + value + crlf; };
    add("Description", field(unit.desc));
    add("Version", field(unit.vnumber));
    add("Build Date", field(unit.vbuild));
    add("MAC Address", field(unit.mac));
    add("IP Address", field(unit.ip));
    add("Readers", QByteArray::number(unit.ver.vrcnt));
    add("Address", QByteArray::number(unit.naddr));
    add("Flash Mfg", "0x" + hexByte(unit.flash_mfg));
    add("Flash Type", "0x" + hexByte(unit.flash_typ));
    add("Boot M", field(unit.blv));
    if (versionNumber(unit.ver) >= 500) {
        add("Boot A", QByteArray::number(unit.bla));
        add("Boot B", QByteArray::number(unit.blb));
    }
    return out + crlf;
}

QByteArray historyFile(const QByteArray &configurationBlock, const udppack &unit, const std::vector<DataPack> &records,
                       HistoryCellContext context, const QStringList &header)
{
    QByteArray out = configurationBlock;
    out += unitBlock(unit);
    out += line(header);
    out += QByteArray(historyColumnCount - 1, ',') + crlf;
    context.readerAddress = false;
    context.exporting = true;
    out.reserve(out.size() + qsizetype(records.size()) * 96);
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (int col = 0; col < historyColumnCount; ++col) {
            if (col)
                out += ',';
            csv::appendField(out, historyCellText(records[i], int(i) + 1, HistoryColumn(col), context));
        }
        out += crlf;
    }
    return out;
}

QByteArray gridFile(const QStringList &header, const std::vector<QStringList> &rows)
{
    QByteArray out = line(header);
    for (const QStringList &row : rows)
        out += line(row);
    return out;
}

QString defaultName(Grid grid, const QString &mac, const QDate &date, const QString &shortDateFormat)
{
    // The date in the short format, with "." wherever the format separates its parts.
    QString format = shortDateFormat;
    for (QChar &c : format)
        if (!c.isLetter())
            c = QLatin1Char('.');
    const QString day = date.toString(format);
    switch (grid) {
    case Grid::History: return mac.isEmpty() ? QString() : QStringLiteral("H.") + mac + QLatin1Char('.') + day;
    case Grid::Monitor: return mac.isEmpty() ? QString() : QStringLiteral("M.") + mac + QLatin1Char('.') + day;
    case Grid::UnitList: return QStringLiteral("DL.") + day;
    }
    return {};
}

} // namespace vork::historyexport
