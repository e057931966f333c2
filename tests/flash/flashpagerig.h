#pragma once

// A FLASH page over simulated units on loopback (net 127.0.63), with the run's
// bounds shortened and its clock pinned, and the helpers the page tests share.
#include "connection/commands.h"
#include "core/settings.h"
#include "discovery/broadcast.h"
#include "flash/flashpagecontroller.h"
#include "flash/flashrun.h"
#include "flash/heximage.h"
#include "flash/ui/bootloaderdialog.h"
#include "flash/ui/flashbutton.h"
#include "flash/ui/flashlogpane.h"
#include "flash/ui/flashmodels.h"
#include "flash/ui/flashpage.h"
#include "flash/ui/flashpictures.h"
#include "flash/ui/jpegpicture.h"
#include "flashrig.h"
#include "hexfixture.h"
#include "services/pagerules.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>


namespace vork::test {


inline QString unitIp(int i)
{
    return QStringLiteral("127.0.63.%1").arg(i + 2);
}

inline sim::SimUnit flashUnit(int i)
{
    return flashUnit(unitIp(i));
}

// A page over simulated units, with the run's bounds shortened and its clock pinned.
struct PageRig : FlashRig
{
    explicit PageRig(const QList<sim::SimUnit> &units)
        : controller(services), file(op, dir.filePath(QStringLiteral("Vork.ini"))),
          page(services, controller, settings, file)
    {
        start(units, false);
        shorten(run());
        page.setOpenPauseMs(10);
        page.resize(1000, 700);
        page.show();
    }
    FlashRun &run() { return controller.run(); }
    // Writes an image file and opens it through the page's "Open " button.
    QString open(const QStringList &lines, const QString &name = QStringLiteral("image.hex"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(hexfixture::fileBytes(lines));
        f.close();
        page.chooseHexFile = [path](const QString &) { return path; };
        QTest::mouseClick(page.openButton(), Qt::LeftButton);
        return path;
    }
    void select(int i) { services.units().unit(i).selected = true; }
    void clickProgram() { QTest::mouseClick(page.flashButton(), Qt::LeftButton, {}, FlashButton::programRegion().center()); }
    QStringList pane() const { return page.logPane()->toPlainText().split(QLatin1Char('\n')); }

    QTemporaryDir dir;
    FlashPageController controller;
    Settings settings;
    SettingsFile file;
    FlashPage page;
};

inline QStringList withoutStamps(const QStringList &summary)
{
    QStringList out;
    for (QString line : summary) {
        line.remove(QLatin1Char('\t'));
        line.remove(dateStamp + QLatin1Char(' '));
        line.remove(stamp);
        out << line;
    }
    return out;
}

// The marks of a progress row's five steps: '-' none, 'P' passed, 'W' pending, 'X' failed.
inline QString marks(const FlashProgressModel &model, int row)
{
    QString out;
    for (int c = FlashProgressModel::C; c <= FlashProgressModel::O; ++c) {
        const QModelIndex i = model.index(row, c);
        const QString text = model.data(i, Qt::DisplayRole).toString();
        const QColor colour = model.data(i, Qt::ForegroundRole).value<QColor>();
        if (text.isEmpty())
            out += QLatin1Char('-');
        else if (text != QString(FlashProgressModel::mark))
            out += QLatin1Char('?');
        else if (colour == FlashProgressModel::passedColor())
            out += QLatin1Char('P');
        else if (colour == FlashProgressModel::failedColor())
            out += QLatin1Char('X');
        else if (colour == model.pendingColor())
            out += QLatin1Char('W');
        else
            out += QLatin1Char('?');
    }
    return out;
}

inline QByteArray generatedJpeg()
{
    // Two flat halves, so the decoded colours can be checked despite the compression.
    QImage img(32, 16, QImage::Format_RGB888);
    img.fill(QColor(220, 20, 20));
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x)
            img.setPixelColor(x, y, QColor(20, 20, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "JPEG", 95))
        return {};
    return bytes;
}

inline bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
}


} // namespace vork::test
