// vork photoeyes and vork force-read: a unit in monitor mode, its photo eyes
// read once or watched, or one of its readers made to read a label.
#include "cli/cliargs.h"
#include "cli/safetext.h"
#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/unitsession.h"

#include "connection/connectionmanager.h"
#include "core/boundedwait.h"
#include "core/closesignals.h"
#include "monitor/forceread.h"
#include "monitor/photoeyes.h"
#include "unit/eventrecord.h"
#include "unit/records.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace vork::cli {

namespace {

constexpr int monitorAckSeconds = 3;
constexpr int replyWaitMs = 3000;
// After 'X' a reply already on its way is let in before the quit's acknowledgement
// wait, which would take its bytes for an answer.
constexpr int settleMs = 300;
// --watch bounds.
constexpr qint64 maxWatchReplies = 1000000000;
constexpr qint64 maxWatchSeconds = 7 * 24 * 3600;

QString eyesText(const PhotoEyes &eyes, int readers)
{
    QStringList parts;
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    for (int r = 0; r < readers; ++r) {
        const PhotoEyeLamps l = PhotoEyes::lampStates(eyes.lamps(r));
        const QString line = QStringLiteral("reader ") + QString::number(r) + QStringLiteral(": A ") + onOff(l.a)
                             + QStringLiteral("  B ") + onOff(l.b) + QStringLiteral("  C ") + onOff(l.c);
        parts << line;
    }
    return parts.join(QLatin1Char('\n'));
}

QByteArray eyesJson(const PhotoEyes &eyes, const QString &address, int readers)
{
    QJsonArray list;
    for (int r = 0; r < readers; ++r) {
        const PhotoEyeLamps l = PhotoEyes::lampStates(eyes.lamps(r));
        list.append(QJsonObject{{QStringLiteral("reader"), r},
                                {QStringLiteral("a"), l.a},
                                {QStringLiteral("b"), l.b},
                                {QStringLiteral("c"), l.c}});
    }
    const QJsonObject o{{QStringLiteral("unit"), address}, {QStringLiteral("readers"), list}};
    return jsonText(QJsonDocument(o));
}

// Monitor mode on; live records that come meanwhile are passed over whole.
struct MonitorMode
{
    explicit MonitorMode(UnitSession &s)
        : records(DataPack::size, [](udppack &, const ReplySource &, const QByteArray &) {}),
          registration(s.services.connections().replies().add(ReplyType::LiveRecord, records))
    {
    }
    FixedSizeSink records;
    ReplyRegistration registration;
};

// Leaves monitor mode; a failure counts only when nothing failed before it.
int leaveMonitor(UnitSession &s, int status)
{
    if (!s.unit().connected)
        return status;
    const AckResult quit = s.send(Command::Quit, monitorAckSeconds);
    if (quit != AckResult::Ack && status == exitOk)
        return s.ackFailed(quit, QStringLiteral("the quit command (Q)"));
    return status;
}

int readEyes(UnitSession &s, bool watch, bool json, qint64 maxReplies, qint64 maxSeconds)
{
    // What the body listens to ends with it.
    QObject scope;
    MonitorMode monitorMode(s);
    PhotoEyes eyes(s.services);
    const int readers = PhotoEyes::readerCount(s.unit());
    QTextStream out(stdout);
    qint64 replies = 0;
    QObject::connect(&eyes, &PhotoEyes::replyArrived, &scope, [&] {
        ++replies;
        if (json)
            out << eyesJson(eyes, s.address, readers) << '\n';
        else if (watch)
            out << eyesText(eyes, readers).replace(QLatin1Char('\n'), QStringLiteral("   ")) << '\n';
        else
            out << eyesText(eyes, readers) << '\n';
        out.flush();
    });

    // Armed before anything is printed: a signal that comes at any time ends it cleanly.
    CloseSignals interrupt;
    bool stop = false;
    QObject::connect(&interrupt, &CloseSignals::closeRequested, &scope, [&](int) { stop = true; });
    interrupt.arm();

    if (const AckResult a = s.send(Command::Monitor, monitorAckSeconds); a != AckResult::Ack)
        return s.ackFailed(a, QStringLiteral("the monitor command (M)"));
    int status = exitOk;
    if (!eyes.read(s.address, watch)) {
        s.op.error(QStringLiteral("Photo eyes of Vork Unit ") + s.address + QStringLiteral(" not read: ")
                   + ConnectionManager::lostText());
        return leaveMonitor(s, exitFailed);
    }
    const ReplyWait first = s.link().awaitReply([&] { return replies > 0 || stop; }, replyWaitMs);
    if (first != ReplyWait::Done) {
        s.op.error(QStringLiteral("No photo-eye reply from Vork Unit ") + s.address
                   + (first == ReplyWait::Closed ? QStringLiteral(": ") + ConnectionManager::lostText()
                                                 : QStringLiteral(": no answer within 3 s")));
        status = exitFailed;
    } else if (watch) {
        QElapsedTimer running;
        running.start();
        // Until interrupted, or the count or time is reached; each turn is short.
        while (!stop && (maxReplies < 0 || replies < maxReplies)
               && (maxSeconds < 0 || running.elapsed() < maxSeconds * 1000)) {
            wait::delay(50);
            if (!s.unit().connected) {
                s.op.error(QStringLiteral("Photo eyes of Vork Unit ") + s.address + QStringLiteral(": ")
                           + ConnectionManager::lostText());
                status = exitFailed;
                break;
            }
        }
    }
    if (eyes.state() == PhotoEyes::State::Continuous && s.unit().connected) {
        eyes.release(true);
        wait::delay(settleMs);
    } else {
        eyes.release(false);
    }
    return leaveMonitor(s, status);
}

} // namespace

