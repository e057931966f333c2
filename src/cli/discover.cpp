#include "cli/cliargs.h"
#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/consoleoperator.h"
#include "cli/exitcodes.h"
#include "cli/safetext.h"

#include "core/boundedwait.h"
#include "core/ports.h"
#include "discovery/broadcast.h"
#include "discovery/discoverycycle.h"
#include "discovery/discoverylist.h"
#include "services/unitservices.h"
#include "discovery/unitcolumns.h"
#include "unit/announcement.h"
#include "unit/unitrules.h"
#include "unit/unittable.h"

#include <QCommandLineParser>
#include "tools/ping.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <climits>

namespace vork::cli {

namespace {

constexpr int exitFound = exitOk;
constexpr int exitNone = exitFailed;

bool parseSort(const QString &text, SortOrder &order)
{
    static const QStringList names = {QStringLiteral("none"),    QStringLiteral("ip"),     QStringLiteral("mac"),
                                      QStringLiteral("description"), QStringLiteral("readers"),
                                      QStringLiteral("model"),   QStringLiteral("runtime"), QStringLiteral("version")};
    bool isNumber = false;
    int index = text.toInt(&isNumber);
    if (!isNumber)
        index = static_cast<int>(names.indexOf(text.toLower()));
    if (index < 0 || index >= names.size())
        return false;
    order = static_cast<SortOrder>(index);
    return true;
}

QJsonArray bytes(const auto &array)
{
    QJsonArray a;
    for (auto b : array)
        a.append(static_cast<int>(b));
    return a;
}

QJsonObject toJson(const udppack &u, const QString &announcedIp)
{
    QJsonObject o;
    o[QStringLiteral("desc")] = u.desc;
    o[QStringLiteral("vnumber")] = u.vnumber;
    o[QStringLiteral("versionNumber")] = versionNumber(u.ver);
    o[QStringLiteral("vbuild")] = u.vbuild;
    o[QStringLiteral("vnum")] = bytes(u.ver.vnum);
    o[QStringLiteral("vbld")] = bytes(u.ver.vbld);
    o[QStringLiteral("vrcnt")] = u.ver.vrcnt;
    o[QStringLiteral("ip")] = u.ip;
    o[QStringLiteral("announcedIp")] = announcedIp;
    o[QStringLiteral("mac")] = u.mac;
    o[QStringLiteral("flash_mfg")] = u.flash_mfg;
    o[QStringLiteral("flash_typ")] = u.flash_typ;
    QJsonObject dt;
    dt[QStringLiteral("sec")] = u.dt.sec;
    dt[QStringLiteral("minutes")] = u.dt.minutes;
    dt[QStringLiteral("hrs")] = u.dt.hrs;
    dt[QStringLiteral("dayOfMonth")] = u.dt.dayOfMonth;
    dt[QStringLiteral("dayOfWeek")] = u.dt.dayOfWeek;
    dt[QStringLiteral("mon")] = u.dt.mon;
    dt[QStringLiteral("year")] = u.dt.year;
    dt[QStringLiteral("cent")] = u.dt.cent;
    o[QStringLiteral("dt")] = dt;
    o[QStringLiteral("caddr")] = u.caddr;
    o[QStringLiteral("rt")] = static_cast<qint64>(u.rt);
    o[QStringLiteral("blv")] = u.blv;
    o[QStringLiteral("naddr")] = u.naddr;
    o[QStringLiteral("model")] = u.model;
    o[QStringLiteral("cons")] = u.cons;
    o[QStringLiteral("zosv")] = bytes(u.zosv);
    o[QStringLiteral("cpui")] = u.cpui;
    o[QStringLiteral("ncp")] = u.ncp;
    o[QStringLiteral("bla")] = u.bla;
    o[QStringLiteral("blb")] = u.blb;
    o[QStringLiteral("dateoff")] = u.dateoff;
    o[QStringLiteral("minutesoff")] = u.minutesoff;
    o[QStringLiteral("standard")] = ProtocolVariant::standardRule(u);
    return o;
}

// The list entries of --to (repeatable, comma-separated, and any arguments after it).
QStringList toEntries(const CommandCall &call)
{
    QStringList entries;
    for (const QString &v : call.values("to"))
        for (const QString &e : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
            entries << e.trimmed();
    if (call.isSet("to"))
        entries += call.args;
    return entries;
}

// A list file's entries; the reason for each line it cannot take, none when it is whole.
bool readListFile(const QString &path, QStringList &entries, QStringList &problems)
{
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        problems << path + QStringLiteral(": ") + (info.exists() ? file.errorString() : QStringLiteral("no such file"));
        return false;
    }
    const QByteArray data = file.read(targets::maxFileBytes + 1);
    if (data.size() > targets::maxFileBytes) {
        problems << path + QStringLiteral(": larger than ") + QString::number(targets::maxFileBytes / 1024)
                        + QStringLiteral(" KB");
        return false;
    }
    const targets::FileEntries parsed = targets::parseFile(data);
    for (const QString &s : parsed.skipped)
        problems << path + QLatin1Char(' ') + s;
    entries = parsed.entries;
    if (problems.isEmpty() && entries.isEmpty())
        problems << path + QStringLiteral(": holds no entries");
    return problems.isEmpty();
}

// Why an entry cannot be sent to; empty when it can.
QString entryProblem(const QString &entry)
{
    const targets::Expansion e = targets::expand(entry);
    if (e.problem == targets::Problem::InvalidRange)
        return targets::invalidRangeText(escaped(entry));
    if (e.problem != targets::Problem::None)
        return QStringLiteral("Invalid IP address entered: '") + escaped(entry) + QLatin1Char('\'');
    return QString();
}

} // namespace

int listCheckValidate(const CommandCall &call)
{
    if (call.args.size() != 1)
        return call.usage(QStringLiteral("usage: vork list check FILE"));
    QStringList entries;
    QStringList problems;
    if (!readListFile(call.args.first(), entries, problems)) {
        QTextStream err(stderr);
        for (const QString &p : std::as_const(problems))
            err << "vork list check: " << escaped(p) << '\n';
        return exitUsage;
    }
    return exitOk;
}

int listCheck(const CommandCall &call)
{
    QStringList entries;
    QStringList problems;
    readListFile(call.args.first(), entries, problems);
    QTextStream out(stdout);
    for (const QString &entry : std::as_const(entries))
        for (const QString &address : targets::expand(entry).addresses)
            out << address << '\n';
    return exitOk;
}

int discoverValidate(const CommandCall &call)
{
    if (!call.args.isEmpty() && !call.isSet("to"))
        return call.usage(QStringLiteral("unexpected argument '") + escaped(call.args.first()) + QLatin1Char('\''));
    if (!call.number("wait", 1, 60000, "ms") || !call.number("local-port", 0, 65535) || !call.number("port", 1, 65535)
        || !call.number("pace", 1, 60000, "ms"))
        return exitUsage;
    SortOrder order = SortOrder::None;
    if (!parseSort(call.value("sort"), order))
        return call.usage(QStringLiteral("unknown sort key '") + escaped(call.value("sort")) + QLatin1Char('\''));
    if (call.isSet("local-ip") && !isValidIPv4(call.value("local-ip")))
        return call.usage(QStringLiteral("Invalid IP address entered: '") + escaped(call.value("local-ip"))
                          + QLatin1Char('\''));
    const QStringList entries = toEntries(call);
    if (call.isSet("to") && entries.isEmpty())
        return call.usage(QStringLiteral("--to needs an address, a wildcard or a range"));
    for (const QString &e : entries)
        if (const QString why = entryProblem(e); !why.isEmpty())
            return call.usage(why);
    if (call.isSet("list")) {
        QStringList fromFile;
        QStringList problems;
        if (!readListFile(call.value("list"), fromFile, problems))
            return call.usage(escaped(problems.join(QStringLiteral("\n"))));
    }
    if ((call.isSet("scan") || call.isSet("pace")) && !call.isSet("to") && !call.isSet("list"))
        return call.usage(QStringLiteral("--scan needs --to or --list"));
    if (call.isSet("pace") && !call.isSet("scan"))
        return call.usage(QStringLiteral("--pace goes with --scan"));
    if (call.isSet("scan") && call.isSet("sync-clock"))
        return call.usage(QStringLiteral("--sync-clock cannot go with --scan"));
    return exitOk;
}

int discover(const CommandCall &call)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int window = call.value("wait").toInt();
    const int lport = call.value("local-port").toInt();
    const int rport = call.value("port").toInt();
    SortOrder order = SortOrder::None;
    parseSort(call.value("sort"), order);
    QStringList targets = toEntries(call);
    if (call.isSet("list")) {
        QStringList fromFile;
        QStringList problems;
        readListFile(call.value("list"), fromFile, problems);
        for (const QString &e : std::as_const(fromFile))
            if (!targets.contains(e))
                targets << e;
    }
    const bool scan = call.isSet("scan");
    const int pace = call.value("pace").toInt();
    const QString localIp = call.value("local-ip");

