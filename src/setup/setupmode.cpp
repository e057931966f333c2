#include "setup/setupmode.h"

#include "connection/connectionmanager.h"
#include "core/operator.h"
#include "services/unitservices.h"
#include "unit/unittable.h"

namespace vork {

udppack *SetupMode::connectedCurrent() const
{
    udppack *unit = m_services.units().current();
    return unit && m_services.connections().existingClient(*unit) ? unit : nullptr;
}

bool SetupMode::enter()
{
    udppack *unit = connectedCurrent();
    if (!unit)
        return false;
    Operator &op = m_services.op();
    op.log(QStringLiteral("Sent S Command to Vork Unit ") + unit->ip);
    const QString address = unit->ip;
    if (m_services.connections().link(*unit).command(Command::Setup, 3) != AckResult::Ack) {
        op.log(QStringLiteral("Ack not received"));
        return false;
    }
    op.log(QStringLiteral("Setup mode on"));
    if (m_uploadOption && m_uploadOption()) {
        if (udppack *again = connectedCurrent(); again && again->ip == address)
            upload(*again);
    }
    return true;
}

bool SetupMode::leave(Page)
{
    udppack *unit = connectedCurrent();
    if (!unit)
        return false;
    Operator &op = m_services.op();
    op.log(QStringLiteral("Sent Q Command to Vork Unit ") + unit->ip);
    if (m_services.connections().link(*unit).command(Command::Quit, 3) != AckResult::Ack)
        return false;
    op.log(QStringLiteral("Setup off"));
    return true;
}

bool SetupMode::uploadSetup()
{
    udppack *unit = connectedCurrent();
    return unit && upload(*unit);
}

bool SetupMode::upload(udppack &unit)
{
    Operator &op = m_services.op();
    ConnectionManager &connections = m_services.connections();
    op.log(QStringLiteral("Sent U Command to Vork Unit ") + unit.ip);
    const UnitLink link = connections.link(unit);
    const QString address = unit.ip;
    if (link.command(Command::SetupUpload, 3) != AckResult::Ack)
        return false;
    op.log(QStringLiteral("Upload config request"));
    if (!connections.replies().sink(static_cast<std::uint8_t>(ReplyType::Setup)))
        return true;
    // The record comes next: nothing else is sent before it is in, so no later wait reads its bytes.
    const ReplyWait end = link.awaitReply(ReplyType::Setup, setupRecordWaitMs);
    if (end == ReplyWait::Done)
        return true;
    op.log(QStringLiteral("No configuration received from Vork Unit ") + address
           + (end == ReplyWait::Closed ? QStringLiteral(": ") + ConnectionManager::lostText() : QString()));
    return false;
}

} // namespace vork
