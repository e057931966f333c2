// vork report against simulated units on 127.0.42.x: the error report as JSON over every
// record a unit holds, the alarm and read reports as lines, a chart file, and bad arguments.
#include "clirun.h"
#include "simfleet.h"
#include "simhistoryhandler.h"
#include "simunitserver.h"
#include "unit/eventrecord.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <map>

using namespace vork;
using namespace vork::clitest;

namespace {

sim::SimUnit unitAt(const char *address, int records)
{
    sim::SimUnit u = sim::demoUnit(0, QHostAddress(QString::fromLatin1(address)));
    u.readers = 2;
    u.history.records = records;
    return u;
}

QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestCliReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void errorsJson_data();
    void errorsJson();
    void alarmsAndReadsAsLines();
    void chartFiles_data();
    void chartFiles();
    void fileGivesTheUnitsReport_data();
    void fileGivesTheUnitsReport();
    void fileThatEndsEarlyFails();
    void badArguments_data();
    void badArguments();
};

void TestCliReport::errorsJson_data()
{
    QTest::addColumn<int>("records");
    QTest::newRow("a few records") << 12;
    QTest::newRow("more than a packet's worth, every code") << 600;
    QTest::newRow("no records") << 0;
}

void TestCliReport::errorsJson()
{
    QFETCH(int, records);
    sim::SimFleet fleet;
    const sim::SimUnit u = unitAt("127.0.42.2", records);
    fleet.add(u);
    QString error;
    QVERIFY2(fleet.start({}, &error), qPrintable(error));
    const Run r = runVork({QStringLiteral("report"), QStringLiteral("errors"), QStringLiteral("--no-ping"),
                           QStringLiteral("--json"), QStringLiteral("127.0.42.2")});
    QVERIFY2(r.status == 0, qPrintable(printable(r)));
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QCOMPARE(lines(r.out).size(), 1);
    QJsonParseError e;
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &e).object();
    QCOMPARE(e.error, QJsonParseError::NoError);
    QCOMPARE(o.value(QStringLiteral("report")).toString(), QStringLiteral("errors"));
    QCOMPARE(o.value(QStringLiteral("caption")).toString(),
             QStringLiteral("ERROR REPORT: TVRKX 2 ") + u.mac + QStringLiteral("  ") + u.description);

    // What the unit holds, counted here from its store: code -> per reader.
    std::map<int, std::array<int, 8>> want;
    int total = 0;
    for (int i = 0; i < records; ++i) {
        const DataPack p = sim::simHistoryRecord(u, i);
        if (p.kind() == DataPackKind::Error && p.errorCode() < 100) {
            ++want[p.errorCode()][p.rdr];
            ++total;
        }
    }
    QCOMPARE(o.value(QStringLiteral("total")).toInt(), total);
    const QJsonArray rows = o.value(QStringLiteral("rows")).toArray();
    QCOMPARE(rows.size(), qsizetype(want.size()));
    int i = 0;
    for (const auto &[code, byReader] : want) {
        const QJsonObject row = rows.at(i++).toObject();
        QCOMPARE(row.value(QStringLiteral("code")).toInt(), code);
        QCOMPARE(row.value(QStringLiteral("description")).toString(), errorText(code));
        const QJsonArray got = row.value(QStringLiteral("byReader")).toArray();
        QCOMPARE(got.size(), 8);
        int count = 0;
        for (int rdr = 0; rdr < 8; ++rdr) {
            QVERIFY(got.at(rdr).isDouble());
            QCOMPARE(got.at(rdr).toInt(), byReader[std::size_t(rdr)]);
            count += byReader[std::size_t(rdr)];
        }
        QCOMPARE(row.value(QStringLiteral("count")).toInt(), count);
        QVERIFY(row.value(QStringLiteral("percent")).isDouble());
        QCOMPARE(row.value(QStringLiteral("percent")).toInt(),
                 int(std::lrint(double(count) * 100.0 / total))); // no half falls on these counts
    }
    // The unit was left out of history mode and closed.
    const QByteArray received = withoutLogin(fleet.server(0).tcp().received());
    QVERIFY2(received.startsWith("H"), received.toHex().constData());
    QVERIFY2(received.endsWith(QByteArray(QByteArray(4, 0) + "C")), received.toHex().constData());
}

void TestCliReport::alarmsAndReadsAsLines()
{
    sim::SimFleet fleet;
    fleet.add(unitAt("127.0.42.3", 40));
    QString error;
    QVERIFY2(fleet.start({}, &error), qPrintable(error));
    const Run alarms = runVork({QStringLiteral("report"), QStringLiteral("alarms"), QStringLiteral("--no-ping"),
                                QStringLiteral("127.0.42.3")});
    QVERIFY2(alarms.status == 0, qPrintable(printable(alarms)));
    const QStringList a = lines(alarms.out);
    // Alarms at store indices 3, 8, ... 38: codes 3, 8, ... 38, one each.
    QCOMPARE(a.size(), 2 + 8);
    QVERIFY2(a.at(0).startsWith(QStringLiteral("ALARM REPORT: TVRKX 2 ")), qPrintable(a.at(0)));
    QCOMPARE(a.at(1), QStringLiteral(" Count\t Description\t % of total"));
    QCOMPARE(a.at(2), QStringLiteral("1\t03  Remote Access Connection\t12%"));
    QCOMPARE(a.at(3), QStringLiteral("1\t08  Configuration Saved\t12%"));

    const Run reads = runVork({QStringLiteral("report"), QStringLiteral("reads"), QStringLiteral("--no-ping"),
                               QStringLiteral("--interval"), QStringLiteral("3"), QStringLiteral("127.0.42.3")});
    QVERIFY2(reads.status == 0, qPrintable(printable(reads)));
    const QStringList l = lines(reads.out);
    QCOMPARE(l.size(), 2 + 8);
    QCOMPARE(l.at(0), QStringLiteral("Read Analysis REPORT: "));
    QVERIFY2(l.at(1).startsWith(QStringLiteral(" RDR\tATBR\tPOAT\t<3m\t<6m")), qPrintable(l.at(1)));
    // The store's reads are five minutes apart: no gap below 100 seconds.
    QCOMPARE(l.at(2), QStringLiteral(" R0") + QStringLiteral("\tx").repeated(13));
}

