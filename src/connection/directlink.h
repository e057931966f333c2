#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QTcpSocket;

namespace vork {

// A command connection of its own to a typed address, beside the units' links:
// nobody else reads it, so its answers are read here as they come.
class DirectLink
{
public:
    DirectLink();
    ~DirectLink();
    DirectLink(const DirectLink &) = delete;
    DirectLink &operator=(const DirectLink &) = delete;

    // One attempt: true once connected within ms, false when refused or late.
    bool open(const QString &address, quint16 port, int ms);
    // Up to turns waits of turnMs each, trying again at once when refused.
    bool openRetrying(const QString &address, quint16 port, int turns, int turnMs);
    bool isOpen() const;

    // Drops bytes left from earlier replies, sends the command, and waits up to turns
    // waits of turnMs: true when the first byte to come is the acknowledgement.
    bool commandAcked(char command, int turns, int turnMs);
    // Sends bytes that get no acknowledgement (the login, the reboot).
    void send(const QByteArray &bytes);
    void close();

private:
    std::unique_ptr<QTcpSocket> m_socket;
};

} // namespace vork
