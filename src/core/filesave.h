#pragma once

#include <QByteArray>
#include <QString>

namespace vork {

class Operator;

// Writes the whole file or nothing: the bytes go to a temporary file beside it, renamed over
// the name only when all were written, so a failure never leaves a partial file.
bool saveWhole(const QString &path, const QByteArray &bytes, QString &error);

// "Failed to write " + the file, as the operator is told.
QString failedToWriteText(const QString &path);

// saveWhole for an export the operator asked for: a failure is told ("Failed to write " + the
// file) with the reason in the log; success logs what + " exported to " + the file.
bool saveExport(Operator &op, const QString &what, const QString &path, const QByteArray &bytes);

} // namespace vork
