#include "history/historymode.h"

#include "connection/connectionmanager.h"
#include "core/boundedwait.h"
#include "core/operator.h"
#include "services/unitservices.h"
#include "unit/unittable.h"

namespace vork {

udppack *HistoryMode::connectedCurrent() const
{
    udppack *unit = m_services.units().current();
    return unit && m_services.connections().existingClient(*unit) ? unit : nullptr;
}

bool HistoryMode::enter()
{
    wait::pump(10);
    udppack *unit = connectedCurrent();
    return unit && enterOn(*unit) == AckResult::Ack;
}

AckResult HistoryMode::enterOn(udppack &unit)
{
    Operator &op = m_services.op();
    op.log(QStringLiteral("Sent H Command to Vork Unit ") + unit.ip);
    const AckResult a = m_services.connections().link(unit).command(Command::History, 3);
    if (a == AckResult::Ack)
        op.log(QStringLiteral("History on"));
    return a;
}

bool HistoryMode::leave(Page)
{
    udppack *unit = connectedCurrent();
    return unit && leaveOn(*unit) == AckResult::Ack;
}

AckResult HistoryMode::leaveOn(udppack &unit)
{
    Operator &op = m_services.op();
    op.log(QStringLiteral("Sent History Quit Command to Vork Unit ") + unit.ip);
    const AckResult a = m_services.connections().link(unit).command(Command::HistoryQuit, 3);
    if (a == AckResult::Ack)
        op.log(QStringLiteral("History off"));
    return a;
}

} // namespace vork
