#pragma once

#include "connection/commands.h"

#include <QString>

namespace vork {

struct udppack;

// The one-line reports of a unit action that did not end well, in the operator's words:
// "Line 17 (127.0.0.30) refused Upload", "... did not answer Upload within 3 s",
// "... link lost during Upload".
namespace actionreport {

// The unit as the operator knows it: its description and address, or "Vork Unit" and address.
QString unitName(const udppack &unit);
// What the operator asked for when the command went out ("Upload", "Read Clock"...).
QString actionName(Command command);
// A wait's bound as the operator reads it: "3 s", "0.5 s".
QString seconds(int ms);

QString refused(const udppack &unit, Command command);
QString unanswered(const udppack &unit, Command command, int ms);
QString linkLost(const udppack &unit, Command command);
// The link dropped while no command was waiting for an answer.
QString linkLost(const udppack &unit);

} // namespace actionreport
} // namespace vork
