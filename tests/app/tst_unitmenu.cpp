// The DISCOVER page's unit commands in the window against simulated units on
// 127.0.53.x: the unit menu's "Show Info", "Set Time/Date" and "Netstat" clicked
// through the grid's own menu, the "Sync" button and "Restart Remote Discovery".
#include "app/ui/guioperator.h"
#include "app/ui/mainwindow.h"
#include "connection/commands.h"
#include "core/boundedwait.h"
#include "core/ui/pagecontrol.h"
#include "discovery/discoverycycle.h"
#include "discovery/ui/discoverpage.h"
#include "discovery/ui/discoverygrid.h"
#include "discovery/ui/discoverygridmodel.h"
#include "discovery/unitcolumns.h"
#include "fakepingers.h"
#include "monitor/monitorpagecontroller.h"
#include "monitor/ui/readerdetails.h"
#include "netstat/netstatpagecontroller.h"
#include "netstat/netstattable.h"
#include "netstat/ui/netstatpage.h"
#include "services/unitservices.h"
#include "setup/setuppagecontroller.h"
#include "setup/ui/setuppage.h"
#include "simfleet.h"
#include "unit/announcement.h"
#include "unit/unittable.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace vork;

namespace {

const QByteArray loopbackIni("[Local Interface]\nIPAddress=127.0.0.1\n[Options]\nUse List=1\n");

class Fixture
{
public:
    explicit Fixture(int units)
    {
        const QString path = dir.filePath(QStringLiteral("Vork.ini"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(loopbackIni);
        f.close();
        QStringList targets;
        for (int i = 0; i < units; ++i) {
            const QHostAddress a(QStringLiteral("127.0.53.%1").arg(i + 2));
            sim::SimUnit u = sim::demoUnit(i, a);
            u.version = {5, 0, 2};
            u.monitor.intervalMs = 100;
            fleet.add(u);
            targets << a.toString();
        }
        QString error;
        started = fleet.start({}, &error);
        const QStringList args{QStringLiteral("--settings"), path, QStringLiteral("--targets"),
                               targets.isEmpty() ? QStringLiteral("127.0.53.99") : targets.join(QLatin1Char(','))};
        window = std::make_unique<MainWindow>(parseStartOptions(args), dir.path());
        window->setPinger(std::make_unique<Reachable>());
        window->op().showMessage = [this](MessageKind, const QString &text) { messages << text; };
        window->op().askQuestion = [this](const QString &q) {
            questions << q;
            return answer;
        };
        window->op().askInput = [this](const QString &caption, const QString &prompt, QString &value) {
            inputs << caption + QLatin1Char('/') + prompt;
            if (typed.isNull())
                return false;
            value = typed;
            return true;
        };
        window->show();
    }
    bool search()
    {
        QTest::mouseClick(window->discoverPage()->searchButton(), Qt::LeftButton);
        return wait::until([this] { return !window->cycle().collecting(); }, 5000);
    }
    DiscoveryGrid *grid() const { return window->discoverPage()->grid(); }
    // The datagrams a unit received that start with head.
    QList<QByteArray> received(int unit, const QByteArray &head) const
    {
        QList<QByteArray> out;
        for (const auto &d : fleet.server(unit).received())
            if (d.bytes.startsWith(head))
                out << d.bytes;
        return out;
    }
    bool logged(const QString &line) const { return window->op().logLines().join(QLatin1Char('\n')).contains(line); }

    // Right-clicks the unit's row and clicks the entry (in its submenu when one is named).
    void clickMenu(int row, const QString &entry, const QString &submenu = {})
    {
        DiscoveryGrid *g = grid();
        const QRect cell = g->visualRect(g->model()->index(row, unitcolumns::Description));
        QTest::mouseClick(g->viewport(), Qt::RightButton, {}, cell.center());
        QMenu *menu = g->popupMenu();
        QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
        QMenu *in = menu;
        if (!submenu.isEmpty()) {
            QAction *open = nullptr;
            for (QAction *a : menu->actions())
                if (a->text() == submenu)
                    open = a;
            QVERIFY(open && open->menu() && open->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(open).center());
            in = open->menu();
            QVERIFY(QTest::qWaitFor([in] { return in->isVisible(); }, 2000));
        }
        QAction *target = nullptr;
        for (QAction *a : in->actions())
            if (a->text() == entry)
                target = a;
        QVERIFY(target && target->isEnabled());
        QTest::mouseClick(in, Qt::LeftButton, {}, in->actionGeometry(target).center());
    }

    QTemporaryDir dir;
    sim::SimFleet fleet;
    bool started = false;
    QStringList messages;
    QStringList questions;
    QStringList inputs;
    QString typed; // null: the input box is cancelled
    Answer answer = Answer::No;
    std::unique_ptr<MainWindow> window;
};

} // namespace

class TestUnitMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void netstatOpensThePage();
    void syncToPcTime();
    void gotoTimeSetupTab();
    void showInfo_data();
    void showInfo();
    void syncButton_data();
    void syncButton();
    void restartRemoteDiscovery_data();
    void restartRemoteDiscovery();
};

void TestUnitMenu::netstatOpensThePage()
{
    Fixture f(2);
    QVERIFY(f.started);
    QVERIFY(f.search());
    QCOMPARE(f.window->units().count(), 2);
    const QString ip = f.window->discoverPage()->gridModel().index(1, unitcolumns::IPAddress).data().toString();
    const int unit = ip == QStringLiteral("127.0.53.2") ? 0 : 1;
    f.clickMenu(1, QStringLiteral("Netstat"));
    QCOMPARE(f.window->pages()->currentIndex(), f.window->pageIndex(pages::netstat));
    QCOMPARE(f.window->units().current()->ip, ip);
    QCOMPARE(f.window->op().panel(Panel::Connection), QStringLiteral("Netstat for ") + ip);
    auto *page = qobject_cast<NetstatPage *>(f.window->pages()->currentWidget());
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(page->model().rowCount(), 2, 3000);
    QCOMPARE(f.received(unit, "SVRK!"), QList<QByteArray>{netstat::request(f.fleet.server(unit).unit().mac)});
    QVERIFY(f.received(1 - unit, "SVRK!").isEmpty());
    // No connection was needed: the unit's command port heard nothing.
    QVERIFY(f.fleet.server(unit).tcp().received().isEmpty());
}

void TestUnitMenu::syncToPcTime()
{
    Fixture f(1);
    QVERIFY(f.started);
    QVERIFY(f.search());
    f.fleet.server(0).clearReceived();
    f.clickMenu(0, QStringLiteral("Sync to PC's time"), QStringLiteral("Set Time/Date"));
    QTRY_COMPARE_WITH_TIMEOUT(f.received(0, "SVRK?").size(), 2, 3000);
    const QList<QByteArray> got = f.received(0, "SVRK?");
    // The clock first, then a plain query that refreshes the row.
    const dtpack clock = readDtpack(QByteArrayView(got.at(0)).sliced(5, 8));
    QVERIFY(!clock.isZero());
    QCOMPARE(clock.fullYear(), QDate::currentDate().year());
    QCOMPARE(got.at(1), discoveryQuery(dtpack{}));
    QVERIFY(f.logged(QStringLiteral("Unicast Sync Sime sent to 127.0.53.2")));
    QVERIFY(f.logged(QStringLiteral("Unicast sent to 127.0.53.2")));
    QCOMPARE(f.window->units().current()->ip, QStringLiteral("127.0.53.2"));
    QCOMPARE(f.window->units().count(), 1);
}

void TestUnitMenu::gotoTimeSetupTab()
{
    Fixture f(1);
    QVERIFY(f.started);
    QVERIFY(f.search());
    f.clickMenu(0, QStringLiteral("Goto Time Setup Tab"), QStringLiteral("Set Time/Date"));
    QCOMPARE(f.window->pages()->currentIndex(), f.window->pageIndex(pages::setup));
    auto *setup = qobject_cast<SetupPage *>(f.window->pages()->currentWidget());
    QVERIFY(setup);
    QCOMPARE(setup->tabs()->currentIndex(), int(SetupPage::TimeTabIndex));
    // The clock was read before the page put the unit into setup mode.
    const auto commandBytes = [&f] {
        QByteArray got = f.fleet.server(0).tcp().received();
        if (got.startsWith(authenticationText()))
            got.remove(0, authenticationText().size());
        return got;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(commandBytes().size() >= 2, commandBytes().constData(), 3000);
    QCOMPARE(commandBytes().left(2), QByteArray("TS"));
}

void TestUnitMenu::showInfo_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::newRow("M acknowledged: the details, then Q") << false;
    QTest::newRow("M refused: the message, no details") << true;
}

void TestUnitMenu::showInfo()
{
    QFETCH(bool, refuse);
    Fixture f(1);
    QVERIFY(f.started);
    if (refuse) {
        sim::SimCommandFaults faults;
        faults.nakCommands = "M";
        f.fleet.server(0).setCommandFaults(faults);
    }
    QVERIFY(f.search());
    // The window is modal: it is looked at and closed from a timer.
    QStringList seen;
    int readers = -1;
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *details = qobject_cast<ReaderDetails *>(QApplication::activeModalWidget());
        if (!details)
            return;
        closer.stop();
        readers = details->readers()->topLevelItemCount();
        seen << details->readers()->topLevelItem(0)->text(1) << details->infoText(QStringLiteral("IP Address"));
        details->reject();
    });
    closer.start();
    f.clickMenu(0, QStringLiteral("Show Info"));
    closer.stop();
    QByteArray commands;
    for (const auto &c : f.fleet.server(0).tcp().commands())
        commands += char(c.byte);
    // Show Info opens no page.
    QCOMPARE(f.window->pages()->currentIndex(), f.window->pageIndex(pages::discover));
    if (refuse) {
        QCOMPARE(commands, QByteArray("M"));
        QCOMPARE(readers, -1);
        QVERIFY(f.messages.contains(QStringLiteral("Unit 127.0.53.2 did not accept \"M\" command")));
        QVERIFY(!f.window->units().unit(0).Monitor);
        return;
    }
    QCOMPARE(commands, QByteArray("MQ"));
    QCOMPARE(readers, int(f.fleet.server(0).unit().readers));
    QCOMPARE(seen, (QStringList{QStringLiteral("***"), QStringLiteral("127.0.53.2")}));
    QVERIFY(f.logged(QStringLiteral("Monitor on")));
    QVERIFY(f.logged(QStringLiteral("Monitor off")));
    QVERIFY(!f.window->units().unit(0).Monitor);
}

