// vork history get: a unit's stored records, newest first, one line (or JSON object) each.
#include "cli/cliargs.h"
#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/eventtext.h"
#include "cli/historyfetch.h"
#include "cli/safetext.h"
#include "cli/unitsession.h"

#include "connection/connectionmanager.h"
#include "core/boundedwait.h"
#include "core/closesignals.h"
#include "core/filesave.h"
#include "history/historyexport.h"
#include "history/historymode.h"
#include "history/historyretrieval.h"
#include "setup/setupexport.h"
#include "unit/records.h"
#include "unit/unitrules.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <optional>

#include <unistd.h>

namespace vork::cli {

namespace {

const QString name = QStringLiteral("history get");
const QString exportName = QStringLiteral("history export");
// However a unit trickles its records, the command ends: past this it is aborted.
constexpr int overallBoundMs = 10 * 60 * 1000;
constexpr int progressWidth = 30;

bool parseKinds(const QString &text, HistoryKinds &kinds)
{
    kinds = {false, false, false, false, false};
    const QStringList words = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    for (const QString &w : words) {
        const QString k = w.trimmed().toLower();
        if (k == QLatin1String("errors"))
            kinds.errors = true;
        else if (k == QLatin1String("labels"))
            kinds.labels = true;
        else if (k == QLatin1String("diagnostics"))
            kinds.diagnostics = true;
        else if (k == QLatin1String("alarms"))
            kinds.alarms = true;
        else
            return false;
    }
    return true;
}

// "[#####.....] n/N" over itself on a terminal.
void drawProgress(QTextStream &err, int value, int maximum)
{
    const int max = qMax(1, maximum);
    const int filled = int(qint64(qBound(0, value, max)) * progressWidth / max);
    err << '\r' << '[' << QString(filled, QLatin1Char('#')) << QString(progressWidth - filled, QLatin1Char('.'))
        << "] " << value << '/' << maximum;
    err.flush();
}

// Prints each record as it arrives: one line, or one JSON object per line.
RecordsArrived recordPrinter(UnitSession &s, HistoryRetrieval &r, bool json)
{
    const int version = versionNumber(s.unit().ver);
    const QString unitIp = s.unit().ip;
    return [&r, json, version, unitIp](int first, int count) {
        QTextStream out(stdout);
        for (int i = first; i < first + count; ++i) {
            const DataPack &p = r.view().at(std::size_t(i));
            if (json) {
                QJsonObject o = eventJson(p, DataPack::size, version, AlarmDetailReading::Standard);
                o.insert(QStringLiteral("unit"), unitIp);
                o.insert(QStringLiteral("index"), i + 1);
                out << jsonText(QJsonDocument(o)) << '\n';
            } else {
                out << (i + 1) << '\t' << p.rdr << '\t' << eventKindWord(p) << '\t' << dataPackTimeText(p) << '\t'
                    << eventFieldsText(p) << '\t' << escaped(dataPackValueText(p, version)) << '\n';
            }
        }
        out.flush();
    };
}

// "2021-03-05 08:30", "2021-03-05T08:30" or a date alone (its midnight); nullopt for anything else.
std::optional<QDateTime> parseSince(const QString &text)
{
    const QString t = text.trimmed();
    std::optional<QDateTime> when;
    for (const char *f : {"yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid() && !when)
            when = d;
    }
    const QDate day = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!when && day.isValid())
        when = QDateTime(day, QTime(0, 0));
    // The unit keeps a two-digit year and its century.
    if (when && (when->date().year() < 100 || when->date().year() > 9899))
        return std::nullopt;
    return when;
}

} // namespace

int runRetrieval(UnitSession &s, HistoryRetrieval &r, const QString &name, const RecordsArrived &arrived,
                 bool sayShortfall)
{
    QTextStream err(stderr);
    const bool bar = isatty(STDERR_FILENO) == 1;
    QObject scope; // what this run listens to ends with it
    QObject::connect(&r, &HistoryRetrieval::recordsAdded, &scope, [&](int first, int count) {
        if (arrived)
            arrived(first, count);
        if (bar)
            drawProgress(err, r.viewCount(), r.wanted());
    });

    CloseSignals interrupt;
    bool interrupted = false;
    QObject::connect(&interrupt, &CloseSignals::closeRequested, &scope, [&](int) {
        interrupted = true;
        r.abort();
    });
    interrupt.arm();

    const HistoryRetrieval::Start started = r.retrieve();
    if (started != HistoryRetrieval::Start::Sent) {
        err << "vork " << name << ": the request was not sent to Vork Unit " << s.address << '\n';
        return exitFailed;
    }
    if (bar)
        drawProgress(err, 0, r.wanted());
    // The retrieval ends by the unit's ACK, its silence bound, the abort's bound or a lost link.
    if (!wait::until([&] { return !r.running(); }, overallBoundMs)) {
        r.abort();
        wait::until([&] { return !r.running(); }, HistoryRetrieval::defaultAbortBoundMs + 1000);
        r.endLocally();
    }
    if (bar)
        err << '\n';

    const int got = r.viewCount();
    const int missing = qMax(0, r.wanted() - got);
    const QString unitName = QStringLiteral("Vork Unit ") + s.address;
    int status = exitFailed;
    switch (r.lastEnd()) {
    case HistoryRetrieval::End::Acknowledged:
        status = exitOk; // the unit had no more
        break;
    case HistoryRetrieval::End::RecordsMissing:
        err << "vork " << name << ": " << r.missingText() << '\n';
        break;
    case HistoryRetrieval::End::ConnectionLost:
        err << "vork " << name << ": " << unitName << ": " << ConnectionManager::lostText() << " after " << got
            << " of " << r.wanted() << " records; " << missing << " missing\n";
        break;
    case HistoryRetrieval::End::Silent:
        err << "vork " << name << ": " << HistoryRetrieval::stoppedText(s.address, got) << " (nothing within "
            << HistoryRetrieval::defaultSilenceBoundMs / 1000 << " s)\n";
        break;
    default:
        err << "vork " << name << ": " << (interrupted ? "interrupted" : "aborted") << " after " << got << " of "
            << r.wanted() << " records; " << missing << " missing\n";
        break;
    }
    // Whenever fewer came than asked for, the last line says how many.
    if (got < r.wanted() && (status != exitOk || sayShortfall))
        err << got << " of " << r.wanted() << " records\n";
    return status;
}

int withHistoryMode(UnitSession &s, const std::function<int(HistoryRetrieval &)> &work)
{
    int status = exitOk;
    HistoryMode mode(s.services);
    if (const AckResult a = mode.enterOn(s.unit()); a != AckResult::Ack)
        return s.ackFailed(a, QStringLiteral("the history command (H)"));
    HistoryRetrieval r(s.services);
    status = work(r);
    // Out of history mode again; its failure counts only when nothing failed before.
    if (s.unit().connected && !r.historyModeLeft()) {
        const AckResult quit = mode.leaveOn(s.unit());
        if (quit != AckResult::Ack && status == exitOk)
            status = s.ackFailed(quit, QStringLiteral("the history quit"));
    }
    return status;
}

int historyGetValidate(const CommandCall &call)
{
    if (call.args.size() != 1) {
        QTextStream(stderr) << "usage: vork history get [options] ADDRESS (vork history get --help)\n";
        return exitUsage;
    }
    if (!call.number("count", 1, HistoryRetrieval::bufferSize))
        return exitUsage;
    HistoryKinds chosen;
    if (call.isSet("kinds") && !parseKinds(call.value("kinds"), chosen))
        return call.usage(QStringLiteral("--kinds takes errors,labels,diagnostics,alarms (one or more, comma-separated)"));
    if (call.isSet("reader") && !call.number("reader", 0, DataPack::readerSlots - 1))
        return exitUsage;
    if (call.isSet("since") && !parseSince(call.value("since")))
        return call.usage(QStringLiteral("--since takes \"YYYY-MM-DD HH:MM\" or YYYY-MM-DD"));
    return call.unitAddress(call.args.first());
}

int historyGet(const CommandCall &call)
{
    const int wanted = call.value("count").toInt();
    HistoryKinds chosen;
    if (call.isSet("kinds")) {
        parseKinds(call.value("kinds"), chosen);
        chosen.boot = call.isSet("boot"); // a first request has no boot bit; only the tick
    }
    const int readerNumber = call.isSet("reader") ? call.value("reader").toInt() : -1;
    const std::optional<QDateTime> start = call.isSet("since") ? parseSince(call.value("since")) : std::nullopt;

    return onUnit(call, call.args.first(), true, {}, [&](UnitSession &s) {
        return withHistoryMode(s, [&](HistoryRetrieval &r) {
            r.setWanted(wanted);
            r.setKinds(chosen);
            r.setStartDate(start);
            if (readerNumber >= 0 && !r.chooseReader(s.unit(), readerNumber)) {
                QTextStream(stderr) << "vork " << name << ": Vork Unit " << s.address << " has no reader "
                                    << readerNumber << '\n';
                return exitFailed;
            }
            return runRetrieval(s, r, name, recordPrinter(s, r, call.isSet("json")));
        });
    });
}

int historyExportValidate(const CommandCall &call)
{
    if (call.args.size() != 1) {
        QTextStream(stderr) << "usage: vork history export [options] --out FILE.csv ADDRESS (vork history export --help)\n";
        return exitUsage;
    }
    if (!call.isSet("out") || call.value("out").isEmpty())
        return call.usage(QStringLiteral("--out FILE.csv is needed"));
    if (!call.number("count", 1, HistoryRetrieval::bufferSize))
        return exitUsage;
    HistoryKinds chosen;
    if (call.isSet("kinds") && !parseKinds(call.value("kinds"), chosen))
        return call.usage(QStringLiteral("--kinds takes errors,labels,diagnostics,alarms (one or more, comma-separated)"));
    return call.unitAddress(call.args.first());
}

int historyExport(const CommandCall &call)
{
    const int wanted = call.value("count").toInt();
    HistoryKinds chosen;
    if (call.isSet("kinds"))
        parseKinds(call.value("kinds"), chosen);
    const QString path = call.value("out");
    const bool json = call.isSet("json");

    return onUnit(call, call.args.first(), true, {}, [&](UnitSession &s) {
        QTextStream err(stderr);
        // The configuration first, at command level: the unit takes 'U' only in setup mode.
        const setupexport::Configuration configuration =
            setupexport::forExport(s.services, [&s]() -> udppack * { return &s.unit(); }, nullptr);
        // The operator port has said "Failed to retrieve setup info"; what it means for the file:
        if (!configuration.fresh)
            err << "vork " << exportName << ": the file's configuration block is the last one received from Vork Unit "
                << s.address << " (zeros when none came)\n";

        bool retrieved = false;
        std::vector<DataPack> records;
        const int status = withHistoryMode(s, [&](HistoryRetrieval &r) {
            r.setWanted(wanted);
            r.setKinds(chosen);
            const int ran = runRetrieval(s, r, exportName, {});
            retrieved = true;
            records = r.view();
            return ran;
        });
        if (!retrieved)
            return status;

        // What came is written even when the retrieval fell short: the exit status says so.
        HistoryCellContext context;
        context.versionNumber = versionNumber(s.unit().ver);
        context.exporting = true;
        const QByteArray bytes =
            historyexport::historyFile(configuration.block, s.unit(), records, context, historyHeaderCells(true));
        QString why;
        if (!saveWhole(path, bytes, why)) {
            err << "vork " << exportName << ": " << failedToWriteText(path) << ": " << why << '\n';
            return exitLocal;
        }
        QTextStream out(stdout);
        if (json) {
            QJsonObject o;
            o.insert(QStringLiteral("file"), QDir::toNativeSeparators(path));
            o.insert(QStringLiteral("unit"), s.address);
            o.insert(QStringLiteral("records"), int(records.size()));
            o.insert(QStringLiteral("wanted"), wanted);
            o.insert(QStringLiteral("complete"), status == exitOk);
            o.insert(QStringLiteral("configurationFresh"), configuration.fresh);
            out << jsonText(QJsonDocument(o)) << '\n';
        } else {
            out << records.size() << " records of Vork Unit " << s.address << " written to "
                << QDir::toNativeSeparators(path) << '\n';
        }
        return status == exitOk && !configuration.fresh ? exitFailed : status;
    });
}

} // namespace vork::cli
