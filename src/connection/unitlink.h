#pragma once

#include "connection/commands.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

namespace vork {

class ConnectionManager;
class UnitClient;

// How an acknowledgement wait ended.
enum class AckResult { Ack, Nak, TimedOut, Closed };

// How a wait for a unit's reply ended.
enum class ReplyWait { Done, TimedOut, Closed };

// A unit's command connection as the features use it: commands and data blocks
// answered by ACK or NAK, waits for reply blocks, and bytes sent without a wait.
// What the unit sends is read by the connection alone, so a wait and the reply
// dispatch never take each other's bytes. Cheap to copy; it holds the unit by its
// link, so a sort or a closed connection leaves it harmless (Closed, false).
class UnitLink
{
public:
    UnitLink() = default;

    bool isOpen() const;
    // A reply block has begun and is still coming in.
    bool receivingBlock() const;
    explicit operator bool() const { return client() != nullptr; }

    // Sends the command (the history quit for HistoryQuit) and waits for its ACK or NAK.
    AckResult command(Command command, int seconds) const;
    AckResult command(char command, int seconds) const { return this->command(static_cast<Command>(command), seconds); }
    // Sends a data block after an acknowledged command and waits for the unit's ACK to it;
    // sentLog, when given, is logged once the block is out, before the wait.
    AckResult data(const QByteArray &block, int seconds, const QString &sentLog = {}) const;
    // Sends bytes that are answered by no acknowledgement (reboot, photo eyes, a history
    // request, the abort); false when the link is closed or the bytes did not go out.
    bool send(const QByteArray &bytes) const;
    bool send(Command command) const { return send(QByteArray(1, static_cast<char>(command))); }

    // Waits for the next block of type from this link after the last command, data or send.
    ReplyWait awaitReply(ReplyType type, int ms) const;
    // Waits until done() holds; Closed when the link closes first.
    ReplyWait awaitReply(const std::function<bool()> &done, int ms) const;

    // Discards whatever the unit sent that was not read yet.
    void flush() const;
    // Before bytes sent without an acknowledgement wait: a link that missed an answer waits
    // (bounded) until it is back in step, so a late answer is not taken for this one's.
    void settle() const;
    // Asks the peer to close and waits up to ms for it; drops it at once when it does not go.
    void hangUp(int ms) const;
    // Drops the connection at once, without the close command.
    void close() const;

private:
    friend class ConnectionManager;
    friend class LineStream;
    UnitLink(ConnectionManager *manager, quint64 key);
    UnitClient *client() const;

    QPointer<ConnectionManager> m_manager;
    quint64 m_key = 0;
};

// The unit's single answer byte to one line of a firmware transfer.
struct LineAnswer
{
    enum class Kind { Answer, TimedOut, Closed, Interrupted };
    Kind kind = Kind::TimedOut;
    std::uint8_t byte = 0; // the answer; zero bytes are no answer and are skipped
};

// A firmware transfer's line stream: while it lives, the link's bytes are the answers
// to its lines and the reply dispatch leaves them alone.
class LineStream
{
public:
    explicit LineStream(const UnitLink &link);
    ~LineStream();
    LineStream(const LineStream &) = delete;
    LineStream &operator=(const LineStream &) = delete;

    bool isOpen() const { return m_link.isOpen(); }
    // Bytes that came after the last answer answer no line: dropped, and counted for the log.
    qint64 dropStray();
    // Sends a line and waits up to ms for its answer; interrupted() may end the wait early.
    LineAnswer sendLine(const QByteArray &line, int ms, const std::function<bool()> &interrupted = {});
    // Waits for the answer to the line already sent.
    LineAnswer awaitAnswer(int ms, const std::function<bool()> &interrupted = {});

private:
    UnitLink m_link;
};

} // namespace vork