void TestUnitMenu::syncButton_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no units") << 0 << 0 << "No discovered units - time sync aborted";
    QTest::newRow("none selected") << 2 << 0 << "No selected units - time sync aborted";
    QTest::newRow("one selected, then a search") << 2 << 1 << "";
    QTest::newRow("both selected") << 2 << 2 << "";
}

void TestUnitMenu::syncButton()
{
    QFETCH(int, units);
    QFETCH(int, selected);
    QFETCH(QString, warning);
    Fixture f(units);
    QVERIFY(f.started);
    if (units > 0)
        QVERIFY(f.search());
    QCOMPARE(f.window->units().count(), units);
    for (int i = 0; i < selected; ++i)
        f.window->units().unit(i).selected = true;
    QStringList synced;
    for (int i = 0; i < selected; ++i)
        synced << f.window->units().unit(i).ip;
    for (int i = 0; i < units; ++i)
        f.fleet.server(i).clearReceived();
    f.messages.clear();
    QCOMPARE(f.window->discoverPage()->syncButton()->toolTip(),
             QStringLiteral("Synchronize Selected Units with PC date/time"));
    QTest::mouseClick(f.window->discoverPage()->syncButton(), Qt::LeftButton);
    if (!warning.isEmpty()) {
        QCOMPARE(f.messages, QStringList{warning});
        QVERIFY(!f.window->cycle().collecting());
        wait::delay(100);
        for (int i = 0; i < units; ++i)
            QVERIFY(f.fleet.server(i).received().isEmpty());
        return;
    }
    // A search follows at once; each selected unit got its clock first.
    QVERIFY(f.window->cycle().collecting());
    QVERIFY(!f.window->discoverPage()->syncButton()->isEnabled());
    QVERIFY(wait::until([&] { return !f.window->cycle().collecting(); }, 5000));
    QVERIFY(f.window->discoverPage()->syncButton()->isEnabled());
    for (int i = 0; i < units; ++i) {
        const QString ip = f.fleet.server(i).unit().address.toString();
        const QList<QByteArray> got = f.received(i, "SVRK?");
        QVERIFY(!got.isEmpty());
        const bool clockFirst = !readDtpack(QByteArrayView(got.first()).sliced(5, 8)).isZero();
        QCOMPARE(clockFirst, synced.contains(ip));
        QCOMPARE(f.logged(QStringLiteral("Unicast Sync Sime sent to ") + ip), synced.contains(ip));
        QCOMPARE(got.last(), discoveryQuery(dtpack{}));
    }
    QCOMPARE(f.window->units().count(), units);
}

