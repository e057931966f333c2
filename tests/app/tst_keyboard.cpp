// The window by keyboard: shortcuts to every page from anywhere, the log, help and quit, the
// unit list's keyboard row that stands out, and Return on "Connect ?".
#include "app/ui/guioperator.h"
#include "app/ui/helppage.h"
#include "app/ui/logwindow.h"
#include "app/ui/mainwindow.h"
#include "core/boundedwait.h"
#include "core/ui/contrast.h"
#include "core/ui/pagecontrol.h"
#include "discovery/discoverycycle.h"
#include "discovery/ui/discoverpage.h"
#include "discovery/ui/discoverygrid.h"
#include "fakepingers.h"
#include "monitor/monitorpagecontroller.h"
#include "recordingoperator.h"
#include "simfleet.h"
#include "windowrig.h"
#include "tools/pingtool.h"
#include "tools/ui/pingwidget.h"
#include "unit/unittable.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace vork;

namespace {

const QString unitAddress = QStringLiteral("127.0.8.2");

class Rig : public WindowRig
{
public:
    Rig() : WindowRig(unitAddress)
    {
        answer = Answer::No;
        QApplication::setActiveWindow(window.get());
    }
    bool ready() { return QTest::qWaitForWindowExposed(window.get()) && WindowRig::ready(); }
    // Keys go where the operator's focus is.
    void press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    }
    int page() const { return window->pages()->currentIndex(); }
};

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyPageFromInsideMonitor();
    void ctrlTabMovesBetweenPagesFromAnywhere();
    void searchLogHelpAndQuit();
    void shortcutsAreWrittenDown();
    void keyboardRowFrameStandsOut_data();
    void keyboardRowFrameStandsOut();
    void theGridsFrameStandsOutOnItsOwnColours();
    void returnConfirmsConnect();
};

void TestKeyboard::everyPageFromInsideMonitor()
{
    Rig rig;
    QVERIFY(rig.started);
    QVERIFY(rig.ready());
    const int monitor = rig.window->pageIndex(pages::monitor);
    QCOMPARE(monitor, 1);
    for (int target = 0; target < rig.window->pages()->count(); ++target) {
        rig.press(Qt::Key_2, Qt::ControlModifier);
        QVERIFY2(wait::until([&] { return rig.page() == monitor; }, 10000), qPrintable(QString::number(target)));
        QVERIFY(wait::until([&] { return rig.window->units().unit(0).Monitor; }, 10000));
        // Keys typed with the focus deep in the page still reach the window's shortcuts.
        rig.window->pages()->currentWidget()->setFocus();
        rig.press(Qt::Key_1 + target, Qt::ControlModifier);
        QVERIFY2(wait::until([&] { return rig.page() == target; }, 10000),
                 qPrintable(QStringLiteral("Ctrl+%1 showed page %2").arg(target + 1).arg(rig.page())));
    }
    // Leaving MONITOR by key took the unit out of monitor mode, as a click on a tab does.
    QVERIFY(!rig.window->units().unit(0).Monitor);
}

