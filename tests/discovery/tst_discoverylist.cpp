// The discovery list: entry expansion, the list file, Add's checks, and the sends of a
// search, an address change and the paced scan against simulated units on loopback.
#include "core/boundedwait.h"
#include "discovery/broadcast.h"
#include "discovery/discoverycycle.h"
#include "discovery/discoverylist.h"
#include "discovery/unicast.h"
#include "recordingoperator.h"
#include "services/unitservices.h"
#include "simfleet.h"
#include "simunitserver.h"
#include "unit/unittable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vork;
using targets::Problem;

namespace {

// Literals for the tables (the build refuses implicit casts from char *).
QString s(const char *text)
{
    return QString::fromLatin1(text);
}

// Units and targets on 127.0.40.x-127.0.47.x, apart from the other tests'.
struct Rig
{
    explicit Rig(int windowMs = 400)
    {
        services.transport().setLocalIP(QStringLiteral("127.0.0.1"));
        services.transport().setLocalPort(0);
        services.transport().setTimeOut(windowMs);
        services.cycle().setUseList(true);
    }
    void add(const QString &address)
    {
        fleet.add(sim::demoUnit(fleet.size(), QHostAddress(address)));
    }
    bool start()
    {
        QString error;
        const bool ok = fleet.start({}, &error);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }
    // The discovery queries unit i received.
    int queries(int i)
    {
        return int(heard.at(i)->size());
    }
    void listen()
    {
        for (int i = 0; i < fleet.size(); ++i)
            heard.push_back(std::make_unique<QSignalSpy>(&fleet.server(i), &sim::SimUnitServer::datagramReceived));
    }
    DiscoveryList &list() { return services.discoveryList(); }
    QStringList logsStarting(const QString &head) const
    {
        QStringList out;
        for (const QString &l : op.logs)
            if (l.startsWith(head))
                out << l;
        return out;
    }

    RecordingOperator op;
    UnitServices services{op};
    sim::SimFleet fleet;
    std::vector<std::unique_ptr<QSignalSpy>> heard;
};

} // namespace

class TestDiscoveryList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void expansion_data();
    void expansion();
    void listFile_data();
    void listFile();
    void fileBytesAreOneEntryALineWithCrLf();
    void add_data();
    void add();
    void loadAndSave();
    void loadRefusesWhatIsNoList_data();
    void loadRefusesWhatIsNoList();
    void searchSendsEveryEntryInOrder();
    void wildcardReachesItsUnit();
    void markKeepsAnimationThroughWindowEnds();
    void emptyListSendsNothing();
    void setIpModeLogsTheChange();
    void pacedScan_data();
    void pacedScan();
};

