// The features' way to a unit's command connection; the waits themselves are the manager's.
#include "connection/unitlink.h"

#include "connection/connectionmanager.h"
#include "connection/unitclient.h"
#include "core/boundedwait.h"
#include "core/operator.h"

#include <QTcpSocket>

#include <optional>

namespace vork {

UnitLink::UnitLink(ConnectionManager *manager, quint64 key) : m_manager(manager), m_key(key) {}

UnitClient *UnitLink::client() const
{
    return m_manager && m_key ? m_manager->clientByKey(m_key) : nullptr;
}

bool UnitLink::isOpen() const
{
    const UnitClient *c = client();
    return c && c->isOpen();
}

bool UnitLink::receivingBlock() const
{
    UnitClient *c = client();
    return c && c->assembler().inBlock();
}

AckResult UnitLink::command(Command command, int seconds) const
{
    UnitClient *c = client();
    if (!c)
        return AckResult::Closed;
    if (command != Command::NoCommand) {
        m_manager->markSent(m_key);
        m_manager->noteCommand(m_key, command);
    }
    const QPointer<ConnectionManager> manager = m_manager;
    const AckResult result = m_manager->WaitForAck(c, seconds, command);
    if (manager)
        manager->reportAck(m_key, command == Command::NoCommand ? manager->lastCommand(m_key) : command, result,
                           seconds * 1000);
    return result;
}

AckResult UnitLink::data(const QByteArray &block, int seconds, const QString &sentLog) const
{
    UnitClient *c = client();
    if (!c || !c->isOpen()) {
        if (m_manager)
            m_manager->reportAck(m_key, m_manager->lastCommand(m_key), AckResult::Closed, 0);
        return AckResult::Closed;
    }
    // Back in step first: the unit's answer to this block must not be taken for a late one.
    const QPointer<UnitClient> guard(c);
    m_manager->settle(c);
    const QPointer<ConnectionManager> manager = m_manager;
    const Command owner = manager ? manager->lastCommand(m_key) : Command::NoCommand;
    if (!guard || !guard->isOpen()) {
        if (manager)
            manager->reportAck(m_key, owner, AckResult::Closed, 0);
        return AckResult::Closed;
    }
    m_manager->markSent(m_key);
    c->socket()->write(block);
    if (!sentLog.isEmpty())
        m_manager->m_op.log(sentLog);
    const AckResult result = m_manager->WaitForAck(c, seconds, Command::NoCommand);
    if (manager)
        manager->reportAck(m_key, owner, result, seconds * 1000);
    return result;
}

bool UnitLink::send(const QByteArray &bytes) const
{
    UnitClient *c = client();
    if (!c || !c->isOpen())
        return false;
    m_manager->markSent(m_key);
    if (c->socket()->write(bytes) != bytes.size())
        return false;
    c->socket()->flush();
    return true;
}

ReplyWait UnitLink::awaitReply(ReplyType type, int ms) const
{
    UnitClient *c = client();
    if (!c)
        return ReplyWait::Closed;
    const QPointer<ConnectionManager> manager = m_manager;
    const quint64 key = m_key;
    const auto t = static_cast<std::uint8_t>(type);
    const Command owner = m_manager->lastCommand(key);
    const ReplyWait result =
        m_manager->waitForReply(c, [&] { return manager && manager->deliveredSinceMark(key, t) > 0; }, ms);
    if (manager)
        manager->reportReply(key, owner, result, ms);
    return result;
}

ReplyWait UnitLink::awaitReply(const std::function<bool()> &done, int ms) const
{
    UnitClient *c = client();
    if (!c)
        return done() ? ReplyWait::Done : ReplyWait::Closed;
    return m_manager->waitForReply(c, done, ms);
}

void UnitLink::flush() const
{
    if (UnitClient *c = client())
        m_manager->flushBuffer(c);
}

void UnitLink::settle() const
{
    if (UnitClient *c = client())
        m_manager->settle(c);
}

void UnitLink::hangUp(int ms) const
{
    const QPointer<UnitClient> c = client();
    if (!c || !c->isOpen())
        return;
    c->expectClose();
    c->socket()->disconnectFromHost();
    wait::until([&] { return !c || !c->isOpen(); }, ms);
    if (c && c->isOpen())
        c->close();
}

void UnitLink::close() const
{
    if (UnitClient *c = client())
        c->close();
}

LineStream::LineStream(const UnitLink &link) : m_link(link)
{
    if (m_link.m_manager)
        m_link.m_manager->holdReads(true);
}

LineStream::~LineStream()
{
    if (m_link.m_manager)
        m_link.m_manager->holdReads(false);
}

qint64 LineStream::dropStray()
{
    UnitClient *c = m_link.client();
    if (!c)
        return 0;
    const qint64 stray = c->socket()->bytesAvailable();
    if (stray > 0)
        c->socket()->read(stray);
    return stray;
}

LineAnswer LineStream::sendLine(const QByteArray &line, int ms, const std::function<bool()> &interrupted)
{
    UnitClient *c = m_link.client();
    if (!c || !c->isOpen())
        return {LineAnswer::Kind::Closed, 0};
    c->socket()->write(line);
    return awaitAnswer(ms, interrupted);
}

LineAnswer LineStream::awaitAnswer(int ms, const std::function<bool()> &interrupted)
{
    UnitClient *c = m_link.client();
    if (!c || !m_link.m_manager)
        return {LineAnswer::Kind::Closed, 0};
    return m_link.m_manager->awaitLineAnswer(c, ms, interrupted);
}

LineAnswer ConnectionManager::awaitLineAnswer(UnitClient *client, int ms, const std::function<bool()> &interrupted)
{
    const QPointer<UnitClient> c(client);
    std::optional<std::uint8_t> answer;
    bool closed = false;
    bool stopped = false;
    const auto done = [&] {
        if (answer || closed || stopped)
            return true;
        if (!c) {
            closed = true;
            return true;
        }
        QTcpSocket *socket = c->socket();
        while (socket->bytesAvailable() > 0) {
            char b = 0;
            if (socket->read(&b, 1) != 1)
                break;
            if (b != 0) { // zero bytes are no answer
                answer = std::uint8_t(b);
                return true;
            }
        }
        if (socket->state() != QAbstractSocket::ConnectedState) {
            closed = true;
            return true;
        }
        stopped = interrupted && interrupted();
        return stopped;
    };
    wait::until(done, qMax(0, ms), 1);
    if (answer)
        return {LineAnswer::Kind::Answer, *answer};
    if (closed)
        return {LineAnswer::Kind::Closed, 0};
    return {stopped ? LineAnswer::Kind::Interrupted : LineAnswer::Kind::TimedOut, 0};
}

} // namespace vork
