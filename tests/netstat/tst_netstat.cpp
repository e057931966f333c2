// The netstat table: the answer's bytes as rows, the request, the CSV export,
// the NS page and the request against simulated units on loopback.
#include "core/boundedwait.h"
#include "discovery/broadcast.h"
#include "discovery/discoverycycle.h"
#include "netstat/netstatpagecontroller.h"
#include "netstat/netstatrequest.h"
#include "netstat/netstattable.h"
#include "netstat/ui/netstatpage.h"
#include "recordingoperator.h"
#include "services/unitservices.h"
#include "simfleet.h"
#include "unit/announcement.h"
#include "unit/unittable.h"
#include "core/settings.h"
#include "core/inifile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace vork;

namespace {

// One 20-byte entry, written out field by field as the answer lays it.
QByteArray entryBytes(int index, int protocol, int port, int state, int sourcePort, int destinationPort,
                      QByteArray sourceIp, QByteArray destinationIp)
{
    QByteArray b;
    const auto u16 = [&b](int v) {
        b.append(char(v & 0xFF));
        b.append(char((v >> 8) & 0xFF));
    };
    b.append(char(index));
    u16(protocol);
    u16(port);
    u16(state);
    u16(sourcePort);
    u16(destinationPort);
    b += sourceIp + destinationIp;
    b.append('\x7E'); // the unused byte
    return b;
}

const QByteArray ip10 = QByteArray::fromHex("0a000005");   // 10.0.0.5
const QByteArray ip192 = QByteArray::fromHex("c0a80132"); // 192.168.1.50
const QByteArray zeroIp(4, '\0');

QStringList row(const char *cells)
{
    return QString::fromLatin1(cells).split(QLatin1Char(','));
}

udppack exportUnit()
{
    udppack u;
    u.desc = QStringLiteral("Line 4 Sorter");
    u.vnumber = QStringLiteral("5.0.2");
    u.vbuild = QStringLiteral("03/11/2021");
    u.mac = QStringLiteral("0050C22C0102");
    u.ip = QStringLiteral("127.0.50.2");
    u.ver.vrcnt = 4;
    u.naddr = 17;
    u.flash_mfg = 0xBF;
    u.flash_typ = 0x4A;
    u.blv = QStringLiteral("2.14");
    return u;
}

// Services on loopback talking to simulated units on 127.0.50.x.
struct LoopbackRig
{
    explicit LoopbackRig(int timeOutMs = 500)
    {
        services.transport().setLocalIP(QStringLiteral("127.0.0.1"));
        services.transport().setLocalPort(0);
        services.transport().setTimeOut(timeOutMs);
    }
    bool start(const sim::SimFaults &faults = {})
    {
        sim::SimUnit u = sim::demoUnit(0, QHostAddress(QStringLiteral("127.0.50.2")));
        u.faults = faults;
        fleet.add(u);
        QString error;
        if (!fleet.start({}, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        // The unit enters the table from its own answer, as a search would.
        services.cycle().expectUnicastAnswer(QStringLiteral("127.0.50.2"));
        services.transport().sendTo(QStringLiteral("127.0.50.2"), encodeQuery());
        if (!wait::until([this] { return services.units().count() == 1 && !services.transport().windowOpen(); }, 3000))
            return false;
        services.units().setCurrent(&services.units().unit(0));
        return true;
    }
    static QByteArray encodeQuery() { return discoveryQuery(dtpack{}); }
    udppack &unit() { return services.units().unit(0); }

    RecordingOperator op;
    UnitServices services{op};
    sim::SimFleet fleet;
};

} // namespace

class TestNetstat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decode_data();
    void decode();
    void request_data();
    void request();
    void stateNames();
    void exportGolden();
    void exportFileName();
    void againstSimulator_data();
    void againstSimulator();
    void simulatorListsOpenConnections();
    void anotherUnitsMacIsNotAnswered();
    void lateAnswerOfAnotherKind();
    void failedReceive();
    void page();
    void exportWriteFails();
};

void TestNetstat::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QStringList>>("rows");

