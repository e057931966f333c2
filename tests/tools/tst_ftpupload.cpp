// The FTP client and the history upload against a real FTP server (pyftpdlib) on
// loopback, and `vork history upload` against the same server.
#include "core/boundedwait.h"
#include "history/historyupload.h"
#include "recordingoperator.h"
#include "tools/ftpclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace vork;

Q_DECLARE_METATYPE(vork::UploadChoice)

namespace {

const QString python = QStringLiteral("/usr/bin/python3");
const QString serverAddress = QStringLiteral("127.0.43.1");
const QString silentAddress = QStringLiteral("127.0.43.2"); // nothing listens there
const QString user = QStringLiteral("brivella");
const QString password = QStringLiteral("Hist0ry-pw");

// Limits that end a stalled transfer within a few seconds.
constexpr FtpLimits quickLimits{3000, 2000, 1, 2};
constexpr int serverStartMs = 10000;

QString text(const char *t)
{
    return QString::fromUtf8(t);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Bytes that are not text: a transfer in ASCII mode or a short one would change them.
QByteArray exportBytes(int size)
{
    QByteArray b(size, '\0');
    QRandomGenerator gen(quint32(size) * 7919u + 11u);
    for (char &c : b)
        c = char(gen.bounded(256));
    if (size > 4)
        b.replace(0, 4, "\r\n\n\r");
    return b;
}

// One run of the test server: one account, a home folder of its own, faults on request.
// The process is killed when this goes.
class FtpServer
{
public:
    ~FtpServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    bool start(const QStringList &faults = {})
    {
        m_process.setProgram(python);
        m_process.setArguments(QStringList{QStringLiteral(VORK_FTP_SERVER), QStringLiteral("--address"), serverAddress,
                                           QStringLiteral("--home"), m_home.path(), QStringLiteral("--user"), user,
                                           QStringLiteral("--password"), password, QStringLiteral("--lifetime"),
                                           QStringLiteral("90")}
                               + faults);
        m_process.start();
        if (!m_process.waitForStarted(serverStartMs))
            return false;
        wait::until([this] { return readPort() || m_process.state() == QProcess::NotRunning; }, serverStartMs);
        return m_port != 0;
    }

    QString server() const { return serverAddress + QLatin1Char(':') + QString::number(m_port); }
    QString home() const { return m_home.path(); }
    QByteArray received(const QString &name) const { return fileBytes(QDir(m_home.path()).filePath(name)); }
    bool holds(const QString &name) const { return QFile::exists(QDir(m_home.path()).filePath(name)); }

    // "VERB ARG" of every command the server received so far.
    QStringList commands()
    {
        collect();
        QStringList out;
        for (const QByteArray &line : m_output.split('\n'))
            if (line.startsWith("command "))
                out << QString::fromUtf8(line.mid(8)).trimmed();
        return out;
    }

private:
    void collect() { m_output += m_process.readAllStandardOutput(); }
    bool readPort()
    {
        collect();
        const int at = m_output.indexOf("port ");
        const int end = m_output.indexOf('\n', at);
        if (at < 0 || end < 0)
            return false;
        m_port = quint16(m_output.mid(at + 5, end - at - 5).toUInt());
        return m_port != 0;
    }

    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
};

// A port on the silent address that nobody listens on: a connection is refused at once.
quint16 refusingPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(silentAddress), 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

FtpAccount accountFor(const QString &server, const QString &pw = password)
{
    FtpAccount a;
    a.server = server;
    a.user = user;
    a.password = pw;
    a.limits = quickLimits;
    return a;
}

// Progress as the window's bar sees it.
struct RecordedProgress : TransferProgress
{
    void begin(qint64 total) override { totals << total; }
    void step(qint64 done) override { steps << done; }
    void end() override
    {
        ++ends;
        if (atEnd)
            atEnd();
    }
    QList<qint64> totals;
    QList<qint64> steps;
    int ends = 0;
    std::function<void()> atEnd;
};

struct CliRun
{
    int status = -1;
    QString out;
    QString err;
};

CliRun runVork(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VORK_EXE), args);
    CliRun r;
    if (!p.waitForStarted(5000))
        return r;
    p.closeWriteChannel();
    if (!wait::until([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
        p.kill();
        p.waitForFinished(3000);
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

class TestFtpUpload : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void targetUrl_data();
    void targetUrl();
    void uploadArrivesWhole_data();
    void uploadArrivesWhole();
    void abortEndsTheTransfer();
    void untrustedTlsIsRefused();
    void choicesAfterAnExport_data();
    void choicesAfterAnExport();
    void failedUploadKeepsTheFile_data();
    void failedUploadKeepsTheFile();
    void failedDeleteIsAnError();
    void cli_data();
    void cli();

private:
    QTemporaryDir m_dir;
    // A history export in a folder of its own, named as the export names it.
    QString exportFile(const QByteArray &bytes, const QString &name = QStringLiteral("H.0050C2E8A1B4.13.12.2026.csv"))
    {
        const QString folder = m_dir.filePath(QString::number(++m_files));
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        return writeFile(path, bytes) ? path : QString();
    }
    int m_files = 0;
};

void TestFtpUpload::initTestCase()
{
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
    const bool found = probe.waitForFinished(15000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    if (!found) {
        probe.kill();
        probe.waitForFinished(2000);
        QSKIP("/usr/bin/python3 cannot import pyftpdlib (Debian package python3-pyftpdlib): no FTP server to test against");
    }
    QVERIFY(m_dir.isValid());
}

void TestFtpUpload::targetUrl_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url"); // empty: refused

    const QString csv = QStringLiteral("H.csv");
    QTest::newRow("host") << "ftp.example.com" << csv << "ftp://ftp.example.com/H.csv";
    QTest::newRow("address and port") << "127.0.43.1:2121" << csv << "ftp://127.0.43.1:2121/H.csv";
    QTest::newRow("blanks around") << "  127.0.43.1 " << csv << "ftp://127.0.43.1/H.csv";
    QTest::newRow("url") << "ftp://ftp.example.com/" << csv << "ftp://ftp.example.com/H.csv";
    QTest::newRow("folder without slash") << "ftp://ftp.example.com/in" << csv << "ftp://ftp.example.com/in/H.csv";
    QTest::newRow("folder with slash") << "FTP://ftp.example.com/in/" << csv << "ftp://ftp.example.com/in/H.csv";
    QTest::newRow("user info dropped") << "ftp://someone:secret@ftp.example.com/" << csv << "ftp://ftp.example.com/H.csv";
    QTest::newRow("name escaped") << "ftp.example.com" << "H 1#2?.csv" << "ftp://ftp.example.com/H%201%232%3F.csv";
    QTest::newRow("empty") << "" << csv << "";
    QTest::newRow("only blanks") << "   " << csv << "";
    QTest::newRow("other scheme") << "http://ftp.example.com/" << csv << "";
    QTest::newRow("query") << "ftp://ftp.example.com/?x=1" << csv << "";
    QTest::newRow("no host") << "ftp:///in/" << csv << "";
    QTest::newRow("no name") << "ftp.example.com" << "" << "";
}

void TestFtpUpload::targetUrl()
{
    QFETCH(QString, server);
    QFETCH(QString, name);
    QFETCH(QString, url);
    QString why;
    QCOMPARE(FtpClient::targetUrl(server, name, &why), url);
    QCOMPARE(why.isEmpty(), !url.isEmpty());
    QVERIFY(!why.contains(QStringLiteral("secret")));
}

void TestFtpUpload::uploadArrivesWhole_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("already"); // on the server before; never appended to

    const QString csv = QStringLiteral("H.0050C2E8A1B4.13.12.2026.csv");
    QTest::newRow("export") << 4000 << csv << QByteArray();
    QTest::newRow("empty") << 0 << csv << QByteArray();
    QTest::newRow("3 MB") << 3 * 1024 * 1024 << csv << QByteArray();
    QTest::newRow("blanks in the name") << 100 << QStringLiteral("history of line 7.csv") << QByteArray();
    QTest::newRow("replaces a longer file") << 10 << csv << QByteArray(5000, 'x');
}

void TestFtpUpload::uploadArrivesWhole()
{
    QFETCH(int, size);
    QFETCH(QString, name);
    QFETCH(QByteArray, already);
    FtpServer server;
    QVERIFY(server.start());
    if (!already.isEmpty())
        QVERIFY(writeFile(QDir(server.home()).filePath(name), already));
    const QByteArray bytes = exportBytes(size);
    const QString path = exportFile(bytes, name);
    QVERIFY(!path.isEmpty());

    FtpClient client(accountFor(server.server()));
    QSignalSpy finished(&client, &FtpClient::finished);
    RecordedProgress progress;
    RecordingOperator op;
    const FtpResult result = historyupload::upload(path, client, op, &progress);

    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(result.bytes, qint64(size));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(server.received(name), bytes);
    QCOMPARE(fileBytes(path), bytes); // the upload alone leaves the local file
    QCOMPARE(op.messageTexts(MessageKind::Information), QStringList{text(historyupload::uploadedText)});
    QVERIFY(op.tones.isEmpty());
    // The bar: one begin with the file's size, steps that never go back and end at the size, one end.
    QCOMPARE(progress.totals, QList<qint64>{qint64(size)});
    QCOMPARE(progress.ends, 1);
    QVERIFY(!progress.steps.isEmpty());
    QCOMPARE(progress.steps.last(), qint64(size));
    QVERIFY(std::is_sorted(progress.steps.begin(), progress.steps.end()));

    // Logged in with the account, TLS asked for, passive mode, stored under its own name.
    const QStringList commands = server.commands();
    QVERIFY2(commands.contains(QStringLiteral("USER ") + user), qPrintable(commands.join(QLatin1Char('|'))));
    QVERIFY(commands.contains(QStringLiteral("PASS ***")));
    QVERIFY(commands.contains(QStringLiteral("AUTH TLS")));
    QVERIFY(commands.contains(QStringLiteral("EPSV")) || commands.contains(QStringLiteral("PASV")));
    QVERIFY(!commands.contains(QStringLiteral("PORT")) && !commands.contains(QStringLiteral("EPRT")));
    QVERIFY(commands.contains(QStringLiteral("STOR ") + name));
    QVERIFY(std::none_of(commands.begin(), commands.end(),
                         [](const QString &c) { return c.startsWith(QStringLiteral("APPE")); }));
    QVERIFY(std::none_of(op.logs.begin(), op.logs.end(), [](const QString &l) { return l.contains(password); }));
}

void TestFtpUpload::abortEndsTheTransfer()
{
    FtpServer server;
    QVERIFY(server.start({QStringLiteral("--stall-after"), QStringLiteral("1")}));
    const QString path = exportFile(exportBytes(64 * 1024));
    FtpAccount account = accountFor(server.server());
    account.limits = FtpLimits{}; // only the abort ends it
    auto owned = std::make_unique<FtpClient>(account);
    FtpClient &client = *owned;
    QSignalSpy finished(&client, &FtpClient::finished);
    QVERIFY(client.upload(path));
    QVERIFY(client.running());
    QVERIFY(!client.upload(path)); // one at a time
    QVERIFY2(!wait::until([&] { return !client.running(); }, 500), qPrintable(client.result().reason));
    client.abort();
    QVERIFY(!client.running());
    QCOMPARE(finished.size(), 1);
    QVERIFY(client.result().aborted);
    QVERIFY(!client.result().ok);
    QCOMPARE(client.result().reason, QStringLiteral("transfer aborted"));
    QVERIFY(QFile::exists(path));

    // The bounded wait aborts a transfer that outlasts it.
    const FtpResult late = client.uploadAndWait(path, 600);
    QVERIFY2(late.aborted, qPrintable(late.reason));
    QVERIFY2(late.reason.contains(QStringLiteral("longer than")), qPrintable(late.reason));

    // A client that goes while a transfer hangs cuts it off, without waiting for curl's limits.
    QVERIFY(client.upload(path));
    QVERIFY(!wait::until([&] { return !client.running(); }, 300));
    QElapsedTimer clock;
    clock.start();
    owned.reset();
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

void TestFtpUpload::untrustedTlsIsRefused()
{
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import OpenSSL")});
    if (!probe.waitForFinished(15000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("/usr/bin/python3 cannot import OpenSSL (Debian package python3-openssl): no TLS server to test against");
    QTemporaryDir tls;
    FtpServer server;
    QVERIFY(server.start({QStringLiteral("--tls-dir"), tls.path()}));
    const QString path = exportFile(exportBytes(7000));
    FtpClient client(accountFor(server.server()));
    const FtpResult result = client.uploadAndWait(path, 20000);

    // TLS is asked for; a server whose certificate fails the check never gets the password,
    // in clear or not.
    const QStringList commands = server.commands();
    const QString seen = commands.join(QLatin1Char('|'));
    QVERIFY2(commands.contains(QStringLiteral("AUTH TLS")), qPrintable(seen));
    QVERIFY(!result.ok);
    QVERIFY2(result.reason.contains(QStringLiteral("certificate")), qPrintable(result.reason));
    QVERIFY2(!commands.contains(QStringLiteral("PASS ***")), qPrintable(seen));
    QVERIFY(!server.holds(QFileInfo(path).fileName()));
}

void TestFtpUpload::choicesAfterAnExport_data()
{
    QTest::addColumn<UploadChoice>("choice");
    QTest::addColumn<bool>("uploaded");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QStringList>("messages");

    const QString up = text(historyupload::uploadedText);
    const QString deleted = text(historyupload::localCopyDeletedText);
    QTest::newRow("keep") << UploadChoice::Keep << false << true << QStringList{text(historyupload::exportCompleteText)};
    QTest::newRow("upload") << UploadChoice::Upload << true << true << QStringList{up};
    QTest::newRow("upload then delete") << UploadChoice::UploadThenDelete << true << false << QStringList{up, deleted};
    QTest::newRow("cancelled") << UploadChoice::Cancelled << false << true << QStringList();
}

void TestFtpUpload::choicesAfterAnExport()
{
    QFETCH(UploadChoice, choice);
    QFETCH(bool, uploaded);
    QFETCH(bool, kept);
    QFETCH(QStringList, messages);
    FtpServer server;
    QVERIFY(server.start());
    const QByteArray bytes = exportBytes(2500);
    const QString path = exportFile(bytes);
    const QString name = QFileInfo(path).fileName();
    RecordingOperator op;

    const ExportOutcome outcome = finishExport(choice, path, accountFor(server.server()), op);

    QCOMPARE(op.messageTexts(), messages);
    QVERIFY(op.tones.isEmpty());
    QCOMPARE(outcome.uploaded, uploaded);
    QCOMPARE(outcome.deleted, !kept);
    QCOMPARE(server.holds(name), uploaded);
    if (uploaded)
        QCOMPARE(server.received(name), bytes);
    QCOMPARE(QFile::exists(path), kept);
    QCOMPARE(op.logged(text(historyupload::localCopyDeletedText)), !kept);
    // Keep and cancel never reach the server.
    if (!uploaded)
        QVERIFY(server.commands().isEmpty());
}

void TestFtpUpload::failedUploadKeepsTheFile_data()
{
    QTest::addColumn<QString>("serverKind"); // running, refusing, none
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("pw");
    QTest::addColumn<UploadChoice>("choice");
    QTest::addColumn<QString>("reason"); // a pattern the log line holds
    QTest::addColumn<int>("withinMs");

    const QString running = QStringLiteral("running");
    const QStringList none;
    QTest::newRow("wrong password") << running << none << QStringLiteral("guess") << UploadChoice::Upload
                                    << "Login denied" << 5000;
    QTest::newRow("wrong password, then delete") << running << none << QStringLiteral("guess")
                                                 << UploadChoice::UploadThenDelete << "Login denied" << 5000;
    QTest::newRow("dropped mid-way")
        << running << QStringList{QStringLiteral("--drop-after"), QStringLiteral("65536")} << password
        << UploadChoice::UploadThenDelete << "transfer ended early|did not confirm" << 5000;
    QTest::newRow("stalled server")
        << running << QStringList{QStringLiteral("--stall-after"), QStringLiteral("1")} << password
        << UploadChoice::UploadThenDelete << "(transfer ended early|did not confirm).*Timeout" << 9000;
    QTest::newRow("connection refused") << QStringLiteral("refusing") << none << password
                                        << UploadChoice::UploadThenDelete << "Connection refused" << 5000;
    QTest::newRow("no server set") << QStringLiteral("none") << none << password << UploadChoice::UploadThenDelete
                                   << text(historyupload::noServerReason) << 1000;
    QTest::newRow("no usable server") << QStringLiteral("http") << none << password << UploadChoice::Upload
                                      << "is not of the form" << 1000;
}

void TestFtpUpload::failedUploadKeepsTheFile()
{
    QFETCH(QString, serverKind);
    QFETCH(QStringList, faults);
    QFETCH(QString, pw);
    QFETCH(UploadChoice, choice);
    QFETCH(QString, reason);
    QFETCH(int, withinMs);

    FtpServer server;
    QString address;
    if (serverKind == QLatin1String("running")) {
        QVERIFY(server.start(faults));
        address = server.server();
    } else if (serverKind == QLatin1String("refusing")) {
        const quint16 port = refusingPort();
        QVERIFY(port != 0);
        address = silentAddress + QLatin1Char(':') + QString::number(port);
    } else if (serverKind == QLatin1String("http")) {
        address = QStringLiteral("http://") + serverAddress + QLatin1Char('/');
    }
    const QByteArray bytes = exportBytes(512 * 1024);
    const QString path = exportFile(bytes);
    RecordingOperator op;
    RecordedProgress progress;
    QElapsedTimer clock;
    clock.start();

    const ExportOutcome outcome = finishExport(choice, path, accountFor(address, pw), op, &progress);

    QVERIFY2(clock.elapsed() < withinMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!outcome.uploaded);
    QVERIFY(!outcome.deleted);
    QCOMPARE(fileBytes(path), bytes);
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages.first().kind, MessageKind::Error);
    QCOMPARE(op.messages.first().text, text(historyupload::connectionFailedText));
    QCOMPARE(op.tones, QList<Tone>{Tone::Error});
    QCOMPARE(progress.totals.size(), progress.ends); // a bar that was shown is hidden again
    const QString name = QFileInfo(path).fileName();
    const QString failed = QStringLiteral("FTP upload of ") + name + QStringLiteral(" failed: ");
    const auto line = std::find_if(op.logs.begin(), op.logs.end(), [&](const QString &l) { return l.startsWith(failed); });
    QVERIFY2(line != op.logs.end(), qPrintable(op.logs.join(QLatin1Char('\n'))));
    QVERIFY2(line->contains(QRegularExpression(reason)), qPrintable(*line));
    QCOMPARE(outcome.upload.reason, line->mid(failed.size()));
    QVERIFY(!op.logged(text(historyupload::localCopyDeletedText)));
    // What the server kept of a broken transfer is no whole copy.
    if (serverKind == QLatin1String("running") && server.holds(name))
        QVERIFY(server.received(name) != bytes);
}

void TestFtpUpload::failedDeleteIsAnError()
{
    FtpServer server;
    QVERIFY(server.start());
    const QString path = exportFile(exportBytes(100));
    RecordingOperator op;
    RecordedProgress progress;
    // Once the file is sent, a folder takes its place: no delete removes that.
    progress.atEnd = [&] {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(QDir(path).filePath(QStringLiteral("inside"))));
    };

    const ExportOutcome outcome = finishExport(UploadChoice::UploadThenDelete, path, accountFor(server.server()), op,
                                               &progress);

    QVERIFY(outcome.uploaded);
    QVERIFY(!outcome.deleted);
    QCOMPARE(op.messageTexts(MessageKind::Information), QStringList{text(historyupload::uploadedText)});
    QCOMPARE(op.messageTexts(MessageKind::Error), QStringList{text(historyupload::deleteFailedText) + path});
    QCOMPARE(op.tones, QList<Tone>{Tone::Error});
    QVERIFY(!op.logged(text(historyupload::localCopyDeletedText)));
}

void TestFtpUpload::cli_data()
{
    QTest::addColumn<QString>("settings");  // Vork.ini's [FTP] lines; %1 the server
    QTest::addColumn<QStringList>("options"); // %1 the server, %2 the password file
    QTest::addColumn<QString>("passwordFile");
    QTest::addColumn<bool>("inConfigFolder"); // Vork.ini found where the desktop program keeps it
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");       // on stderr
    QTest::addColumn<QString>("userSeen");   // the server's USER command; empty: no login

    const QString account = QStringLiteral("[FTP]\r\nServer=%1\r\nUser=") + user + QStringLiteral("\r\nPassword=")
                          + password + QStringLiteral("\r\n");
    const QString wrong = QStringLiteral("[FTP]\r\nServer=%1\r\nUser=") + user
                        + QStringLiteral("\r\nPassword=not-") + password + QStringLiteral("\r\n");
    const QString uploaded = text(historyupload::uploadedText);
    const QStringList none;
    const QString userLine = QStringLiteral("USER ") + user;

    QTest::newRow("account of the settings") << account << none << QString() << false << 0 << uploaded << userLine;
    QTest::newRow("settings in the config folder") << account << none << QString() << true << 0 << uploaded << userLine;
    QTest::newRow("options only")
        << QString()
        << QStringList{QStringLiteral("--server"), QStringLiteral("%1"), QStringLiteral("--user"), user,
                       QStringLiteral("--password-file"), QStringLiteral("%2")}
        << password + QStringLiteral("\n") << false << 0 << uploaded << userLine;
    QTest::newRow("wrong password") << wrong << none << QString() << false << 7 << "Login denied" << userLine;
    QTest::newRow("other server gets no stored login")
        << account << QStringList{QStringLiteral("--server"), QStringLiteral("%1")} << QString() << false << 7
        << "Login denied" << "USER anonymous";
    QTest::newRow("nobody listens")
        << QString() << QStringList{QStringLiteral("--server"), QStringLiteral("refusing")} << QString() << false << 7
        << "Connection refused" << QString();
    QTest::newRow("no server") << QStringLiteral("[FTP]\r\nUser=x\r\n") << none << QString() << false << 2
                               << "no FTP server" << QString();
    QTest::newRow("password on the command line")
        << account << QStringList{QStringLiteral("--password"), password} << QString() << false << 2 << "password"
        << QString();
    QTest::newRow("unreadable password file")
        << account << QStringList{QStringLiteral("--password-file"), QStringLiteral("/nonexistent/pw")} << QString()
        << false << 2 << "cannot read the password file" << QString();
}

void TestFtpUpload::cli()
{
    QFETCH(QString, settings);
    QFETCH(QStringList, options);
    QFETCH(QString, passwordFile);
    QFETCH(bool, inConfigFolder);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(QString, userSeen);

    FtpServer server;
    QVERIFY(server.start());
    QTemporaryDir dir;
    const QByteArray bytes = exportBytes(20000);
    const QString path = exportFile(bytes);
    const QString name = QFileInfo(path).fileName();
    const QString pwPath = dir.filePath(QStringLiteral("pw"));
    QVERIFY(writeFile(pwPath, passwordFile.toUtf8()));
    const QString refusing = silentAddress + QLatin1Char(':') + QString::number(refusingPort());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    QStringList args{QStringLiteral("history"), QStringLiteral("upload")};
    const QString ini = settings.contains(QLatin1String("%1")) ? settings.arg(server.server()) : settings;
    if (inConfigFolder) {
        const QString folder = dir.filePath(QStringLiteral("config/Brivella_Utility"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("Vork.ini")), ini.toUtf8()));
    } else {
        QVERIFY(writeFile(dir.filePath(QStringLiteral("Vork.ini")), ini.toUtf8()));
        args << QStringLiteral("--settings") << dir.filePath(QStringLiteral("Vork.ini"));
    }
    for (QString o : std::as_const(options))
        args << (o == QLatin1String("refusing") ? refusing : o.replace(QLatin1String("%1"), server.server())
                                                               .replace(QLatin1String("%2"), pwPath));
    args << path;

    const CliRun r = runVork(args, env);
    const QString printable = QStringLiteral("status %1\nstdout: %2\nstderr: %3").arg(r.status).arg(r.out, r.err);
    QVERIFY2(r.status == status, qPrintable(printable));
    QVERIFY2(r.err.contains(said), qPrintable(printable));
    QVERIFY2(!r.out.contains(password) && !r.err.contains(password), qPrintable(printable));
    QCOMPARE(server.holds(name), status == 0);
    if (status == 0)
        QCOMPARE(server.received(name), bytes);
    QCOMPARE(fileBytes(path), bytes);
    const QStringList commands = server.commands();
    if (userSeen.isEmpty())
        QVERIFY2(commands.isEmpty(), qPrintable(commands.join(QLatin1Char('|'))));
    else
        QVERIFY2(commands.contains(userSeen), qPrintable(commands.join(QLatin1Char('|'))));
}

QTEST_GUILESS_MAIN(TestFtpUpload)
#include "tst_ftpupload.moc"
