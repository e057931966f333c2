#include "app/ui/aboutbox.h"

#include "app/ui/mainwindow.h"
#include "app/ui/programicon.h"
#include "core/programbuild.h"
#include "core/version.h"

#include <QMessageBox>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#ifndef VORK_LIBTELNET_VERSION
#define VORK_LIBTELNET_VERSION "unknown"
#endif

namespace vork {

QString aboutText()
{
    const QString caption = QString::fromLatin1(MainWindow::caption);
    QStringList lines;
    lines << caption + QStringLiteral(" version") + ProgramVersion::current().text(true);
    lines << QStringLiteral("Built ") + QStringLiteral(VORK_BUILD_DATE);
    lines << QString();
    lines << QStringLiteral("Licence: MIT. Copyright 2026 the Vork Utility developers.");
    lines << QString();
    lines << QStringLiteral("Runs on:");
    lines << QStringLiteral("  Qt ") + QString::fromLatin1(qVersion()) + QStringLiteral(" (built with ")
                 + QStringLiteral(QT_VERSION_STR) + QStringLiteral(")");
#ifdef LIBJPEG_TURBO_VERSION
#define VORK_STR2(x) #x
#define VORK_STR(x) VORK_STR2(x)
    lines << QStringLiteral("  libjpeg-turbo ") + QStringLiteral(VORK_STR(LIBJPEG_TURBO_VERSION))
                 + QStringLiteral(" (libjpeg ") + QString::number(JPEG_LIB_VERSION / 10) + QLatin1Char('.')
                 + QString::number(JPEG_LIB_VERSION % 10) + QLatin1Char(')');
#else
    lines << QStringLiteral("  libjpeg ") + QString::number(JPEG_LIB_VERSION / 10) + QLatin1Char('.')
                 + QString::number(JPEG_LIB_VERSION % 10);
#endif
    lines << QStringLiteral("  libtelnet ") + QStringLiteral(VORK_LIBTELNET_VERSION);
    return lines.join(QLatin1Char('\n'));
}

void showAbout(QWidget *parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("About ") + QString::fromLatin1(MainWindow::caption));
    box.setIconPixmap(programIcon().pixmap(64, 64));
    box.setText(aboutText());
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

} // namespace vork
