#include "tools/ftpclient.h"

#include "core/boundedwait.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace vork {

namespace {

// How often the main thread looks at a running transfer.
constexpr int pollMs = 20;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long seconds(int ms)
{
    return qMax(1L, long((qMax(0, ms) + 999) / 1000));
}

QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

// One transfer. Until done is set the worker thread alone touches easy, file and the
// fields marked "worker"; the main thread reads them after done, or after joining.
struct FtpClient::Job
{
    CURL *easy = nullptr;
    QFile file;
    qint64 total = 0;
    QString url;
    qint64 reported = -1; // main thread

    std::atomic<qint64> sent{0};
    std::atomic<bool> abort{false};
    std::atomic<bool> done{false};
    std::thread worker;

    // The connections curl has open, so that an abort can cut them: curl waits for some
    // answers without looking at the abort flag.
    std::mutex socketsMutex;
    std::vector<curl_socket_t> sockets;

    // worker
    CURLcode code = CURLE_OK;
    curl_off_t uploaded = 0;
    long osErrno = 0;
    bool readFailed = false;
    char error[CURL_ERROR_SIZE] = {};

    ~Job()
    {
        if (worker.joinable()) {
            stop();
            worker.join();
        }
        if (easy)
            curl_easy_cleanup(easy);
    }

    // Any thread: the transfer ends at once, its connections shut down under curl.
    void stop()
    {
        const std::lock_guard lock(socketsMutex);
        abort = true;
        for (const curl_socket_t s : sockets)
            ::shutdown(s, SHUT_RDWR);
    }

    void run()
    {
        code = curl_easy_perform(easy);
        curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
        done.store(true, std::memory_order_release);
    }

    static size_t read(char *buffer, size_t size, size_t count, void *self)
    {
        auto *job = static_cast<Job *>(self);
        if (job->abort)
            return CURL_READFUNC_ABORT;
        const qint64 got = job->file.read(buffer, qint64(size * count));
        if (got < 0) {
            job->readFailed = true;
            return CURL_READFUNC_ABORT;
        }
        return size_t(got);
    }

    static curl_socket_t openSocket(void *self, curlsocktype, curl_sockaddr *address)
    {
        auto *job = static_cast<Job *>(self);
        const std::lock_guard lock(job->socketsMutex);
        if (job->abort)
            return CURL_SOCKET_BAD;
        const curl_socket_t s = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (s != CURL_SOCKET_BAD)
            job->sockets.push_back(s);
        return s;
    }

    // Closed under the lock, so a stop() never shuts a number the system has given out again.
    static int closeSocket(void *self, curl_socket_t s)
    {
        auto *job = static_cast<Job *>(self);
        const std::lock_guard lock(job->socketsMutex);
        std::erase(job->sockets, s);
        return ::close(s);
    }

    // curl calls this as the transfer moves and now and then while it waits.
    static int progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
    {
        auto *job = static_cast<Job *>(self);
        job->sent = qint64(ulnow);
        return job->abort ? 1 : 0;
    }
};

FtpClient::FtpClient(FtpAccount account, QObject *parent) : QObject(parent), m_account(std::move(account))
{
    initCurlOnce();
    m_timer.setInterval(pollMs);
    connect(&m_timer, &QTimer::timeout, this, &FtpClient::poll);
}

// Each job's destructor ends its thread: its connections are cut, so curl returns at once.
FtpClient::~FtpClient() = default;

QString FtpClient::targetUrl(const QString &server, const QString &fileName, QString *why)
{
    const auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return QString();
    };
    QString text = server.trimmed();
    if (text.isEmpty())
        return refuse(QStringLiteral("no FTP server is set"));
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("ftp://"));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QStringLiteral("ftp"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("the FTP server is not of the form host, host:port or ftp://host[:port]/folder/"));
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')))
        return refuse(QStringLiteral("no file name to send"));
    QString folder = url.path(QUrl::FullyDecoded);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    url.setUserInfo(QString());
    url.setPath(folder + fileName, QUrl::DecodedMode);
    return url.toString(QUrl::FullyEncoded);
}

