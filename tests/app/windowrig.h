#pragma once

// The main window beside simulated units on loopback, found by its first search and connected
// by a click on a unit's description, as an operator would. Questions are recorded and answered
// with `answer`; message boxes are recorded.
#include "app/ui/guioperator.h"
#include "app/ui/mainwindow.h"
#include "core/boundedwait.h"
#include "core/ui/pagecontrol.h"
#include "discovery/discoverycycle.h"
#include "discovery/ui/discoverpage.h"
#include "discovery/ui/discoverygrid.h"
#include "fakepingers.h"
#include "simfleet.h"
#include "unit/unittable.h"

#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vork {

class WindowRig
{
public:
    explicit WindowRig(const QString &address, const sim::SimCommandFaults &faults = {}, const QByteArray &ini = {})
        : m_address(address)
    {
        sim::SimUnit unit = sim::demoUnit(0, QHostAddress(address));
        unit.commandFaults = faults;
        description = unit.description;
        fleet.add(unit);
        started = fleet.start({});
        const QString file = dir.filePath(QStringLiteral("Vork.ini"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write("[Local Interface]\nIPAddress=127.0.0.1\n" + ini);
        f.close();
        window = std::make_unique<MainWindow>(
            parseStartOptions({QStringLiteral("--settings"), file, QStringLiteral("--targets"), address}), dir.path());
        window->op().showMessage = [this](MessageKind, const QString &text) { messages << text; };
        window->op().askQuestion = [this](const QString &q) {
            questions << q;
            return answer;
        };
        window->setPinger(std::make_unique<Reachable>());
        window->show();
    }

    bool search()
    {
        window->cycle().start();
        return wait::until([&] { return window->units().count() == 1 && !window->cycle().collecting(); }, 10000);
    }
    bool connectByClick()
    {
        DiscoveryGrid *grid = window->discoverPage()->grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        return wait::until([&] { return window->units().count() == 1 && window->units().unit(0).connected; }, 10000);
    }
    bool ready() { return started && search() && connectByClick(); }
    void openPage(Page page)
    {
        QTabBar *bar = window->pages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(window->pageIndex(page)).center());
    }
    QString status() const { return window->op().panel(Panel::Status); }
    // The unit as the status line names it.
    QString name() const { return description + QStringLiteral(" (") + m_address + QLatin1Char(')'); }

    QTemporaryDir dir;
    sim::SimFleet fleet;
    bool started = false;
    QString description;
    QStringList messages;
    QStringList questions;
    Answer answer = Answer::Yes;
    std::unique_ptr<MainWindow> window;

private:
    QString m_address;
};

} // namespace vork