void TestDiscoveryList::expansion_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("problem");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    const auto row = [](const char *name, const char *entry, Problem p, int count = 0, const char *first = "",
                        const char *last = "") {
        QTest::newRow(name) << QString::fromLatin1(entry) << int(p) << count << QString::fromLatin1(first)
                            << QString::fromLatin1(last);
    };
    row("address", "192.168.5.20", Problem::None, 1, "192.168.5.20", "192.168.5.20");
    row("directed broadcast", "192.168.5.255", Problem::None, 1, "192.168.5.255", "192.168.5.255");
    row("last octet 0", "10.1.2.0", Problem::None, 1, "10.1.2.0", "10.1.2.0");
    row("wildcard", "10.1.2.*", Problem::None, 254, "10.1.2.1", "10.1.2.254");
    row("wildcard zero middle", "10.0.0.*", Problem::None, 254, "10.0.0.1", "10.0.0.254");
    row("range", "10.1.2.10:40", Problem::None, 31, "10.1.2.10", "10.1.2.40");
    row("range of one", "10.1.2.7:7", Problem::None, 1, "10.1.2.7", "10.1.2.7");
    row("range whole", "10.1.2.0:255", Problem::None, 256, "10.1.2.0", "10.1.2.255");
    row("range reversed", "10.1.2.250:5", Problem::InvalidRange);
    row("range upper not a number", "10.1.2.5:x", Problem::InvalidRange);
    row("range lower not a number", "10.1.2.a:5", Problem::InvalidRange);
    row("range upper empty", "10.1.2.5:", Problem::InvalidRange);
    row("range upper too big", "10.1.2.5:256", Problem::InvalidRange);
    row("range two colons", "10.1.2.5:6:7", Problem::InvalidRange);
    row("range bad prefix", "10.1.5:9", Problem::NotAddress);
    row("range star", "10.1.2.*:9", Problem::InvalidRange);
    row("three numbers", "10.1.2", Problem::NotAddress);
    row("five numbers", "10.1.2.3.4", Problem::NotAddress);
    row("first octet 0", "0.1.2.3", Problem::NotAddress);
    row("first octet 0 wildcard", "0.1.2.*", Problem::NotAddress);
    row("octet over 255", "10.1.256.3", Problem::NotAddress);
    row("leading zero", "10.01.2.3", Problem::NotAddress);
    row("star not last", "10.*.2.3", Problem::NotAddress);
    row("star short prefix", "10.1.*", Problem::NotAddress);
    row("star with digits", "10.1.2.1*", Problem::NotAddress);
    row("letters", "unit.local", Problem::NotAddress);
    row("empty", "", Problem::NotAddress);
    row("spaces inside", "10.1.2. 3", Problem::NotAddress);
    row("overlong", "10.1.2.3000000000000000000", Problem::NotAddress);
}

void TestDiscoveryList::expansion()
{
    QFETCH(QString, entry);
    QFETCH(int, problem);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const targets::Expansion e = targets::expand(entry);
    QCOMPARE(int(e.problem), problem);
    QCOMPARE(e.addresses.size(), count);
    QCOMPARE(targets::isValidEntry(entry), problem == int(Problem::None));
    if (count == 0)
        return;
    QCOMPARE(e.addresses.first(), first);
    QCOMPARE(e.addresses.last(), last);
    // Ascending, one step at a time, every one a plain address.
    for (qsizetype i = 0; i < e.addresses.size(); ++i) {
        QVERIFY2(targets::expand(e.addresses.at(i)).form == targets::Form::Address, qPrintable(e.addresses.at(i)));
        if (i > 0)
            QCOMPARE(e.addresses.at(i).section(QLatin1Char('.'), 3).toInt(),
                     e.addresses.at(i - 1).section(QLatin1Char('.'), 3).toInt() + 1);
    }
}

void TestDiscoveryList::listFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("skipped");
    QTest::newRow("crlf, blanks, duplicates, bad lines")
        << QByteArray("10.1.2.*\r\n\r\n10.1.3.10:40\r\nhello\r\n10.1.2.*\r\n10.1.4.250:5\n  10.1.5.7  \n10.1.5.a:9\n")
        << QStringList{QStringLiteral("10.1.2.*"), QStringLiteral("10.1.3.10:40"), QStringLiteral("10.1.5.7")}
        << QStringList{QStringLiteral("line 4: hello is not an IP address, a wildcard or a range"),
                       QStringLiteral("line 5: 10.1.2.* is already in the list"),
                       QStringLiteral("line 6: 10.1.4.250:5 is an invalid range"),
                       QStringLiteral("line 8: 10.1.5.a:9 is an invalid range")};
    QTest::newRow("no final newline") << QByteArray("10.1.2.7\n10.1.2.8") << QStringList{QStringLiteral("10.1.2.7"), QStringLiteral("10.1.2.8")}
                                      << QStringList{};
    QTest::newRow("garbage shown escaped")
        << QByteArray("\xff\x00\x01\n10.1.2.7\n", 13) << QStringList{QStringLiteral("10.1.2.7")}
        << QStringList{QStringLiteral("line 1: \\xff\\x00\\x01 is not an IP address, a wildcard or a range")};
    QTest::newRow("empty") << QByteArray() << QStringList{} << QStringList{};
    QTest::newRow("only blank lines") << QByteArray("\r\n \n\t\n") << QStringList{} << QStringList{};
    QTest::newRow("long line cut in the log")
        << QByteArray(100, 'x') << QStringList{}
        << QStringList{QStringLiteral("line 1: ") + QString(60, QLatin1Char('x'))
                       + QStringLiteral("... is not an IP address, a wildcard or a range")};
}

