#include "cli/cliargs.h"
#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/consoleoperator.h"
#include "cli/exitcodes.h"
#include "cli/safetext.h"
#include "core/address.h"
#include "core/boundedwait.h"
#include "core/ports.h"
#include "discovery/broadcast.h"
#include "discovery/discoverycycle.h"
#include "discovery/discoverylist.h"
#include "discovery/factoryreset.h"
#include "discovery/setip.h"
#include "discovery/unicast.h"
#include "services/unitservices.h"
#include "unit/records.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace vork::cli {

namespace {

// The --to list, comma-separated or repeated.
QStringList targetsOf(const CommandCall &call)
{
    QStringList targets;
    for (const QString &v : call.values("to"))
        for (const QString &t : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
            targets << t.trimmed();
    return targets;
}

// The transport options both commands share; exitUsage with the reason printed.
int checkTransport(const CommandCall &call)
{
    if (!call.number("wait", 1, 60000, "ms") || !call.number("port", 1, 65535))
        return exitUsage;
    QStringList addresses = targetsOf(call);
    if (call.isSet("local-ip"))
        addresses << call.value("local-ip");
    for (const QString &t : std::as_const(addresses))
        if (!isValidIPv4(t))
            return call.usage(QStringLiteral("Invalid IP address entered: '") + escaped(t) + QLatin1Char('\''));
    return exitOk;
}

// Binds the transport as the checked options say; exitLocal with the reason printed.
int bindTransport(const CommandCall &call, UnitServices &s)
{
    TBroadcast &tr = s.transport();
    tr.setRemotePort(call.value("port").toInt());
    tr.setTimeOut(call.value("wait").toInt());
    tr.setLocalPort(0);
    if (call.isSet("local-ip"))
        tr.setLocalIP(call.value("local-ip"));
    if (!tr.bound()) {
        QTextStream(stderr) << "vork " << call.name << ": cannot bind the UDP socket: " << tr.bindError() << '\n';
        return exitLocal;
    }
    return exitOk;
};

// "00-50-C2-2C-01-02", "00:50:..." or "0050C22C0102" as the tab's six boxes.
bool macBoxes(const QString &text, SetIp::MacBoxes &boxes)
{
    QString hex = text;
    hex.remove(QLatin1Char('-')).remove(QLatin1Char(':'));
    if (hex.size() != 12)
        return false;
    hex = hex.toUpper();
    for (int i = 0; i < 6; ++i)
        boxes[std::size_t(i)] = hex.mid(2 * i, 2);
    return true;
}

} // namespace

QList<QCommandLineOption> setIpTransportOptions()
{
    return {QCommandLineOption(QStringLiteral("to"),
                               QStringLiteral("Send to these addresses (comma-separated or repeated) instead of the "
                                              "limited broadcast."),
                               QStringLiteral("LIST")),
            QCommandLineOption(QStringLiteral("wait"), QStringLiteral("Listening window in ms (default 1500)."),
                               QStringLiteral("MS"), QStringLiteral("1500")),
            QCommandLineOption(QStringLiteral("local-ip"), QStringLiteral("Local interface address to bind."),
                               QStringLiteral("ADDRESS")),
            QCommandLineOption(QStringLiteral("port"), QStringLiteral("Units' UDP port (default 3010)."),
                               QStringLiteral("PORT"), QString::number(unitUdpPort)),
            QCommandLineOption(QStringLiteral("no-ping"), QStringLiteral("Skip the ICMP check of the address.")),
            QCommandLineOption(QStringLiteral("verbose"), QStringLiteral("Print log lines to stderr."))};
}

namespace {

// The request set-ip's arguments make; the values as typed, checked by SetIp itself.
SetIp::Request requestOf(const CommandCall &call)
{
    SetIp::Request request;
    if (!macBoxes(call.args.value(0), request.mac))
        request.mac = {};
    request.ip = call.args.value(1);
    request.mask = call.value("mask");
    request.gateway = call.value("gateway");
    return request;
}

} // namespace

int setIpValidate(const CommandCall &call)
{
    if (call.args.size() != 2)
        return call.usage(QStringLiteral("needs MAC and IP (vork set-ip --help)"));
    if (const int status = checkTransport(call); status != exitOk)
        return status;
    SetIp::MacBoxes boxes;
    if (!macBoxes(call.args.at(0), boxes))
        return call.usage(QStringLiteral("Invalid MAC address specified: '") + escaped(call.args.at(0))
                          + QLatin1Char('\''));
    if (const std::optional<SetIp::Problem> problem = SetIp::requestProblem(requestOf(call)))
        return call.usage(problem->text);
    return exitOk;
}

int setIp(const CommandCall &call)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    ConsoleOperator op;
    op.verbose = call.isSet("verbose");
    UnitServices services(op);
    if (const int status = bindTransport(call, services); status != exitOk)
        return status;
    const QStringList targets = targetsOf(call);
    const int window = call.value("wait").toInt();
    const SetIp::Request request = requestOf(call);

