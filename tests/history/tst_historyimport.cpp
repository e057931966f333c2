// The history import: exports and text dumps (both layouts) read back into records and the
// unit, the header's ends, fields that read as 0, the bad date, the record cap, quoted and
// guarded fields both ways, broken files; and the retrieval's buffers as an import fills them.
#include "core/csvfield.h"
#include "history/historycells.h"
#include "history/historyexport.h"
#include "history/historyimport.h"
#include "history/historyretrieval.h"
#include "recordingoperator.h"
#include "services/unitservices.h"
#include "setup/setupfiles.h"
#include "unit/unitrules.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vork;

namespace {

DataPack pack(std::uint8_t typ, std::uint8_t rdr, std::initializer_list<std::uint8_t> data, int hr = 14)
{
    DataPack p;
    p.typ = typ;
    p.rdr = rdr;
    p.month = 12;
    p.day = 13;
    p.cent = 20;
    p.year = 26;
    p.hr = std::uint8_t(hr);
    p.min = 5;
    p.sec = 9;
    std::size_t i = 0;
    for (std::uint8_t b : data)
        p.data[i++] = b;
    return p;
}

udppack unit()
{
    udppack u;
    u.desc = QStringLiteral("Line 17");
    u.vnumber = QStringLiteral("5.0.3");
    u.ver.vnum = {5, 0, 3};
    u.vbuild = QStringLiteral("MAR-07-2019");
    u.mac = QStringLiteral("0050C2000002");
    u.ip = QStringLiteral("127.0.41.30");
    u.ver.vrcnt = 2;
    u.naddr = 48;
    u.flash_mfg = 0x1F;
    u.flash_typ = 0x4;
    u.blv = QStringLiteral("1.05");
    u.bla = 3;
    u.blb = 4;
    return u;
}

QByteArray configBlock()
{
    setuppack s;
    for (int i = 0; i < setuppack::size; ++i)
        s.setByteAt(i, std::uint8_t(i * 7));
    return setupfiles::configurationBlock(s);
}

QByteArray exportOf(const std::vector<DataPack> &records, const udppack &u = unit(), bool readerAddress = true)
{
    HistoryCellContext c;
    c.versionNumber = versionNumber(u.ver);
    return historyexport::historyFile(configBlock(), u, records, c, historyHeaderCells(readerAddress));
}

// An import of bytes run to its end, with what it gave.
struct Imported
{
    RecordingOperator op;
    std::vector<DataPack> records;
    std::vector<bool> toView;
    HistoryImport::State state = HistoryImport::State::Reading;
    udppack unit;
    int maximum = 0;
    int layout = 0;
    bool readerCountRead = false;
    AlarmDetailReading reading = AlarmDetailReading::Standard;
    int line = 0;

    Imported(const QByteArray &bytes, const QString &name, const HistoryImportFilter &filter = {})
    {
        HistoryImport imp(op, bytes, name);
        imp.setFilter(filter);
        imp.onRecord = [this](const DataPack &p, bool v) {
            records.push_back(p);
            toView.push_back(v);
        };
        maximum = imp.maximum();
        state = imp.run();
        unit = imp.unit();
        layout = imp.layout();
        readerCountRead = imp.readerCountRead();
        reading = imp.alarmReading();
        line = imp.line();
    }
    QStringList fieldLogs() const { return op.logs.filter(QStringLiteral("Import line ")); }
};

const QString exportName = QStringLiteral("H.0050C2000002.12.13.26.csv");
const QString dumpName = QStringLiteral("dump.TXT");

// The records of an export as they come back: alarm and boot records on "reader" 8.
std::vector<DataPack> asImported(std::vector<DataPack> records)
{
    for (DataPack &p : records)
        if (p.typ == 4 || p.typ == 5)
            p.rdr = 8;
    return records;
}

std::vector<DataPack> sample()
{
    return {pack(2, 1, {0x60, 0x05}),                          // label 1376
            pack(1, 0, {31, 0xD2, 0x04, 12}, 0),               // error 31, 12 bits, label 1234; 12 AM
            pack(3, 1, {5, 12, 0xFD, 0, 7}, 12),               // diagnostic; 12 PM
            pack(4, 3, {45, 32, 1, 2, 3, 4, 5, 6, 7, 0xFF}),   // alarm
            pack(5, 0, {55}, 23)};                             // boot
}

} // namespace

class TestHistoryImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exportRoundTrip_data();
    void exportRoundTrip();
    void twoRecordExport();
    void unitFromHeader_data();
    void unitFromHeader();
    void recordLines_data();
    void recordLines();
    void badDateEnds_data();
    void badDateEnds();
    void headerEnds_data();
    void headerEnds();
    void textDumpLayouts_data();
    void textDumpLayouts();
    void layoutChosenForEachImport();
    void dumpFieldsReadAsZero();
    void recordCap_data();
    void recordCap();
    void viewFilter_data();
    void viewFilter();
    void quotingAndFormulaGuard_data();
    void quotingAndFormulaGuard();
    void brokenFiles_data();
    void brokenFiles();
    void fileThatCannotBeRead();
    void stepsAndAbort();
    void intoTheBuffers();
};

void TestHistoryImport::exportRoundTrip_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("readerAddress");
    QTest::newRow("plain") << "Line 17" << true;
    QTest::newRow("readers by index: Rdr i") << "Line 17" << false;
    QTest::newRow("comma, quotes, line break") << "Dock 3, \"north\"\r\nside" << true;
    QTest::newRow("formula") << "=HYPERLINK(\"x\")" << true;
    QTest::newRow("apostrophe before a formula") << "'@cmd" << true;
}

void TestHistoryImport::exportRoundTrip()
{
    QFETCH(QString, description);
    QFETCH(bool, readerAddress);
    udppack u = unit();
    u.desc = description;
    const std::vector<DataPack> records = sample();
    const QByteArray first = exportOf(records, u, readerAddress);
    const Imported in(first, exportName);
    QCOMPARE(in.state, HistoryImport::State::Completed);
    QVERIFY2(in.fieldLogs().isEmpty(), qPrintable(in.fieldLogs().join(QLatin1Char('\n'))));
    QCOMPARE(in.records, asImported(records));
    QCOMPARE(in.maximum, int(records.size()));
    QCOMPARE(in.unit.desc, description);
    // The same unit block and record lines again, byte for byte.
    QCOMPARE(historyexport::unitBlock(in.unit), historyexport::unitBlock(u));
    QCOMPARE(exportOf(in.records, in.unit, readerAddress), first);
}

void TestHistoryImport::twoRecordExport()
{
    // An error (code 2) on reader 1 and an alarm: the file's layout, then the records back.
    const std::vector<DataPack> records = {pack(1, 1, {2}), pack(4, 0, {1})};
    const QByteArray file = exportOf(records);
    QList<QByteArray> lines = file.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), 18 + 13 + 4);
    QCOMPARE(lines.at(17), QByteArray("\r"));           // the configuration block's end
    QCOMPARE(lines.at(29), QByteArray(",Boot B,4\r"));
    QCOMPARE(lines.at(30), QByteArray("\r"));
    QCOMPARE(lines.at(32), QByteArray(",,,,,,\r"));
    QCOMPARE(lines.at(33), QByteArray("1,1,Error,2,02:05:09 PM,12/13/2026,02 00 00 00 00 00 00 00 00 00\r"));
    QVERIFY(lines.at(34).startsWith("2,System,Alarm,"));
    const Imported in(file, exportName);
    QCOMPARE(in.records.size(), std::size_t(2));
    QCOMPARE(in.records[0], records[0]);
    QCOMPARE(in.records[1].rdr, std::uint8_t(8));
    QCOMPARE(in.records[1].typ, std::uint8_t(4));
}

