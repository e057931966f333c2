#include "connection/directlink.h"

#include "connection/commands.h"
#include "core/boundedwait.h"

#include <QPointer>
#include <QTcpSocket>

namespace vork {

DirectLink::DirectLink() : m_socket(std::make_unique<QTcpSocket>()) {}

DirectLink::~DirectLink() = default;

bool DirectLink::isOpen() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool DirectLink::open(const QString &address, quint16 port, int ms)
{
    QTcpSocket &s = *m_socket;
    s.connectToHost(address, port);
    wait::until([&] { return s.state() == QAbstractSocket::ConnectedState
                             || s.state() == QAbstractSocket::UnconnectedState; },
                ms);
    return isOpen();
}

bool DirectLink::openRetrying(const QString &address, quint16 port, int turns, int turnMs)
{
    QTcpSocket &s = *m_socket;
    s.connectToHost(address, port);
    for (int i = 0; i < turns && s.state() != QAbstractSocket::ConnectedState; ++i) {
        if (s.state() == QAbstractSocket::UnconnectedState)
            s.connectToHost(address, port); // refused at once: try again next turn
        wait::until([&] { return s.state() == QAbstractSocket::ConnectedState; }, turnMs);
    }
    return isOpen();
}

bool DirectLink::commandAcked(char command, int turns, int turnMs)
{
    QTcpSocket &s = *m_socket;
    // A late or doubled answer to the previous command is not this one's.
    s.readAll();
    s.write(QByteArray(1, command));
    s.flush();
    for (int i = 0; i < turns; ++i) {
        wait::until([&] { return s.bytesAvailable() > 0 || s.state() != QAbstractSocket::ConnectedState; }, turnMs);
        if (s.state() != QAbstractSocket::ConnectedState)
            return s.bytesAvailable() > 0 && std::uint8_t(s.peek(1).at(0)) == ACK;
        if (s.bytesAvailable() > 0) {
            char first = 0;
            s.getChar(&first);
            return std::uint8_t(first) == ACK;
        }
    }
    return false;
}

void DirectLink::send(const QByteArray &bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
}

void DirectLink::close()
{
    m_socket->close();
}

} // namespace vork
