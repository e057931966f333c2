// vork report errors|alarms|reads: the history reports of a unit's records (or a history file's),
// as tab-separated lines or one JSON object, and the report's chart as a PNG or SVG file.
#include "cli/cliargs.h"
#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/consoleoperator.h"
#include "cli/historyfetch.h"
#include "cli/safetext.h"
#include "cli/unitsession.h"

#include "history/historyimport.h"
#include "history/historyreports.h"
#include "history/historyretrieval.h"
#include "history/ui/reportcharts.h"
#include "unit/records.h"

#include <QApplication>
#include <QChart>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <vector>

namespace vork::cli {

namespace {

enum class Kind { Errors, Alarms, Reads };

// A unit keeps at most this many records; all of them are asked for.
constexpr int recordsWanted = 32767;

Kind kindOf(const CommandCall &call)
{
    if (call.name.endsWith(QLatin1String("alarms")))
        return Kind::Alarms;
    if (call.name.endsWith(QLatin1String("reads")))
        return Kind::Reads;
    return Kind::Errors;
}

bool isHistoryFile(const QString &text)
{
    return QFileInfo(text).isFile();
}

bool chartPathFits(const QString &path)
{
    return path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)
           || path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

// A history export or text dump read into records, with the unit its header names and the
// alarm reading its version gives. As `history import`: a file that cannot be read is a local
// failure; a date that cannot be read ends the records there and the command fails.
int loadRecordsFromFile(const CommandCall &call, const QString &path, std::vector<DataPack> &records, udppack &unit,
                        AlarmDetailReading &reading)
{
    QTextStream err(stderr);
    ConsoleOperator op;
    HistoryImport imp(op, path);
    if (imp.state() == HistoryImport::State::CannotOpen) {
        err << "vork " << call.name << ": " << escaped(imp.error()) << '\n';
        return exitLocal;
    }
    records.reserve(std::size_t(qMax(0, imp.maximum())));
    imp.onRecord = [&](const DataPack &p, bool) { records.push_back(p); };
    const HistoryImport::State state = imp.run();
    unit = imp.unit();
    reading = imp.alarmReading();
    if (state == HistoryImport::State::BadDate) {
        err << "vork " << call.name << ": line " << imp.line() << ": the date or time cannot be read; "
            << "the file was read only up to there (" << records.size() << " records)\n";
        return exitFailed;
    }
    if (state == HistoryImport::State::Truncated)
        err << "vork " << call.name << ": " << HistoryImport::truncatedText() << '\n';
    return exitOk;
}

QJsonObject unitJson(const udppack &unit)
{
    return {{QStringLiteral("model"), reportModelText(unit.ver.vrcnt)},
            {QStringLiteral("readers"), int(unit.ver.vrcnt)},
            {QStringLiteral("mac"), unit.mac},
            {QStringLiteral("description"), unit.desc}};
}

void printTable(const QString &caption, const QStringList &headers, const std::vector<QStringList> &rows)
{
    QTextStream out(stdout);
    out << escaped(caption) << '\n' << headers.join(QLatin1Char('\t')) << '\n';
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &c : row)
            cells << escaped(c);
        out << cells.join(QLatin1Char('\t')) << '\n';
    }
}

void printJson(const QJsonObject &o)
{
    QTextStream(stdout) << jsonText(QJsonDocument(o)) << '\n';
}

int writeChart(const CommandCall &call, std::unique_ptr<QChart> chart)
{
    const QString path = call.value("chart");
    if (!saveChart(*chart, path)) {
        QTextStream(stderr) << "vork " << call.name << ": cannot write the chart to " << path << '\n';
        return exitLocal;
    }
    return exitOk;
}

int errors(const CommandCall &call, const std::vector<DataPack> &records, const udppack &unit)
{
    const ErrorReport report = errorReport(records, unit);
    if (call.isSet("json")) {
        QJsonArray rows;
        for (int code : report.codes()) {
            const errRec &e = report.entries[std::size_t(code)];
            QJsonArray byReader;
            for (std::uint16_t n : e.errcntByRdr)
                byReader.append(int(n));
            rows.append(QJsonObject{{QStringLiteral("code"), code},
                                    {QStringLiteral("description"), e.desc},
                                    {QStringLiteral("byReader"), byReader},
                                    {QStringLiteral("count"), int(e.errcnt)},
                                    {QStringLiteral("percent"), roundedPercent(e.errcnt, report.total)}});
        }
        printJson({{QStringLiteral("report"), QStringLiteral("errors")},
                   {QStringLiteral("caption"), report.caption},
                   {QStringLiteral("unit"), unitJson(unit)},
                   {QStringLiteral("records"), int(records.size())},
                   {QStringLiteral("total"), report.total},
                   {QStringLiteral("rows"), rows}});
    } else {
        std::vector<QStringList> rows;
        for (int code : report.codes())
            rows.push_back(report.cells(code));
        printTable(report.caption, ErrorReport::headers(), rows);
    }
    return call.isSet("chart") ? writeChart(call, errorChart(report)) : exitOk;
}