void TestHistoryImport::unitFromHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<int>("vnum");     // major*100 + minor*10 + revision
    QTest::addColumn<bool>("alternative");
    QTest::addColumn<int>("readers");  // -1: not read
    QTest::addColumn<int>("naddr");
    QTest::addColumn<int>("flash");    // mfg << 8 | type
    QTest::addColumn<QString>("blv");
    QTest::addColumn<int>("logs");
    const QByteArray records = "Rec,Rdr,Type,Value,Time Stamp,Date Stamp,Alarm Data\r\n,,,,,,\r\n"
                               "1,0,Label,5,01:00:00 AM,1/2/2026,05 00 00 00 00 00 00 00 00 00,10.0.0.9\r\n";
    QTest::newRow("a unit's own file: Boot Loader, Version with e")
        << QByteArray(",Description,Dock\r\n,Version,5.0.3e\r\n,MAC Address,0050C2000009\r\n,IP Address,10.1.2.3\r\n"
                      ",Readers,8\r\n,Flash Mfg,0x1f\r\n,Flash Type,0xBF\r\n,Boot Loader,2.1\r\n,Address,64\r\n")
               + records
        << "x.csv" << "10.1.2.3" << "0050C2000009" << 503 << true << 8 << 64 << 0x1FBF << "2.1" << 0;
    QTest::newRow("no IP: the eighth field; no MAC: the file name")
        << QByteArray(",Version,4.9.0\r\n") + records << "H.0050C2ABCDEF.1.2.26.csv" << "10.0.0.9" << "0050C2ABCDEF"
        << 490 << false << -1 << 48 << 0 << "" << 0;
    QTest::newRow("no MAC and a name without H.: none")
        << QByteArray(",IP Address,10.1.2.3\r\n") + records << "export.csv" << "10.1.2.3" << "" << 0 << false << -1
        << 48 << 0 << "" << 0;
    QTest::newRow("numbers that are none read as 0, each logged")
        << QByteArray(",Readers,two\r\n,Address,4x\r\n,Flash Mfg,1F\r\n,Boot A,-1\r\n") + records << "x.csv" << "10.0.0.9"
        << "" << 0 << false << -1 << 0 << 0 << "" << 4;
}

void TestHistoryImport::unitFromHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, name);
    const Imported in(header, name);
    QCOMPARE(in.state, HistoryImport::State::Completed);
    QCOMPARE(in.records.size(), std::size_t(1));
    QTEST(in.unit.ip, "ip");
    QTEST(in.unit.mac, "mac");
    QTEST(in.unit.ver.vnum[0] * 100 + in.unit.ver.vnum[1] * 10 + in.unit.ver.vnum[2], "vnum");
    QTEST(in.reading == AlarmDetailReading::Alternative, "alternative");
    QFETCH(int, readers);
    QCOMPARE(in.readerCountRead, readers >= 0);
    if (readers >= 0)
        QCOMPARE(int(in.unit.ver.vrcnt), readers);
    QTEST(int(in.unit.naddr), "naddr");
    QTEST(in.unit.flash_mfg << 8 | in.unit.flash_typ, "flash");
    QTEST(in.unit.blv, "blv");
    QTEST(int(in.fieldLogs().size()), "logs");
    for (const QString &l : in.fieldLogs())
        QVERIFY2(l.startsWith(QStringLiteral("Import line ")) && l.contains(QStringLiteral("0 used")), qPrintable(l));
}

void TestHistoryImport::recordLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected"); // the record's 19 bytes, hex
    QTest::addColumn<int>("logs");
    // typ rdr month day cent year hr min sec data[10]
    QTest::newRow("label") << QByteArray("1,3,Label,96,01:36:36 AM,03/01/2021,60 00 00 00 00 00 00 00 00 00")
                           << QByteArray("02030301141501242460000000000000000000") << 0;
    QTest::newRow("System is reader 8")
        << QByteArray("1,System,Boot,x,11:59:59 PM,2/28/2024,37 00 00 00 00 00 00 00 00 00")
        << QByteArray("0508021c1418173b3b37000000000000000000") << 0;
    QTest::newRow("reader 9 is 1, 12 AM is hour 0")
        << QByteArray("1,9,Error,2,12:00:01 AM,1/1/2000,02 00 00 00 00 00 00 00 00 00")
        << QByteArray("01010101140000000102000000000000000000") << 0;
    QTest::newRow("12 PM is hour 12; no seconds")
        << QByteArray("1,0,Diagnostic,,12:30 pm,12/31/1999,05 0c fd 00 07 00 00 00 00 00")
        << QByteArray("03000c1f13630c1e00050cfd00070000000000") << 0;
    QTest::newRow("unknown kind is 0") << QByteArray("1,0,Other,,01:00:00 AM,1/1/2020,00 00 00 00 00 00 00 00 00 00")
                                       << QByteArray("00000101141401000000000000000000000000") << 0;
    QTest::newRow("fewer than ten data items: all 0") << QByteArray("1,0,Label,,01:00:00 AM,1/1/2020,05 06")
                                                      << QByteArray("02000101141401000000000000000000000000") << 0;
    QTest::newRow("reader and data not numbers: 0, logged")
        << QByteArray("1,r2,Label,,01:00:00 AM,1/1/2020,zz 06 100 00 00 00 00 00 00 01 ff")
        << QByteArray("02000101141401000000060000000000000001") << 3;
    QTest::newRow("quoted fields, LF only, blanks around")
        << QByteArray("\"1\",\" 2 \",\"Label\",\"a,b\",\"01:00:00 AM\", 1/1/2020 ,\"05  06 07 08 09 0a 0b 0c 0d 0e\"")
        << QByteArray("02020101141401000005060708090a0b0c0d0e") << 0;
}

