// vork with discovery list entries: --to ranges and wildcards, --list files, the paced scan
// and "list check", against simulated units on loopback.
#include "clirun.h"
#include "simfleet.h"
#include "simunitserver.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace vork;
using namespace vork::clitest;

namespace {

// Literals for the tables (the build refuses implicit casts from char *).
QString s(const char *text)
{
    return QString::fromLatin1(text);
}

QStringList sl(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << QString::fromLatin1(i);
    return out;
}

const QString goodList = QStringLiteral(VORK_SOURCE_DIR "/tests/cli/lists/good.txt");

} // namespace

class TestCliList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listCheckPrintsTheExpansion();
    void discoverFindsUnitsByEntries_data();
    void discoverFindsUnitsByEntries();
};

void TestCliList::listCheckPrintsTheExpansion()
{
    const Run r = runVork({QStringLiteral("list"), QStringLiteral("check"), goodList}, 10000);
    QVERIFY2(r.status == 0, qPrintable(printable(r)));
    QCOMPARE(r.out, QStringLiteral("127.0.48.1\n127.0.48.2\n127.0.48.3\n127.0.49.9\n"));
    QVERIFY(r.err.isEmpty());
}

void TestCliList::discoverFindsUnitsByEntries_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("queried"); // queries the two units got between them
    QTest::newRow("range and wildcard") << sl({"--to", "127.0.48.1:3", "127.0.49.*"}) << 2;
    QTest::newRow("comma-separated") << sl({"--to", "127.0.48.2,127.0.49.9"}) << 2;
    QTest::newRow("list file") << (QStringList{s("--list"), goodList}) << 2;
    QTest::newRow("list file and a repeat") << (QStringList{s("--list"), goodList} + sl({"--to", "127.0.49.9"})) << 2;
    QTest::newRow("paced scan") << (QStringList{s("--list"), goodList} + sl({"--scan", "--pace", "30"})) << 2;
}

void TestCliList::discoverFindsUnitsByEntries()
{
    QFETCH(QStringList, args);
    QFETCH(int, queried);
    sim::SimFleet fleet;
    fleet.add(sim::demoUnit(0, QHostAddress(QStringLiteral("127.0.48.2"))));
    fleet.add(sim::demoUnit(1, QHostAddress(QStringLiteral("127.0.49.9"))));
    QString why;
    QVERIFY2(fleet.start({}, &why), qPrintable(why));
    QSignalSpy first(&fleet.server(0), &sim::SimUnitServer::datagramReceived);
    QSignalSpy second(&fleet.server(1), &sim::SimUnitServer::datagramReceived);
    QElapsedTimer took;
    took.start();
    const Run r = runVork(QStringList{QStringLiteral("discover"), QStringLiteral("--wait"), QStringLiteral("300"),
                                      QStringLiteral("--sort"), QStringLiteral("ip")}
                              + args,
                          20000);
    QVERIFY2(r.status == 0, qPrintable(printable(r)));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).contains(QStringLiteral("\t127.0.48.2\t")));
    QVERIFY(lines.at(1).contains(QStringLiteral("\t127.0.49.9\t")));
    QCOMPARE(first.size() + second.size(), queried);
    if (args.contains(QStringLiteral("--scan")))
        QVERIFY(took.elapsed() >= 3 * 30); // four addresses, paced
}

QTEST_GUILESS_MAIN(TestCliList)
#include "tst_cli_list.moc"