void TestCliReport::chartFiles_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("errors as PNG") << "errors" << "e.png" << QByteArray("\x89PNG");
    QTest::newRow("reads as SVG") << "reads" << "r.svg" << QByteArray("<?xml");
}

void TestCliReport::chartFiles()
{
    QFETCH(QString, report);
    QFETCH(QString, file);
    QFETCH(QByteArray, start);
    sim::SimFleet fleet;
    fleet.add(unitAt("127.0.42.4", 30));
    QString error;
    QVERIFY2(fleet.start({}, &error), qPrintable(error));
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    const Run r = runVork({QStringLiteral("report"), report, QStringLiteral("--no-ping"), QStringLiteral("--chart"),
                           path, QStringLiteral("127.0.42.4")});
    QVERIFY2(r.status == 0, qPrintable(printable(r)));
    QVERIFY(!r.out.isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith(start));
}

void TestCliReport::fileGivesTheUnitsReport_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("errors") << QStringLiteral("errors");
    QTest::newRow("alarms") << QStringLiteral("alarms");
    QTest::newRow("reads") << QStringLiteral("reads");
}

// The report of a unit's history export file is the report of the unit itself.
void TestCliReport::fileGivesTheUnitsReport()
{
    QFETCH(QString, kind);
    sim::SimFleet fleet;
    fleet.add(unitAt("127.0.42.5", 120));
    QString error;
    QVERIFY2(fleet.start({}, &error), qPrintable(error));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("h.csv"));
    const Run exported = runVork({QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("--no-ping"),
                                  QStringLiteral("--out"), file, QStringLiteral("127.0.42.5")});
    QVERIFY2(exported.status == 0, qPrintable(printable(exported)));

    const Run fromUnit = runVork({QStringLiteral("report"), kind, QStringLiteral("--no-ping"), QStringLiteral("--json"),
                                  QStringLiteral("127.0.42.5")});
    const Run fromFile = runVork({QStringLiteral("report"), kind, QStringLiteral("--json"), file});
    QVERIFY2(fromUnit.status == 0, qPrintable(printable(fromUnit)));
    QVERIFY2(fromFile.status == 0, qPrintable(printable(fromFile)));
    const QJsonObject a = QJsonDocument::fromJson(fromUnit.out.toUtf8()).object();
    const QJsonObject b = QJsonDocument::fromJson(fromFile.out.toUtf8()).object();
    QVERIFY(!a.isEmpty());
    QCOMPARE(b, a);
}

void TestCliReport::fileThatEndsEarlyFails()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dump.csv"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Rec,Rdr,Type,Value,Time Stamp,Date Stamp,Alarm Data\r\n,,,,,,\r\n"
            "1,0,Error,17,10:00:00 AM,03/01/2021,11 00 00 00 00 00 00 00 00 00\r\n"
            "2,0,Error,17,10:00:00 AM,13/41/2021,11 00 00 00 00 00 00 00 00 00\r\n");
    f.close();
    const Run r = runVork({QStringLiteral("report"), QStringLiteral("errors"), file});
    QVERIFY2(r.status == 1, qPrintable(printable(r)));
    QVERIFY2(r.err.contains(QStringLiteral("line 4")), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    const Run missing = runVork({QStringLiteral("report"), QStringLiteral("errors"), dir.filePath(QStringLiteral("none.csv"))});
    QVERIFY2(missing.status == 2, qPrintable(printable(missing))); // neither a file nor an address
}

void TestCliReport::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString a = QStringLiteral("127.0.42.9");
    QTest::newRow("no source") << QStringList{QStringLiteral("report"), QStringLiteral("errors")}
                               << "usage: vork report errors [options] ADDRESS|FILE";
    QTest::newRow("interval 0") << QStringList{QStringLiteral("report"), QStringLiteral("reads"),
                                               QStringLiteral("--interval"), QStringLiteral("0"), a}
                                << "--interval must be 1..10";
    QTest::newRow("interval 11") << QStringList{QStringLiteral("report"), QStringLiteral("reads"),
                                                QStringLiteral("--interval"), QStringLiteral("11"), a}
                                 << "--interval must be 1..10";
    QTest::newRow("interval on the error report")
        << QStringList{QStringLiteral("report"), QStringLiteral("errors"), QStringLiteral("--interval"),
                       QStringLiteral("3"), a}
        << "interval";
    QTest::newRow("chart of another kind")
        << QStringList{QStringLiteral("report"), QStringLiteral("alarms"), QStringLiteral("--chart"),
                       QStringLiteral("c.jpg"), a}
        << "--chart takes a file ending in .png or .svg";
    QTest::newRow("neither file nor address")
        << QStringList{QStringLiteral("report"), QStringLiteral("errors"), QStringLiteral("no-such-unit")}
        << "is no history file, nor a unit address";
}

void TestCliReport::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run r = runVork(args, 10000);
    QVERIFY2(r.status == 2, qPrintable(printable(r)));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestCliReport)
#include "tst_cli_report.moc"