void TestHistoryImport::recordLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    const QByteArray file = "Rec,Rdr,Type,Value,Time Stamp,Date Stamp,Alarm Data\r\n,,,,,,\r\n" + line + "\n";
    const Imported in(file, QStringLiteral("x.csv"));
    QCOMPARE(in.state, HistoryImport::State::Completed);
    QCOMPARE(in.records.size(), std::size_t(1));
    QCOMPARE(encodeDataPack(in.records[0]).toHex(), expected);
    QTEST(int(in.fieldLogs().size()), "logs");
    for (const QString &l : in.fieldLogs())
        QVERIFY2(l.startsWith(QStringLiteral("Import line 3: ")), qPrintable(l));
}

void TestHistoryImport::badDateEnds_data()
{
    QTest::addColumn<QByteArray>("third");
    QTest::newRow("month 13") << QByteArray("3,0,Label,,01:00:00 AM,13/01/2026,00 00 00 00 00 00 00 00 00 00");
    QTest::newRow("30 February") << QByteArray("3,0,Label,,01:00:00 AM,2/30/2026,00 00 00 00 00 00 00 00 00 00");
    QTest::newRow("Bad Date") << QByteArray("3,0,Label,,01:00:00 AM,Bad Date,00 00 00 00 00 00 00 00 00 00");
    QTest::newRow("Bad Time") << QByteArray("3,0,Label,,Bad Time,1/1/2026,00 00 00 00 00 00 00 00 00 00");
    QTest::newRow("13 PM") << QByteArray("3,0,Label,,13:00:00 PM,1/1/2026,00 00 00 00 00 00 00 00 00 00");
    QTest::newRow("no AM or PM") << QByteArray("3,0,Label,,13:00:00,1/1/2026,00 00 00 00 00 00 00 00 00 00");
    QTest::newRow("minute 60") << QByteArray("3,0,Label,,1:60:00 AM,1/1/2026,00 00 00 00 00 00 00 00 00 00");
    QTest::newRow("cut in the middle") << QByteArray("3,0,Lab");
}

void TestHistoryImport::badDateEnds()
{
    QFETCH(QByteArray, third);
    const std::vector<DataPack> two = {pack(2, 0, {1}), pack(2, 1, {2})};
    const QByteArray file = exportOf(two) + third + "\r\n" + "4,0,Label,,01:00:00 AM,1/1/2026,00 00 00 00 00 00 00 00 00 00\r\n";
    const Imported in(file, exportName);
    QCOMPARE(in.state, HistoryImport::State::BadDate);
    // The records before it stay.
    QCOMPARE(in.records, two);
    QVERIFY(in.op.logged(HistoryImport::badDateText()));
    QCOMPARE(HistoryImport::badDateText(),
             QStringLiteral("Import Aborted Bad Date encountered - Close and restart app then try import again"));
}

