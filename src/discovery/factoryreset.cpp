#include "discovery/factoryreset.h"

#include "connection/commands.h"
#include "connection/connectionmanager.h"
#include "connection/directlink.h"
#include "core/address.h"
#include "core/boundedwait.h"
#include "core/operator.h"
#include "discovery/broadcast.h"
#include "discovery/discoverycycle.h"
#include "discovery/unicast.h"
#include "unit/unitrules.h"
#include "unit/unittable.h"

#include <QPointer>

namespace vork {

namespace {
constexpr int maxRetries = 100; // "Try again?" answered Yes this often is enough
} // namespace

FactoryReset::FactoryReset(Operator &op, TBroadcast &transport, DiscoveryCycle &cycle, QObject *parent)
    : QObject(parent), m_op(op), m_transport(transport), m_cycle(cycle)
{
}

bool FactoryReset::validMacText(const QString &text)
{
    if (text.size() != 12 || !text.startsWith(QLatin1String("0050")))
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

QString FactoryReset::restoredText(const QString &address)
{
    return QStringLiteral("Factory defaults restored for unit ") + address;
}

FactoryReset::Result FactoryReset::run()
{
    m_op.tone(Tone::Button);
    const QString caption = QStringLiteral("Restore Factory Defaults");
    for (int attempt = 0; attempt < maxRetries; ++attempt) {
        QString address;
        if (!m_op.input(caption,
                        QStringLiteral("Enter IP Address of unit to restore using TCP or click Cancel to use UDP "
                                       "(v3.0.0 && above only)"),
                        address))
            break;
        if (isValidUnitIP(address, false))
            return resetByAddress(address);
        if (m_op.ask(address + QStringLiteral(" is an invalid IP address. Try again?")) != Answer::Yes)
            return Result::Invalid;
    }
    QString mac;
    if (!m_op.input(caption, QStringLiteral("Enter MAC Address to restore using UDP or click Cancel to abort"), mac)
        || mac.isEmpty())
        return Result::Cancelled;
    return resetByMac(mac);
}

FactoryReset::Result FactoryReset::resetByAddress(const QString &address)
{
    QPointer<FactoryReset> self(this);
    m_op.setBusy(true);
    bool found = false;
    for (int left = pingTurns; left > 0 && !found; --left) {
        Q_EMIT pingCountChanged(QString::number(left));
        found = ping && ping(address, pingTimeoutMs);
        if (!self) {
            m_op.setBusy(false);
            return Result::Stopped;
        }
        if (!found)
            wait::delay(pingGapMs);
    }
    Q_EMIT pingCountChanged(QString());
    if (!found) {
        m_op.setBusy(false);
        m_op.warning(address + QStringLiteral(" not found on the network"));
        return Result::NotFound;
    }

    m_target = address;
    DirectLink link;
    Result result = Result::Restored;
    if (!link.open(address, port, connectMs)) {
        m_op.log(QStringLiteral("Factory reset: cannot connect to ") + address + QLatin1Char(':')
                 + QString::number(port));
        result = Result::ConnectFailed;
    } else {
        for (char command : {'S', 'c'}) {
            if (!link.commandAcked(command, ackTurns, ackTurnMs)) {
                m_op.log(QStringLiteral("Factory reset of ") + address + QStringLiteral(" stopped: no acknowledgement to ")
                         + QLatin1Char(command));
                result = Result::Stopped;
                break;
            }
        }
        if (result == Result::Restored) {
            link.send(QByteArray(1, static_cast<char>(Command::Reboot)));
            m_op.information(restoredText(address));
        }
        link.close();
    }
    m_target.clear();
    m_op.setBusy(false);
    return result;
}

FactoryReset::Result FactoryReset::resetByMac(const QString &text)
{
    if (!validMacText(text)) {
        m_op.warning(text + QStringLiteral(" is not a valid Brivella MAC address"));
        return Result::Invalid;
    }
    const std::optional<unicast::Mac> mac = unicast::parseMac(text);
    if (!mac)
        return Result::Invalid;
    m_cycle.awaitFactoryReset(text);
    if (!m_macWindowEnds.active()) {
        m_macWindowEnds = m_transport.listen(m_macWindow, TBroadcast::Takes::WindowEnds);
        connect(&m_cycle, &DiscoveryCycle::started, this, [this] { m_macWindowEnds.release(); },
                Qt::SingleShotConnection);
    }
    m_transport.sendTo(udpDestination, unicast::factoryReset(*mac));
    m_op.log(QStringLiteral("Attempting to factory reset ") + text);
    return Result::Requested;
}

ConnectAndReboot::ConnectAndReboot(Operator &op, UnitTable &units, ConnectionManager &connections, QObject *parent)
    : QObject(parent), m_op(op), m_units(units), m_connections(connections)
{
}

bool ConnectAndReboot::closeCurrent()
{
    udppack *u = m_units.current();
    if (!u || !m_connections.isOpen(u))
        return true;
    // The close command without its acknowledgement wait: the unit's close is what counts.
    const UnitLink link = m_connections.link(*u);
    link.send(Command::Close);
    for (int i = 0; i < turns && link.isOpen(); ++i)
        wait::until([&] { return !link.isOpen(); }, turnMs);
    return !link.isOpen();
}

ConnectAndReboot::Result ConnectAndReboot::run(const QString &address)
{
    if (!m_units.current())
        return Result::NoUnit;
    if (!isValidUnitIP(address, false))
        return Result::Invalid;
    QPointer<ConnectAndReboot> self(this);
    m_op.setBusy(true);
    struct Busy
    {
        Operator &op;
        ~Busy() { op.setBusy(false); }
    } busy{m_op};

    const bool closed = closeCurrent();
    if (!self)
        return Result::CloseFailed;
    if (!closed) {
        m_op.warning(QStringLiteral("Failed to Close the Socket. Reboot aborted"));
        return Result::CloseFailed;
    }

    DirectLink client;
    const bool open = client.openRetrying(address, port, turns, turnMs);
    if (!self)
        return Result::ConnectFailed;
    Result result;
    if (open) {
        // The borrowed client logs in for the current unit when that one needs it.
        if (const udppack *current = m_units.current(); current && loginRequired(*current))
            client.send(authenticationText());
        client.send(QByteArray(1, static_cast<char>(Command::Reboot)));
        m_op.information(QStringLiteral("Reboot successful for Vork Unit ") + address);
        result = Result::Rebooted;
    } else {
        m_op.warning(QStringLiteral("Failed to Connect to Vork Unit ") + address);
        result = Result::ConnectFailed;
    }
    wait::delay(turnMs);
    client.close();
    return result;
}

} // namespace vork
