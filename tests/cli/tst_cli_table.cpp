// The command table: help, the command list, completion and usage errors, for every row.
#include "clirun.h"
#include "core/boundedwait.h"
#include "simrig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace vork;
using namespace vork::clitest;

namespace {

const QString unitAddress = QStringLiteral("127.0.41.2");

// "vork commands --json", read once.
QJsonObject commandList()
{
    static const QJsonObject list = [] {
        const Run r = runVork({QStringLiteral("commands"), QStringLiteral("--json")}, 10000);
        return r.status == 0 ? QJsonDocument::fromJson(r.out.toUtf8()).object() : QJsonObject();
    }();
    return list;
}

QStringList wordsOf(const QJsonValue &command)
{
    QStringList words;
    for (const QJsonValue &w : command[QStringLiteral("words")].toArray())
        words << w.toString();
    return words;
}

QJsonObject lastLineObject(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(lines.last().toUtf8()).object();
}

} // namespace

class TestCliTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandListIsComplete();
    void everyCommandAnswersHelp_data();
    void everyCommandAnswersHelp();
    void groupWordsAnswerHelp_data();
    void groupWordsAnswerHelp();
    void usageErrorsComeBeforeTheUnit_data();
    void usageErrorsComeBeforeTheUnit();
    void jsonFailureIsOneObject_data();
    void jsonFailureIsOneObject();
    void completionNamesEveryWord();
};

void TestCliTable::commandListIsComplete()
{
    const QJsonObject list = commandList();
    QVERIFY(!list.isEmpty());
    const QJsonArray commands = list[QStringLiteral("commands")].toArray();
    QFile modules(QStringLiteral(VORK_SOURCE_DIR "/src/modules.txt"));
    QVERIFY(modules.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList folders;
    while (!modules.atEnd()) {
        const QString line = QString::fromUtf8(modules.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            folders << line.section(QLatin1Char(' '), 0, 0);
    }
    QVERIFY(folders.contains(QStringLiteral("setup")));
    QStringList names;
    for (const QJsonValue &c : commands) {
        names << wordsOf(c).join(QLatin1Char(' '));
        QVERIFY(!c[QStringLiteral("summary")].toString().isEmpty());
        // A command belongs to a folder of the module list, like the window's pages.
        QVERIFY2(folders.contains(c[QStringLiteral("folder")].toString()), qPrintable(c[QStringLiteral("folder")].toString()));
        QVERIFY(c[QStringLiteral("options")].isArray());
        QVERIFY(c[QStringLiteral("args")].isArray());
        QVERIFY(c[QStringLiteral("needs")].isArray());
    }
    // Every command "vork help" lists is in the list, and no other.
    const Run help = runVork({QStringLiteral("help")}, 10000);
    QCOMPARE(help.status, 0);
    const QString listed = help.out.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    QCOMPARE(listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), names.size());
    for (const QString &n : names)
        QVERIFY2(listed.contains(QStringLiteral("  ") + n), qPrintable(n));
    for (const char *n : {"discover", "clock", "setup get", "setup diff", "hex info", "history get", "events decode",
                          "flash", "set-ip", "commands", "completion"})
        QVERIFY2(names.contains(QLatin1String(n)), n);
    // The clock row carries its own options and what it needs.
    for (const QJsonValue &c : commands) {
        if (wordsOf(c) != QStringList{QStringLiteral("clock")})
            continue;
        QStringList options;
        for (const QJsonValue &o : c[QStringLiteral("options")].toArray())
            options << o[QStringLiteral("name")].toString();
        QVERIFY(options.contains(QStringLiteral("zone")) && options.contains(QStringLiteral("no-ping")));
        QCOMPARE(c[QStringLiteral("needs")].toArray(), QJsonArray({QStringLiteral("unit"), QStringLiteral("tcp")}));
    }
    const QJsonArray exits = list[QStringLiteral("exitCodes")].toArray();
    QCOMPARE(exits.size(), 7);
    for (int i = 0; i < exits.size(); ++i) {
        QCOMPARE(exits.at(i)[QStringLiteral("code")].toInt(-1), i);
        QVERIFY(!exits.at(i)[QStringLiteral("meaning")].toString().isEmpty());
    }
    QCOMPARE(exits.at(2)[QStringLiteral("meaning")].toString(), QStringLiteral("bad arguments"));
}

void TestCliTable::everyCommandAnswersHelp_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("options");
    const QJsonArray commands = commandList()[QStringLiteral("commands")].toArray();
    QVERIFY(!commands.isEmpty());
    for (const QJsonValue &c : commands) {
        QStringList options;
        for (const QJsonValue &o : c[QStringLiteral("options")].toArray())
            options << QStringLiteral("--") + o[QStringLiteral("name")].toString();
        const QStringList words = wordsOf(c);
        QTest::newRow(qPrintable(words.join(QLatin1Char(' ')))) << words << options;
    }
}

