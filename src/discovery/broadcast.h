#pragma once

#include "core/ports.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

class QUdpSocket;

namespace vork {

class Operator;
class TBroadcast;

// Hears what the transport receives while a listening window is open.
class DatagramListener
{
public:
    virtual ~DatagramListener() = default;
    // Buff: the whole 1001-byte buffer, zero past the datagram; NumberBytes: the
    // datagram's length, or -1 when the receive failed or the datagram was longer
    // than the buffer; FromIP: the sender's dotted address.
    virtual void datagramReceived(const QByteArray &Buff, int NumberBytes, const QString &FromIP)
    {
        (void)Buff;
        (void)NumberBytes;
        (void)FromIP;
    }
    virtual void windowEnded() {}
};

// A listener made of two functions, for a caller that listens for a while.
class DatagramHandlers : public DatagramListener
{
public:
    std::function<void(const QByteArray &Buff, int NumberBytes, const QString &FromIP)> onDatagram;
    std::function<void()> onWindowEnd;
    void datagramReceived(const QByteArray &Buff, int NumberBytes, const QString &FromIP) override
    {
        if (onDatagram)
            onDatagram(Buff, NumberBytes, FromIP);
    }
    void windowEnded() override
    {
        if (onWindowEnd)
            onWindowEnd();
    }
};

// A listener's place on the transport; leaving scope takes it out, so nothing
// reaches a listener that is gone, not even from a delivery already running.
class ListenerRegistration
{
public:
    ListenerRegistration() = default;
    ListenerRegistration(ListenerRegistration &&other) noexcept;
    ListenerRegistration &operator=(ListenerRegistration &&other) noexcept;
    ListenerRegistration(const ListenerRegistration &) = delete;
    ListenerRegistration &operator=(const ListenerRegistration &) = delete;
    ~ListenerRegistration();

    bool active() const;
    void release();

private:
    friend class TBroadcast;
    ListenerRegistration(TBroadcast &transport, quint64 id);
    QPointer<TBroadcast> m_transport;
    quint64 m_id = 0;
};

// The program's single UDP endpoint towards the units. Every send names its
// destination. A send opens a listening window of TimeOut ms (further sends
// join it); datagrams are handed to the listeners one at a time, only while a
// window is open; the window's end is told once, never in the middle of a delivery.
//
// Who hears what: each datagram and each window end goes to the listeners from
// the most recently registered down to the oldest. A listener registered as
// taking an event is the last to hear it: the older ones (the discovery cycle,
// registered for good) miss it for as long as that registration lasts. A query
// of a feature's own takes what the cycle must not see; a listener taking
// nothing only watches, ahead of the cycle. A listener registered during a
// delivery hears from the next event on; one whose registration ends during a
// delivery hears nothing more.
class TBroadcast : public QObject
{
    Q_OBJECT
public:
    static constexpr int bufferSize = 1001;

    // What a listener takes from the older ones.
    enum class Takes : std::uint8_t { Nothing = 0, Datagrams = 1, WindowEnds = 2, Everything = 3 };

    static QString limitedBroadcast() { return QStringLiteral("255.255.255.255"); }

    explicit TBroadcast(Operator &op, QObject *parent = nullptr);
    ~TBroadcast() override;

    QString LocalIP() const { return m_localIP; }
    void setLocalIP(const QString &ip);
    int LocalPort() const { return m_localPort; }
    void setLocalPort(int port);
    int RemotePort() const { return m_remotePort; }
    void setRemotePort(int port) { m_remotePort = port; }
    int TimeOut() const { return m_timeOut; }
    void setTimeOut(int ms) { m_timeOut = ms; }

    [[nodiscard]] ListenerRegistration listen(DatagramListener &listener, Takes takes = Takes::Nothing);
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }

    // Sends buffer to address (dotted IPv4) on RemotePort.
    void sendTo(const QString &address, const QByteArray &buffer);
    void SendBroadCast(const QByteArray &buffer) { sendTo(limitedBroadcast(), buffer); }

    // True from the send that opens a window until its end has been handled.
    bool windowOpen() const { return m_windowRunning; }
    // The port the socket is actually bound to (the system's choice for LocalPort 0).
    quint16 boundPort() const;
    // Whether the last (re)open bound LocalIP:LocalPort; the system's reason when not.
    bool bound() const { return m_bound; }
    QString bindError() const { return m_bindError; }
    // Why the last send did not go out whole; empty when it did.
    QString sendError() const { return m_sendError; }

    // IPv4 addresses of the interfaces that are up, loopback last.
    static QStringList GetInterfaceList();

private:
    friend class ListenerRegistration;
    struct Listener
    {
        quint64 id;
        DatagramListener *listener;
        Takes takes;
    };
    void unlisten(quint64 id);
    // The listeners an event goes to, newest first, as they stand when it starts.
    std::vector<quint64> hearers(Takes kind) const;
    DatagramListener *listenerOf(quint64 id) const;

    void openSocket();
    void closeSocket();
    void readPending();
    void windowEnded();

    Operator &m_op;
    QString m_localIP;
    int m_localPort = utilityUdpPort;
    int m_remotePort = unitUdpPort;
    int m_timeOut = 500;
    std::vector<Listener> m_listeners; // oldest first
    quint64 m_nextListenerId = 1;

    QPointer<QUdpSocket> m_socket;
    QByteArray m_lastSend;
    QTimer m_windowTimer;
    QTimer m_pollTimer;
    bool m_windowRunning = false;
    bool m_delivering = false;  // inside a datagram's delivery
    bool m_endPending = false;  // the window ran out during a delivery
    bool m_bound = false;
    QString m_bindError;
    QString m_sendError;
};

} // namespace vork
