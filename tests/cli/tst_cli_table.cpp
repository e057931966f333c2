// The command table: help, the command list, completion and usage errors, for every row.
#include "cli/commandtable.h"
#include "clirun.h"
#include "core/boundedwait.h"
#include "simrig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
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

QString text(const char *s)
{
    return QString::fromLatin1(s);
}

QString text(const QString &s)
{
    return s;
}

// An argument list of literals and strings.
template<class... T>
QStringList l(const T &...items)
{
    return {text(items)...};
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
    void everyRowValidates();
    void manualPageCoversTheTable();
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
    for (const char *n : {"discover", "clock", "setup get", "setup diff", "hex info", "history get", "history upload", "events decode",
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
    QCOMPARE(exits.size(), 8);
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
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    const QString a = unitAddress;
    const auto row = [](const char *name, const QStringList &args, const char *error, int status = 2) {
        QTest::newRow(name) << args << status << QString::fromLatin1(error);
    };
    const QString mac = QStringLiteral("0050C2290102");
    const QString hex = QStringLiteral(VORK_SOURCE_DIR "/tests/cli/tst_cli_table.cpp");
    row("clock zone", l("clock", "--zone", "999", a), "--zone must be 0..84");
    row("clock dst", l("clock", "--dst", "maybe", a), "--dst takes on or off");
    row("clock custom", l("clock", "--custom", "zz", a), "--custom takes 26 hexadecimal digits");
    row("clock list-zones and address", l("clock", "--list-zones", a), "--list-zones takes no ADDRESS");
    row("unknown option", l("reboot", "--frob", a), "Unknown option 'frob'");
    row("bad local address", l("info", "--local-ip", "127.0.1", a), "not an IPv4 address");
    row("bad wait", l("version", "--wait", "0", a), "--wait must be 1..60000 ms");
    row("sync-clock bad address", l("sync-clock", "127.0.41"), "Invalid IP address entered");
    row("checksum extra argument", l("checksum", "--yes", a, a), "usage: vork checksum [options] ADDRESS");
    row("erase what", l("erase", "all", "--yes", a), "WHAT must be setup, history or persistent");
    row("ram what", l("ram", "--yes", "all", a), "WHAT must be zero, one, safe-on or safe-off");
    row("archive what", l("archive", "--yes", "make", a), "WHAT must be create, restore, delete or compare");
    row("restart-service what", l("restart-service", "--yes", "ftp", a), "WHAT must be web, discovery or telnet");
    row("reboot-udp broadcast", l("reboot-udp", "--yes", "127.255.255.255"), "is a broadcast address");
    row("discover sort", l("discover", "--to", a, "--sort", "colour"), "unknown sort key 'colour'");
    row("discover local port", l("discover", "--to", a, "--local-port", "70000"), "--local-port must be 0..65535");
    row("discover target", l("discover", "--to", a, "--to", "127.0.41.300"), "Invalid IP address entered");
    const QString badList = QStringLiteral(VORK_SOURCE_DIR "/tests/cli/lists/bad.txt");
    row("discover entry", l("discover", "--to", "127.0.41.*5"), "Invalid IP address entered: '127.0.41.*5'");
    row("discover entry after --to", l("discover", "--to", a, "127.0.41"), "Invalid IP address entered: '127.0.41'");
    row("discover reversed range", l("discover", "--to", "127.0.41.250:5"), "127.0.41.250:5 is an invalid range");
    row("discover range not numbers", l("discover", "--to", "127.0.41.x:5"), "127.0.41.x:5 is an invalid range");
    row("discover argument without --to", l("discover", a), "unexpected argument");
    row("discover pace", l("discover", "--to", a, "--scan", "--pace", "0"), "--pace must be 1..60000 ms");
    row("discover pace without scan", l("discover", "--to", a, "--pace", "50"), "--pace goes with --scan");
    row("discover scan without targets", l("discover", "--scan"), "--scan needs --to or --list");
    row("discover list missing", l("discover", "--list", "/nonexistent/list.txt"), "no such file");
    row("discover list bad line", l("discover", "--list", badList),
        "line 2: nonsense is not an IP address, a wildcard or a range");
    row("list check bad lines", l("list", "check", badList), "line 3: 127.0.48.250:5 is an invalid range");
    row("list check repeat", l("list", "check", badList), "line 4: 127.0.48.* is already in the list");
    row("list check no file", l("list", "check"), "usage: vork list check FILE");
    row("list check folder", l("list", "check", "/"), "list check: /:");
    row("ping count", l("ping", "--count", "0", a), "--count must be 1..1000");
    row("ping interval", l("ping", "--interval", "-1", a), "--interval must be 0..60000 ms");
    row("set-ip mask", l("set-ip", mac, "127.0.41.9", "--mask", "255.255.255", "--to", a),
        "Invalid subnet mask specified");
    row("set-ip mac", l("set-ip", "0050C229", "127.0.41.9", "--to", a), "Invalid MAC address specified");
    row("set-ip wait", l("set-ip", mac, "127.0.41.9", "--to", a, "--wait", "0"), "--wait must be 1..60000 ms");
    row("factory-reset tcp port", l("factory-reset", "--yes", "--tcp-port", "0", a), "--tcp-port must be 1..65535");
    row("factory-reset two targets", l("factory-reset", "--yes", "--mac", mac, "--to", a + QStringLiteral(",127.0.41.3")),
        "--mac takes one --to address");
    row("monitor seconds", l("monitor", "--seconds", "0", a), "--seconds must be 1..604800");
    row("monitor count", l("monitor", "--count", "none", a), "--count must be 1..");
    row("photoeyes seconds", l("photoeyes", "--watch", "--seconds", "0", a), "--seconds must be 1..604800");
    row("force-read reader", l("force-read", "--yes", "--reader", "8", "--label", "5", a), "--reader must be 0..7");
    row("events decode hex", l("events", "decode", "0G"), "record 1: not hexadecimal: 'G'");
    row("setup get extra", l("setup", "get", a, a), "usage: vork setup get");
    row("setup put no file", l("setup", "put", "--yes", a, "/nonexistent/a.vork"), "Not found in current directory");
    row("setup set unknown field", l("setup", "set", "--yes", a, "frob=1"), "frob is not a setup field");
    row("setup set bad value", l("setup", "set", "--yes", a, "cbaud=9"), "9 is not a value of cbaud");
    row("setup set no assignment", l("setup", "set", "--yes", a), "usage: vork setup set");
    row("setup diff no file", l("setup", "diff", a, "/nonexistent/b.vork"), "Not found in current directory");
    row("setup diff broadcast", l("setup", "diff", a, "255.255.255.255"), "is a broadcast address");
    row("history count", l("history", "get", "--count", "0", a), "--count must be 1..");
    row("history reader", l("history", "get", "--reader", "8", a), "--reader must be 0..7");
    row("history since", l("history", "get", "--since", "2021-13-01", a), "--since takes");
    row("history kinds", l("history", "get", "--kinds", "boots", a), "--kinds takes");
    row("flash speed", l("flash", "--yes", "--speed", "warp", hex, a), "--speed takes full, fast, medium or slow");
    row("flash boot loader", l("flash", "--yes", "--boot-loader", "c", hex, a), "--boot-loader takes manager");
    row("flash twice", l("flash", "--yes", hex, a, a), "is given more than once");
    // An image that cannot be read is its own status, still before any unit.
    row("flash no file", l("flash", "--yes", "/nonexistent/image.hex", a), "no such file", 5);
    row("hex info two files", l("hex", "info", hex, hex), "usage: vork hex info");
    row("telnet port", l("telnet", "--port", "0", a, "version"), "--port must be 1..65535");
    row("telnet timeout", l("telnet", "--timeout", "0", a, "version"), "--timeout must be 1..600000 ms");
    row("telnet both passwords", l("telnet", "--password-file", hex, "--ask-password", a, "version"),
        "give --password-file or --ask-password, not both");
    row("interfaces argument", l("interfaces", a), "takes no arguments");
    row("commands without json", l("commands"), "usage: vork commands --json");
    row("completion zsh", l("completion", "zsh"), "SHELL must be bash");
    row("manpage argument", l("manpage", a), "takes no arguments");
}

void TestCliTable::usageErrorsComeBeforeTheUnit()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, error);
    test::SimUnits fleet({sim::demoUnit(0, QHostAddress(unitAddress))});
    QVERIFY2(fleet.started(), qPrintable(fleet.error()));
    QSignalSpy datagrams(&fleet.server(0), &sim::SimUnitServer::datagramReceived);
    QSignalSpy connections(&fleet.server(0).tcp(), &sim::SimCommandServer::clientConnected);
    // Where the command takes it, the ICMP check is left out too: only the arguments can fail.
    QStringList all = args;
    for (const QJsonValue &c : commandList()[QStringLiteral("commands")].toArray()) {
        const QStringList words = wordsOf(c);
        if (args.mid(0, words.size()) != words)
            continue;
        for (const QJsonValue &o : c[QStringLiteral("options")].toArray())
            if (o[QStringLiteral("name")].toString() == QLatin1String("no-ping"))
                all << QStringLiteral("--no-ping");
    }
    const Run r = runVork(all, 20000);
    QVERIFY2(r.status == status, qPrintable(printable(r)));
    QVERIFY2(r.err.contains(error), qPrintable(printable(r)));
    QVERIFY(r.out.isEmpty());
    wait::delay(50);
    QCOMPARE(datagrams.count(), 0);
    QCOMPARE(connections.count(), 0);
}

