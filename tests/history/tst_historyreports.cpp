// The error, alarm and read reports computed from records: rows, captions, shares and the
// read-gap groups, including gaps across midnight, undated records and a bad reader number.
#include "history/historyreports.h"
#include "unit/records.h"

#include <QTest>

using namespace vork;

namespace {

using Records = std::vector<DataPack>;

DataPack stamped(DataPackKind kind, std::uint8_t rdr, int day, int hr, int min, int sec)
{
    DataPack p;
    p.typ = static_cast<std::uint8_t>(kind);
    p.rdr = rdr;
    p.month = 12;
    p.day = std::uint8_t(day);
    p.cent = 20;
    p.year = 26;
    p.hr = std::uint8_t(hr);
    p.min = std::uint8_t(min);
    p.sec = std::uint8_t(sec);
    return p;
}

DataPack error(std::uint8_t rdr, int code)
{
    DataPack p = stamped(DataPackKind::Error, rdr, 13, 10, 0, 0);
    p.data[0] = std::uint8_t(code);
    return p;
}

DataPack alarm(int code, int detail)
{
    DataPack p = stamped(DataPackKind::Alarm, 0, 13, 10, 0, 0);
    p.data[0] = std::uint8_t(code);
    p.data[1] = std::uint8_t(detail);
    return p;
}

DataPack read(std::uint8_t rdr, int hr, int min, int sec, int day = 13)
{
    return stamped(DataPackKind::Label, rdr, day, hr, min, sec);
}

udppack unit(int readers, int major = 5, int minor = 1, int patch = 0)
{
    udppack u;
    u.desc = QStringLiteral("Dock 4");
    u.mac = QStringLiteral("0050C2000002");
    u.ver.vrcnt = std::uint8_t(readers);
    u.ver.vnum = {std::uint8_t(major), std::uint8_t(minor), std::uint8_t(patch)};
    return u;
}

QStringList cells(std::initializer_list<const char *> texts)
{
    QStringList l;
    for (const char *t : texts)
        l << QString::fromUtf8(t);
    return l;
}

QStringList xs(int reader)
{
    QStringList l{QStringLiteral(" R") + QString::number(reader)};
    for (int i = 0; i < 13; ++i)
        l << QStringLiteral("x");
    return l;
}

} // namespace

class TestHistoryReports : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundedPercent_data();
    void roundedPercent();
    void errorReport_data();
    void errorReport();
    void captions_data();
    void captions();
    void alarmReport_data();
    void alarmReport();
    void readAnalysis_data();
    void readAnalysis();
    void readerOutOfBounds();
    void readHeadersAndLegends();
    void intervalSetting_data();
    void intervalSetting();
    void recordsPerHour();
};

void TestHistoryReports::roundedPercent_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("whole");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 of 8: 12.5 down to even") << 1 << 8 << "12%";
    QTest::newRow("3 of 8: 37.5 up to even") << 3 << 8 << "38%";
    QTest::newRow("5 of 8: 62.5 down to even") << 5 << 8 << "62%";
    QTest::newRow("7 of 8: 87.5 up to even") << 7 << 8 << "88%";
    QTest::newRow("1 of 200: 0.5 to 0") << 1 << 200 << "0%";
    QTest::newRow("3 of 200: 1.5 to 2") << 3 << 200 << "2%";
    QTest::newRow("2 of 3: 66.7 up") << 2 << 3 << "67%";
    QTest::newRow("1 of 3: 33.3 down") << 1 << 3 << "33%";
    QTest::newRow("all") << 32767 << 32767 << "100%";
    QTest::newRow("nothing counted") << 0 << 0 << "0%";
}

void TestHistoryReports::roundedPercent()
{
    QFETCH(int, part);
    QFETCH(int, whole);
    QFETCH(QString, text);
    QCOMPARE(percentText(part, whole), text);
}