void TestHistoryImport::headerEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("records");
    const QByteArray r1 = "1,0,Label,,01:00:00 AM,1/1/2020,01 00 00 00 00 00 00 00 00 00\r\n";
    const QByteArray r2 = "2,0,Label,,01:00:00 AM,1/1/2020,02 00 00 00 00 00 00 00 00 00\r\n";
    const QByteArray d1 = "000000: 02 00 01 01 14 14 01 00 00 01 00 00 00 00 00 00\r\n";
    const QByteArray d2 = "000013: 02 00 01 01 14 14 01 00 00 02 00 00 00 00 00 00\r\n";
    QTest::newRow("export: Rec,Rdr") << ",Description,A\r\nRec,Rdr,Type\r\n,,,,,,\r\n" + r1 + r2 << "x.csv" << 2;
    QTest::newRow("export: Rec,Rdr i") << ",Description,A\r\nRec,Rdr i,Type\r\n,,,,,,\r\n" + r1 + r2 << "x.csv" << 2;
    QTest::newRow("export: no header line") << ",Description,A\r\n" + r1 + r2 << "x.csv" << 2;
    QTest::newRow("export: E line, then the discarded line") << ",Description,A\r\nEnd,of header\r\nanything,x\r\n" + r1
                                                             << "x.csv" << 1;
    QTest::newRow("export: E line, a record next is kept") << ",Description,A\r\nEnd,of header\r\n" + r1 + r2 << "x.csv" << 2;
    QTest::newRow("export: records end at an empty line") << "Rec,Rdr\r\n,,,,,,\r\n" + r1 + "\r\n" + r2 << "x.csv" << 1;
    QTest::newRow("export: records end at a line beginning with a comma")
        << "Rec,Rdr\r\n,,,,,,\r\n" + r1 + ",Description,B\r\n" + r2 << "x.csv" << 1;
    QTest::newRow("dump: no header end at all") << QByteArray("History of Dock 3\r\n") + d1 + d2 << "d.txt" << 2;
    QTest::newRow("dump: unit lines, then records") << ",Description,A\r\n,IP Address,1.2.3.4\r\n" + d1 + d2 << "d.txt" << 2;
    QTest::newRow("dump: Rec,Rdr and its empty line") << "Rec,Rdr\r\n,,,,,,\r\n" + d1 + d2 << "d.txt" << 2;
    QTest::newRow("dump: a line that is no record is skipped") << QByteArray("Rec,Rdr\r\n") + d1 + "page 2\r\n" + d2
                                                              << "d.txt" << 2;
}

void TestHistoryImport::headerEnds()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    const Imported in(file, name);
    QCOMPARE(in.state, HistoryImport::State::Completed);
    QTEST(int(in.records.size()), "records");
    // Every record read is one of the file's, in order.
    for (std::size_t i = 0; i < in.records.size(); ++i)
        QCOMPARE(in.records[i].data[0], std::uint8_t(in.records.size() == 1 ? in.records[0].data[0] : i + 1));
}

void TestHistoryImport::textDumpLayouts_data()
{
    QTest::addColumn<QByteArray>("dump");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QByteArrayList>("expected"); // each record's 19 bytes, hex
    QTest::newRow("layout 1") << QByteArray(",Description,Dock\r\nRec,Rdr\r\n\r\n"
                                            "000000: 02 01 03 07 14 15 0E 05 09 60 00 00 00 00 00 00\r\n"
                                            "000013: 04 00 0C 1F 14 15 17 3B 3B 2D 20 01 02 03 04 05\n")
                              << 1
                              << QByteArrayList{"0201030714150e050960000000000000000000",
                                                "04000c1f1415173b3b2d200102030405000000"};
    // 0x13 in the fourth field of the first record: a seconds count, layout 2 from there on.
    QTest::newRow("layout 2") << QByteArray("000000: 03 02 13 FF F1 E3 05 0C FD 00 07 01 02 03 04 05\r\n"
                                            "000013: 00 04 00 00 00 00 2D 20 00 00 00 00 00 00 00 01\r\n")
                              << 2
                              << QByteArrayList{"0203030714150e0507050cfd00070102030405",
                                                "04000c1e12630000002d200000000000000001"};
    // Layout 1 until a line fails its test; the lines before it keep layout 1.
    QTest::newRow("layout 1, then 2") << QByteArray("000000: 02 01 03 07 14 15 0E 05 09 60 00 00 00 00 00 00\r\n"
                                                    "000013: 03 02 13 FF F1 E3 05 0C FD 00 07 01 02 03 04 05\r\n"
                                                    "000026: 02 01 03 07 14 15 0E 05 09 60 00 00 00 00 00 00\r\n")
                                      << 2
                                      << QByteArrayList{"0201030714150e050960000000000000000000",
                                                        "0203030714150e0507050cfd00070102030405",
                                                        "0102030f130b1728330e050960000000000000"};
}