    const QByteArray listen = entryBytes(0, 0, 3011, 0, 0, 0, zeroIp, zeroIp);
    const QByteArray estab = entryBytes(1, 0, 3011, 3, 3011, 50123, ip10, ip192);
    const QByteArray udp = entryBytes(2, 1, 3010, 3, 3010, 3009, ip10, ip192);
    const QList<QStringList> three = {row("0,TCP,3011,LISTEN,0,0,,"),
                                      row("1,TCP,3011,ESTAB,3011,50123,10.0.0.5,192.168.1.50"),
                                      row("2,UDP,3010,,3010,3009,10.0.0.5,192.168.1.50")};
    const QByteArray sixty = listen + estab + udp;
    QTest::newRow("60 bytes: three rows") << sixty << 60 << three;
    QTest::newRow("59 bytes: the partial third is left out") << sixty.left(59) << 59 << three.mid(0, 2);
    QTest::newRow("count below the data: only counted bytes") << sixty << 45 << three.mid(0, 2);
    QTest::newRow("count above the data: never past it") << sixty.left(40) << 500 << three.mid(0, 2);
    QTest::newRow("negative count: nothing") << sixty << -1 << QList<QStringList>{};
    QTest::newRow("short input: no entry") << sixty.left(19) << 19 << QList<QStringList>{};
    QTest::newRow("empty input") << QByteArray() << 0 << QList<QStringList>{};
    QTest::newRow("empty entry: index and N/A only")
        << entryBytes(7, 0xFFFF, 3011, 3, 1, 2, ip10, ip192) << 20 << QList<QStringList>{row("7,N/A,,,,,,")};
    QTest::newRow("UDP never shows a state, whatever its field")
        << entryBytes(3, 1, 3010, 0, 3010, 0, zeroIp, zeroIp) << 20 << QList<QStringList>{row("3,UDP,3010,,3010,0,,")};
    QTest::newRow("source 0.0.0.0 hides both addresses")
        << entryBytes(4, 0, 23, 3, 23, 40000, zeroIp, ip192) << 20 << QList<QStringList>{row("4,TCP,23,ESTAB,23,40000,,")};
    QTest::newRow("source set, destination 0.0.0.0 shows both")
        << entryBytes(4, 0, 23, 3, 23, 0, ip10, zeroIp) << 20 << QList<QStringList>{row("4,TCP,23,ESTAB,23,0,10.0.0.5,0.0.0.0")};
    QTest::newRow("other protocol: type empty, the rest shown")
        << entryBytes(5, 2, 80, 3, 80, 81, ip10, ip192) << 20 << QList<QStringList>{row("5,,80,,80,81,10.0.0.5,192.168.1.50")};
    QTest::newRow("TCP state beyond 12: state empty")
        << entryBytes(6, 0, 80, 13, 80, 81, zeroIp, zeroIp) << 20 << QList<QStringList>{row("6,TCP,80,,80,81,,")};
    QTest::newRow("TCP state 12 CLOSED, high ports and index")
        << entryBytes(255, 0, 65535, 12, 65534, 65533, zeroIp, zeroIp) << 20
        << QList<QStringList>{row("255,TCP,65535,CLOSED,65534,65533,,")};
    QByteArray many;
    for (int i = 0; i < 300; ++i)
        many += entryBytes(i & 0xFF, 1, 1, 0, 0, 0, zeroIp, zeroIp);
    QList<QStringList> first255;
    for (int i = 0; i < 255; ++i)
        first255 << row("x");
    QTest::newRow("entry count held in one byte: 255 at most") << many << int(many.size()) << first255;
}

void TestNetstat::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(QList<QStringList>, rows);
    // Exactly the bytes given: a read past them is the sanitizers' to catch.
    const QByteArray exact(bytes.constData(), bytes.size());
    const std::vector<netstat::Entry> entries = netstat::decode(exact, count);
    QCOMPARE(int(entries.size()), int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == row("x"))
            continue; // only the count matters in that row
        QCOMPARE(netstat::cells(entries.at(std::size_t(i))), rows.at(i));
    }
}

void TestNetstat::request_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("MAC pairs, first first") << "0050C2AB1234" << QByteArray("SVRK!\x00\x50\xC2\xAB\x12\x34", 11);
    QTest::newRow("lower case") << "0050c2ab12ff" << QByteArray("SVRK!\x00\x50\xC2\xAB\x12\xFF", 11);
    QTest::newRow("not hex: nothing") << "0050C2AB12G4" << QByteArray();
    QTest::newRow("a sign is no digit") << "0050C2AB12+4" << QByteArray();
    QTest::newRow("short: nothing") << "0050C2AB12" << QByteArray();
    QTest::newRow("empty: nothing") << "" << QByteArray();
}

void TestNetstat::request()
{
    QFETCH(QString, mac);
    QFETCH(QByteArray, bytes);
    QCOMPARE(netstat::request(mac), bytes);
    if (!bytes.isEmpty())
        QCOMPARE(int(bytes.size()), netstat::requestSize);
}

