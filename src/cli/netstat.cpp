#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/safetext.h"
#include "cli/unitsession.h"

#include "core/boundedwait.h"
#include "netstat/netstatrequest.h"
#include "netstat/netstattable.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

namespace vork::cli {

namespace {
QJsonObject entryJson(const netstat::Entry &e)
{
    const QStringList cells = netstat::cells(e);
    QJsonObject o;
    o[QStringLiteral("index")] = e.index;
    o[QStringLiteral("protocol")] = e.protocol;
    o[QStringLiteral("type")] = cells.at(netstat::Type);
    o[QStringLiteral("port")] = e.port;
    o[QStringLiteral("state")] = e.state;
    o[QStringLiteral("stateName")] = cells.at(netstat::State);
    o[QStringLiteral("sourcePort")] = e.sourcePort;
    o[QStringLiteral("destinationPort")] = e.destinationPort;
    o[QStringLiteral("sourceIp")] = cells.at(netstat::SourceIp);
    o[QStringLiteral("destinationIp")] = cells.at(netstat::DestinationIp);
    return o;
}
} // namespace

int netstatValidate(const CommandCall &call)
{
    if (call.args.size() != 1)
        return call.usage(QStringLiteral("takes one ADDRESS"));
    return call.unitAddress(call.args.first());
}

int netstatTable(const CommandCall &call)
{
    const bool json = call.isSet("json");
    return onUnit(call, call.args.first(), false, {}, [&](UnitSession &s) {
        NetstatRequest request(s.services);
        if (!request.sendTo(s.unit())) {
            s.op.error(QStringLiteral("Vork Unit ") + s.address + QStringLiteral(" has no usable MAC address"));
            return exitFailed;
        }
        const bool done = wait::until([&] { return !request.pending(); }, NetstatRequest::answerWaitMs + 500);
        if (!done || !request.answered()) {
            s.op.error(QStringLiteral("No netstat answer from Vork Unit ") + s.address);
            return exitFailed;
        }
        const std::vector<netstat::Entry> &entries = request.entries();
        QTextStream out(stdout);
        if (json) {
            QJsonArray rows;
            for (const netstat::Entry &e : entries)
                rows.append(entryJson(e));
            QJsonObject o;
            o[QStringLiteral("unit")] = s.address;
            o[QStringLiteral("mac")] = s.unit().mac;
            o[QStringLiteral("length")] = request.answerLength();
            o[QStringLiteral("entries")] = rows;
            out << jsonText(QJsonDocument(o)) << '\n';
            return exitOk;
        }
        out << netstat::headers().join(QLatin1Char('\t')) << '\n';
        for (const netstat::Entry &e : entries) {
            QStringList cells = netstat::cells(e);
            for (QString &c : cells)
                c = escaped(c);
            out << cells.join(QLatin1Char('\t')) << '\n';
        }
        return exitOk;
    });
}

} // namespace vork::cli