void TestDiscoveryList::listFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, skipped);
    const targets::FileEntries parsed = targets::parseFile(bytes);
    QCOMPARE(parsed.entries, entries);
    QCOMPARE(parsed.skipped, skipped);
}

void TestDiscoveryList::fileBytesAreOneEntryALineWithCrLf()
{
    const QStringList entries{QStringLiteral("10.1.2.*"), QStringLiteral("10.1.3.10:40"), QStringLiteral("10.1.5.7")};
    const QByteArray golden("10.1.2.*\r\n10.1.3.10:40\r\n10.1.5.7\r\n");
    QCOMPARE(targets::fileBytes(entries), golden);
    QCOMPARE(targets::parseFile(golden).entries, entries);
    QCOMPARE(targets::fileBytes({}), QByteArray());
}

void TestDiscoveryList::add_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("warning");
    QTest::newRow("address") << s("10.1.2.8") << s("");
    QTest::newRow("wildcard") << s("10.1.2.*") << s("");
    QTest::newRow("range") << s("10.1.2.10:40") << s("");
    QTest::newRow("second time") << s("10.1.2.7") << s("10.1.2.7 is already in the list");
    QTest::newRow("reversed range") << s("10.1.2.250:5") << s("10.1.2.250:5 is an invalid range");
    QTest::newRow("not numbers") << s("10.1.2.x:5") << s("10.1.2.x:5 is an invalid range");
    QTest::newRow("three numbers") << s("10.1.2") << s("Invalid IP address entered");
    QTest::newRow("over 255") << s("10.1.2.256") << s("Invalid IP address entered");
    QTest::newRow("first 0") << s("0.1.2.3") << s("Invalid IP address entered");
}

void TestDiscoveryList::add()
{
    QFETCH(QString, entry);
    QFETCH(QString, warning);
    Rig rig;
    rig.list().setEntries({QStringLiteral("10.1.2.7")});
    QSignalSpy changed(&rig.list(), &DiscoveryList::changed);
    QCOMPARE(rig.list().add(entry), warning.isEmpty());
    if (warning.isEmpty()) {
        QCOMPARE(rig.list().entries(), (QStringList{QStringLiteral("10.1.2.7"), entry}));
        QCOMPARE(changed.size(), 1);
        QVERIFY(rig.op.messages.isEmpty());
    } else {
        QCOMPARE(rig.list().entries(), QStringList{QStringLiteral("10.1.2.7")});
        QCOMPARE(changed.size(), 0);
        QCOMPARE(rig.op.messageTexts(MessageKind::Warning), QStringList{warning});
    }
}

