// The history export file byte for byte, and the other grids' exports and default names.
#include "history/historyexport.h"
#include "unit/records.h"

#include <QTest>

using namespace vork;

namespace {

DataPack record(std::uint8_t typ, std::uint8_t rdr, std::initializer_list<std::uint8_t> data)
{
    DataPack p;
    p.typ = typ;
    p.rdr = rdr;
    p.month = 12;
    p.day = 13;
    p.cent = 20;
    p.year = 26;
    p.hr = 14;
    p.min = 5;
    p.sec = 9;
    std::size_t i = 0;
    for (std::uint8_t b : data)
        p.data[i++] = b;
    return p;
}

udppack unit(int major, int minor, int patch)
{
    udppack u;
    u.desc = QStringLiteral("Line 17");
    u.vnumber = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
    u.ver.vnum = {std::uint8_t(major), std::uint8_t(minor), std::uint8_t(patch)};
    u.vbuild = QStringLiteral("MAR-07-2019");
    u.mac = QStringLiteral("0050C2000002");
    u.ip = QStringLiteral("127.0.0.30");
    u.ver.vrcnt = 2;
    u.naddr = 48;
    u.flash_mfg = 0x1F;
    u.flash_typ = 0x4;
    u.blv = QStringLiteral("1.05");
    u.bla = 3;
    u.blb = 4;
    return u;
}

} // namespace

class TestHistoryExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unitBlockByVersion_data();
    void unitBlockByVersion();
    void historyFileLayout();
    void gridFileAndControlsInFields_data();
    void gridFileAndControlsInFields();
    void defaultNames_data();
    void defaultNames();
};

void TestHistoryExport::unitBlockByVersion_data()
{
    QTest::addColumn<int>("minor");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray common = ",Description,Line 17\r\n,Version,4.%1.0\r\n,Build Date,MAR-07-2019\r\n"
                              ",MAC Address,0050C2000002\r\n,IP Address,127.0.0.30\r\n,Readers,2\r\n,Address,48\r\n"
                              ",Flash Mfg,0x1F\r\n,Flash Type,0x04\r\n,Boot M,1.05\r\n";
    // 4.9.9 is below 500: no boot loaders A and B; 5.0.0 has them.
    QTest::newRow("4.9.0: ten lines") << 9 << QByteArray(common).replace("4.%1.0", "4.9.0") + "\r\n";
    QTest::newRow("5.0.0: twelve lines") << 10
                                         << QByteArray(common).replace("4.%1.0", "5.0.0") + ",Boot A,3\r\n,Boot B,4\r\n\r\n";
}

void TestHistoryExport::unitBlockByVersion()
{
    QFETCH(int, minor);
    QFETCH(QByteArray, expected);
    const udppack u = minor < 10 ? unit(4, minor, 0) : unit(5, 0, 0);
    QCOMPARE(historyexport::unitBlock(u), expected);
}

void TestHistoryExport::historyFileLayout()
{
    const QByteArray config = ",Configuration Data:,\r\n,000000: 01 02\r\n\r\n"; // stands for the setup block
    // An error (code 2) on reader 1 and an alarm: readers by index even when the grid showed
    // addresses, the error as its bare code.
    const std::vector<DataPack> records = {record(1, 1, {2}), record(4, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0})};
    HistoryCellContext c;
    c.readerAddress = true;
    c.readerBase = 48;
    c.versionNumber = 500;
    const QStringList header = historyHeaderCells(true);
    const QByteArray file = historyexport::historyFile(config, unit(5, 0, 0), records, c, header);

    const QList<QByteArray> lines = file.split('\n');
    // Every line ends CR LF: the split leaves one empty piece after the last.
    QCOMPARE(lines.last(), QByteArray());
    for (int i = 0; i + 1 < lines.size(); ++i)
        QVERIFY2(lines.at(i).endsWith('\r'), qPrintable(QString::number(i)));
    QVERIFY(file.startsWith(QByteArray(config + ",Description,Line 17\r\n")));
    const int unitEnd = file.indexOf(",Boot B,4\r\n\r\n") + int(qstrlen(",Boot B,4\r\n\r\n"));
    QVERIFY(unitEnd > config.size());
    const QByteArray tail = file.mid(unitEnd);
    const QList<QByteArray> rows = tail.split('\n');
    QCOMPARE(rows.at(0), QByteArray("Rec,Rdr,Type,Value,Time Stamp,Date Stamp,Alarm Data\r"));
    QCOMPARE(rows.at(1), QByteArray(",,,,,,\r"));
    QCOMPARE(rows.at(2), QByteArray("1,1,Error,2,02:05:09 PM,12/13/2026,02 00 00 00 00 00 00 00 00 00\r"));
    QVERIFY2(rows.at(3).startsWith("2,System,Alarm,"), rows.at(3).constData());
    QCOMPARE(rows.size(), 5);
}

