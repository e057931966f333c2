#include "netstat/netstatrequest.h"

#include "core/operator.h"
#include "discovery/discoverycycle.h"
#include "services/unitservices.h"
#include "unit/unittable.h"

namespace vork {

NetstatRequest::NetstatRequest(UnitServices &services, QObject *parent) : QObject(parent), m_services(services)
{
    m_limit.setSingleShot(true);
    m_limit.setInterval(answerWaitMs);
    connect(&m_limit, &QTimer::timeout, this, &NetstatRequest::giveUp);
    connect(&services.cycle(), &DiscoveryCycle::netstatReceived, this, &NetstatRequest::received);
    // Only watches: the cycle still hears every window end.
    m_windowWatch.onWindowEnd = [this] {
        if (m_pending)
            giveUp();
    };
    m_watching = services.transport().listen(m_windowWatch);
}

bool NetstatRequest::send()
{
    const udppack *unit = m_services.units().current();
    if (!unit) {
        m_entries.clear();
        Q_EMIT cleared();
        return false;
    }
    return sendTo(*unit);
}

bool NetstatRequest::sendTo(const udppack &unit)
{
    DiscoveryCycle &cycle = m_services.cycle();
    if (m_pending)
        cycle.cancelResult(DiscoveryCycle::ResultKind::Netstat);
    m_pending = false;
    m_limit.stop();
    m_entries.clear();
    m_answerLength = 0;
    m_answered = false;
    Q_EMIT cleared();
    const QByteArray datagram = netstat::request(unit.mac);
    if (datagram.isEmpty()) {
        m_services.op().log(QStringLiteral("Netstat not asked: Vork Unit ") + unit.ip
                            + QStringLiteral(" has no valid MAC address"));
        return false;
    }
    m_pending = true;
    m_address = unit.ip;
    cycle.awaitResult(DiscoveryCycle::ResultKind::Netstat, m_address);
    m_limit.start();
    m_services.transport().sendTo(m_address, datagram);
    return true;
}

void NetstatRequest::received(const QByteArray &buff, int count, const QString &sender, bool failed)
{
    if (!m_pending || sender != m_address)
        return;
    m_services.cycle().cancelResult(DiscoveryCycle::ResultKind::Netstat);
    m_pending = false;
    m_address.clear();
    m_limit.stop();
    if (failed) {
        m_entries.clear();
        m_answerLength = 0;
        m_services.op().log(noReplyText());
        Q_EMIT finished(false);
        return;
    }
    m_answered = true;
    m_answerLength = count;
    m_entries = netstat::decode(buff, count);
    Q_EMIT finished(true);
}

void NetstatRequest::giveUp()
{
    if (!m_pending)
        return;
    m_services.cycle().cancelResult(DiscoveryCycle::ResultKind::Netstat);
    m_pending = false;
    m_address.clear();
    m_limit.stop();
    m_services.op().log(noReplyText());
    Q_EMIT finished(false);
}

} // namespace vork