void TestDiscoveryList::loadAndSave()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Rig rig;
    const QString path = dir.filePath(QStringLiteral("DiscoveryList.txt"));
    rig.list().setEntries({QStringLiteral("10.1.2.*"), QStringLiteral("10.1.3.10:40")});
    QVERIFY(rig.list().save(path));
    QCOMPARE(rig.op.messageTexts(MessageKind::Information), QStringList{DiscoveryList::savedText(path)});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("10.1.2.*\r\n10.1.3.10:40\r\n"));
    f.close();

    // Loading replaces the list; a bad line is logged with its line and skipped.
    QFile bad(dir.filePath(QStringLiteral("mixed.txt")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("10.1.9.1\r\nnonsense\r\n10.1.9.1\r\n10.1.9.*\r\n");
    bad.close();
    QVERIFY(rig.list().load(bad.fileName()));
    QCOMPARE(rig.list().entries(), (QStringList{QStringLiteral("10.1.9.1"), QStringLiteral("10.1.9.*")}));
    QVERIFY(rig.op.logged(QStringLiteral("mixed.txt line 2: nonsense is not an IP address, a wildcard or a range, skipped")));
    QVERIFY(rig.op.logged(QStringLiteral("mixed.txt line 3: 10.1.9.1 is already in the list, skipped")));

    // A save that cannot be written says so and leaves the file that was there.
    rig.op.messages.clear();
    QVERIFY(!rig.list().save(dir.filePath(QStringLiteral("missing/folder/list.txt"))));
    QCOMPARE(rig.op.messageTexts(MessageKind::Error).size(), 1);
    QVERIFY(rig.op.messageTexts(MessageKind::Error).first().startsWith(QStringLiteral("List not saved in file ")));
    QVERIFY(QFile::exists(path));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing/folder/list.txt"))));
}

void TestDiscoveryList::loadRefusesWhatIsNoList_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("missing file") << s("missing");
    QTest::newRow("a folder") << s("folder");
    QTest::newRow("too large") << s("large");
}

