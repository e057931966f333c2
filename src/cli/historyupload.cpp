// vork history upload FILE: a history export to the FTP account of the settings.
#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/consoleoperator.h"
#include "cli/exitcodes.h"
#include "cli/safetext.h"
#include "cli/secretinput.h"

#include "core/closesignals.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "history/historyupload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>

#include <unistd.h>

namespace vork::cli {

namespace {

const QString name = QStringLiteral("history upload");
constexpr int progressWidth = 30;
// The desktop program's name: its settings sit in a config folder of that name.
constexpr char desktopProgram[] = "Brivella_Utility";

// The desktop program's Vork.ini, by its rule: --settings, a portable copy beside the
// programs, else the user's config folder.
QString settingsPath(const CommandCall &call)
{
    if (call.isSet("settings"))
        return call.value("settings");
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(SettingsFile::fileName));
    if (QFileInfo::exists(beside))
        return beside;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QLatin1String(desktopProgram) + QLatin1Char('/') + QLatin1String(SettingsFile::fileName));
}

// The account: the settings' [FTP] keys, with the options over them. A server named on the
// command line gets no stored user or password: those belong to the stored server.
int resolveAccount(const CommandCall &call, FtpAccount &account)
{
    QTextStream err(stderr);
    const QString path = settingsPath(call);
    IniFile ini(path);
    QString why;
    if (!ini.load(&why) && (call.isSet("settings") || ini.problem() != IniFile::Problem::Missing)) {
        err << "vork " << name << ": cannot read settings file " << path << ": " << why << '\n';
        return exitUsage;
    }
    Settings settings;
    readSettings(ini, settings);
    account = historyupload::account(settings.options);
    if (call.isSet("server")) {
        account.server = call.value("server");
        account.user.clear();
        account.password.clear();
    }
    if (call.isSet("user"))
        account.user = call.value("user");
    if (call.isSet("password-file")) {
        const QString file = call.value("password-file");
        if (!secretFromFile(file, account.password, why)) {
            err << "vork " << name << ": cannot read the password file " << file << ": " << why << '\n';
            return exitUsage;
        }
    }
    if (!account.hasServer()) {
        err << "vork " << name << ": no FTP server: give --server or set Server in the [FTP] section of " << path
            << '\n';
        return exitUsage;
    }
    if (FtpClient::targetUrl(account.server, QStringLiteral("f"), &why).isEmpty()) {
        err << "vork " << name << ": " << escaped(why) << '\n';
        return exitUsage;
    }
    return exitOk;
}

// "[#####.....] sent/total bytes" over itself on a terminal.
class StderrBar : public TransferProgress
{
public:
    void begin(qint64 total) override { m_total = total; draw(0); }
    void step(qint64 done) override { draw(done); }
    void end() override
    {
        m_err << '\n';
        m_err.flush();
    }

private:
    void draw(qint64 done)
    {
        const qint64 max = std::max<qint64>(1, m_total);
        const int filled = int(std::clamp<qint64>(done, 0, max) * progressWidth / max);
        m_err << '\r' << '[' << QString(filled, QLatin1Char('#')) << QString(progressWidth - filled, QLatin1Char('.'))
              << "] " << done << '/' << m_total << " bytes";
        m_err.flush();
    }

    QTextStream m_err{stderr};
    qint64 m_total = 0;
};

} // namespace

int historyUploadValidate(const CommandCall &call)
{
    if (call.args.size() != 1)
        return call.usage(QStringLiteral("takes one FILE"));
    const QFileInfo file(call.args.first());
    if (!file.isFile() || !file.isReadable())
        return call.usage(call.args.first() + QStringLiteral(": no readable file"));
    FtpAccount account;
    return resolveAccount(call, account);
}

int historyUpload(const CommandCall &call)
{
    FtpAccount account;
    if (const int status = resolveAccount(call, account); status != exitOk)
        return status;
    ConsoleOperator op;
    op.verbose = call.isSet("verbose");
    FtpClient client(account);

    CloseSignals interrupt;
    QObject::connect(&interrupt, &CloseSignals::closeRequested, &client, [&client](int) { client.abort(); });
    interrupt.arm();

    StderrBar bar;
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const FtpResult result = historyupload::upload(call.args.first(), client, op, terminal ? &bar : nullptr);
    if (result.ok)
        return exitOk;
    QTextStream(stderr) << "vork " << name << ": " << escaped(result.reason) << '\n';
    return exitTransfer;
}

} // namespace vork::cli
