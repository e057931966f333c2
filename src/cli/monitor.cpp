#include "cli/cliargs.h"
#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/consoleoperator.h"
#include "cli/eventtext.h"
#include "cli/exitcodes.h"
#include "cli/safetext.h"

#include "connection/connectionmanager.h"
#include "core/boundedwait.h"
#include "core/closesignals.h"
#include "core/pinger.h"
#include "discovery/broadcast.h"
#include "discovery/discoverycycle.h"
#include "discovery/discoverylist.h"
#include "monitor/monitorsession.h"
#include "services/unitservices.h"
#include "unit/unitrules.h"
#include "unit/unittable.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <limits>

namespace vork::cli {

namespace {

constexpr qint64 maxSecondsBound = 7 * 24 * 3600;

class NoPing : public Pinger
{
public:
    bool ping(const QString &, int, bool) override { return true; }
};

} // namespace

int monitorValidate(const CommandCall &call)
{
    if (call.args.isEmpty()) {
        QTextStream(stderr) << "usage: vork monitor [options] ADDRESS... (vork monitor --help)\n";
        return exitUsage;
    }
    for (const QString &a : call.args)
        if (const int status = call.unitAddress(a); status != exitOk)
            return status;
    if (!call.number("wait", 1, 60000, "ms"))
        return exitUsage;
    if (call.isSet("count") && !call.number("count", 1, std::numeric_limits<qint64>::max()))
        return exitUsage;
    if (call.isSet("seconds") && !call.number("seconds", 1, maxSecondsBound))
        return exitUsage;
    return exitOk;
}

int monitor(const CommandCall &call)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList addresses = call.args;
    const int waitMs = call.value("wait").toInt();
    const qint64 maxRecords = call.isSet("count") ? call.value("count").toLongLong() : -1;
    const int maxSeconds = call.isSet("seconds") ? call.value("seconds").toInt() : -1;
    // --seconds counts from here: finding and switching on the units is part of the run.
    QElapsedTimer running;
    running.start();
    const auto timeUp = [&] { return maxSeconds >= 0 && running.elapsed() >= qint64(maxSeconds) * 1000; };
    const auto timeLeftMs = [&](int atMost) {
        return maxSeconds < 0 ? atMost : int(qBound<qint64>(0, qint64(maxSeconds) * 1000 - running.elapsed(), qint64(atMost)));
    };

    ConsoleOperator op;
    op.verbose = call.isSet("verbose");
    UnitServices services(op);
    if (call.isSet("no-ping"))
        services.setPinger(std::make_unique<NoPing>());
    TBroadcast &transport = services.transport();
    transport.setLocalPort(0);
    transport.setTimeOut(waitMs);
    if (!transport.bound()) {
        err << "vork monitor: cannot bind UDP: " << transport.bindError() << '\n';
        return exitLocal;
    }

    // Who the units are: one query to each address, then every unit that answered is selected.
    DiscoveryCycle &cycle = services.cycle();
    cycle.setUseList(true);
    services.discoveryList().setEntries(addresses);
    op.quiet = true; // "none found" is said below, once
    if (!cycle.start())
        return exitUsage;
    wait::until([&] { return !cycle.collecting(); }, timeLeftMs(waitMs + 5000));
    op.quiet = false;
    UnitTable &units = services.units();
    for (const QString &a : addresses) {
        const int i = units.findByIP(a);
        if (i < 0) {
            err << "No answer from Vork Unit " << a << " within " << waitMs << " ms\n";
            continue;
        }
        units.unit(i).selected = true;
    }

    MonitorSession session(services);
    QObject scope; // what this command listens to ends with it
    qint64 printed = 0;
    QObject::connect(&session, &MonitorSession::recordArrived, &scope, [&](int) {
        // Records still streaming while the units are being let go are not asked for.
        if (maxRecords >= 0 && printed >= maxRecords)
            return;
        const MonitorRow &row = session.rows().back();
        const int version = [&] {
            const int i = units.findByIP(row.ip);
            return i >= 0 ? versionNumber(units.unit(i).ver) : 0;
        }();
        if (call.isSet("json")) {
            QJsonObject o = eventJson(row.pack, DataPack::size, version, AlarmDetailReading::Standard);
            o.insert(QStringLiteral("unit"), row.ip);
            o.insert(QStringLiteral("mac"), row.mac);
            o.insert(QStringLiteral("counter"), qint64(row.counter));
            out << jsonText(QJsonDocument(o)) << '\n';
        } else {
            out << escaped(row.ip) << '\t' << row.pack.rdr << '\t' << eventKindWord(row.pack) << '\t'
                << dataPackTimeText(row.pack) << '\t' << eventFieldsText(row.pack) << '\t'
                << escaped(dataPackValueText(row.pack, version)) << '\n';
        }
        out.flush();
        ++printed;
    });

    CloseSignals interrupt;
    bool stop = false;
    QObject::connect(&interrupt, &CloseSignals::closeRequested, &scope, [&](int) { stop = true; });
    interrupt.arm();

    session.stopStarting = [&] { return stop || timeUp(); };
    const int monitored = session.monitorOn();
    if (session.notTried() > 0)
        err << "vork monitor: " << (stop ? QStringLiteral("interrupted") : QStringLiteral("--seconds ran out"))
            << " before " << session.notTried() << " of " << units.activeCount()
            << " units were put into monitor mode\n";
    if (monitored == 0) {
        err << "vork monitor: no unit is in monitor mode\n";
        session.monitorOff(pages::discover);
        return exitFailed;
    }
    // Until interrupted, or the count or time is reached; each turn is short. A unit whose
    // link drops is reported at once (by the session) and the others go on.
    bool dropped = false;
    while (!stop && (maxRecords < 0 || printed < maxRecords) && !timeUp()) {
        wait::delay(50);
        // Nothing left to listen to once every monitored unit dropped its connection.
        bool anyOpen = false;
        for (int i = 0; i < units.count(); ++i)
            anyOpen = anyOpen || (units.unit(i).Monitor && units.unit(i).connected);
        if (!anyOpen) {
            err << "vork monitor: every unit closed its connection: " << ConnectionManager::lostText() << '\n';
            dropped = true;
            break;
        }
    }
    session.monitorOff(pages::discover);
    // The current unit stays open after a single unit's quit: it is closed with 'C'.
    if (udppack *current = units.current(); current && current->connected)
        services.connections().exitUnit(current);
    if (session.lostRecords() > 0)
        err << "vork monitor: " << session.lostRecords() << " live record(s) lost (arrived incomplete)\n";
    const bool allKept =
        monitored == addresses.size() && !dropped && session.linksDropped() == 0 && session.lostRecords() == 0;
    return allKept ? exitOk : exitFailed;
}

} // namespace vork::cli
