#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

namespace vork {

// How long a transfer may take to start and how slow it may get before it is given up.
struct FtpLimits
{
    int connectMs = 15000;      // TCP connect, FTP greeting and login included
    int responseMs = 30000;     // longest wait for any one server answer
    int lowSpeedBytes = 1;      // below this many bytes a second ...
    int lowSpeedSeconds = 30;   // ... for this long, the transfer is stalled and ends
};

// One FTP account: always IPv4, passive mode, TLS when the server offers it (a server that
// offers it with a certificate the system does not trust is refused).
struct FtpAccount
{
    // "host", "host:port" or "ftp://host[:port][/folder/]"; the login folder when no folder.
    QString server;
    QString user;     // empty: anonymous
    QString password; // never logged, never part of a URL
    FtpLimits limits;

    bool hasServer() const { return !server.trimmed().isEmpty(); }
};

// How a transfer ended. reason is empty on success, else a short text for the log and
// stderr: curl's own words ("Login denied", "Couldn't connect to server: Connection refused").
struct FtpResult
{
    bool ok = false;
    bool aborted = false;
    QString reason;
    qint64 bytes = 0;  // bytes sent
    QString url;       // where it went, without user or password
};

// Where a transfer's progress shows: a progress bar in the window, a bar on stderr.
class TransferProgress
{
public:
    virtual ~TransferProgress() = default;
    virtual void begin(qint64 total) = 0;
    virtual void step(qint64 done) = 0;
    virtual void end() = 0;
};

// An FTP client for the main thread. Each transfer runs libcurl on a worker thread of its
// own (curl waits for some FTP answers without giving control back), so the window and
// every socket stay alive meanwhile; a timer on the main thread hands progress and the end
// on as signals. One transfer at a time; each opens its connection and closes it at the
// end. Further kinds of transfer (a listing, a download) are further Job kinds set up in
// a start function beside upload().
class FtpClient : public QObject
{
    Q_OBJECT
public:
    explicit FtpClient(FtpAccount account, QObject *parent = nullptr);
    ~FtpClient() override; // a running transfer is cut off without a signal

    const FtpAccount &account() const { return m_account; }

    // Starts sending localPath to the account's folder under its own file name (a new
    // file or replacing one, never appended). False when a transfer already runs; when
    // the upload cannot start (no server, an unreadable file) finished() is emitted
    // before this returns true.
    bool upload(const QString &localPath);
    // Ends the running transfer: finished() reports it aborted at once, and its connection
    // closes in the background.
    void abort();
    bool running() const { return m_job != nullptr; }
    // The last transfer's result.
    const FtpResult &result() const { return m_result; }

    // upload() and a bounded wait for its end (the window stays alive). Past boundMs the
    // transfer is aborted and the result says it ran too long.
    FtpResult uploadAndWait(const QString &localPath, int boundMs);

    // The URL a file named fileName goes to, or an empty text and why when server is
    // no usable FTP address.
    static QString targetUrl(const QString &server, const QString &fileName, QString *why = nullptr);

Q_SIGNALS:
    // Bytes sent so far out of total; emitted on the main thread.
    void progress(qint64 sent, qint64 total);
    void finished(const vork::FtpResult &result);

private:
    struct Job;

    void poll();
    void finish(FtpResult result);
    void retire();

    FtpAccount m_account;
    std::unique_ptr<Job> m_job;
    // Aborted transfers whose threads are still winding down.
    std::vector<std::unique_ptr<Job>> m_retired;
    FtpResult m_result;
    QTimer m_timer;
};

} // namespace vork
