#include "setup/setupclock.h"

#include "connection/commandreplies.h"
#include "connection/connectionmanager.h"
#include "connection/operation.h"
#include "core/operator.h"
#include "services/unitservices.h"
#include "unit/announcement.h"
#include "unit/unittable.h"


namespace vork {

namespace {
constexpr int firstYear = 100;  // century 1
constexpr int lastYear = 9898;  // century 98, year 98
} // namespace

bool SetupClock::read()
{
    Operator &op = m_services.op();
    ConnectionManager &connections = m_services.connections();
    op.tone(Tone::Button);
    ScopedOperation operation(m_services.operations(), op, QStringLiteral("Clock"));
    udppack *unit = m_services.units().current();
    if (!operation.admitted() || !unit || !connections.isOpen(unit))
        return false;
    op.log(QStringLiteral("Sent T Command to Vork Unit ") + unit->ip);
    if (connections.link(*unit).command(Command::ClockRead, ackSeconds) != AckResult::Ack) {
        op.tone(Tone::Error);
        return false;
    }
    return true;
}

SetupClock::SetOutcome SetupClock::setClock(const QDateTime &t)
{
    using Step = SetOutcome::Step;
    Operator &op = m_services.op();
    ConnectionManager &connections = m_services.connections();
    UnitTable &units = m_services.units();
    op.tone(Tone::Button);
    // The pickers are checked before anything goes: the unit's clock holds years of its own range only.
    if (!t.isValid() || t.date().year() < firstYear || t.date().year() > lastYear) {
        op.tone(Tone::Error);
        return {};
    }
    ScopedOperation operation(m_services.operations(), op, QStringLiteral("Clock"));
    udppack *unit = units.current();
    if (!operation.admitted() || !unit || !connections.isOpen(unit))
        return {};
    operation.hold(*unit, connections);
    const QString address = unit->ip;
    op.log(QStringLiteral("Sent t Command to Vork Unit ") + address);
    if (const AckResult a = connections.link(*unit).command(Command::ClockSet, ackSeconds); a != AckResult::Ack) {
        op.tone(Tone::Error);
        return {Step::Command, a};
    }
    unit = operation.unit(units, connections);
    const UnitLink link = unit ? connections.link(*unit) : UnitLink();
    if (!link.isOpen()) {
        op.tone(Tone::Error);
        return {Step::Block, AckResult::Closed};
    }
    QByteArray bytes;
    writeDtpack(bytes, dtpackFromDateTime(t));
    if (const AckResult a = link.data(bytes, ackSeconds, QStringLiteral("Sent Updated Time Data to ") + address);
        a != AckResult::Ack) {
        op.tone(Tone::Error);
        return {Step::Block, a};
    }
    op.log(QStringLiteral("Vork Unit ") + address + QStringLiteral(" Date/Time set to \"") + CommandReplies::clockLabel(t)
           + QLatin1Char('"'));
    return {Step::Done, AckResult::Ack};
}

} // namespace vork