int alarms(const CommandCall &call, const std::vector<DataPack> &records, const udppack &unit,
           AlarmDetailReading reading)
{
    const AlarmReport report = alarmReport(records, unit, reading);
    if (call.isSet("json")) {
        QJsonArray rows;
        for (int code : report.codes()) {
            const alrRec &a = report.entries[std::size_t(code)];
            rows.append(QJsonObject{{QStringLiteral("code"), code},
                                    {QStringLiteral("description"), a.desc},
                                    {QStringLiteral("count"), int(a.alrcnt)},
                                    {QStringLiteral("percent"), roundedPercent(a.alrcnt, report.total)}});
        }
        printJson({{QStringLiteral("report"), QStringLiteral("alarms")},
                   {QStringLiteral("caption"), report.caption},
                   {QStringLiteral("unit"), unitJson(unit)},
                   {QStringLiteral("records"), int(records.size())},
                   {QStringLiteral("total"), report.total},
                   {QStringLiteral("rows"), rows}});
    } else {
        std::vector<QStringList> rows;
        for (int code : report.codes())
            rows.push_back(report.cells(code));
        printTable(report.caption, AlarmReport::headers(), rows);
    }
    return call.isSet("chart") ? writeChart(call, alarmChart(report)) : exitOk;
}

int reads(const CommandCall &call, const std::vector<DataPack> &records)
{
    const int interval = call.isSet("interval") ? call.value("interval").toInt() : historyreport::defaultInterval;
    const ReadAnalysis a = readAnalysis(records, interval);
    if (a.outOfBounds)
        QTextStream(stderr) << "vork " << call.name << ": " << ReadAnalysis::outOfBoundsText()
                            << " (the records before it are counted)\n";
    if (call.isSet("json")) {
        QJsonArray readers;
        for (int r = 0; r < historyreport::readers; ++r) {
            const ReaderRhythm &rr = a.readers[std::size_t(r)];
            QJsonObject o{{QStringLiteral("reader"), r}, {QStringLiteral("total"), int(rr.total)}};
            QJsonArray groups;
            for (std::uint32_t c : rr.counts)
                groups.append(qint64(c));
            o.insert(QStringLiteral("groups"), groups);
            if (rr.total > 0) {
                o.insert(QStringLiteral("atbr"), qint64(rr.sums[rr.most]));
                o.insert(QStringLiteral("poat"), double(rr.mostCount) * 100.0 / rr.total);
            } else {
                o.insert(QStringLiteral("atbr"), QJsonValue());
                o.insert(QStringLiteral("poat"), QJsonValue());
            }
            readers.append(o);
        }
        printJson({{QStringLiteral("report"), QStringLiteral("reads")},
                   {QStringLiteral("caption"), ReadAnalysis::caption()},
                   {QStringLiteral("interval"), a.interval},
                   {QStringLiteral("records"), int(records.size())},
                   {QStringLiteral("outOfBounds"), a.outOfBounds},
                   {QStringLiteral("undated"), a.undated},
                   {QStringLiteral("readers"), readers}});
    } else {
        std::vector<QStringList> rows;
        for (int r = 0; r < historyreport::readers; ++r)
            rows.push_back(a.cells(r));
        printTable(ReadAnalysis::caption(), a.headers(), rows);
    }
    return call.isSet("chart") ? writeChart(call, readChart(a)) : exitOk;
}

int report(const CommandCall &call, const std::vector<DataPack> &view, const std::vector<DataPack> &master,
           const udppack &unit, AlarmDetailReading reading = AlarmDetailReading::Standard)
{
    switch (kindOf(call)) {
    case Kind::Errors: return errors(call, view, unit);
    case Kind::Alarms: return alarms(call, view, unit, reading);
    case Kind::Reads: return reads(call, master);
    }
    return exitFailed;
}

} // namespace

bool drawsCharts(const QStringList &args)
{
    if (args.isEmpty() || args.first() != QLatin1String("report"))
        return false;
    for (const QString &a : args)
        if (a == QLatin1String("--chart") || a.startsWith(QLatin1String("--chart=")))
            return true;
    return false;
}

int reportValidate(const CommandCall &call)
{
    if (call.args.size() != 1) {
        QTextStream(stderr) << "usage: vork " << call.name << " [options] ADDRESS|FILE (vork " << call.name
                            << " --help)\n";
        return exitUsage;
    }
    if (kindOf(call) == Kind::Reads && !call.number("interval", 1, historyreport::maxInterval, "minutes"))
        return exitUsage;
    if (call.isSet("chart") && !chartPathFits(call.value("chart")))
        return call.usage(QStringLiteral("--chart takes a file ending in .png or .svg"));
    const QString source = call.args.first();
    if (isHistoryFile(source))
        return exitOk;
    if (const QString problem = unitAddressProblem(source); !problem.isEmpty())
        return call.usage(source + QStringLiteral(" is no history file, nor a unit address: ") + problem);
    return exitOk;
}

int report(const CommandCall &call)
{
    // Pictures need a painting application; main makes one (offscreen) when --chart is given.
    if (call.isSet("chart") && !qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QTextStream(stderr) << "vork " << call.name << ": charts cannot be drawn here\n";
        return exitLocal;
    }
    const QString source = call.args.first();
    if (isHistoryFile(source)) {
        std::vector<DataPack> records;
        udppack unit;
        AlarmDetailReading reading = AlarmDetailReading::Standard;
        if (const int status = loadRecordsFromFile(call, source, records, unit, reading); status != exitOk)
            return status;
        return report(call, records, records, unit, reading);
    }
    return onUnit(call, source, true, {}, [&](UnitSession &s) {
        return withHistoryMode(s, [&](HistoryRetrieval &r) {
            r.setWanted(recordsWanted);
            const int status = runRetrieval(s, r, call.name, {}, false);
            if (status != exitOk)
                return status;
            return report(call, r.view(), r.master(), s.unit());
        });
    });
}

} // namespace vork::cli
