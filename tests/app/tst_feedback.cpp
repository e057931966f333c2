// What the operator sees when a unit refuses, stays silent or drops the link during an action
// started from the window: one status line in the operator's words and a mark on the Log button.
#include "app/ui/guioperator.h"
#include "app/ui/logwindow.h"
#include "app/ui/mainwindow.h"
#include "connection/connectionmanager.h"
#include "core/boundedwait.h"
#include "core/ui/pagecontrol.h"
#include "discovery/discoverycycle.h"
#include "discovery/ui/discoverpage.h"
#include "discovery/ui/discoverygrid.h"
#include "discovery/ui/discoverygridmodel.h"
#include "discovery/unitcolumns.h"
#include "monitor/monitorpagecontroller.h"
#include "history/historypagecontroller.h"
#include "setup/setuppagecontroller.h"
#include "setup/ui/setuppage.h"
#include "simfleet.h"
#include "windowrig.h"
#include "recordingoperator.h"
#include "tools/ping.h"
#include "tools/telnetconsole.h"
#include "unit/unittable.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace vork;

namespace {

const QString unitAddress = QStringLiteral("127.0.7.2");

// One unit with its command faults; the settings do not upload on SETUP entry.
class Rig : public WindowRig
{
public:
    explicit Rig(const sim::SimCommandFaults &faults) : WindowRig(unitAddress, faults, "[Options]\nUploadSetup=0\n") {}
};

enum class Action { SetupEntry, Upload, HistoryEntry, MonitorEntry, Checksum };

} // namespace

class TestFeedback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aFailedActionIsSaidInOneLine_data();
    void aFailedActionIsSaidInOneLine();
    void aDroppedLinkIsNeverShownConnected();
    void aRefusedConnectionIsSaid();
    void theLogMarkStaysUntilTheLogIsOpened();
    void theStatusLineShowsUnitTextAsText();
    void targetsAreSearchedWithoutTheStoredToggle();
    void theConsoleSaysWhyItIsDisconnected();
};

void TestFeedback::aFailedActionIsSaidInOneLine_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("nak");
    QTest::addColumn<QByteArray>("silent");
    QTest::addColumn<QString>("said"); // after the unit's name

    QTest::newRow("setup refused") << int(Action::SetupEntry) << QByteArray("S") << QByteArray() << " refused Setup";
    QTest::newRow("setup silent") << int(Action::SetupEntry) << QByteArray() << QByteArray("S")
                                  << " did not answer Setup within 3 s";
    QTest::newRow("upload refused") << int(Action::Upload) << QByteArray("U") << QByteArray() << " refused Upload";
    QTest::newRow("upload silent") << int(Action::Upload) << QByteArray() << QByteArray("U")
                                   << " did not answer Upload within 3 s";
    QTest::newRow("history refused") << int(Action::HistoryEntry) << QByteArray("H") << QByteArray()
                                     << " refused History";
    QTest::newRow("monitor refused") << int(Action::MonitorEntry) << QByteArray("M") << QByteArray()
                                     << " refused Monitor";
    QTest::newRow("checksum refused") << int(Action::Checksum) << QByteArray("X") << QByteArray()
                                      << " refused Checksum";
}

void TestFeedback::aFailedActionIsSaidInOneLine()
{
    QFETCH(int, action);
    QFETCH(QByteArray, nak);
    QFETCH(QByteArray, silent);
    QFETCH(QString, said);

    sim::SimCommandFaults faults;
    faults.nakCommands = nak;
    faults.silentCommands = silent;
    Rig rig(faults);
    QVERIFY(rig.started);
    QVERIFY(rig.search());
    QVERIFY(rig.connectByClick());
    QVERIFY(!rig.window->logUnread());
    const QString expected = rig.name() + said;

    switch (Action(action)) {
    case Action::SetupEntry: rig.openPage(pages::setup); break;
    case Action::Upload: {
        rig.openPage(pages::setup);
        auto *page = qobject_cast<SetupPage *>(rig.window->pages()->widget(rig.window->pageIndex(pages::setup)));
        QVERIFY(page);
        QVERIFY(wait::until([&] { return page->uploadButton()->isEnabled(); }, 10000));
        QTest::mouseClick(page->uploadButton(), Qt::LeftButton);
        break;
    }
    case Action::HistoryEntry: rig.openPage(pages::history); break;
    case Action::MonitorEntry: rig.openPage(pages::monitor); break;
    case Action::Checksum:
        QVERIFY(wait::until([&] { return rig.window->checksumButton()->isEnabled(); }, 10000));
        QTest::mouseClick(rig.window->checksumButton(), Qt::LeftButton);
        break;
    }
    QVERIFY2(wait::until([&] { return rig.status() == expected; }, 10000),
             qPrintable(QStringLiteral("status: ") + rig.status() + QStringLiteral("\nwanted: ") + expected));
    QVERIFY(rig.window->logUnread());
    QVERIFY(!rig.window->logButton()->icon().isNull());
    // The same line is in the log, with its time of day.
    const QStringList &log = rig.window->op().logLines();
    QVERIFY(std::any_of(log.begin(), log.end(), [&](const QString &l) { return l.startsWith(expected + QStringLiteral("  ")); }));
}

