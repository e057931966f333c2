#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Which of our folders may include which: includes point down the layers and
// never up, and folders on one layer stay out of each other. The layers come
// from src/modules.txt, the one list of the program's folders.
namespace vork::structure {

struct Violation
{
    QString file;    // relative to its root
    QString include; // as written; empty for a file in a folder that has no row
    QString why;
};

class Layers
{
public:
    // The rows of a modules file; error() says why when it could not be read.
    static Layers read(const QString &modulesFile);

    QString error() const { return m_error; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The layer of a folder under src/ ("connection", "discovery/ui", ...); -1 when it has no row.
    int layerOf(const QString &folder) const;

private:
    QList<QPair<QString, int>> m_rows;
    QString m_error;
};

// The folder of a path under src/ ("setup/ui/x.h" -> "setup/ui").
QString folderOf(const QString &path);
// Why a file of fromFolder may not include the path, or empty when it may.
QString refusal(const Layers &layers, const QString &fromFolder, const QString &includePath);
// Why a simulator file may not include the path, or empty when it may.
QString simRefusal(const Layers &layers, const QString &includePath);

// Every file under srcRoot in a folder without a row of srcRoot/modules.txt, and every
// quoted include under srcRoot and simRoot that breaks the rules.
QList<Violation> check(const QString &srcRoot, const QString &simRoot);

} // namespace vork::structure
