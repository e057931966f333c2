// vork history export against simulated units on 127.0.45.x: the file a unit's history and setup
// make (password zeroed), what the unit was sent, and the failures that must not end in a
// quiet success: a refused setup, a link dropped mid-retrieval, a file that cannot be written.
#include "clirun.h"
#include "setup/setuprecord.h"
#include "simrig.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace vork;
using namespace vork::clitest;

namespace {

const QString secret = QStringLiteral("hush");

sim::SimUnit unitAt(const QString &address, int records)
{
    sim::SimUnit u = test::plainUnit(0, address);
    u.history.records = records;
    setuppack setup(defaultSetupRecord(u));
    setup.setPw(secret);
    u.setupRecord = setup.bytes();
    return u;
}

QStringList exportArgs(const QString &out, const QString &address, const QStringList &more = {})
{
    return QStringList{QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("--no-ping"),
                       QStringLiteral("--out"), out}
           + more + QStringList{address};
}

// Record lines: those after the line of six commas.
int recordLines(const QByteArray &file)
{
    const int start = file.indexOf(",,,,,,\r\n");
    return start < 0 ? -1 : int(file.mid(start + 8).count("\r\n"));
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestCliHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exportWritesTheFile();
    void failuresSaySo_data();
    void failuresSaySo();
};

void TestCliHistory::exportWritesTheFile()
{
    const QString address = QStringLiteral("127.0.45.2");
    test::SimUnits fleet({unitAt(address, 40)});
    QVERIFY2(fleet.started(), qPrintable(fleet.error()));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("h.csv"));

    const Run r = runVork(exportArgs(out, address, {QStringLiteral("--json")}));
    QVERIFY2(r.status == 0, qPrintable(printable(r)));
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const int records = o.value(QStringLiteral("records")).toInt();
    QVERIFY(records > 0);
    // The unit holds fewer than the default asks for: said, but no failure.
    QCOMPARE(r.err, QStringLiteral("%1 of 32767 records\n").arg(records));
    QCOMPARE(o.value(QStringLiteral("complete")).toBool(), true);
    QCOMPARE(o.value(QStringLiteral("configurationFresh")).toBool(), true);

    const QByteArray file = read(out);
    QVERIFY(file.startsWith(",Configuration Data:,\r\n,000000: "));
    QVERIFY2(!file.contains(secret.toLatin1()), "the password left the program");
    QVERIFY(file.contains("\r\nRec,Rdr,Type,Value,Time Stamp,Date Stamp,Alarm Data\r\n,,,,,,\r\n"));
    QCOMPARE(recordLines(file), records);
    // The setup at command level first, then history mode, its request, the quit and the close.
    const QByteArray received = withoutLogin(fleet.server(0).tcp().received());
    QVERIFY2(received.startsWith("SUQH"), received.toHex().constData());
    QVERIFY2(received.endsWith(QByteArray(QByteArray(4, 0) + "C")), received.toHex().constData());
}

void TestCliHistory::failuresSaySo_data()
{
    QTest::addColumn<QByteArray>("nak");
    QTest::addColumn<int>("dropAfter");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("records"); // record lines in the file; -1: no file
    QTest::newRow("setup refused") << QByteArray("U") << 0 << true << 1
                                   << QStringLiteral("Failed to retrieve setup info") << 17;
    QTest::newRow("link dropped") << QByteArray() << 5 << true << 1 << QStringLiteral("missing") << 5;
    QTest::newRow("file not writable") << QByteArray() << 0 << false << 3 << QStringLiteral("Failed to write ") << -1;
}

void TestCliHistory::failuresSaySo()
{
    QFETCH(QByteArray, nak);
    QFETCH(int, dropAfter);
    QFETCH(bool, writable);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(int, records);
    const QString address = QStringLiteral("127.0.45.3");
    sim::SimUnit u = unitAt(address, 300);
    u.commandFaults.nakCommands = nak;
    u.history.dropAfterRecords = dropAfter;
    test::SimUnits fleet({u});
    QVERIFY2(fleet.started(), qPrintable(fleet.error()));
    QTemporaryDir dir;
    const QString out = dir.filePath(writable ? QStringLiteral("h.csv") : QStringLiteral("no/such/folder/h.csv"));

    const Run r = runVork(exportArgs(out, address, {QStringLiteral("--count"), QStringLiteral("17")}));
    QVERIFY2(r.status == status, qPrintable(printable(r)));
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    if (records < 0) {
        QVERIFY(!QFile::exists(out));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        return;
    }
    QCOMPARE(recordLines(read(out)), records);
}

QTEST_MAIN(TestCliHistory)
#include "tst_cli_history.moc"