void TestNetstat::stateNames()
{
    const QStringList names = row("LISTEN,SYNSENT,SYNREC,ESTAB,ESTCL,FINWT1,FINWT2,CLOSWT,CLOSING,LASTACK,TIMEWT,"
                                  "CLOSEMSL,CLOSED");
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(netstat::stateName(i), names.at(i));
    QVERIFY(netstat::stateName(-1).isEmpty());
    QVERIFY(netstat::stateName(13).isEmpty());
    QCOMPARE(netstat::headers(), row("Index,Type,Port,State,Soucre Port,Destination Port,Source IP,Destination IP"));
}

void TestNetstat::exportGolden()
{
    const QByteArray answer = entryBytes(0, 0, 3011, 0, 0, 0, zeroIp, zeroIp)
                              + entryBytes(1, 0, 3011, 3, 3011, 50123, ip10, ip192)
                              + entryBytes(2, 0xFFFF, 0, 0, 0, 0, zeroIp, zeroIp);
    const QByteArray csv = netstat::csv(exportUnit(), netstat::decode(answer, int(answer.size())));
    QFile golden(QStringLiteral(NETSTAT_GOLDEN_DIR "/three-entries.csv"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(csv, golden.readAll());
    // Eleven identity lines (the empty one included), the header, three entries; CR LF each.
    QCOMPARE(csv.count("\r\n"), 15);
    QCOMPARE(csv.count('\n'), 15);
}

void TestNetstat::exportFileName()
{
    QCOMPARE(netstat::exportFileName(exportUnit(), QStringLiteral("12/13/26")),
             QStringLiteral("NS.0050C22C0102.12.13.26"));
    QCOMPARE(netstat::exportFileName(exportUnit(), QStringLiteral("13-12-2026")),
             QStringLiteral("NS.0050C22C0102.13.12.2026"));
}

void TestNetstat::againstSimulator_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("empty");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("length");
    // The unit listens on UDP 3010 and its command port: two entries of its own.
    QTest::newRow("the unit's own sockets") << 0 << 0 << 2 << 40;
    QTest::newRow("one empty entry: 60 bytes, three rows") << 0 << 1 << 3 << 60;
    QTest::newRow("cut to 59 bytes: two rows") << 59 << 1 << 2 << 59;
    QTest::newRow("cut to 19 bytes: none") << 19 << 0 << 0 << 19;
}

void TestNetstat::againstSimulator()
{
    QFETCH(int, cut);
    QFETCH(int, empty);
    QFETCH(int, rows);
    QFETCH(int, length);
    sim::SimFaults faults;
    faults.netstatCut = cut;
    faults.netstatEmpty = empty;
    LoopbackRig rig;
    QVERIFY(rig.start(faults));
    NetstatRequest request(rig.services);
    QSignalSpy finished(&request, &NetstatRequest::finished);
    rig.fleet.server(0).clearReceived();
    QVERIFY(request.send());
    QVERIFY(request.pending());
    QVERIFY(finished.wait(3000));
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(request.answerLength(), length);
    QCOMPARE(int(request.entries().size()), rows);
    QVERIFY(!request.pending());
    QVERIFY(!rig.services.cycle().result(DiscoveryCycle::ResultKind::Netstat).active);
    // The request as the unit received it.
    QCOMPARE(rig.fleet.server(0).received().size(), 1);
    QCOMPARE(rig.fleet.server(0).received().first().bytes, netstat::request(rig.unit().mac));
    if (rows >= 2) {
        QCOMPARE(netstat::cells(request.entries().at(0)), row("0,UDP,3010,,0,0,,"));
        QCOMPARE(netstat::cells(request.entries().at(1)), row("1,TCP,3011,LISTEN,0,0,,"));
    }
    if (rows == 3)
        QCOMPARE(netstat::cells(request.entries().at(2)), row("2,N/A,,,,,,"));
    // The answer was the table's, not an announcement: the unit is not entered again.
    QCOMPARE(rig.services.units().count(), 1);
    QVERIFY(!rig.op.logged(NetstatRequest::noReplyText()));
}

void TestNetstat::simulatorListsOpenConnections()
{
    LoopbackRig rig;
    QVERIFY(rig.start());
    QTcpSocket client;
    client.bind(QHostAddress(QStringLiteral("127.0.50.1")));
    client.connectToHost(QHostAddress(QStringLiteral("127.0.50.2")), 3011);
    QVERIFY(client.waitForConnected(3000));
    QTRY_VERIFY_WITH_TIMEOUT(rig.fleet.server(0).tcp().hasClient(), 3000);
    NetstatRequest request(rig.services);
    QSignalSpy finished(&request, &NetstatRequest::finished);
    QVERIFY(request.send());
    QVERIFY(finished.wait(3000));
    QCOMPARE(int(request.entries().size()), 3);
    const QStringList peer = {QString::number(client.localPort()), QStringLiteral("127.0.50.2"),
                              QStringLiteral("127.0.50.1")};
    QCOMPARE(netstat::cells(request.entries().at(2)), row("2,TCP,3011,ESTAB,3011") + peer);
    // Gone again: the next table has the listening sockets only.
    client.disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.fleet.server(0).tcp().hasClient(), 3000);
    QVERIFY(request.send());
    QVERIFY(finished.wait(3000));
    QCOMPARE(int(request.entries().size()), 2);
}

