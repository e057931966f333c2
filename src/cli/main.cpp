#include "cli/commands.h"
#include "cli/commandtable.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Charts are painted, which takes a widget application; offscreen, so no display is needed.
    std::unique_ptr<QCoreApplication> app;
    if (vork::cli::drawsCharts(args)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("vork"));
    return vork::cli::runCommandLine(QCoreApplication::arguments().mid(1));
}
