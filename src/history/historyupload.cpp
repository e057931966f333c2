#include "history/historyupload.h"

#include "core/operator.h"
#include "core/options.h"

#include <QFile>
#include <QFileInfo>

namespace vork {

namespace historyupload {

namespace {

QString text(const char *t)
{
    return QString::fromUtf8(t);
}

} // namespace

FtpAccount account(const TOptions &options)
{
    FtpAccount a;
    a.server = options.FtpServer;
    a.user = options.FtpUser;
    a.password = options.FtpPassword;
    return a;
}

FtpResult upload(const QString &path, FtpClient &client, Operator &op, TransferProgress *progress)
{
    const QString name = QFileInfo(path).fileName();
    FtpResult result;
    if (!client.account().hasServer()) {
        result.reason = text(noServerReason);
    } else {
        QObject scope; // the progress connection ends with this upload
        bool begun = false;
        if (progress) {
            QObject::connect(&client, &FtpClient::progress, &scope, [&](qint64 sent, qint64 total) {
                if (!begun) {
                    begun = true;
                    progress->begin(total);
                }
                progress->step(sent);
            });
        }
        const QString url = FtpClient::targetUrl(client.account().server, name);
        if (!url.isEmpty())
            op.log(QStringLiteral("FTP upload of ") + name + QStringLiteral(" to ") + url);
        result = client.uploadAndWait(path, boundMs);
        if (begun)
            progress->end();
    }
    if (result.ok) {
        op.log(QStringLiteral("FTP upload of %1 done: %2 bytes").arg(name).arg(result.bytes));
        op.information(text(uploadedText));
    } else {
        op.log(QStringLiteral("FTP upload of ") + name + QStringLiteral(" failed: ") + result.reason);
    }
    return result;
}

} // namespace historyupload

ExportOutcome finishExport(UploadChoice choice, const QString &path, FtpClient &client, Operator &op,
                           TransferProgress *progress)
{
    ExportOutcome outcome;
    switch (choice) {
    case UploadChoice::Cancelled:
        return outcome;
    case UploadChoice::Keep:
        op.information(historyupload::text(historyupload::exportCompleteText));
        return outcome;
    case UploadChoice::Upload:
    case UploadChoice::UploadThenDelete:
        break;
    }
    outcome.upload = historyupload::upload(path, client, op, progress);
    outcome.uploaded = outcome.upload.ok;
    if (!outcome.uploaded) {
        op.tone(Tone::Error);
        op.error(historyupload::text(historyupload::connectionFailedText));
        return outcome;
    }
    if (choice == UploadChoice::UploadThenDelete) {
        QFile file(path);
        if (file.remove()) {
            outcome.deleted = true;
            const QString done = historyupload::text(historyupload::localCopyDeletedText);
            op.log(done);
            op.information(done);
        } else {
            op.log(QStringLiteral("Cannot delete ") + path + QStringLiteral(": ") + file.errorString());
            op.tone(Tone::Error);
            op.error(historyupload::text(historyupload::deleteFailedText) + path);
        }
    }
    return outcome;
}

ExportOutcome finishExport(UploadChoice choice, const QString &path, const FtpAccount &account, Operator &op,
                           TransferProgress *progress)
{
    FtpClient client(account);
    return finishExport(choice, path, client, op, progress);
}

} // namespace vork