void TestNetstat::anotherUnitsMacIsNotAnswered()
{
    LoopbackRig rig(300);
    QVERIFY(rig.start());
    udppack other = rig.unit();
    other.mac = QStringLiteral("0050C2FFFFFF");
    NetstatRequest request(rig.services);
    QSignalSpy finished(&request, &NetstatRequest::finished);
    rig.fleet.server(0).clearReceived();
    QVERIFY(request.sendTo(other));
    QVERIFY(finished.wait(3000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(rig.fleet.server(0).received().size(), 1); // heard, not answered
    QVERIFY(rig.op.logged(NetstatRequest::noReplyText()));
}

void TestNetstat::lateAnswerOfAnotherKind()
{
    // A unit that does not answer the table: the wait ends with the window, and a
    // later announcement from it is an announcement again.
    sim::SimFaults faults;
    faults.netstatSilent = true;
    LoopbackRig rig(300);
    QVERIFY(rig.start(faults));
    NetstatRequest request(rig.services);
    QSignalSpy finished(&request, &NetstatRequest::finished);
    QElapsedTimer waited;
    waited.start();
    QVERIFY(request.send());
    QVERIFY(finished.wait(3000));
    // The 300 ms window ended it, well before the 2 s limit.
    QVERIFY2(waited.elapsed() < 1500, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(request.entries().empty());
    QVERIFY(rig.op.logged(NetstatRequest::noReplyText()));
    QVERIFY(!rig.services.cycle().result(DiscoveryCycle::ResultKind::Netstat).active);

    QSignalSpy announced(&rig.services.cycle(), &DiscoveryCycle::announcementReceived);
    rig.services.transport().sendTo(QStringLiteral("127.0.50.2"), LoopbackRig::encodeQuery());
    QVERIFY(announced.wait(3000));
    QCOMPARE(finished.size(), 1);
    QVERIFY(request.entries().empty());

    // With a window longer than the limit, the limit ends the wait.
    rig.op.logs.clear();
    rig.services.transport().setTimeOut(8000);
    QElapsedTimer t;
    t.start();
    QVERIFY(request.send());
    QVERIFY(finished.wait(4000));
    QVERIFY(t.elapsed() < 3500);
    QVERIFY(rig.op.logged(NetstatRequest::noReplyText()));
}

void TestNetstat::failedReceive()
{
    RecordingOperator op;
    UnitServices services(op);
    NetstatRequest request(services);
    udppack u = exportUnit();
    u.ip = QStringLiteral("127.0.50.9"); // nobody: the datagram goes nowhere
    services.transport().setLocalIP(QStringLiteral("127.0.0.1"));
    services.transport().setLocalPort(0);
    // A unit without a usable MAC is not asked.
    udppack noMac = u;
    noMac.mac = QStringLiteral("0050C2");
    QVERIFY(!request.sendTo(noMac));
    QVERIFY(!request.pending());
    QVERIFY(op.logged(QStringLiteral("Netstat not asked: Vork Unit 127.0.50.9 has no valid MAC address")));
    QVERIFY(request.sendTo(u));
    QSignalSpy finished(&request, &NetstatRequest::finished);
    // A receive that failed: whatever the buffer holds, no rows.
    QByteArray buff(TBroadcast::bufferSize, '\x01');
    services.cycle().dataReceived(buff, -1, u.ip);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(request.entries().empty());
    QVERIFY(!request.answered());
    QVERIFY(op.logged(NetstatRequest::noReplyText()));
    // Another sender's datagram was never the table's.
    QVERIFY(request.sendTo(u));
    services.cycle().dataReceived(buff, 60, QStringLiteral("127.0.50.8"));
    QVERIFY(request.pending());
    services.cycle().dataReceived(buff, 60, u.ip);
    QVERIFY(!request.pending());
    QCOMPARE(int(request.entries().size()), 3);
}

void TestNetstat::page()
{
    sim::SimFaults faults;
    faults.netstatEmpty = 1; // three rows: the export may go
    LoopbackRig rig;
    QVERIFY(rig.start(faults));
    NetstatPageController controller(rig.services);
    Settings settings;
    QTemporaryDir dir;
    SettingsFile file(rig.op, dir.filePath(QStringLiteral("Vork.ini")));
    NetstatPage page(rig.services, controller, settings, file);
    page.show();
    QCOMPARE(page.model().columnCount(), 8);
    for (int c = 0; c < 8; ++c)
        QCOMPARE(page.model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), netstat::headers().at(c));
    QVERIFY(!page.refreshButton()->isEnabled());
    QVERIFY(!page.exportButton()->isEnabled());
    QCOMPARE(page.exportButton()->toolTip(), QStringLiteral("Export grid data as CSV file."));
    QCOMPARE(page.grid()->selectionBehavior(), QAbstractItemView::SelectRows);

    // Entering with a current unit: the panels, the request, "Refresh".
    controller.entered(pages::discover);
    QCOMPARE(rig.op.panel(Panel::Connection), QStringLiteral("Netstat for 127.0.50.2"));
    QCOMPARE(rig.op.panel(Panel::Version), rig.unit().vnumber);
    QCOMPARE(rig.op.panel(Panel::Description), rig.unit().desc);
    QVERIFY(page.refreshButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(page.model().rowCount(), 3, 3000);
    QCOMPARE(page.model().index(1, netstat::State).data().toString(), QStringLiteral("LISTEN"));
    QCOMPARE(page.model().index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QVERIFY(page.exportButton()->isEnabled());

    // The export of what the grid shows.
    const QString path = dir.filePath(QStringLiteral("ns.csv"));
    QString proposed;
    page.chooseSaveFile = [&](const QString &p) {
        proposed = p;
        return path;
    };
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    QVERIFY(proposed.contains(QStringLiteral("NS.") + rig.unit().mac + QLatin1Char('.')));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), netstat::csv(rig.unit(), controller.request().entries()));

    // "Refresh": the grid empties at once, the answer fills it again; two entries: no export.
    faults.netstatEmpty = 0;
    rig.fleet.server(0).setFaults(faults);
    rig.fleet.server(0).clearReceived();
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    QCOMPARE(page.model().rowCount(), 0);
    QVERIFY(!page.exportButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(page.model().rowCount(), 2, 3000);
    QVERIFY(!page.exportButton()->isEnabled());
    QCOMPARE(rig.fleet.server(0).received().size(), 1);

    // A unit that stays silent leaves the grid empty.
    faults.netstatSilent = true;
    rig.fleet.server(0).setFaults(faults);
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    QCOMPARE(page.model().rowCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.request().pending(), 3000);
    QCOMPARE(page.model().rowCount(), 0);

    // Without a current unit nothing is sent and "Refresh" is off.
    rig.services.units().setCurrent(nullptr);
    rig.fleet.server(0).clearReceived();
    controller.entered(pages::discover);
    QVERIFY(!page.refreshButton()->isEnabled());
    wait::delay(100);
    QVERIFY(rig.fleet.server(0).received().isEmpty());
}

void TestNetstat::exportWriteFails()
{
    LoopbackRig rig;
    QVERIFY(rig.start());
    NetstatPageController controller(rig.services);
    Settings settings;
    QTemporaryDir dir;
    SettingsFile file(rig.op, dir.filePath(QStringLiteral("Vork.ini")));
    NetstatPage page(rig.services, controller, settings, file);
    const QString path = dir.filePath(QStringLiteral("no/such/folder/ns.csv"));
    QVERIFY(!page.exportTo(path));
    QCOMPARE(rig.op.messageTexts(MessageKind::Error).size(), 1);
    QVERIFY(rig.op.messageTexts(MessageKind::Error).first().startsWith(QStringLiteral("Could not write ")));
    QVERIFY(!QFile::exists(path));
    // A file already there is kept whole when the new one cannot be finished.
    const QString kept = dir.filePath(QStringLiteral("kept.csv"));
    {
        QFile f(kept);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old\r\n");
    }
    QVERIFY(page.exportTo(kept));
    QFile f(kept);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith(",Description,"));
}

QTEST_MAIN(TestNetstat)
#include "tst_netstat.moc"