void TestCliTable::everyRowValidates()
{
    // A command whose value checks lived in its run would contact units before refusing:
    // every row has its checks in the table.
    QVERIFY(!cli::commandTable().isEmpty());
    for (const cli::CommandRow &row : cli::commandTable()) {
        if (row.name() == QLatin1String("help"))
            continue; // answered by the dispatcher itself
        QVERIFY2(static_cast<bool>(row.validate), qPrintable(row.name()));
    }
}

void TestCliTable::manualPageCoversTheTable()
{
    const Run r = runVork({QStringLiteral("manpage")}, 10000);
    QVERIFY2(r.status == 0, qPrintable(printable(r)));
    const QString page = r.out;
    QVERIFY(page.contains(QStringLiteral("\n.TH VORK 1 ")));
    for (const char *section : {".SH NAME\n", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n", ".SH COMMANDS\n",
                                ".SH \"EXIT STATUS\"\n", ".SH FILES\n", ".SH \"SEE ALSO\"\n"})
        QVERIFY2(page.contains(QLatin1String(section)), section);
    // A subsection per command with every option it takes, session options included.
    for (const QJsonValue &c : commandList()[QStringLiteral("commands")].toArray()) {
        const QString words = wordsOf(c).join(QLatin1Char(' ')).replace(QLatin1Char('-'), QStringLiteral("\\-"));
        QVERIFY2(page.contains(QStringLiteral(".SS \"vork ") + words), qPrintable(words));
        const QString section = page.section(QStringLiteral(".SS \"vork ") + words, 1).section(QStringLiteral(".SS "), 0, 0);
        for (const QJsonValue &o : c[QStringLiteral("options")].toArray()) {
            const QString option = QStringLiteral("\\fB\\-\\-") + o[QStringLiteral("name")].toString().replace(QLatin1Char('-'), QStringLiteral("\\-")) + QStringLiteral("\\fR");
            QVERIFY2(section.contains(option), qPrintable(words + QLatin1Char(' ') + option));
        }
    }
    // The exit statuses from the same table as "vork help".
    const QString exits = page.section(QStringLiteral(".SH \"EXIT STATUS\"\n"), 1).section(QStringLiteral(".SH "), 0, 0);
    for (const QJsonValue &e : commandList()[QStringLiteral("exitCodes")].toArray())
        QVERIFY2(exits.contains(QStringLiteral(".B ") + QString::number(e[QStringLiteral("code")].toInt()) + QLatin1Char('\n')),
                 qPrintable(exits));
    // No line starts a request by accident, and groff reads it without a warning.
    for (const QString &line : page.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char('.')))
            QVERIFY2(QRegularExpression(QStringLiteral("^\\.(\\\\\"|TH|SH|SS|TP|PP|B|BR|I|br)( |$)")).match(line).hasMatch(),
                     qPrintable(line));
    if (QStandardPaths::findExecutable(QStringLiteral("groff")).isEmpty())
        QSKIP("groff is not installed (scripts/setup installs it with lintian)");
    QProcess groff;
    groff.start(QStringLiteral("groff"), {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                                          QStringLiteral("-z")});
    QVERIFY(groff.waitForStarted(5000));
    groff.write(page.toUtf8());
    groff.closeWriteChannel();
    QVERIFY(groff.waitForFinished(20000));
    QCOMPARE(groff.exitCode(), 0);
    const QByteArray warnings = groff.readAllStandardError();
    QVERIFY2(warnings.isEmpty(), warnings.constData());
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