void TestKeyboard::ctrlTabMovesBetweenPagesFromAnywhere()
{
    Rig rig;
    QVERIFY(rig.started);
    QVERIFY(rig.ready());
    const int count = rig.window->pages()->count();
    // From the unit list, inside the DISCOVER page's own tabs.
    rig.window->discoverPage()->grid()->setFocus();
    rig.press(Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(wait::until([&] { return rig.page() == 1; }, 10000));
    rig.press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(wait::until([&] { return rig.page() == 0; }, 10000));
    // Backwards from the first page wraps to the last.
    rig.press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(wait::until([&] { return rig.page() == count - 1; }, 10000));
    rig.press(Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(wait::until([&] { return rig.page() == 0; }, 10000));
}

void TestKeyboard::searchLogHelpAndQuit()
{
    Rig rig;
    QVERIFY(rig.started);
    QVERIFY(rig.ready());
    // F5 from another page comes back to DISCOVER and searches.
    rig.press(Qt::Key_3, Qt::ControlModifier);
    QVERIFY(wait::until([&] { return rig.page() == 2; }, 10000));
    QSignalSpy searches(&rig.window->cycle(), &DiscoveryCycle::started);
    rig.press(Qt::Key_F5);
    QVERIFY(wait::until([&] { return rig.page() == 0 && searches.size() == 1; }, 10000));

    rig.press(Qt::Key_L, Qt::ControlModifier);
    QVERIFY(wait::until([&] { return rig.window->logWindow()->isVisible(); }, 10000));
    QVERIFY(rig.window->logButton()->isChecked());
    // Escape closes it from inside it.
    QApplication::setActiveWindow(rig.window->logWindow());
    QTest::keyClick(rig.window->logWindow()->view(), Qt::Key_Escape);
    QVERIFY(wait::until([&] { return !rig.window->logWindow()->isVisible(); }, 10000));
    QVERIFY(!rig.window->logButton()->isChecked());

    QApplication::setActiveWindow(rig.window.get());
    rig.window->discoverPage()->grid()->setFocus();
    rig.press(Qt::Key_F1);
    QVERIFY(wait::until([&] { return rig.page() == rig.window->pages()->count() - 1; }, 10000));
    QVERIFY(qobject_cast<HelpPage *>(rig.window->pages()->currentWidget()));

    rig.press(Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(wait::until([&] { return !rig.window->isVisible(); }, 5000));
}

void TestKeyboard::shortcutsAreWrittenDown()
{
    Rig rig;
    QVERIFY(rig.started);
    const auto *help = rig.window->pages()->findChild<HelpPage *>();
    QVERIFY(help);
    QStringList keys;
    for (int r = 0; r < help->shortcutTable()->rowCount(); ++r)
        keys << help->shortcutTable()->item(r, 0)->text() + QLatin1Char('=') + help->shortcutTable()->item(r, 1)->text();
    for (const QString &wanted : {QStringLiteral("F5=Search for units (on the DISCOVER page)"),
                                  QStringLiteral("Ctrl+2=The MONITOR page"), QStringLiteral("Ctrl+7=The HELP page"),
                                  QStringLiteral("Ctrl+L=Show or hide the status window"),
                                  QStringLiteral("Ctrl+Shift+Tab=Previous page"), QStringLiteral("F1=The HELP page"),
                                  QStringLiteral("Ctrl+Q=Close the program")})
        QVERIFY2(keys.contains(wanted), qPrintable(wanted + QStringLiteral(" not in ") + keys.join(QLatin1Char('|'))));
    // And on the controls themselves.
    QCOMPARE(rig.window->discoverPage()->searchButton()->toolTip(), QStringLiteral("Search for units (F5)"));
    QCOMPARE(rig.window->pages()->tabToolTip(rig.window->pageIndex(pages::monitor)), QStringLiteral("MONITOR (Ctrl+2)"));
    QCOMPARE(rig.window->logButton()->toolTip(), QStringLiteral("Show status window (Ctrl+L)"));
}

void TestKeyboard::keyboardRowFrameStandsOut_data()
{
    QTest::addColumn<QList<QColor>>("backgrounds");
    QTest::newRow("white grid") << QList<QColor>{Qt::white};
    QTest::newRow("black grid") << QList<QColor>{Qt::black};
    QTest::newRow("highlight-coloured grid") << QList<QColor>{QColor(48, 140, 198)};
    QTest::newRow("yellow and white rows") << QList<QColor>{Qt::yellow, Qt::white};
    QTest::newRow("green and white rows") << QList<QColor>{QColor(0x80, 0xFF, 0x00), Qt::white};
    QTest::newRow("dark brown grid") << QList<QColor>{QColor(0x80, 0x40, 0x00)};
}

void TestKeyboard::keyboardRowFrameStandsOut()
{
    QFETCH(QList<QColor>, backgrounds);
    const QColor frame = frameColorAgainst(backgrounds, {QColor(48, 140, 198), QColor(0, 0, 160), Qt::black, Qt::white});
    for (const QColor &b : backgrounds)
        QVERIFY2(contrastRatio(frame, b) >= 3.0, qPrintable(frame.name() + QStringLiteral(" on ") + b.name()));
}

void TestKeyboard::theGridsFrameStandsOutOnItsOwnColours()
{
    Rig rig;
    QVERIFY(rig.started);
    QVERIFY(rig.ready());
    DiscoveryGrid *grid = rig.window->discoverPage()->grid();
    QApplication::setActiveWindow(rig.window.get());
    // Tabbed into, as the keyboard reaches it.
    rig.window->discoverPage()->searchButton()->setFocus();
    grid->setFocus(Qt::TabFocusReason);
    QVERIFY2(wait::until([&] { return grid->hasFocus() && grid->keyboardRow() == 0; }, 10000),
             qPrintable(QStringLiteral("focus %1 row %2").arg(grid->hasFocus()).arg(grid->keyboardRow())));
    const QColor frame = grid->keyboardFrameColor();
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QColor b = grid->model()->index(0, c).data(Qt::BackgroundRole).value<QColor>();
        QVERIFY2(contrastRatio(frame, b) >= 3.0, qPrintable(frame.name() + QStringLiteral(" on ") + b.name()));
    }
    // The frame is really drawn: a pixel on the row's top edge has its colour.
    const QImage shot = grid->viewport()->grab().toImage();
    const QRect row = grid->visualRect(grid->model()->index(0, 1));
    QCOMPARE(shot.pixelColor(row.center().x(), row.top() + 1).rgb(), frame.rgb());
}

void TestKeyboard::returnConfirmsConnect()
{
    RecordingOperator op;
    Reachable pinger;
    PingTool tool(op, pinger);
    tool.showing = [] { return PingTool::Showing::ManualTab; };
    PingWidget w(tool, PingTool::Place::Manual);
    QSignalSpy connectSpy(&w, &PingWidget::connectRequested);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClicks(w.addressField(), QStringLiteral("127.0.0.8"));
    QTest::keyClick(w.addressField(), Qt::Key_Return);
    QVERIFY(w.connectButton()->isEnabled());
    QTest::keyClick(w.connectButton(), Qt::Key_Return);
    QCOMPARE(connectSpy.size(), 1);
    QTest::keyClick(w.connectButton(), Qt::Key_Enter);
    QCOMPARE(connectSpy.size(), 2);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