void TestHistoryImport::textDumpLayouts()
{
    QFETCH(QByteArray, dump);
    QFETCH(QByteArrayList, expected);
    const Imported in(dump, dumpName);
    QCOMPARE(in.state, HistoryImport::State::Completed);
    QTEST(in.layout, "layout");
    QCOMPARE(in.maximum, int(expected.size()));
    QByteArrayList got;
    for (const DataPack &p : in.records)
        got << encodeDataPack(p).toHex();
    QCOMPARE(got, expected);
    QVERIFY2(in.fieldLogs().isEmpty(), qPrintable(in.fieldLogs().join(QLatin1Char('\n'))));
}

void TestHistoryImport::layoutChosenForEachImport()
{
    // A layout-2 dump does not leave the next import in layout 2.
    const Imported second(QByteArray("000000: 03 02 13 FF F1 E3 05 0C FD 00 07 01 02 03 04 05\r\n"), dumpName);
    QCOMPARE(second.layout, 2);
    const Imported first(QByteArray("000000: 02 01 03 07 14 15 0E 05 09 60 00 00 00 00 00 00\r\n"), dumpName);
    QCOMPARE(first.layout, 1);
    QCOMPARE(encodeDataPack(first.records.at(0)).toHex(), QByteArray("0201030714150e050960000000000000000000"));
}

void TestHistoryImport::dumpFieldsReadAsZero()
{
    // A field that is no hex byte and a line cut short: 0, one log line each, naming the line.
    const Imported in(QByteArray("Rec,Rdr\r\n,,,\r\n000000: 02 01 03 07 14 15 0E 05 09 6G0 00 00 00 00 00 00\r\n"
                                 "000013: 02 01 03 07 14 15 0E\r\n"),
                      dumpName);
    QCOMPARE(in.state, HistoryImport::State::Completed);
    QCOMPARE(in.records.size(), std::size_t(2));
    QCOMPARE(in.records[0].data[0], std::uint8_t(0));
    QCOMPARE(in.records[1].hr, std::uint8_t(14));
    QCOMPARE(in.records[1].min, std::uint8_t(0));
    QCOMPARE(in.fieldLogs(), (QStringList{QStringLiteral("Import line 3: field \"6G0\" is not a hex byte; 0 used"),
                                          QStringLiteral("Import line 4: 8 of 17 fields; the missing ones read as 0")}));
}

void TestHistoryImport::recordCap_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("state");
    QTest::newRow("32768: all") << 32768 << int(HistoryImport::State::Completed);
    QTest::newRow("32770: cut at 32768") << 32770 << int(HistoryImport::State::Truncated);
}

void TestHistoryImport::recordCap()
{
    QFETCH(int, lines);
    std::vector<DataPack> records(std::size_t(lines), pack(2, 0, {7}));
    const Imported in(exportOf(records), exportName);
    QTEST(int(in.state), "state");
    QCOMPARE(int(in.records.size()), HistoryImport::maxRecords);
    QCOMPARE(in.maximum, HistoryImport::maxRecords);
    QCOMPARE(in.op.logged(QStringLiteral("Import truncated at 32768 records")),
             in.state == HistoryImport::State::Truncated);
}

void TestHistoryImport::viewFilter_data()
{
    QTest::addColumn<int>("kinds");
    QTest::addColumn<int>("reader");
    QTest::addColumn<bool>("alarmsAllReaders");
    QTest::addColumn<QString>("shown"); // per sample record: label r1, error r0, diagnostic r1, alarm, boot
    QTest::newRow("all") << 31 << -1 << true << "11111";
    QTest::newRow("labels and alarms") << (2 | 8) << -1 << true << "10010";
    QTest::newRow("reader 1, system records too") << 31 << 1 << true << "10111";
    QTest::newRow("reader 1 alone") << 31 << 1 << false << "10100";
    QTest::newRow("reader 0, no boot box") << 15 << 0 << true << "01010";
}

void TestHistoryImport::viewFilter()
{
    QFETCH(int, kinds);
    QFETCH(int, reader);
    QFETCH(bool, alarmsAllReaders);
    QFETCH(QString, shown);
    HistoryImportFilter f;
    f.kinds = kinds;
    f.reader = reader;
    f.alarmsAllReaders = alarmsAllReaders;
    const Imported in(exportOf(sample()), exportName, f);
    QString got;
    for (bool v : in.toView)
        got += v ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, shown);
    // Every record reaches the master side whatever the filter.
    QCOMPARE(in.records.size(), sample().size());
}

