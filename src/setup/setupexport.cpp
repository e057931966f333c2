#include "setup/setupexport.h"

#include "connection/connectionmanager.h"
#include "core/operator.h"
#include "services/unitmode.h"
#include "services/unitservices.h"
#include "setup/setupfiles.h"
#include "setup/setupmode.h"
#include "setup/setuprecord.h"
#include "unit/records.h"
#include "unit/unitrules.h"

namespace vork::setupexport {

namespace {

// The newest setup record this unit sent on its present connection, in the common layout.
QByteArray lastRecordOf(UnitServices &services, const udppack &unit)
{
    ConnectionManager &connections = services.connections();
    const ReplyRouter::Last last = connections.replies().last(ReplyType::Setup);
    const quint64 serial = connections.connectionSerial(unit);
    if (last.block.isEmpty() || serial == 0 || last.from.link != unit.link || last.from.serial != serial)
        return {};
    setuppack record(last.block.left(setuppack::size));
    shiftOlderLayout(record, ShiftDirection::Received, versionNumber(unit.ver));
    return record.bytes();
}

} // namespace

QString failedText()
{
    return QStringLiteral("Failed to retrieve setup info");
}

QByteArray blockWithoutPassword(const QByteArray &record)
{
    setuppack copy(record);
    if (const SetupField *pw = setupField(u"pw")) {
        for (int i = 0; i < pw->width; ++i)
            copy.setByteAt(pw->offset + i, 0);
    }
    return setupfiles::configurationBlock(copy);
}

Configuration forExport(UnitServices &services, const std::function<udppack *()> &unit, UnitMode *modeIn)
{
    Operator &op = services.op();
    ConnectionManager &connections = services.connections();
    Configuration result;
    // A wait may have closed the unit: it is found again after each one.
    auto stillThere = [&]() -> udppack * {
        udppack *u = unit();
        return u && connections.existingClient(*u) ? u : nullptr;
    };
    const udppack *first = stillThere();
    const QString address = first ? first->ip : QString();

    bool asked = false;
    if (first && (!modeIn || modeIn->leave(Page()))) {
        udppack *u = stillThere();
        if (u) {
            op.log(QStringLiteral("Sent S Command to Vork Unit ") + address);
            if (connections.link(*u).command(Command::Setup, 3) == AckResult::Ack) {
                op.log(QStringLiteral("Setup mode on"));
                if ((u = stillThere()))
                    asked = SetupMode(services).upload(*u);
                if ((u = stillThere())) {
                    op.log(QStringLiteral("Sent Q Command to Vork Unit ") + address);
                    if (connections.link(*u).command(Command::Quit, 3) == AckResult::Ack)
                        op.log(QStringLiteral("Setup off"));
                }
            }
        }
        if (modeIn && stillThere())
            modeIn->enter();
    }

    udppack *u = stillThere();
    const QByteArray record = u ? lastRecordOf(services, *u) : QByteArray();
    result.fresh = asked && !record.isEmpty();
    if (!result.fresh)
        op.error(failedText());
    result.block = blockWithoutPassword(record);
    return result;
}

} // namespace vork::setupexport
