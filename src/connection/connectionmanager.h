#pragma once

#include "connection/commands.h"
#include "connection/replyrouter.h"
#include "connection/unitlink.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class QTcpSocket;
class QTimer;

namespace vork {

class Operator;
class ProtocolVariant;
class UnitClient;
class UnitTable;
struct udppack;

// One TCP connection per unit on its command port: opening with a reachability
// check and a bound, the acknowledgement wait every command uses, the read
// dispatcher that hands assembled reply blocks to their sinks, and closing.
class ConnectionManager : public QObject
{
    Q_OBJECT
public:
    using Ping = std::function<bool(const QString &host, int timeoutMs)>;

    ConnectionManager(Operator &op, UnitTable &units, ProtocolVariant &variant, Ping ping, QObject *parent = nullptr);
    ~ConnectionManager() override;

    ReplyRouter &replies() { return m_router; }

    // The unit's client, made on first use; null for a record outside the table.
    UnitClient *client(udppack &unit);
    UnitClient *existingClient(const udppack &unit) const;
    // The unit's link, made on first use; an empty link for a record outside the table.
    UnitLink link(udppack &unit);
    bool isOpen(const udppack *unit) const;
    // Which connection of the unit is open (changes on every connect), 0 when none.
    quint64 connectionSerial(const udppack &unit) const;

    // Opens the current unit's connection; true when connected.
    bool connectCurrent(int timeoutMs);
    // Sends 'C' and waits 1 s; without ACK closes the unit's socket.
    bool exitUnit(udppack *unit);
    // Leaves the page's mode (closingCurrent), sends 'C' and closes the current unit's socket.
    void closeCurrent();
    // "C" to every unit with an open connection, each on its own link and acknowledged
    // (or not) within seconds; the table is walked again after every wait.
    void closeEveryOpen(int seconds);
    // Reports the bytes no handler claimed since the last recognised block, and clears the count.
    void resetByteCount(const udppack *unit);

    bool readsHeld() const { return m_readsHeld > 0; }

    std::uint32_t undefinedBytes() const { return m_undefined; }
    QString lastConnectedIP() const { return m_lastConnectedIP; }
    bool waitingForAck() const { return m_waitingForAck; }
    // How long a link must stay quiet after a wait gave up before the next command goes out.
    static constexpr int resyncQuietMs = 1000;
    static constexpr int resyncCapMs = 5000;

    static QString versionPanelText(const udppack &unit);
    // "connection lost" where a wait ended because the unit's connection closed.
    static QString lostText() { return QStringLiteral("connection lost"); }

Q_SIGNALS:
    void connected(int index);
    void disconnected(int index);
    // Unit actions (upload, erase, reboot, checksum...) follow whether any unit is connected.
    void unitActionsEnabled(bool enabled);
    void unitChanged(int index);
    // closeCurrent is about to close the current unit: the showing page leaves its mode now.
    void closingCurrent();
    // An ACK or NAK that arrived outside an acknowledgement wait.
    void acknowledged(int index);
    void refused(int index);
    // A socket error other than the unit closing its end.
    void socketFailed(int index, int code);
    // A reply block given up incomplete (silence, its cap, or the link closing under it):
    // its type, the bytes that did arrive after the type byte, and its size when known (0 if not).
    void blockDropped(int index, std::uint8_t type, const QByteArray &partial, int needed);

private:
    friend class UnitLink;
    friend class LineStream;

    // The acknowledgement wait under every command: sends the command (the history quit for
    // '0', nothing for ' ') and waits for an ACK or NAK that stands between blocks.
    AckResult WaitForAck(UnitClient *client, int timeoutSeconds, Command command);
    // Waits until done() holds, the time is up, or the client's connection closes.
    ReplyWait waitForReply(UnitClient *client, const std::function<bool()> &done, int timeoutMs);
    void flushBuffer(UnitClient *client);
    void settle(UnitClient *client);
    // While held (counted), the read dispatcher leaves every unit's bytes to the line stream.
    void holdReads(bool hold);
    LineAnswer awaitLineAnswer(UnitClient *client, int ms, const std::function<bool()> &interrupted);
    // Remembers what the link delivered so far, so a wait for a reply takes only a newer block.
    void markSent(quint64 key) { m_marks[key] = m_delivered.value(key); }
    // The command a link's later data block and reply belong to, for the failure line.
    void noteCommand(quint64 key, Command command) { m_lastCommand[key] = command; }
    Command lastCommand(quint64 key) const { return m_lastCommand.value(key, Command::NoCommand); }
    // Tells the operator in one line how a command, its data block or its reply ended badly.
    void reportAck(quint64 key, Command command, AckResult result, int ms);
    void reportReply(quint64 key, Command command, ReplyWait result, int ms);
    int deliveredSinceMark(quint64 key, std::uint8_t type) const
    {
        return m_delivered.value(key).value(type) - m_marks.value(key).value(type);
    }
    UnitClient *clientByKey(quint64 key) const;
    QString addressOf(UnitClient *client) const;

    UnitClient *clientOf(QTcpSocket *socket) const;
    void tableAboutToClear();
    void dropClients();
    void onConnected(UnitClient *client);
    void onDisconnected(UnitClient *client);
    void onError(UnitClient *client, int code);
    void dispatch(UnitClient *client);
    void redispatchPending();
    void blockTimedOut(UnitClient *client);
    void dropBlock(UnitClient *client);
    // After a wait gave up, the link is out of step until it has been quiet for a while:
    // late acknowledgements and stray bytes then are discarded and logged, blocks still framed.
    void beginResync(UnitClient *client);
    bool resyncing(UnitClient *client);
    void discardStray(UnitClient *client, const QString &address, std::uint8_t byte);
    void awaitResync(UnitClient *client);
    void armBlockTimer(UnitClient *client);
    void deliver(UnitClient *client, udppack &unit, std::uint8_t type, const QByteArray &block);
    void logOversized(const udppack &unit, std::uint8_t type, int announced);
    bool anyConnected() const;

    Operator &m_op;
    UnitTable &m_units;
    ProtocolVariant &m_variant;
    Ping m_ping;
    ReplyRouter m_router;

    QHash<quint64, QPointer<UnitClient>> m_clients;
    QHash<quint64, QTimer *> m_blockTimers;
    struct Resync
    {
        QDeadlineTimer quiet; // restarted by every stray byte
        QDeadlineTimer cap;   // however noisy the link, it ends by then
    };
    QHash<quint64, Resync> m_resync;
    QHash<quint64, QHash<std::uint8_t, int>> m_delivered; // blocks each link delivered, by type
    QHash<quint64, QHash<std::uint8_t, int>> m_marks;     // the same at the link's last send
    QHash<quint64, Command> m_lastCommand;
    bool m_waitingForAck = false;
    int m_readsHeld = 0;
    bool m_connectFailed = false; // a socket error ends a running connect at its next check
    std::uint32_t m_undefined = 0;
    QString m_lastConnectedIP;
    quint64 m_nextSerial = 1;
};

} // namespace vork
