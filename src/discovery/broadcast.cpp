#include "discovery/broadcast.h"

#include "core/operator.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace vork {

namespace {
// Datagrams handled in one turn before the event loop gets a say again.
constexpr int maxDatagramsPerTurn = 256;
// A readiness notice can be lost once the socket was read outside readyRead
// (the queued drain at a window's start), so an open window also polls.
constexpr int pollIntervalMs = 2;
} // namespace

ListenerRegistration::ListenerRegistration(TBroadcast &transport, quint64 id) : m_transport(&transport), m_id(id) {}

ListenerRegistration::ListenerRegistration(ListenerRegistration &&other) noexcept
    : m_transport(other.m_transport), m_id(other.m_id)
{
    other.m_transport.clear();
    other.m_id = 0;
}

ListenerRegistration &ListenerRegistration::operator=(ListenerRegistration &&other) noexcept
{
    if (this != &other) {
        release();
        m_transport = other.m_transport;
        m_id = other.m_id;
        other.m_transport.clear();
        other.m_id = 0;
    }
    return *this;
}

ListenerRegistration::~ListenerRegistration()
{
    release();
}

bool ListenerRegistration::active() const
{
    return m_transport && m_transport->listenerOf(m_id);
}

void ListenerRegistration::release()
{
    if (m_transport)
        m_transport->unlisten(m_id);
    m_transport.clear();
    m_id = 0;
}

TBroadcast::TBroadcast(Operator &op, QObject *parent) : QObject(parent), m_op(op)
{
    m_windowTimer.setSingleShot(true);
    m_windowTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_windowTimer, &QTimer::timeout, this, [this] {
        if (m_delivering)
            m_endPending = true; // ended as soon as the running delivery returns
        else
            windowEnded();
    });
    m_pollTimer.setInterval(pollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &TBroadcast::readPending);
}

TBroadcast::~TBroadcast()
{
    closeSocket();
}

ListenerRegistration TBroadcast::listen(DatagramListener &listener, Takes takes)
{
    const quint64 id = m_nextListenerId++;
    m_listeners.push_back({id, &listener, takes});
    return ListenerRegistration(*this, id);
}

void TBroadcast::unlisten(quint64 id)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->id == id) {
            m_listeners.erase(it);
            return;
        }
    }
}

DatagramListener *TBroadcast::listenerOf(quint64 id) const
{
    for (const Listener &l : m_listeners) {
        if (l.id == id)
            return l.listener;
    }
    return nullptr;
}

std::vector<quint64> TBroadcast::hearers(Takes kind) const
{
    std::vector<quint64> ids;
    for (auto it = m_listeners.rbegin(); it != m_listeners.rend(); ++it) {
        ids.push_back(it->id);
        if (static_cast<std::uint8_t>(it->takes) & static_cast<std::uint8_t>(kind))
            break;
    }
    return ids;
}

void TBroadcast::setLocalIP(const QString &ip)
{
    m_localIP = ip;
    openSocket();
}

void TBroadcast::setLocalPort(int port)
{
    m_localPort = port;
    openSocket();
}

quint16 TBroadcast::boundPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void TBroadcast::closeSocket()
{
    if (!m_socket)
        return;
    // Cut the socket off before it goes, so no queued readyRead reaches a closed descriptor.
    // Deferred deletion: this may run inside the socket's own readyRead.
    m_socket->disconnect(this);
    m_socket->close();
    m_socket->deleteLater();
    m_socket.clear();
}

