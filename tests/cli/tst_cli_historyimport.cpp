// vork history import: a history export and a text dump read back without a unit, the unit
// line and the record lines (text and JSON), a bad date and a file that cannot be read.
#include "clirun.h"

#include "history/historycells.h"
#include "history/historyexport.h"
#include "unit/records.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace vork;
using namespace vork::clitest;

namespace {

DataPack record(std::uint8_t typ, std::uint8_t rdr, std::uint8_t d0)
{
    DataPack p;
    p.typ = typ;
    p.rdr = rdr;
    p.month = 3;
    p.day = 7;
    p.cent = 20;
    p.year = 21;
    p.hr = 14;
    p.min = 5;
    p.sec = 9;
    p.data[0] = d0;
    return p;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray exportBytes(const QByteArray &tail = {})
{
    udppack u;
    u.desc = QStringLiteral("Dock\r\n3, west");
    u.vnumber = QStringLiteral("5.0.3");
    u.ver.vnum = {5, 0, 3};
    u.mac = QStringLiteral("0050C2000041");
    u.ip = QStringLiteral("10.41.0.7");
    u.ver.vrcnt = 8;
    u.naddr = 48;
    HistoryCellContext c;
    return historyexport::historyFile(",Configuration Data:,\r\n\r\n", u, {record(2, 3, 96), record(4, 0, 45)}, c,
                                      historyHeaderCells(true))
           + tail;
}

} // namespace

class TestCliHistoryImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exportAsText();
    void dumpAsJson();
    void badDateAndMissingFile();
};

void TestCliHistoryImport::exportAsText()
{
    QTemporaryDir dir;
    const Run r = runVork({QStringLiteral("history"), QStringLiteral("import"),
                           writeFile(dir, QStringLiteral("H.0050C2000041.x.csv"), exportBytes())},
                          10000);
    QVERIFY2(r.status == 0, qPrintable(printable(r)));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    // The description's line break and comma read back from the quotes, the line break escaped.
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("unit\tdescription=Dock\\x0d\\x0a3, west\tversion=5.0.3\t")),
             qPrintable(lines.at(0)));
    QVERIFY(lines.at(0).contains(QStringLiteral("\treaders=8\taddress=48\t")));
    QCOMPARE(lines.at(1), QStringLiteral("1\t3\tLabel\t03/07/2021  14:05:09\tlabel=96\t96"));
    QCOMPARE(lines.at(2), QStringLiteral("2\t8\tAlarm\t03/07/2021  14:05:09\tcode=45 detail=0\tNetwork Warning"));
    QVERIFY(r.err.isEmpty());
}

void TestCliHistoryImport::dumpAsJson()
{
    QTemporaryDir dir;
    const QByteArray dump = ",Description,Dock\r\n,Readers,2\r\n"
                            "000000: 02 01 03 07 14 15 0E 05 09 60 00 00 00 00 00 00\r\n"
                            "000013: 02 01 03 07 14 15 0E 05 09 6X 00 00 00 00 00 00\r\n";
    const Run r = runVork({QStringLiteral("history"), QStringLiteral("import"), QStringLiteral("--json"),
                           QStringLiteral("--verbose"), writeFile(dir, QStringLiteral("unit.TXT"), dump)},
                          10000);
    QVERIFY2(r.status == 0, qPrintable(printable(r)));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    const QJsonObject head = QJsonDocument::fromJson(lines.at(0).toUtf8()).object();
    QCOMPARE(head.value(QStringLiteral("records")).toInt(), 2);
    QCOMPARE(head.value(QStringLiteral("unit")).toObject().value(QStringLiteral("description")).toString(),
             QStringLiteral("Dock"));
    QCOMPARE(head.value(QStringLiteral("unit")).toObject().value(QStringLiteral("readers")).toInt(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines.at(1).toUtf8()).object();
    QCOMPARE(first.value(QStringLiteral("index")).toInt(), 1);
    QCOMPARE(first.value(QStringLiteral("label")).toInt(), 0x60);
    QCOMPARE(first.value(QStringLiteral("reader")).toInt(), 1);
    QCOMPARE(QJsonDocument::fromJson(lines.at(2).toUtf8()).object().value(QStringLiteral("label")).toInt(), 0);
    // --verbose: the log line naming the field read as 0.
    QVERIFY2(r.err.contains(QStringLiteral("Import line 4: field \"6X\" is not a hex byte; 0 used")), qPrintable(r.err));
}

void TestCliHistoryImport::badDateAndMissingFile()
{
    QTemporaryDir dir;
    const Run bad = runVork({QStringLiteral("history"), QStringLiteral("import"),
                             writeFile(dir, QStringLiteral("bad.csv"),
                                       exportBytes("3,1,Label,5,01:00:00 AM,2/30/2021,05 00 00 00 00 00 00 00 00 00\r\n"))},
                            10000);
    QCOMPARE(bad.status, 1);
    QCOMPARE(bad.out.count(QLatin1Char('\n')), 3); // the unit and the two records before it
    QVERIFY2(bad.err.contains(QStringLiteral("the date or time cannot be read; import ended after 2 records")),
             qPrintable(bad.err));

    const QString missing = dir.filePath(QStringLiteral("none.csv"));
    const Run gone = runVork({QStringLiteral("history"), QStringLiteral("import"), QStringLiteral("--json"), missing}, 10000);
    QCOMPARE(gone.status, 3);
    QVERIFY(gone.out.isEmpty());
    QVERIFY2(gone.err.contains(QStringLiteral("Cannot import ") + missing + QStringLiteral(": no such file")), qPrintable(gone.err));
    QVERIFY(gone.err.contains(QStringLiteral("\"exit\":3")));

    const Run usage = runVork({QStringLiteral("history"), QStringLiteral("import")}, 10000);
    QCOMPARE(usage.status, 2);
}

QTEST_GUILESS_MAIN(TestCliHistoryImport)
#include "tst_cli_historyimport.moc"