void TestHistoryReports::errorReport_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<int>("readers");
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<QStringList>>("rows");

    QTest::newRow("code 17 on two readers of a two-reader unit")
        << Records{error(0, 17), error(1, 17), error(0, 17)} << 2 << 3
        << QList<QStringList>{cells({"2", "1", "  X", "  X", "  X", "  X", "  X", "  X",
                                     "17  Host message received without <cr>", "3", "100%"})};
    QTest::newRow("codes ascending, shares of eight")
        << Records{error(7, 31), error(0, 5), error(7, 31), error(3, 5), error(7, 31), error(0, 5), error(7, 31),
                   error(7, 31)}
        << 8 << 8
        << QList<QStringList>{cells({"2", "0", "0", "1", "0", "0", "0", "0", "05  Front & back bits = 1", "3", "38%"}),
                              cells({"0", "0", "0", "0", "0", "0", "0", "5", "31  Incorrect number of data bits ",
                                     "5", "62%"})};
    QTest::newRow("a reader the unit lacks still counts, shown as X")
        << Records{error(0, 0), error(4, 0)} << 1 << 2
        << QList<QStringList>{cells({"1", "  X", "  X", "  X", "  X", "  X", "  X", "  X", "00  Startup", "2", "100%"})};
    QTest::newRow("other kinds, codes from 100 and readers from 8 are left out")
        << Records{error(0, 120), error(8, 4), alarm(17, 0), read(0, 10, 0, 0), error(2, 99)} << 8 << 1
        << QList<QStringList>{cells({"0", "0", "1", "0", "0", "0", "0", "0", "99  Diagnostic attempt aborted", "1",
                                     "100%"})};
    QTest::newRow("no error records: no rows") << Records{read(0, 10, 0, 0)} << 2 << 0 << QList<QStringList>{};
}

void TestHistoryReports::errorReport()
{
    QFETCH(Records, records);
    QFETCH(int, readers);
    QFETCH(int, total);
    QFETCH(QList<QStringList>, rows);
    const ErrorReport r = vork::errorReport(records, unit(readers));
    QCOMPARE(r.total, total);
    QList<QStringList> got;
    for (int code : r.codes())
        got << r.cells(code);
    QCOMPARE(got, rows);
    QCOMPARE(ErrorReport::headers(), cells({" R0", " R1", " R2", " R3", " R4", " R5", " R6", " R7", " Description",
                                            " Total", " % of Total"}));
    for (int code : r.codes())
        QCOMPARE(int(r.entries[std::size_t(code)].err), code);
}

void TestHistoryReports::captions_data()
{
    QTest::addColumn<int>("readers");
    QTest::addColumn<QString>("unitText");
    QTest::newRow("one reader") << 1 << "SVRKX 1 0050C2000002  Dock 4";
    QTest::newRow("two readers") << 2 << "TVRKX 2 0050C2000002  Dock 4";
    QTest::newRow("eight readers") << 8 << "MVRKX 8 0050C2000002  Dock 4";
    QTest::newRow("no model text") << 3 << " 3 0050C2000002  Dock 4";
    QTest::newRow("an empty manual unit") << 0 << " 0 0050C2000002  Dock 4";
}

void TestHistoryReports::captions()
{
    QFETCH(int, readers);
    QFETCH(QString, unitText);
    QCOMPARE(vork::errorReport({}, unit(readers)).caption, QStringLiteral("ERROR REPORT: ") + unitText);
    QCOMPARE(vork::alarmReport({}, unit(readers)).caption, QStringLiteral("ALARM REPORT: ") + unitText);
}

void TestHistoryReports::alarmReport_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<int>("patch");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::newRow("alarm 8, detail 5") << Records{alarm(8, 5)} << 0
                                       << QList<QStringList>{cells({"1", "08  Configuration Saved & Archived", "100%"})};
    QTest::newRow("the first record's detail names the row")
        << Records{alarm(8, 4), alarm(8, 5), alarm(45, 32)} << 0
        << QList<QStringList>{cells({"2", "08  Configuration Archived", "67%"}),
                              cells({"1", "45  Network Warning - Cable Unplugged", "33%"})};
    QTest::newRow("version 5.0.1 texts") << Records{alarm(77, 0)} << 1
                                         << QList<QStringList>{cells({"1", "77  Safe Mode On - Over Clocking off", "100%"})};
    QTest::newRow("version 5.0.3 texts") << Records{alarm(77, 0)} << 3
                                         << QList<QStringList>{cells({"1", "77  Unknown Alarm", "100%"})};
    QTest::newRow("codes from 100 and other kinds left out")
        << Records{alarm(100, 0), alarm(255, 0), error(0, 8)} << 0 << QList<QStringList>{};
}

