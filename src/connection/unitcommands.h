#pragma once

#include "connection/connectionmanager.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vork {

class CommandReplies;
class OperationGate;
class ScopedOperation;
class Operator;
class UnitTable;
struct udppack;

// The one-command actions on the current unit: erase, reboot, checksum.
class UnitCommands : public QObject
{
    Q_OBJECT
public:
    enum class Erase { Setup, History, Persistent };

    UnitCommands(Operator &op, UnitTable &units, ConnectionManager &connections, CommandReplies &replies,
                 OperationGate &gate, QObject *parent = nullptr);

    // The unit's answer, or nothing when the erase was not sent (declined, no unit, busy).
    // setupErased runs on the unit, still inside the operation, once its setup erase is acknowledged.
    std::optional<AckResult> erase(Erase what, const std::function<void(udppack &unit)> &setupErased = {});
    bool reboot();
    bool checksum();

    // Whether the unit's address after a reboot is unknown, so it is searched for everywhere.
    std::function<bool()> addressUnknownAfterReboot;

    static QString eraseQuestion(Erase what);
    static QString rebootQuestion(const QString &address);
    static QString checksumQuestion();

Q_SIGNALS:
    // The unit was told to restart: find it again at target, or everywhere when fullDiscovery.
    void rebooted(const QString &target, bool fullDiscovery);

private:
    udppack *connectedCurrent() const;
    // The unit an operation holds, found again after a question (and still connected when
    // mustBeOpen); logs "connection lost" when it is not.
    udppack *stillThere(const ScopedOperation &operation, bool mustBeOpen);

    Operator &m_op;
    UnitTable &m_units;
    ConnectionManager &m_connections;
    CommandReplies &m_replies;
    OperationGate &m_gate;
    bool m_checksumDontAsk = false; // "Don't ask again." of the checksum question, for the run
};

// The address text inside a setup record (offset 24, 16 bytes), or empty.
QString setupRecordIp(const QByteArray &record);

} // namespace vork
