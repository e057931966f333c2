// vork netstat against simulated units on 127.0.52.x: the table as lines and as
// JSON, a partial entry, empty entries, a silent unit and bad arguments.
#include "clirun.h"
#include "netstat/netstattable.h"
#include "simfleet.h"
#include "simunitserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace vork;
using namespace vork::clitest;

class TestCliNetstat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void table_data();
    void table();
    void json();
    void badArguments_data();
    void badArguments();
};

void TestCliNetstat::table_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("empty");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");
    const QString header = netstat::headers().join(QLatin1Char('\t'));
    const QString udp = QStringLiteral("0\tUDP\t3010\t\t0\t0\t\t");
    const QString listen = QStringLiteral("1\tTCP\t3011\tLISTEN\t0\t0\t\t");
    const QString empty = QStringLiteral("2\tN/A\t\t\t\t\t\t");
    QTest::newRow("the unit's sockets") << 0 << 0 << false << 0 << QStringList{header, udp, listen};
    QTest::newRow("60 bytes: three lines") << 0 << 1 << false << 0 << QStringList{header, udp, listen, empty};
    QTest::newRow("59 bytes: two lines") << 59 << 1 << false << 0 << QStringList{header, udp, listen};
    QTest::newRow("no answer: status 1") << 0 << 0 << true << 1 << QStringList{};
}

void TestCliNetstat::table()
{
    QFETCH(int, cut);
    QFETCH(int, empty);
    QFETCH(bool, silent);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    sim::SimFleet fleet;
    sim::SimUnit u = sim::demoUnit(0, QHostAddress(QStringLiteral("127.0.52.2")));
    u.faults.netstatCut = cut;
    u.faults.netstatEmpty = empty;
    u.faults.netstatSilent = silent;
    fleet.add(u);
    QString error;
    QVERIFY2(fleet.start({}, &error), qPrintable(error));
    const Run r = runVork({QStringLiteral("netstat"), QStringLiteral("--no-ping"), QStringLiteral("127.0.52.2")});
    QVERIFY2(r.status == status, qPrintable(printable(r)));
    int requests = 0;
    for (const auto &d : fleet.server(0).received())
        requests += d.bytes == netstat::request(u.mac) ? 1 : 0;
    QCOMPARE(requests, 1);
    if (status != 0) {
        QVERIFY2(r.err.contains(QStringLiteral("No netstat answer from Vork Unit 127.0.52.2")), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        return;
    }
    QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), lines);
}

void TestCliNetstat::json()
{
    sim::SimFleet fleet;
    sim::SimUnit u = sim::demoUnit(0, QHostAddress(QStringLiteral("127.0.52.3")));
    u.faults.netstatEmpty = 1;
    fleet.add(u);
    QString error;
    QVERIFY2(fleet.start({}, &error), qPrintable(error));
    const Run r = runVork({QStringLiteral("netstat"), QStringLiteral("--json"), QStringLiteral("--no-ping"),
                           QStringLiteral("127.0.52.3")});
    QVERIFY2(r.status == 0, qPrintable(printable(r)));
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(o.value(QStringLiteral("unit")).toString(), QStringLiteral("127.0.52.3"));
    QCOMPARE(o.value(QStringLiteral("mac")).toString(), u.mac);
    QCOMPARE(o.value(QStringLiteral("length")).toInt(), 60);
    const QJsonArray entries = o.value(QStringLiteral("entries")).toArray();
    QCOMPARE(entries.size(), 3);
    const QJsonObject listen = entries.at(1).toObject();
    QVERIFY(listen.value(QStringLiteral("port")).isDouble()); // numbers are numbers
    QCOMPARE(listen.value(QStringLiteral("port")).toInt(), 3011);
    QCOMPARE(listen.value(QStringLiteral("stateName")).toString(), QStringLiteral("LISTEN"));
    QCOMPARE(listen.value(QStringLiteral("type")).toString(), QStringLiteral("TCP"));
    QCOMPARE(entries.at(2).toObject().value(QStringLiteral("protocol")).toInt(), 0xFFFF);
    QCOMPARE(entries.at(2).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("N/A"));
}

void TestCliNetstat::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no address") << QStringList{};
    QTest::newRow("two addresses") << QStringList{QStringLiteral("127.0.52.4"), QStringLiteral("127.0.52.5")};
    QTest::newRow("broadcast") << QStringList{QStringLiteral("255.255.255.255")};
    QTest::newRow("not an address") << QStringList{QStringLiteral("127.0.52")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--all"), QStringLiteral("127.0.52.4")};
}

void TestCliNetstat::badArguments()
{
    QFETCH(QStringList, args);
    const Run r = runVork(QStringList{QStringLiteral("netstat"), QStringLiteral("--no-ping")} + args, 10000);
    QVERIFY2(r.status == 2, qPrintable(printable(r)));
    QVERIFY(!r.err.isEmpty());
    QVERIFY(r.out.isEmpty());
}

QTEST_MAIN(TestCliNetstat)
#include "tst_cli_netstat.moc"