void TestHistoryExport::gridFileAndControlsInFields_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("field");
    // A line break stays inside quotes (RFC 4180): the record does not split; other controls are blanks.
    QTest::newRow("CR LF") << "Line\r\n17" << QByteArray("\"Line\r\n17\"");
    QTest::newRow("LF") << "A\nB" << QByteArray("\"A\nB\"");
    QTest::newRow("tab") << "A\tB" << QByteArray("A B");
    QTest::newRow("comma") << "Dock 3, west" << QByteArray("\"Dock 3, west\"");
    QTest::newRow("quote") << "7\" pipe" << QByteArray("\"7\"\" pipe\"");
    // What a spreadsheet would run as a formula goes behind an apostrophe.
    QTest::newRow("formula") << "=cmd|' /C calc'!A0" << QByteArray("\"'=cmd|' /C calc'!A0\"");
    QTest::newRow("at") << "@SUM(A1)" << QByteArray("\"'@SUM(A1)\"");
    QTest::newRow("negative number") << "-12" << QByteArray("-12");
}

void TestHistoryExport::gridFileAndControlsInFields()
{
    QFETCH(QString, description);
    QFETCH(QByteArray, field);
    const QByteArray file = historyexport::gridFile({QStringLiteral("Unit's Description"), QStringLiteral("IP Address")},
                                                    {{description, QStringLiteral("127.0.0.2")},
                                                     {QStringLiteral("Dock"), QStringLiteral("127.0.0.3")}});
    QCOMPARE(file, QByteArray("Unit's Description,IP Address\r\n" + field + ",127.0.0.2\r\nDock,127.0.0.3\r\n"));
    udppack u = unit(5, 0, 0);
    u.desc = description;
    QVERIFY(historyexport::unitBlock(u).startsWith(QByteArray(",Description," + field + "\r\n,Version,5.0.0\r\n")));
}

void TestHistoryExport::defaultNames_data()
{
    QTest::addColumn<int>("grid");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("name");
    QTest::newRow("history") << int(historyexport::Grid::History) << "0050C2000002" << "M/d/yy" << "H.0050C2000002.12.13.26";
    QTest::newRow("monitor, dashes") << int(historyexport::Grid::Monitor) << "0050C2000002" << "dd-MM-yyyy"
                                     << "M.0050C2000002.13.12.2026";
    QTest::newRow("history without a unit") << int(historyexport::Grid::History) << "" << "M/d/yy" << "";
    QTest::newRow("unit list") << int(historyexport::Grid::UnitList) << "" << "yyyy/MM/dd" << "DL.2026.12.13";
}

void TestHistoryExport::defaultNames()
{
    QFETCH(int, grid);
    QFETCH(QString, mac);
    QFETCH(QString, format);
    QFETCH(QString, name);
    QCOMPARE(historyexport::defaultName(historyexport::Grid(grid), mac, QDate(2026, 12, 13), format), name);
}

QTEST_GUILESS_MAIN(TestHistoryExport)
#include "tst_historyexport.moc"