void TestHistoryImport::quotingAndFormulaGuard_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << "Line 17" << QByteArray("Line 17");
    QTest::newRow("comma") << "a,b" << QByteArray("\"a,b\"");
    QTest::newRow("quotes") << "say \"hi\"" << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("CR LF") << "A\r\nB" << QByteArray("\"A\r\nB\"");
    QTest::newRow("tab becomes a blank") << "A\tB" << QByteArray("A B");
    QTest::newRow("=") << "=1+2" << QByteArray("\"'=1+2\"");
    QTest::newRow("+") << "+A1" << QByteArray("\"'+A1\"");
    QTest::newRow("-") << "-cmd|x" << QByteArray("\"'-cmd|x\"");
    QTest::newRow("@") << "@SUM(1)" << QByteArray("\"'@SUM(1)\"");
    QTest::newRow("a negative number stays") << "-5" << QByteArray("-5");
    QTest::newRow("a signed fraction stays") << "+1.25" << QByteArray("+1.25");
    QTest::newRow("minus alone") << "-" << QByteArray("\"'-\"");
    QTest::newRow("apostrophe before =") << "'=x" << QByteArray("\"''=x\"");
    QTest::newRow("apostrophe alone") << "'x" << QByteArray("'x");
    QTest::newRow("apostrophe, comma") << "'x,y" << QByteArray("\"'x,y\"");
    QTest::newRow("formula with quote and comma") << "=A(\"b\",c)" << QByteArray("\"'=A(\"\"b\"\",c)\"");
}

void TestHistoryImport::quotingAndFormulaGuard()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    QCOMPARE(csv::field(text), written);
    // Read back: the same text (controls other than line breaks became blanks).
    const QByteArray line = "x," + written + ",y\r\n";
    csv::Reader reader(line);
    std::vector<csv::Field> fields;
    QVERIFY(reader.next(fields));
    QCOMPARE(int(fields.size()), 3);
    QCOMPARE(fields[0].bytes.toByteArray(), QByteArray("x"));
    QCOMPARE(fields[2].bytes.toByteArray(), QByteArray("y"));
    QCOMPARE(QString::fromLatin1(csv::unguarded(fields[1])), QString(text).replace(QLatin1Char('\t'), QLatin1Char(' ')));
    QVERIFY(!reader.next(fields));
    // As a unit's description through a whole export and import.
    udppack u = unit();
    u.desc = QString(text).replace(QLatin1Char('\t'), QLatin1Char(' '));
    const Imported in(exportOf({pack(2, 0, {1})}, u), exportName);
    QCOMPARE(in.unit.desc, u.desc);
    QCOMPARE(in.records.size(), std::size_t(1));
}

void TestHistoryImport::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("records");
    const int completed = int(HistoryImport::State::Completed);
    const QByteArray two = exportOf({pack(2, 0, {1}), pack(2, 0, {2})});
    QTest::newRow("empty export") << QByteArray() << "x.csv" << completed << 0;
    QTest::newRow("empty dump") << QByteArray() << "x.txt" << completed << 0;
    QTest::newRow("cut inside the unit block") << two.left(two.indexOf(",Readers") + 4) << "x.csv" << completed << 0;
    QTest::newRow("cut in the last record's data") << two.left(two.size() - 9) << "x.csv" << completed << 2;
    QTest::newRow("cut in the last record's date") << two.left(two.size() - 40) << "x.csv"
                                                   << int(HistoryImport::State::BadDate) << 1;
    QTest::newRow("a quote left open") << QByteArray(",Description,\"Dock\r\n1,0,Label") << "x.csv" << completed << 0;
    QTest::newRow("no line end at all") << QByteArray("1") << "x.csv" << completed << 0;
    QTest::newRow("dump cut mid-line") << QByteArray("000000: 02 01 03 07 14 15 0E 05 09 60 00 00 00 00 00 00\r\n000013: 02 0")
                                       << "x.txt" << completed << 2;
    QByteArray garbage;
    quint32 x = 2026;
    for (int i = 0; i < 4000; ++i) {
        x = x * 1664525u + 1013904223u;
        garbage += char(x >> 24);
    }
    QTest::newRow("binary garbage, as an export") << garbage << "x.csv" << -1 << -1;
    QTest::newRow("binary garbage, as a dump") << garbage << "x.txt" << -1 << -1;
}

