#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace vork {

class UnitMode;
class UnitServices;
struct udppack;

// The configuration block that heads a history export.
namespace setupexport {

struct Configuration
{
    QByteArray block;   // the block as the file holds it, password bytes zero
    bool fresh = false; // the unit sent its record for this export
};

QString failedText(); // "Failed to retrieve setup info"

// Asks the unit for its setup record afresh and builds the block from it. A unit takes 'U' only in
// setup mode, so the mode it is in (modeIn, may be null) is left first and entered again after;
// a unit that does not leave that mode is asked nothing, since the bytes would be read as part
// of that mode's traffic. When the record does not come, the operator is told and the block is
// made from the record last received from this unit on this connection (zeros when none came).
// The password is written as zeros: the file may be mailed or uploaded.
// unit finds the unit again after each wait (null once it is gone).
Configuration forExport(UnitServices &services, const std::function<udppack *()> &unit, UnitMode *modeIn);

// The block of a record (the common in-memory layout), password bytes zeroed.
QByteArray blockWithoutPassword(const QByteArray &record);

} // namespace setupexport
} // namespace vork
