#include "core/filesave.h"

#include "core/operator.h"

#include <QDir>
#include <QSaveFile>

namespace vork {

bool saveWhole(const QString &path, const QByteArray &bytes, QString &error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

QString failedToWriteText(const QString &path)
{
    return QStringLiteral("Failed to write ") + QDir::toNativeSeparators(path);
}

bool saveExport(Operator &op, const QString &what, const QString &path, const QByteArray &bytes)
{
    QString error;
    if (!saveWhole(path, bytes, error)) {
        op.log(failedToWriteText(path) + QStringLiteral(": ") + error);
        op.error(failedToWriteText(path));
        return false;
    }
    op.log(what + QStringLiteral(" exported to ") + QDir::toNativeSeparators(path));
    return true;
}

} // namespace vork
