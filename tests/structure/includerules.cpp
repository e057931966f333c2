#include "includerules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace vork::structure {

namespace {

// What the simulator shares with the program: the ground, the unit model,
// the command bytes and the record codecs.
const QStringList &simAllowed()
{
    static const QStringList allowed = {QStringLiteral("core/"), QStringLiteral("unit/"),
                                        QStringLiteral("connection/commands.h"),
                                        QStringLiteral("setup/setuprecord.h"),
                                        QStringLiteral("netstat/netstattable.h")};
    return allowed;
}

QStringList quotedIncludes(const QString &file)
{
    QFile f(file);
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine());
        const QRegularExpressionMatch m = include.match(line);
        if (m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

QStringList sourceFiles(const QString &root)
{
    QStringList out;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

QString folderOf(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return {};
    if (parts.size() >= 3 && parts.at(1) == QLatin1String("ui"))
        return parts.at(0) + QStringLiteral("/ui");
    return parts.at(0);
}

Layers Layers::read(const QString &modulesFile)
{
    Layers out;
    QFile f(modulesFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        out.m_error = modulesFile + QStringLiteral(": ") + f.errorString();
        return out;
    }
    int lineNo = 0;
    while (!f.atEnd()) {
        ++lineNo;
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        const int layer = parts.size() == 2 ? parts.at(1).toInt(&ok) : -1;
        if (!ok || layer < 0) {
            out.m_error = modulesFile + QLatin1Char(':') + QString::number(lineNo) + QStringLiteral(": not \"folder layer\"");
            out.m_rows.clear();
            return out;
        }
        out.m_rows.append({parts.at(0), layer});
    }
    if (out.m_rows.isEmpty())
        out.m_error = modulesFile + QStringLiteral(": no rows");
    return out;
}

int Layers::layerOf(const QString &folder) const
{
    for (const auto &[name, layer] : m_rows)
        if (name == folder)
            return layer;
    // A feature's widgets sit on the row "*/ui" unless their folder has a row of its own.
    if (folder.endsWith(QLatin1String("/ui")) && layerOf(folder.chopped(3)) >= 0)
        return layerOf(QStringLiteral("*/ui"));
    return -1;
}

QString refusal(const Layers &layers, const QString &fromFolder, const QString &includePath)
{
    const QString to = folderOf(includePath);
    const int toLayer = layers.layerOf(to);
    const int fromLayer = layers.layerOf(fromFolder);
    if (toLayer < 0 || fromLayer < 0 || to == fromFolder)
        return {};
    // The one exception: the reports' charts, which vork draws offscreen only when asked for a picture.
    if (fromFolder == QLatin1String("cli") && to.endsWith(QLatin1String("ui"))
        && includePath != QLatin1String("history/ui/reportcharts.h"))
        return QStringLiteral("the command-line tool uses no widgets");
    if (fromFolder == QLatin1String("cli") && to == QLatin1String("app"))
        return QStringLiteral("the command-line tool does not use the window's shell");
    if (toLayer > fromLayer)
        return QStringLiteral("upward: ") + fromFolder + QStringLiteral(" is below ") + to;
    if (toLayer == fromLayer)
        return QStringLiteral("sideways: ") + fromFolder + QStringLiteral(" and ") + to + QStringLiteral(" share a layer");
    return {};
}

QString simRefusal(const Layers &layers, const QString &includePath)
{
    if (layers.layerOf(folderOf(includePath)) < 0)
        return {}; // the simulator's own files
    for (const QString &prefix : simAllowed())
        if (includePath.startsWith(prefix))
            return {};
    return QStringLiteral("the simulator shares only the ground, the unit model, the command bytes and the codecs");
}

QList<Violation> check(const QString &srcRoot, const QString &simRoot)
{
    QList<Violation> out;
    const Layers layers = Layers::read(QDir(srcRoot).filePath(QStringLiteral("modules.txt")));
    if (layers.isEmpty()) {
        out.append({QStringLiteral("src/modules.txt"), QString(), layers.error()});
        return out;
    }
    for (const QString &file : sourceFiles(srcRoot)) {
        const QString from = folderOf(file);
        if (layers.layerOf(from) < 0) {
            out.append({QStringLiteral("src/") + file, QString(),
                        QStringLiteral("its folder has no row in src/modules.txt")});
            continue;
        }
        for (const QString &inc : quotedIncludes(QDir(srcRoot).filePath(file)))
            if (const QString why = refusal(layers, from, inc); !why.isEmpty())
                out.append({QStringLiteral("src/") + file, inc, why});
    }
    if (!simRoot.isEmpty()) {
        for (const QString &file : sourceFiles(simRoot))
            for (const QString &inc : quotedIncludes(QDir(simRoot).filePath(file)))
                if (const QString why = simRefusal(layers, inc); !why.isEmpty())
                    out.append({QStringLiteral("sim/") + file, inc, why});
    }
    return out;
}

} // namespace vork::structure
