#include "core/filesave.h"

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

} // namespace vork