    // Declared before the services whose signals fill them, so they outlive them.
    QStringList deficient;
    QStringList left;
    QHash<QString, QString> announcedIps; // sender + MAC -> the address text in the announcement
    QStringList sendErrors;

    ConsoleOperator op;
    op.assumeYes = call.isSet("yes");
    op.verbose = call.isSet("verbose");
    UnitServices services(op);
    TBroadcast &transport = services.transport();
    if (!localIp.isEmpty())
        transport.setLocalIP(localIp);
    transport.setLocalPort(lport);
    if (!transport.bound()) {
        err << "vork discover: cannot bind UDP to " << (localIp.isEmpty() ? QStringLiteral("0.0.0.0") : localIp)
            << ':' << lport << ": " << transport.bindError() << '\n';
        return exitLocal;
    }
    transport.setRemotePort(rport);
    transport.setTimeOut(window);

    // Asked before anything is sent: declined, no unit hears a thing.
    const bool sync = call.isSet("sync-clock");
    if (sync) {
        if (op.ask(DiscoveryCycle::syncQuestion()) != Answer::Yes)
            return exitDeclined;
        op.assumeYes = true;
    }

    UnitTable &units = services.units();
    DiscoveryCycle &cycle = services.cycle();
    cycle.setSortOrder(order);
    cycle.setSyncClock(sync);