bool FtpClient::upload(const QString &localPath)
{
    if (m_job)
        return false;
    m_result = FtpResult();
    auto job = std::make_unique<Job>();
    const QFileInfo info(localPath);
    QString why;
    job->url = targetUrl(m_account.server, info.fileName(), &why);
    if (job->url.isEmpty()) {
        finish({false, false, why, 0, {}});
        return true;
    }
    job->file.setFileName(localPath);
    if (!info.isFile() || !job->file.open(QIODevice::ReadOnly)) {
        const QString error = info.exists() && !info.isFile() ? QStringLiteral("not a file") : job->file.errorString();
        finish({false, false, QStringLiteral("cannot read ") + localPath + QStringLiteral(": ") + error, 0, job->url});
        return true;
    }
    job->total = job->file.size();
    job->easy = curl_easy_init();
    if (!job->easy) {
        finish({false, false, QStringLiteral("the FTP library could not start a transfer"), 0, job->url});
        return true;
    }
    CURL *e = job->easy;
    const FtpLimits &limits = m_account.limits;
    // curl keeps copies of the texts it is given.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job->error);
    curl_easy_setopt(e, CURLOPT_URL, job->url.toUtf8().constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(e, CURLOPT_FTPPORT, static_cast<char *>(nullptr)); // passive
    curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(e, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS)); // AUTH TLS, the standard's word
    if (!m_account.user.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_USERNAME, m_account.user.toUtf8().constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, m_account.password.toUtf8().constData());
    }
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, limits.connectMs)));
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds(limits.responseMs));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, long(qMax(1, limits.lowSpeedBytes)));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(qMax(1, limits.lowSpeedSeconds)));
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e, CURLOPT_APPEND, 0L);
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(job->total));
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &Job::read);
    curl_easy_setopt(e, CURLOPT_READDATA, job.get());
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Job::progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, job.get());
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Job::openSocket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, job.get());
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &Job::closeSocket);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, job.get());
    Job *raw = job.get();
    job->worker = std::thread([raw] { raw->run(); });
    m_job = std::move(job);
    m_timer.start();
    Q_EMIT progress(0, m_job->total);
    return true;
}

void FtpClient::abort()
{
    if (!m_job)
        return;
    const qint64 sent = m_job->sent;
    const QString url = m_job->url;
    retire();
    finish({false, true, QStringLiteral("transfer aborted"), sent, url});
}

void FtpClient::retire()
{
    m_job->stop();
    m_retired.push_back(std::move(m_job));
}

FtpResult FtpClient::uploadAndWait(const QString &localPath, int boundMs)
{
    if (!upload(localPath))
        return {false, false, QStringLiteral("another transfer is running"), 0, {}};
    if (!wait::until([this] { return !running(); }, boundMs) && m_job) {
        const qint64 sent = m_job->sent;
        const QString url = m_job->url;
        retire();
        finish({false, true, QStringLiteral("transfer ran longer than %1 s").arg((boundMs + 999) / 1000), sent, url});
    }
    return m_result;
}

void FtpClient::poll()
{
    // Aborted transfers are let go once their threads have ended.
    std::erase_if(m_retired, [](const std::unique_ptr<Job> &j) { return j->done.load(std::memory_order_acquire); });
    if (!m_job) {
        if (m_retired.empty())
            m_timer.stop();
        return;
    }
    Job *job = m_job.get();
    const bool done = job->done.load(std::memory_order_acquire);
    const qint64 sent = job->sent;
    if (sent != job->reported) {
        job->reported = sent;
        const QPointer<FtpClient> alive(this);
        Q_EMIT progress(sent, job->total);
        // A slot may have aborted the transfer, or destroyed this client.
        if (!alive || m_job.get() != job)
            return;
    }
    if (!done)
        return;
    job->worker.join();
    const CURLcode code = job->code;
    const qint64 uploaded = qint64(job->uploaded);
    if (code == CURLE_OK && uploaded >= job->total) {
        finish({true, false, QString(), uploaded, job->url});
        return;
    }
    QString reason;
    if (code == CURLE_OK) {
        reason = QStringLiteral("transfer ended early: %1 of %2 bytes sent").arg(uploaded).arg(job->total);
    } else if (job->readFailed) {
        reason = QStringLiteral("cannot read ") + job->file.fileName() + QStringLiteral(": ") + job->file.errorString();
    } else {
        // curl's general text, and its detail when it says more.
        reason = latin(curl_easy_strerror(code));
        const QString detail = QString::fromUtf8(job->error).trimmed();
        if (code == CURLE_COULDNT_CONNECT && job->osErrno != 0)
            reason += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(int(job->osErrno)));
        else if (!detail.isEmpty() && detail != reason)
            reason += QStringLiteral(": ") + detail;
        const bool broken = code == CURLE_PARTIAL_FILE || code == CURLE_SEND_ERROR || code == CURLE_UPLOAD_FAILED
                         || code == CURLE_RECV_ERROR || code == CURLE_OPERATION_TIMEDOUT;
        if (broken && uploaded >= job->total && job->total > 0)
            reason = QStringLiteral("the server did not confirm the transfer of %1 bytes (%2)").arg(uploaded).arg(reason);
        else if (broken && uploaded > 0)
            reason = QStringLiteral("transfer ended early after %1 of %2 bytes (%3)")
                         .arg(uploaded)
                         .arg(job->total)
                         .arg(reason);
    }
    finish({false, false, reason, uploaded, job->url});
}

void FtpClient::finish(FtpResult result)
{
    // The connection is closed (or closing, when aborted) before anyone hears the result.
    m_job.reset();
    if (m_retired.empty())
        m_timer.stop();
    m_result = std::move(result);
    Q_EMIT finished(m_result);
}

} // namespace vork