void TestDiscoveryList::loadRefusesWhatIsNoList()
{
    QFETCH(QString, what);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("missing.txt"));
    if (what == QLatin1String("folder")) {
        path = dir.path();
    } else if (what == QLatin1String("large")) {
        QFile f(dir.filePath(QStringLiteral("large.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray line("10.1.2.3\n");
        for (qint64 written = 0; written <= targets::maxFileBytes; written += line.size())
            f.write(line);
        path = f.fileName();
    }
    Rig rig;
    rig.list().setEntries({QStringLiteral("10.1.2.7")});
    QVERIFY(!rig.list().load(path));
    QCOMPARE(rig.list().entries(), QStringList{QStringLiteral("10.1.2.7")});
    QCOMPARE(rig.op.messageTexts(MessageKind::Warning).size(), 1);
    QVERIFY(rig.op.messageTexts(MessageKind::Warning).first().startsWith(QStringLiteral("Cannot read the list file ")));
}

void TestDiscoveryList::searchSendsEveryEntryInOrder()
{
    Rig rig;
    for (const char *a : {"127.0.40.1", "127.0.40.2", "127.0.40.3", "127.0.40.20"})
        rig.add(QString::fromLatin1(a));
    QVERIFY(rig.start());
    rig.listen();
    // A range, a reversed range, a range that is no numbers and a plain address: the bad
    // ones are warned and the search goes on with the next entry.
    rig.list().setEntries({QStringLiteral("127.0.40.1:3"), QStringLiteral("127.0.41.9:2"),
                           QStringLiteral("127.0.40.a:b"), QStringLiteral("127.0.40.20")});
    QVERIFY(rig.services.cycle().start());
    QVERIFY(wait::until([&] { return !rig.services.cycle().collecting(); }, 5000));

    QCOMPARE(rig.logsStarting(QStringLiteral("BroadCasting to ")),
             (QStringList{QStringLiteral("BroadCasting to 127.0.40.1"), QStringLiteral("BroadCasting to 127.0.40.2"),
                          QStringLiteral("BroadCasting to 127.0.40.3"), QStringLiteral("BroadCasting to 127.0.40.20")}));
    QCOMPARE(rig.op.messageTexts(MessageKind::Warning),
             (QStringList{QStringLiteral("127.0.41.9:2 is an invalid range"), QStringLiteral("127.0.40.a:b is an invalid range")}));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rig.queries(i), 1);
    QCOMPARE(rig.services.units().count(), 4);
    QVERIFY(!rig.list().sending());
    QVERIFY(rig.op.breaths >= 4); // the window breathes after every send
    QVERIFY(rig.services.transport().sendError().isEmpty());
}

void TestDiscoveryList::wildcardReachesItsUnit()
{
    Rig rig;
    rig.add(QStringLiteral("127.0.42.77"));
    QVERIFY(rig.start());
    rig.listen();
    rig.list().setEntries({QStringLiteral("127.0.42.*")});
    QVERIFY(rig.services.cycle().start());
    QVERIFY(wait::until([&] { return !rig.services.cycle().collecting(); }, 5000));
    const QStringList sent = rig.logsStarting(QStringLiteral("BroadCasting to "));
    QCOMPARE(sent.size(), 254);
    QCOMPARE(sent.first(), QStringLiteral("BroadCasting to 127.0.42.1"));
    QCOMPARE(sent.last(), QStringLiteral("BroadCasting to 127.0.42.254"));
    QCOMPARE(rig.queries(0), 1);
    QCOMPARE(rig.services.units().count(), 1);
    QCOMPARE(rig.services.units().unit(0).ip, QStringLiteral("127.0.42.77"));
}

void TestDiscoveryList::markKeepsAnimationThroughWindowEnds()
{
    // A window far shorter than the list: it ends while the list is still going out.
    Rig rig(1);
    rig.list().setEntries({QStringLiteral("127.0.43.*"), QStringLiteral("127.0.44.*"), QStringLiteral("127.0.44.250:5")});
    bool animating = true;
    QList<bool> endsWhileSending;
    connect(&rig.services.cycle(), &DiscoveryCycle::windowFinished, this, [&](bool stops) {
        if (rig.list().sending())
            endsWhileSending << stops;
        if (stops)
            animating = false;
    });
    connect(&rig.list(), &DiscoveryList::animationStopped, this, [&] { animating = false; });
    rig.op.answers.clear();
    QVERIFY(rig.services.cycle().start());
    QVERIFY(wait::until([&] { return !rig.services.cycle().collecting() && !rig.services.transport().windowOpen(); }, 5000));
    QVERIFY2(!endsWhileSending.isEmpty(), "no window ended during the list send");
    QVERIFY(!endsWhileSending.contains(true));
    // The bad entry at the end still lets the animation stop.
    QVERIFY(!animating);
    QVERIFY(!rig.list().sending());
    QCOMPARE(rig.logsStarting(QStringLiteral("BroadCasting to ")).size(), 508);
    QVERIFY(rig.op.messageTexts(MessageKind::Warning).contains(QStringLiteral("127.0.44.250:5 is an invalid range")));
}

void TestDiscoveryList::emptyListSendsNothing()
{
    Rig rig;
    QSignalSpy empty(&rig.list(), &DiscoveryList::emptySearched);
    QSignalSpy finished(&rig.services.cycle(), &DiscoveryCycle::windowFinished);
    QVERIFY(!rig.services.cycle().start());
    QCOMPARE(rig.op.messageTexts(MessageKind::Warning), QStringList{DiscoveryList::emptyText()});
    QCOMPARE(empty.size(), 1);
    QVERIFY(!rig.services.cycle().collecting());
    QCOMPARE(finished.size(), 1);
    QVERIFY(finished.first().first().toBool()); // the animation stops, Search shows
    QVERIFY(!rig.services.transport().windowOpen());
    QVERIFY(rig.logsStarting(QStringLiteral("BroadCasting to ")).isEmpty());
}

void TestDiscoveryList::setIpModeLogsTheChange()
{
    Rig rig;
    rig.add(QStringLiteral("127.0.44.1"));
    rig.add(QStringLiteral("127.0.44.9"));
    QVERIFY(rig.start());
    rig.listen();
    rig.list().setEntries({QStringLiteral("127.0.44.1:2"), QStringLiteral("127.0.44.9")});
    const std::optional<unicast::Mac> mac = unicast::parseMac(QStringLiteral("0050C2490A01"));
    QVERIFY(mac);
    const std::optional<QByteArray> datagram = unicast::setIp(*mac, QStringLiteral("127.0.44.99"),
                                                              QStringLiteral("255.255.255.0"), QStringLiteral("0.0.0.0"));
    QVERIFY(datagram);
    QVERIFY(rig.list().send(*datagram, QStringLiteral("127.0.44.99"), QStringLiteral("0050C2490A01")));
    // An expanded entry names the change for each address; a plain entry names its address.
    // Only the send's own lines: a late answer of an earlier test may add a receive line.
    QStringList sends = rig.logsStarting(QStringLiteral("Setting IP"));
    sends += rig.logsStarting(QStringLiteral("BroadCasting"));
    QCOMPARE(sends, (QStringList{QStringLiteral("Setting IP to 127.0.44.99 for 0050C2490A01"),
                                       QStringLiteral("Setting IP to 127.0.44.99 for 0050C2490A01"),
                                       QStringLiteral("BroadCasting to 127.0.44.9")}));
    QVERIFY(wait::until([&] { return rig.heard.at(0)->size() == 1 && rig.heard.at(1)->size() == 1; }, 2000));
    QCOMPARE(rig.heard.at(0)->first().first().toByteArray(), *datagram);
    QCOMPARE(rig.heard.at(1)->first().first().toByteArray(), *datagram);
}

void TestDiscoveryList::pacedScan_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QStringList>("queried");
    QTest::addColumn<int>("found");
    QTest::newRow("all") << QList<int>{} << QStringList{QStringLiteral("127.0.45.1"), QStringLiteral("127.0.45.2"),
                                                       QStringLiteral("127.0.45.3"), QStringLiteral("127.0.45.9")}
                         << 2;
    QTest::newRow("selected") << QList<int>{2} << QStringList{QStringLiteral("127.0.45.9")} << 1;
    QTest::newRow("only a reversed range") << QList<int>{1} << QStringList{} << 0;
}