    DiscoveryCycle &cycle = services.cycle();
    SetIp &setIp = services.setIp();
    if (call.isSet("no-ping"))
        setIp.ping = nullptr;
    if (!targets.isEmpty()) {
        cycle.setUseList(true);
        services.discoveryList().setEntries(targets);
    }
    SetIp::Refusal refusal{};
    bool refused = false;
    QObject::connect(&setIp, &SetIp::refused, &services, [&](SetIp::Refusal why) {
        refused = true;
        refusal = why;
    });
    if (!setIp.start(request)) {
        if (refused && refusal == SetIp::Refusal::InUse) {
            err << "vork set-ip: " << request.ip << " already answers a ping: nothing was sent\n";
            return exitInUse;
        }
        err << "vork set-ip: nothing was sent\n";
        return exitUsage;
    }
    if (!services.transport().sendError().isEmpty()) {
        err << "vork set-ip: cannot send: " << services.transport().sendError() << '\n';
        return exitLocal;
    }
    wait::until([&] { return !setIp.waiting(); }, window + 5000);
    if (setIp.state() == SetIp::State::Confirmed) {
        out << setIp.confirmedAddress() << '\t' << setIp.confirmedMac() << '\n';
        return exitOk;
    }
    err << "vork set-ip: no unit answered from " << request.ip << " with MAC " << SetIp::macText(request.mac)
        << '\n';
    return exitFailed;
}

int factoryResetValidate(const CommandCall &call)
{
    const bool byMac = call.isSet("mac");
    if (byMac == (call.args.size() == 1) || call.args.size() > 1)
        return call.usage(QStringLiteral("give either --mac MAC or one ADDRESS"));
    if (!call.number("tcp-port", 1, 65535))
        return exitUsage;
    if (const int status = checkTransport(call); status != exitOk)
        return status;
    const QString target = byMac ? call.value("mac") : call.args.first();
    if (byMac ? !FactoryReset::validMacText(target) : !isValidUnitIP(target, false))
        return call.usage(escaped(target)
                          + (byMac ? QStringLiteral(" is not a valid Brivella MAC address")
                                   : QStringLiteral(" is not a valid unit address")));
    if (byMac && targetsOf(call).size() > 1)
        return call.usage(QStringLiteral("--mac takes one --to address"));
    return exitOk;
}

int factoryReset(const CommandCall &call)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const bool byMac = call.isSet("mac");
    const QString target = byMac ? call.value("mac") : call.args.first();
    const int tport = call.value("tcp-port").toInt();

    ConsoleOperator op;
    op.verbose = call.isSet("verbose");
    op.assumeYes = call.isSet("yes");
    UnitServices services(op);
    if (const int status = bindTransport(call, services); status != exitOk)
        return status;
    const QStringList targets = targetsOf(call);
    const int window = call.value("wait").toInt();
    if (op.ask(QStringLiteral("Restore the factory defaults of Vork Unit ") + target + QLatin1Char('?'))
        != Answer::Yes)
        return exitDeclined;

    FactoryReset &reset = services.factoryReset();
    reset.port = quint16(tport);
    if (call.isSet("no-ping"))
        reset.ping = [](const QString &, int) { return true; };
    if (!byMac) {
        op.quiet = true; // the result goes to stdout below, once
        const FactoryReset::Result result = reset.resetByAddress(target);
        op.quiet = false;
        switch (result) {
        case FactoryReset::Result::Restored:
            out << FactoryReset::restoredText(target) << '\n';
            return exitOk;
        case FactoryReset::Result::NotFound:
            return exitFailed;
        case FactoryReset::Result::ConnectFailed:
            err << "vork factory-reset: cannot connect to " << target << ':' << tport << '\n';
            return exitFailed;
        default:
            err << "vork factory-reset: Vork Unit " << target << " did not acknowledge; the sequence stopped\n";
            return exitFailed;
        }
    }

    if (!targets.isEmpty())
        reset.udpDestination = targets.first();
    bool answered = false;
    QObject::connect(&services.cycle(), &DiscoveryCycle::announcementReceived, &services,
                     [&](const udppack &a, const QString &) {
                         if (a.mac.compare(target, Qt::CaseInsensitive) == 0)
                             answered = true;
                     });
    if (reset.resetByMac(target) != FactoryReset::Result::Requested)
        return exitUsage;
    if (!services.transport().sendError().isEmpty()) {
        err << "vork factory-reset: cannot send: " << services.transport().sendError() << '\n';
        return exitLocal;
    }
    // The unit does not answer the request itself: a discovery for its MAC shows it took it.
    DiscoveryCycle &cycle = services.cycle();
    cycle.setQuietWhenEmpty(true); // the failure is said below, once
    if (!targets.isEmpty()) {
        cycle.setUseList(true);
        services.discoveryList().setEntries({targets.first()});
    }
    if (cycle.start())
        wait::until([&] { return answered || !cycle.collecting(); }, window + 5000);
    if (answered) {
        out << "Factory Reset Successful for " << target << '\n';
        return exitOk;
    }
    err << "vork factory-reset: no answer from the unit with MAC " << target << '\n';
    return exitFailed;
}

} // namespace vork::cli
