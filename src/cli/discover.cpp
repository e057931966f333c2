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
#include "services/unitservices.h"
#include "discovery/unitcolumns.h"
#include "unit/announcement.h"
#include "unit/unitrules.h"
#include "unit/unittable.h"

#include <QCommandLineParser>
#include "tools/ping.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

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

} // namespace

int discoverValidate(const CommandCall &call)
{
    if (!call.args.isEmpty())
        return call.usage(QStringLiteral("unexpected argument '") + escaped(call.args.first()) + QLatin1Char('\''));
    if (!call.number("wait", 1, 60000, "ms") || !call.number("local-port", 0, 65535) || !call.number("port", 1, 65535))
        return exitUsage;
    SortOrder order = SortOrder::None;
    if (!parseSort(call.value("sort"), order))
        return call.usage(QStringLiteral("unknown sort key '") + escaped(call.value("sort")) + QLatin1Char('\''));
    QStringList addresses = call.values("to");
    if (call.isSet("local-ip"))
        addresses << call.value("local-ip");
    for (const QString &a : std::as_const(addresses))
        if (!isValidIPv4(a))
            return call.usage(QStringLiteral("Invalid IP address entered: '") + escaped(a) + QLatin1Char('\''));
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
    const QStringList targets = call.values("to");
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
    if (!targets.isEmpty()) {
        cycle.setUseList(true);
        cycle.sendToTargets = [&](const QByteArray &query) {
            for (const QString &t : targets) {
                transport.sendTo(t, query);
                sent(t);
            }
        };
    }

    if (!cycle.start())
        return exitUsage;
    if (targets.isEmpty())
        sent(QStringLiteral("255.255.255.255"));
    wait::until([&] { return !cycle.collecting(); }, window + 5000);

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
