#pragma once

#include "discovery/broadcast.h"
#include "netstat/netstattable.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

namespace vork {

class UnitServices;
struct udppack;

// One unit's connection table by datagram: the request goes to the unit's
// address and the next datagram from there is the table. The wait ends with
// the listening window (at most answerWaitMs), so a later datagram of another
// kind from that unit is never read as a table.
class NetstatRequest : public QObject
{
    Q_OBJECT
public:
    static constexpr int answerWaitMs = 2000;

    explicit NetstatRequest(UnitServices &services, QObject *parent = nullptr);

    // To the current unit; false when there is none or its MAC is unusable (nothing sent).
    bool send();
    // To the unit at ip as the table holds it.
    bool sendTo(const udppack &unit);

    bool pending() const { return m_pending; }
    QString pendingAddress() const { return m_address; }
    // The last table received; empty after a new request, a failed receive or no answer.
    const std::vector<netstat::Entry> &entries() const { return m_entries; }
    // Whether the last request got a table (an empty one counts).
    bool answered() const { return m_answered; }
    // Bytes of the last answer (0 before one).
    int answerLength() const { return m_answerLength; }

    // Whether the page may ask now: it has a current unit.
    bool available() const { return m_available; }
    void setAvailable(bool on)
    {
        m_available = on;
        Q_EMIT availableChanged(on);
    }

    static QString noReplyText() { return QStringLiteral("Netstat reply not received"); }

Q_SIGNALS:
    // The grid empties: a new request went out.
    void cleared();
    // The wait ended: with a table (answered) or without one.
    void finished(bool answered);
    void availableChanged(bool on);

private:
    void received(const QByteArray &buff, int count, const QString &sender, bool failed);
    void giveUp();

    UnitServices &m_services;
    bool m_pending = false;
    bool m_available = false;
    bool m_answered = false;
    QString m_address;
    std::vector<netstat::Entry> m_entries;
    int m_answerLength = 0;
    QTimer m_limit;
    DatagramHandlers m_windowWatch;
    ListenerRegistration m_watching;
};

} // namespace vork
