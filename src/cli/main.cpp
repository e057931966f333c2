#include "cli/commandtable.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vork"));
    return vork::cli::runCommandLine(QCoreApplication::arguments().mid(1));
}