void TestCliTable::everyCommandAnswersHelp()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, options);
    for (const QStringList &args : {words + QStringList{QStringLiteral("--help")},
                                    QStringList{QStringLiteral("help")} + words}) {
        const Run r = runVork(args, 10000);
        QVERIFY2(r.status == 0, qPrintable(printable(r)));
        QVERIFY2(r.out.startsWith(QStringLiteral("Usage: vork ") + words.join(QLatin1Char(' '))), qPrintable(r.out));
        for (const QString &o : options)
            QVERIFY2(r.out.contains(o), qPrintable(o + QLatin1Char('\n') + r.out));
        QVERIFY(r.out.contains(QStringLiteral("Exit status:")));
    }
}

void TestCliTable::groupWordsAnswerHelp_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("second");
    QMap<QString, QStringList> groups;
    for (const QJsonValue &c : commandList()[QStringLiteral("commands")].toArray())
        if (const QStringList w = wordsOf(c); w.size() > 1)
            groups[w.first()] << w.at(1);
    QVERIFY(groups.contains(QStringLiteral("hex")) && groups.contains(QStringLiteral("setup")));
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
}

void TestCliTable::groupWordsAnswerHelp()
{
    QFETCH(QString, group);
    QFETCH(QStringList, second);
    for (const QStringList &args : {QStringList{group, QStringLiteral("--help")}, QStringList{QStringLiteral("help"), group}}) {
        const Run r = runVork(args, 10000);
        QVERIFY2(r.status == 0, qPrintable(printable(r)));
        for (const QString &w : second)
            QVERIFY2(r.out.contains(QStringLiteral("  ") + w + QLatin1Char(' ')), qPrintable(r.out));
    }
    // Without a second word it is still a usage error.
    const Run bare = runVork({group}, 10000);
    QCOMPARE(bare.status, 2);
    QVERIFY(bare.out.isEmpty());
}

void TestCliTable::usageErrorsComeBeforeTheUnit_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    const QString a = unitAddress;
    QTest::newRow("clock zone") << QStringList{QStringLiteral("clock"), QStringLiteral("--zone"), QStringLiteral("999"), a}
                                << "--zone must be 0..84";
    QTest::newRow("clock dst") << QStringList{QStringLiteral("clock"), QStringLiteral("--dst"), QStringLiteral("maybe"), a}
                               << "--dst takes on or off";
    QTest::newRow("clock custom") << QStringList{QStringLiteral("clock"), QStringLiteral("--custom"), QStringLiteral("zz"), a}
                                  << "--custom takes 26 hexadecimal digits";
    QTest::newRow("unknown option") << QStringList{QStringLiteral("reboot"), QStringLiteral("--frob"), a}
                                    << "Unknown option 'frob'";
    QTest::newRow("bad local address")
        << QStringList{QStringLiteral("info"), QStringLiteral("--local-ip"), QStringLiteral("127.0.1"), a}
        << "not an IPv4 address";
    QTest::newRow("bad wait") << QStringList{QStringLiteral("version"), QStringLiteral("--wait"), QStringLiteral("0"), a}
                              << "--wait must be 1..60000 ms";
    QTest::newRow("erase what") << QStringList{QStringLiteral("erase"), QStringLiteral("all"), QStringLiteral("--yes"), a}
                                << "WHAT must be setup, history or persistent";
    QTest::newRow("history count")
        << QStringList{QStringLiteral("history"), QStringLiteral("get"), QStringLiteral("--count"), QStringLiteral("0"), a}
        << "--count must be 1..";
    QTest::newRow("setup get extra") << QStringList{QStringLiteral("setup"), QStringLiteral("get"), a, a}
                                     << "usage: vork setup get";
}