void TestUnitMenu::restartRemoteDiscovery_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("sent");
    QTest::newRow("cancelled") << QString() << true << "" << false;
    QTest::newRow("two dots") << "127.0.53" << true << "127.0.53 is not a valid IP address" << false;
    QTest::newRow("starts with 0") << "0.0.53.2" << true << "0.0.53.2 is not a valid IP address" << false;
    QTest::newRow("broadcast") << "255.255.255.255" << true << "255.255.255.255 is not a valid IP address"
                               << false;
    QTest::newRow("declined") << "127.0.53.2" << false << "" << false;
    QTest::newRow("yes: r to the unit") << "127.0.53.2" << true << "" << true;
}

void TestUnitMenu::restartRemoteDiscovery()
{
    QFETCH(QString, typed);
    QFETCH(bool, yes);
    QFETCH(QString, warning);
    QFETCH(bool, sent);
    Fixture f(1);
    QVERIFY(f.started);
    f.typed = typed;
    f.answer = yes ? Answer::Yes : Answer::No;
    QAction *restart = f.window->discoverPage()->restartDiscoveryAction();
    QVERIFY(restart->isEnabled());
    QVERIFY(f.window->discoverPage()->searchMenu()->actions().contains(restart));
    restart->trigger();
    QCOMPARE(f.inputs, QStringList{QStringLiteral("Restart Remote Discovery/Enter IP address of unit to restart")});
    QCOMPARE(f.messages, warning.isEmpty() ? QStringList{} : QStringList{warning});
    const bool asked = !typed.isNull() && warning.isEmpty();
    QCOMPARE(f.questions, asked ? QStringList{QStringLiteral("Restart the Remote Discovery & Access service for ")
                                              + typed + QLatin1Char('?')}
                                : QStringList{});
    wait::delay(150);
    QCOMPARE(f.received(0, "SVRK").size(), sent ? 1 : 0);
    if (sent) {
        QCOMPARE(f.received(0, "SVRK").first(), QByteArray("SVRKr\0\0\0\0\0\0\0\0", 13));
        QVERIFY(f.logged(QStringLiteral("Unicast Restart Port sent to 127.0.53.2")));
    }
}

QTEST_MAIN(TestUnitMenu)
#include "tst_unitmenu.moc"