int photoEyesValidate(const CommandCall &call)
{
    if (call.args.size() != 1) {
        QTextStream(stderr) << "usage: vork photoeyes [options] ADDRESS (vork photoeyes --help)\n";
        return exitUsage;
    }
    if ((call.isSet("count") || call.isSet("seconds")) && !call.isSet("watch"))
        return call.usage(QStringLiteral("--count and --seconds go with --watch"));
    if (call.isSet("count") && !call.number("count", 1, maxWatchReplies))
        return exitUsage;
    if (call.isSet("seconds") && !call.number("seconds", 1, maxWatchSeconds))
        return exitUsage;
    return call.unitAddress(call.args.first());
}

int photoEyes(const CommandCall &call)
{
    const qint64 maxReplies = call.isSet("count") ? call.value("count").toLongLong() : -1;
    const qint64 maxSeconds = call.isSet("seconds") ? call.value("seconds").toLongLong() : -1;
    return onUnit(call, call.args.first(), true, {}, [&](UnitSession &s) {
        return readEyes(s, call.isSet("watch"), call.isSet("json"), maxReplies, maxSeconds);
    });
}

int forceReadValidate(const CommandCall &call)
{
    if (call.args.size() != 1 || !call.isSet("reader") || !call.isSet("label")) {
        QTextStream(stderr) << "usage: vork force-read --reader R --label L [options] ADDRESS (vork force-read --help)\n";
        return exitUsage;
    }
    if (!call.number("reader", 0, ForceRead::maxReader) || !call.number("label", 1, ForceRead::maxLabel))
        return exitUsage;
    return call.unitAddress(call.args.first());
}

int forceRead(const CommandCall &call)
{
    const int r = call.value("reader").toInt();
    const int l = call.value("label").toInt();
    // Asked before the unit is touched: a declined force leaves no trace on it.
    const auto question = [l](const QString &address) { return ForceRead::confirmationText(l, address); };
    return onUnit(call, call.args.first(), true, question, [&](UnitSession &s) {
        int status = exitOk;
        MonitorMode monitorMode(s);
        if (const AckResult a = s.send(Command::Monitor, monitorAckSeconds); a != AckResult::Ack) {
            status = s.ackFailed(a, QStringLiteral("the monitor command (M)"));
        } else {
            ForceRead force(s.services);
            force.setUnitAddress(s.unit().ip);
            force.setReader(r);
            force.setLabel(l);
            force.force();
            const QString unitName = QStringLiteral("Vork Unit ") + s.address;
            switch (force.lastOutcome()) {
            case ForceRead::Outcome::Forced:
                QTextStream(stdout) << "Label " << l << " has been forced on reader " << r << " of " << unitName
                                    << '\n';
                break;
            case ForceRead::Outcome::NotAccepted:
                status = s.ackFailed(force.lastAnswer(), QStringLiteral("the force read (f)"));
                break;
            case ForceRead::Outcome::NotForced:
                status = s.ackFailed(force.lastAnswer(), QStringLiteral("the forced label"));
                break;
            case ForceRead::Outcome::None:
                s.op.error(unitName + QStringLiteral(": force read not sent"));
                status = exitFailed;
                break;
            }
            // The unit reports the forced read as a live record; let it pass before the quit.
            wait::delay(settleMs);
        }
        return leaveMonitor(s, status);
    });
}

} // namespace vork::cli