    // What the table cannot show is still news to the caller.
    DatagramHandlers watch;
    watch.onDatagram = [&](const QByteArray &, int n, const QString &from) {
        if (n < announcement::oldSize) {
            deficient << QStringLiteral("Deficient announcement from ") + from + QStringLiteral(": ")
                             + (n < 0 ? QStringLiteral("more than ") + QString::number(TBroadcast::bufferSize)
                                      : QString::number(n))
                             + QStringLiteral(" bytes (") + QString::number(announcement::oldSize)
                             + QStringLiteral(" to ") + QString::number(TBroadcast::bufferSize)
                             + QStringLiteral(" expected)");
        }
    };
    // Heard ahead of the cycle, which still enters every datagram.
    const ListenerRegistration watching = transport.listen(watch);
    QObject::connect(&cycle, &DiscoveryCycle::announcementReceived, &services,
                     [&](const udppack &a, const QString &from) { announcedIps[from + QLatin1Char('|') + a.mac] = a.ip; });
    QObject::connect(&units, &UnitTable::tableFull, &services, [&](const QString &from) {
        if (!left.contains(from))
            left << from;
    });

    const auto sent = [&](const QString &target) {
        if (!transport.sendError().isEmpty())
            sendErrors << target + QStringLiteral(": ") + transport.sendError();
    };
    DiscoveryList &list = services.discoveryList();
    QObject::connect(&list, &DiscoveryList::sentTo, &services, [&](const QString &address, const QString &error) {
        if (!error.isEmpty())
            sendErrors << address + QStringLiteral(": ") + error;
    });
    if (!targets.isEmpty()) {
        cycle.setUseList(true);
        list.setEntries(targets);
    }

    if (scan) {
        // One unit query per pace: the answers enter the table through the cycle's receive path.
        int addresses = 0;
        for (const QString &e : std::as_const(targets))
            addresses += int(targets::expand(e).addresses.size());
        units.clear();
        list.setScanInterval(pace);
        list.startScan({});
        const qint64 bound = qint64(addresses) * (pace + 50) + DiscoveryList::unitQueryWindowMs + 5000;
        wait::until([&] { return !list.scanning() && !transport.windowOpen(); }, int(qMin<qint64>(bound, INT_MAX)));
        list.stopScan();
    } else {
        if (!cycle.start())
            return exitUsage;
        if (targets.isEmpty())
            sent(QStringLiteral("255.255.255.255"));
        wait::until([&] { return !cycle.collecting(); }, window + 5000);
    }

    if (call.isSet("json")) {
        QJsonArray all;
        for (int i = 0; i < units.count(); ++i) {
            const udppack &u = units.unit(i);
            all.append(toJson(u, announcedIps.value(u.ip + QLatin1Char('|') + u.mac)));
        }
        out << jsonText(QJsonDocument(all), QJsonDocument::Indented);
    } else {
        if (call.isSet("header")) {
            QStringList h;
            for (int c = unitcolumns::Description; c < unitcolumns::Count; ++c)
                h << unitcolumns::header(c).trimmed();
            out << h.join(QLatin1Char('\t')) << '\n';
        }
        for (int i = 0; i < units.count(); ++i) {
            QStringList cells;
            for (int c = unitcolumns::Description; c < unitcolumns::Count; ++c)
                cells << escaped(unitcolumns::cellText(units.unit(i), c));
            out << cells.join(QLatin1Char('\t')) << '\n';
        }
    }
    out.flush();
    for (const QString &line : std::as_const(deficient))
        err << line << '\n';
    if (!left.isEmpty())
        err << "vork discover: " << left.size() << " more unit(s) answered but the list holds "
            << UnitTable::capacity << "; not listed: " << left.join(QLatin1Char(' ')) << '\n';
    if (!sendErrors.isEmpty()) {
        // The list may be short of units that never heard the query.
        for (const QString &e : std::as_const(sendErrors))
            err << "vork discover: cannot send the query to " << e << '\n';
        return exitLocal;
    }
    return units.count() > 0 ? exitFound : exitNone;
}

} // namespace vork::cli