void TestFeedback::aDroppedLinkIsNeverShownConnected()
{
    sim::SimCommandFaults faults;
    Rig rig(faults);
    QVERIFY(rig.started);
    QVERIFY(rig.search());
    QVERIFY(rig.connectByClick());
    QCOMPARE(rig.window->op().panel(Panel::Connection), QStringLiteral("Connected to ") + unitAddress);
    QVERIFY(rig.window->discoverPage()->grid()->model()->index(0, unitcolumns::Description)
                .data(DiscoveryGridModel::ConnectedRole).toBool());

    // A disconnect the operator asked for is no lost link.
    QTest::mouseClick(rig.window->disconnectButton(), Qt::LeftButton);
    QVERIFY(wait::until([&] { return !rig.window->units().unit(0).connected; }, 10000));
    QTest::qWait(200);
    QVERIFY2(!rig.status().contains(QStringLiteral("link lost")), qPrintable(rig.status()));
    QVERIFY(!rig.window->logUnread());
    QVERIFY(rig.connectByClick());

    // The unit goes away while nothing is waiting on it.
    rig.fleet.stop();
    QVERIFY(wait::until([&] { return !rig.window->units().unit(0).connected; }, 10000));
    QCOMPARE(rig.status(), rig.name() + QStringLiteral(" link lost"));
    // The list's connection mark follows the link.
    QCOMPARE(rig.window->discoverPage()->grid()->model()->index(0, unitcolumns::Description)
                 .data(DiscoveryGridModel::ConnectedRole).toBool(),
             false);
    QCOMPARE(rig.window->op().panel(Panel::Connection), QString());
    QCOMPARE(rig.window->op().panel(Panel::Description), QString());
    QVERIFY(!rig.window->disconnectButton()->isEnabled());
    QVERIFY(rig.window->logUnread());
}

void TestFeedback::aRefusedConnectionIsSaid()
{
    sim::SimCommandFaults faults;
    Rig rig(faults);
    QVERIFY(rig.started);
    QVERIFY(rig.search());
    // The unit answered the search, then its command port went away.
    rig.fleet.stop();
    DiscoveryGrid *grid = rig.window->discoverPage()->grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    // A click's bound is a few milliseconds: the refusal may come after it ran out.
    const QRegularExpression expected(QStringLiteral("^") + QRegularExpression::escape(rig.name())
                                      + QStringLiteral(" (refused the connection: Connection refused|did not accept the connection)$"));
    QVERIFY2(wait::until([&] { return expected.match(rig.status()).hasMatch(); }, 10000), qPrintable(rig.status()));
    QVERIFY(!rig.window->units().unit(0).connected);
    QVERIFY(rig.window->logUnread());
}

void TestFeedback::theLogMarkStaysUntilTheLogIsOpened()
{
    sim::SimCommandFaults faults;
    faults.nakCommands = "S";
    Rig rig(faults);
    QVERIFY(rig.started);
    QVERIFY(rig.search());
    QVERIFY(rig.connectByClick());
    rig.openPage(pages::setup);
    QVERIFY(wait::until([&] { return rig.window->logUnread(); }, 10000));
    // A clean action afterwards does not clear it: the warning is still unread.
    rig.openPage(pages::discover);
    QTest::qWait(100);
    QVERIFY(rig.window->logUnread());
    QTest::mouseClick(rig.window->logButton(), Qt::LeftButton);
    QVERIFY(rig.window->logWindow()->isVisible());
    QVERIFY(!rig.window->logUnread());
    QVERIFY(rig.window->logButton()->icon().isNull());
    // While the log is open, a new failure needs no mark.
    rig.openPage(pages::setup);
    QVERIFY(wait::until([&] { return rig.status().endsWith(QStringLiteral(" refused Setup")); }, 10000));
    QVERIFY(!rig.window->logUnread());
}

void TestFeedback::theStatusLineShowsUnitTextAsText()
{
    GuiOperator op(nullptr);
    QStatusBar bar;
    op.attachStatusBar(&bar);
    op.actionFailed(QStringLiteral("<b>Line 1</b> (127.0.0.9) refused Upload"));
    const auto labels = bar.findChildren<QLabel *>();
    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.first()->textFormat(), Qt::PlainText);
    QCOMPARE(labels.first()->text(), QStringLiteral("<b>Line 1</b> (127.0.0.9) refused Upload"));
    // The next status text is shown plain again.
    op.setPanel(Panel::Status, QStringLiteral("Found 2"));
    QVERIFY(labels.first()->styleSheet().isEmpty());
}

void TestFeedback::targetsAreSearchedWithoutTheStoredToggle()
{
    // The rig's settings file says nothing of "Use List" (off); --targets names the unit.
    sim::SimCommandFaults faults;
    Rig rig(faults);
    QVERIFY(rig.started);
    QVERIFY(rig.search());
    QCOMPARE(rig.window->units().unit(0).ip, unitAddress);
    QVERIFY(rig.window->close());
    QFile f(rig.dir.filePath(QStringLiteral("Vork.ini")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // This run's addresses are not stored as the operator's choice.
    QVERIFY2(written.contains("Use List=0"), written.constData());
}

void TestFeedback::theConsoleSaysWhyItIsDisconnected()
{
    // Nothing listens there: the console says so and the log keeps it.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress(QStringLiteral("127.0.7.3"))));
    const quint16 port = probe.serverPort();
    probe.close();
    RecordingOperator op;
    TelnetConsole console(op);
    console.open(QStringLiteral("127.0.7.3"), port);
    QVERIFY(wait::until([&] { return console.panel(TelnetConsole::StatusPanel).startsWith(QStringLiteral("Status: Disconnected")); },
                        3000));
    QCOMPARE(console.panel(TelnetConsole::StatusPanel), QStringLiteral("Status: Disconnected (connection refused)"));
    QVERIFY(op.logged(QStringLiteral("Telnet 127.0.7.3: connection refused")));
}

QTEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