void TestHistoryReports::alarmReport()
{
    QFETCH(Records, records);
    QFETCH(int, patch);
    QFETCH(QList<QStringList>, rows);
    const AlarmReport r = vork::alarmReport(records, unit(2, 5, 0, patch));
    QList<QStringList> got;
    for (int code : r.codes())
        got << r.cells(code);
    QCOMPARE(got, rows);
    QCOMPARE(AlarmReport::headers(), cells({" Count", " Description", " % of total"}));
}

void TestHistoryReports::readAnalysis_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("reader");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<int>("undated");

    const Records three{read(0, 10, 0, 0), read(0, 9, 59, 30), read(0, 9, 58, 0)};
    QTest::newRow("N 1: 30 s and 90 s, the first group wins the tie")
        << three << 1 << 0 << cells({" R0", "30", "50.00 ", "1", "1", "0", "0", "0", "0", "0", "0", "0", "0", "2"})
        << 0;
    QTest::newRow("N 2: both in the first group")
        << three << 2 << 0 << cells({" R0", "60", "100.00 ", "2", "0", "0", "0", "0", "0", "0", "0", "0", "0", "2"})
        << 0;
    QTest::newRow("a two-minute gap is not counted")
        << Records{read(0, 10, 0, 0), read(0, 9, 58, 0)} << 10 << 0 << xs(0) << 0;
    QTest::newRow("99 s counts, 100 s does not")
        << Records{read(0, 10, 0, 0), read(0, 9, 58, 21), read(0, 9, 56, 41)} << 1 << 0
        << cells({" R0", "99", "100.00 ", "0", "1", "0", "0", "0", "0", "0", "0", "0", "0", "1"}) << 0;
    QTest::newRow("a second group fuller than the first")
        << Records{read(0, 10, 0, 0), read(0, 9, 59, 0), read(0, 9, 58, 0), read(0, 9, 57, 50)} << 1 << 0
        << cells({" R0", "60", "66.67 ", "1", "2", "0", "0", "0", "0", "0", "0", "0", "0", "3"}) << 0;
    QTest::newRow("across midnight: 20 s")
        << Records{read(0, 0, 0, 10, 14), read(0, 23, 59, 50, 13)} << 1 << 0
        << cells({" R0", "20", "100.00 ", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"}) << 0;
    QTest::newRow("a day and 30 s is no 30 s gap")
        << Records{read(0, 10, 0, 30, 14), read(0, 10, 0, 0, 13)} << 1 << 0 << xs(0) << 0;
    QTest::newRow("an undated read is skipped, the chain goes on")
        << Records{read(0, 10, 0, 0), read(0, 9, 59, 50, 32), read(0, 9, 59, 30)} << 1 << 0
        << cells({" R0", "30", "100.00 ", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"}) << 1;
    QTest::newRow("a bad time is undated too")
        << Records{read(0, 10, 0, 0), read(0, 24, 0, 0), read(0, 9, 59, 45)} << 1 << 0
        << cells({" R0", "15", "100.00 ", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"}) << 1;
    QTest::newRow("another reader between two reads does not break the chain")
        << Records{read(2, 10, 0, 0), read(5, 9, 59, 59), read(2, 9, 59, 50)} << 1 << 2
        << cells({" R2", "10", "100.00 ", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"}) << 0;
    QTest::newRow("the other reader has no gap") << Records{read(2, 10, 0, 0), read(5, 9, 59, 59), read(2, 9, 59, 50)}
                                                 << 1 << 5 << xs(5) << 0;
    QTest::newRow("oldest first: no gap counts")
        << Records{read(0, 9, 59, 0), read(0, 9, 59, 30), read(0, 10, 0, 0)} << 1 << 0 << xs(0) << 0;
    QTest::newRow("the same second twice: no gap")
        << Records{read(0, 10, 0, 0), read(0, 10, 0, 0)} << 1 << 0 << xs(0) << 0;
    QTest::newRow("only errors and alarms: x rows") << Records{error(0, 17), alarm(8, 5)} << 2 << 0 << xs(0) << 0;
}

void TestHistoryReports::readAnalysis()
{
    QFETCH(Records, records);
    QFETCH(int, interval);
    QFETCH(int, reader);
    QFETCH(QStringList, row);
    QFETCH(int, undated);
    const ReadAnalysis a = vork::readAnalysis(records, interval);
    QCOMPARE(a.interval, interval);
    QCOMPARE(a.cells(reader), row);
    QCOMPARE(a.undated, undated);
    QVERIFY(!a.outOfBounds);
}

void TestHistoryReports::readerOutOfBounds()
{
    const Records records{read(0, 10, 0, 0), read(0, 9, 59, 30), read(8, 9, 59, 20), read(0, 9, 59, 0),
                          read(1, 9, 58, 0), read(1, 9, 57, 59)};
    const ReadAnalysis a = vork::readAnalysis(records, 1);
    QVERIFY(a.outOfBounds);
    QCOMPARE(ReadAnalysis::outOfBoundsText(), QStringLiteral("Reader # out of bounds"));
    // What came before the bad reader is kept; nothing after it is read.
    QCOMPARE(a.cells(0), cells({" R0", "30", "100.00 ", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"}));
    QCOMPARE(a.cells(1), xs(1));
}

void TestHistoryReports::readHeadersAndLegends()
{
    const ReadAnalysis a = vork::readAnalysis({}, 3);
    QCOMPARE(a.headers(), cells({" RDR", "ATBR", "POAT", "<3m", "<6m", "<9m", "<12m", "<15m", "<18m", "<21m", "<24m",
                                 "<27m", "<30m", "Total Reads"}));
    QCOMPARE(a.legends(),
             cells({"ATBR - Average Time Between Reads  (in seconds, uses highest total from the 10 groups)",
                    "POAT - Percent Of Average Time (between reads based on total reads all groups)",
                    "x - No Read Data Available for this Reader",
                    "< 3m - Count of Reads that occured on the same reader less than 3 minutes apart."}));
    for (int r = 0; r < 8; ++r)
        QCOMPARE(a.cells(r), xs(r));
    QCOMPARE(ReadAnalysis::caption(), QStringLiteral("Read Analysis REPORT: "));
}

void TestHistoryReports::intervalSetting_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("interval");
    QTest::newRow("missing key (-1)") << -1 << 2;
    QTest::newRow("0: one minute") << 0 << 1;
    QTest::newRow("9: ten minutes") << 9 << 10;
    QTest::newRow("past the choice") << 10 << 2;
    QTest::newRow("far below") << -40 << 2;
}

void TestHistoryReports::intervalSetting()
{
    QFETCH(int, stored);
    QFETCH(int, interval);
    QCOMPARE(readIntervalFromSetting(stored), interval);
}

void TestHistoryReports::recordsPerHour()
{
    DataPack boot = stamped(DataPackKind::Boot, 0, 13, 11, 59, 59);
    DataPack empty = stamped(DataPackKind::Empty, 0, 13, 11, 0, 0);
    const Records records{read(0, 10, 0, 0), read(1, 10, 59, 59), error(0, 1), boot, read(0, 25, 0, 0), empty};
    const HourlyCounts h = vork::recordsPerHour(records);
    QCOMPARE(h.undated, 1);
    QCOMPARE(int(h.hours.size()), 2);
    const auto ten = h.hours.begin()->second;
    QCOMPARE(ten, (std::array<int, 5>{1, 2, 0, 0, 0}));
    QCOMPARE(h.hours.begin()->first.time(), QTime(10, 0));
    QCOMPARE(h.hours.rbegin()->second, (std::array<int, 5>{0, 0, 0, 0, 1}));
}

QTEST_GUILESS_MAIN(TestHistoryReports)
#include "tst_historyreports.moc"