void TestHistoryImport::brokenFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(int, state);
    QFETCH(int, records);
    const Imported in(file, name);
    QVERIFY(in.state != HistoryImport::State::Reading);
    if (state >= 0)
        QCOMPARE(int(in.state), state);
    if (records >= 0)
        QCOMPARE(int(in.records.size()), records);
    QVERIFY(in.op.logs.size() <= HistoryImport::maxFieldLogs + 3);
}

void TestHistoryImport::fileThatCannotBeRead()
{
    RecordingOperator op;
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.csv"));
    HistoryImport imp(op, missing);
    QCOMPARE(imp.state(), HistoryImport::State::CannotOpen);
    QCOMPARE(imp.error(), QStringLiteral("Cannot import ") + missing + QStringLiteral(": no such file"));
    QVERIFY(op.logged(imp.error()));
    HistoryImport folder(op, dir.path());
    QCOMPARE(folder.state(), HistoryImport::State::CannotOpen);
    QVERIFY(folder.error().endsWith(QStringLiteral(": it is a folder")));
    QCOMPARE(folder.step(), HistoryImport::State::CannotOpen);
}

void TestHistoryImport::stepsAndAbort()
{
    // Steps of 100 lines; an abort ends it before the next line.
    RecordingOperator op;
    std::vector<DataPack> records(1000, pack(2, 0, {1}));
    HistoryImport imp(op, exportOf(records), exportName);
    int got = 0;
    imp.onRecord = [&](const DataPack &, bool) { ++got; };
    QCOMPARE(imp.maximum(), 1000);
    QCOMPARE(imp.step(), HistoryImport::State::Reading);
    QVERIFY(got > 0 && got < 100);
    QCOMPARE(imp.step(), HistoryImport::State::Reading);
    const int before = got;
    imp.abort();
    QCOMPARE(imp.state(), HistoryImport::State::Aborted);
    QCOMPARE(imp.step(), HistoryImport::State::Aborted);
    QCOMPARE(got, before);
    QVERIFY(op.logged(QStringLiteral("Import Aborted by User")));
}

void TestHistoryImport::intoTheBuffers()
{
    RecordingOperator op;
    UnitServices services(op);
    HistoryRetrieval r(services);
    QSignalSpy added(&r, &HistoryRetrieval::recordsAdded);
    QSignalSpy announced(&r, &HistoryRetrieval::countAnnounced);
    QSignalSpy progress(&r, &HistoryRetrieval::progressChanged);
    QSignalSpy importing(&r, &HistoryRetrieval::importingChanged);
    QVERIFY(r.beginImport(3));
    QVERIFY(!r.beginImport(3)); // one at a time
    QVERIFY(r.importing() && r.imported() && !r.filterEnabled());
    QCOMPARE(r.retrieve(), HistoryRetrieval::Start::Busy);
    QVERIFY(!r.clear());
    QVERIFY(!r.replaceView({}));
    QVERIFY(r.importRecord(pack(2, 0, {1}), true));
    QVERIFY(r.importRecord(pack(2, 1, {2}), false));
    QVERIFY(r.importRecord(pack(2, 0, {3}), true));
    QCOMPARE(r.masterCount(), 3);
    QCOMPARE(r.viewCount(), 2);
    QCOMPARE(r.view().at(1).data[0], std::uint8_t(3));
    QCOMPARE(added.size(), 2);
    QCOMPARE(added.at(1), (QVariantList{1, 1}));
    QCOMPARE(announced.size(), 2);
    QCOMPARE(announced.at(1).at(0).toInt(), 2);
    QCOMPARE(progress.last(), (QVariantList{3, 3}));
    r.endImport();
    QVERIFY(!r.importing() && r.imported() && r.filterEnabled());
    QCOMPARE(importing.size(), 2);
    QVERIFY(!r.importRecord(pack(2, 0, {4}), true));
    // The next import starts from empty buffers.
    QVERIFY(r.beginImport(1));
    QCOMPARE(r.masterCount(), 0);
    for (int i = 0; i < HistoryRetrieval::bufferSize; ++i)
        QVERIFY(r.importRecord(pack(2, 0, {1}), i % 2 == 0));
    QVERIFY(!r.importRecord(pack(2, 0, {1}), true));
    QCOMPARE(r.masterCount(), HistoryRetrieval::bufferSize);
    r.endImport();
}

QTEST_GUILESS_MAIN(TestHistoryImport)
#include "tst_historyimport.moc"