void TBroadcast::openSocket()
{
    closeSocket();
    auto *socket = new QUdpSocket(this);
    m_socket = socket;
    QHostAddress address(QHostAddress::AnyIPv4);
    if (!m_localIP.isEmpty())
        address = QHostAddress(m_localIP);
    m_bound = !address.isNull() && address.protocol() == QAbstractSocket::IPv4Protocol
              && socket->bind(address, static_cast<quint16>(m_localPort));
    m_bindError.clear();
    if (!m_bound) {
        m_bindError = address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol
                          ? QStringLiteral("not an IPv4 address")
                          : socket->errorString();
        m_op.log(QStringLiteral("UDP bind to ") + (m_localIP.isEmpty() ? QStringLiteral("0.0.0.0") : m_localIP)
                 + QLatin1Char(':') + QString::number(m_localPort) + QStringLiteral(" failed: ") + m_bindError);
    }
    // Qt enables broadcasting on its UDP sockets; readiness is handled per window.
    connect(socket, &QUdpSocket::readyRead, this, &TBroadcast::readPending);
    if (m_windowRunning)
        QMetaObject::invokeMethod(this, &TBroadcast::readPending, Qt::QueuedConnection);
}

void TBroadcast::sendTo(const QString &address, const QByteArray &buffer)
{
    m_lastSend = buffer;
    if (!m_socket)
        openSocket();

    const bool opening = !m_windowRunning;
    if (opening) {
        m_windowRunning = true;
        m_endPending = false;
        // Datagrams that waited since the last window come first.
        QMetaObject::invokeMethod(this, &TBroadcast::readPending, Qt::QueuedConnection);
    }

    const QHostAddress destination(address);
    qint64 sent = -1;
    if (!destination.isNull())
        sent = m_socket->writeDatagram(buffer, destination, static_cast<quint16>(m_remotePort));

    if (opening) {
        m_windowTimer.start(qMax(0, m_timeOut));
        m_pollTimer.start();
    }

    m_sendError.clear();
    if (sent != buffer.size()) {
        m_sendError = destination.isNull() ? QStringLiteral("not an address: ") + address
                                           : m_socket->errorString();
        m_op.error(QStringLiteral("Error sending UDP Packet"));
    }
}

void TBroadcast::readPending()
{
    if (!m_windowRunning || m_delivering || !m_socket)
        return;

    int handled = 0;
    while (m_windowRunning && !m_endPending && m_socket && m_socket->hasPendingDatagrams()) {
        if (++handled > maxDatagramsPerTurn)
            break; // the poll picks up the rest
        QByteArray buff(bufferSize, '\0');
        const qint64 size = m_socket->pendingDatagramSize();
        QHostAddress from;
        const qint64 got = m_socket->readDatagram(buff.data(), bufferSize, &from);
        int numberBytes = static_cast<int>(got);
        if (got < 0 || size > bufferSize)
            numberBytes = -1; // failed, or longer than the buffer: the rest is lost
        const QString fromIP = QHostAddress(from.toIPv4Address()).toString();

        // The socket, this window and the listeners may change inside a listener (it may
        // breathe): each is looked up again before it is called.
        const std::vector<quint64> ids = hearers(Takes::Datagrams);
        const QPointer<TBroadcast> self(this);
        m_delivering = true;
        for (const quint64 id : ids) {
            if (DatagramListener *l = listenerOf(id))
                l->datagramReceived(buff, numberBytes, fromIP);
            if (!self)
                return;
        }
        m_delivering = false;
    }
    if (m_endPending) {
        m_endPending = false;
        windowEnded();
    }
}

void TBroadcast::windowEnded()
{
    m_windowTimer.stop();
    m_pollTimer.stop();
    m_windowRunning = false;
    const QPointer<TBroadcast> self(this);
    for (const quint64 id : hearers(Takes::WindowEnds)) {
        if (!self)
            return;
        if (DatagramListener *l = listenerOf(id))
            l->windowEnded();
    }
}

QStringList TBroadcast::GetInterfaceList()
{
    QStringList list;
    QStringList loopback;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp))
            continue;
        const bool isLoopback = flags & QNetworkInterface::IsLoopBack;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QHostAddress a = entry.ip();
            if (a.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            (isLoopback ? loopback : list).append(a.toString());
        }
    }
    return list + loopback;
}

} // namespace vork