void TestDiscoveryList::pacedScan()
{
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, queried);
    QFETCH(int, found);
    Rig rig(500);
    rig.add(QStringLiteral("127.0.45.2"));
    rig.add(QStringLiteral("127.0.45.9"));
    QVERIFY(rig.start());
    rig.listen();
    QList<qint64> at; // when each unit heard its query
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 2; ++i)
        connect(&rig.fleet.server(i), &sim::SimUnitServer::datagramReceived, this,
                [&] { at << clock.elapsed(); });
    rig.list().setEntries({QStringLiteral("127.0.45.1:3"), QStringLiteral("127.0.45.9:8"), QStringLiteral("127.0.45.9")});
    QSignalSpy finished(&rig.list(), &DiscoveryList::scanFinished);
    rig.list().startScan(rows);
    QVERIFY(finished.wait(5000) || finished.size() == 1);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!rig.list().scanning());
    QCOMPARE(rig.logsStarting(QStringLiteral("Unicast sent to ")).size(), queried.size());
    for (qsizetype i = 0; i < queried.size(); ++i)
        QCOMPARE(rig.logsStarting(QStringLiteral("Unicast sent to ")).at(i), QStringLiteral("Unicast sent to ") + queried.at(i));
    // The unit query's own window, and the transport's own length back after it.
    QCOMPARE(rig.services.transport().TimeOut(), 500);
    QVERIFY(wait::until([&] { return !rig.services.transport().windowOpen(); }, 3000));
    QCOMPARE(rig.services.units().count(), found);
    if (rows == QList<int>{1})
        QCOMPARE(rig.op.messageTexts(MessageKind::Warning), QStringList{QStringLiteral("127.0.45.9:8 is an invalid range")});
    // One query per tick: the two units' queries (the 2nd and 4th address) are two ticks apart.
    if (queried.size() == 4) {
        QCOMPARE(at.size(), 2);
        QVERIFY2(at.at(1) - at.at(0) >= 2 * DiscoveryList::scanIntervalMs - 20,
                 qPrintable(QString::number(at.at(1) - at.at(0))));
    }
}

QTEST_GUILESS_MAIN(TestDiscoveryList)
#include "tst_discoverylist.moc"