void TestCliTable::usageErrorsComeBeforeTheUnit()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    test::SimUnits fleet({sim::demoUnit(0, QHostAddress(unitAddress))});
    QVERIFY2(fleet.started(), qPrintable(fleet.error()));
    QSignalSpy datagrams(&fleet.server(0), &sim::SimUnitServer::datagramReceived);
    QSignalSpy connections(&fleet.server(0).tcp(), &sim::SimCommandServer::clientConnected);
    const Run r = runVork(args + QStringList{QStringLiteral("--no-ping")}, 20000);
    QVERIFY2(r.status == 2, qPrintable(printable(r)));
    QVERIFY2(r.err.contains(error), qPrintable(printable(r)));
    QVERIFY(r.out.isEmpty());
    wait::delay(50);
    QCOMPARE(datagrams.count(), 0);
    QCOMPARE(connections.count(), 0);
}

void TestCliTable::jsonFailureIsOneObject_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("hex info, no file") << QStringList{QStringLiteral("hex"), QStringLiteral("info"), QStringLiteral("--json"),
                                                      QStringLiteral("/nonexistent/image.hex")}
                                       << 5 << "vork hex info: ";
    QTest::newRow("bad address") << QStringList{QStringLiteral("setup"), QStringLiteral("get"), QStringLiteral("--json"),
                                                QStringLiteral("10.0.5")}
                                 << 2 << "Invalid IP address entered";
    QTest::newRow("unknown option") << QStringList{QStringLiteral("hex"), QStringLiteral("info"), QStringLiteral("--json"),
                                                   QStringLiteral("--frob"), QStringLiteral("x.hex")}
                                    << 2 << "Unknown option 'frob'";
    QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate"), QStringLiteral("--json")} << 2
                                     << "unknown command 'frobnicate'";
}

void TestCliTable::jsonFailureIsOneObject()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, error);
    const Run r = runVork(args, 10000);
    QVERIFY2(r.status == status, qPrintable(printable(r)));
    QVERIFY(r.out.isEmpty());
    const QJsonObject o = lastLineObject(r.err);
    QVERIFY2(o.size() == 2, qPrintable(r.err));
    QCOMPARE(o[QStringLiteral("exit")].toInt(-1), status);
    QVERIFY2(o[QStringLiteral("error")].toString().contains(error), qPrintable(r.err));
    // The plain reason is there as before, once.
    QCOMPARE(r.err.count(error), 2);
    // Without --json stderr holds no object.
    QStringList plain = args;
    plain.removeAll(QStringLiteral("--json"));
    const Run p = runVork(plain, 10000);
    QCOMPARE(p.status, status);
    QVERIFY2(lastLineObject(p.err).isEmpty(), qPrintable(p.err));
}

void TestCliTable::completionNamesEveryWord()
{
    const Run r = runVork({QStringLiteral("completion"), QStringLiteral("bash")}, 10000);
    QVERIFY2(r.status == 0, qPrintable(printable(r)));
    for (const QJsonValue &c : commandList()[QStringLiteral("commands")].toArray()) {
        for (const QString &w : wordsOf(c))
            QVERIFY2(r.out.contains(w), qPrintable(w));
        for (const QJsonValue &o : c[QStringLiteral("options")].toArray())
            QVERIFY(r.out.contains(QStringLiteral("--") + o[QStringLiteral("name")].toString()));
    }
    // Sourced in bash it completes the second word of a group and a command's options.
    const auto complete = [&](const QString &words, int cword) {
        const QString script = QStringLiteral("source /dev/stdin <<'EOF'\n") + r.out
                               + QStringLiteral("EOF\nCOMP_WORDS=(%1); COMP_CWORD=%2; _vork; echo \"${COMPREPLY[*]}\"\n")
                                     .arg(words)
                                     .arg(cword);
        return runProgram(QStringLiteral("bash"), {QStringLiteral("-c"), script}, 10000);
    };
    const Run setup = complete(QStringLiteral("vork setup ''"), 2);
    QCOMPARE(setup.status, 0);
    QCOMPARE(setup.out.trimmed(), QStringLiteral("get put set diff"));
    const Run zone = complete(QStringLiteral("vork clock --zo"), 2);
    QCOMPARE(zone.out.trimmed(), QStringLiteral("--zone"));
    const Run udp = complete(QStringLiteral("vork reboot-udp --y"), 2);
    QCOMPARE(udp.out.trimmed(), QStringLiteral("--yes"));
}

QTEST_GUILESS_MAIN(TestCliTable)
#include "tst_cli_table.moc"
