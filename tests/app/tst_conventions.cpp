// What a desktop program is expected to do: ask before a close cuts running work short,
// copy a unit's row, tell its version and libraries, carry its icon, say why a button is greyed.
#include "app/ui/aboutbox.h"
#include "app/ui/guioperator.h"
#include "app/ui/helppage.h"
#include "app/ui/mainwindow.h"
#include "core/boundedwait.h"
#include "core/ui/pagecontrol.h"
#include "core/version.h"
#include "discovery/discoverycycle.h"
#include "discovery/ui/discoverpage.h"
#include "discovery/ui/discoverygrid.h"
#include "fakepingers.h"
#include "history/historypagecontroller.h"
#include "monitor/monitorpagecontroller.h"
#include "monitor/monitorsession.h"
#include "monitor/ui/monitorscrollgrid.h"
#include "simfleet.h"
#include "windowrig.h"
#include "unit/unittable.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vork;

namespace {

const QString unitAddress = QStringLiteral("127.0.9.2");

class Rig : public WindowRig
{
public:
    Rig() : WindowRig(unitAddress) { answer = Answer::No; }
};

} // namespace

class TestConventions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aCloseDuringAMonitorSessionAsks();
    void aCloseWithNothingRunningAsksNothing();
    void copyUnitInfo();
    void aboutTellsVersionAndLibraries();
    void greyedButtonsSayWhy();
    void columnsFitTheirTexts();
};

void TestConventions::aCloseDuringAMonitorSessionAsks()
{
    Rig rig;
    QVERIFY(rig.started);
    QVERIFY(rig.ready());
    QVERIFY(rig.window->pages()->requestPage(rig.window->pageIndex(pages::monitor)));
    QVERIFY(wait::until([&] { return rig.window->units().unit(0).Monitor; }, 10000));

    QVERIFY(!rig.window->close());
    QCOMPARE(rig.questions, QStringList{QStringLiteral("A monitor session is running. Close the program anyway?")});
    QVERIFY(rig.window->isVisible());
    QVERIFY(rig.window->units().unit(0).Monitor);

    // A close the system asks for (a signal) is not held up by a question.
    QVERIFY(rig.window->closeForSignal());
    QCOMPARE(rig.questions.size(), 1);
    QVERIFY(!rig.window->isVisible());
}

void TestConventions::aCloseWithNothingRunningAsksNothing()
{
    Rig rig;
    QVERIFY(rig.started);
    QVERIFY(rig.ready());
    QVERIFY(rig.window->close());
    QVERIFY(rig.questions.isEmpty());
}

void TestConventions::copyUnitInfo()
{
    Rig rig;
    QVERIFY(rig.started);
    QVERIFY(rig.ready());
    DiscoveryGrid *grid = rig.window->discoverPage()->grid();
    const QString text = grid->unitInfoText(0);
    QVERIFY2(text.contains(QStringLiteral(": ") + unitAddress + QLatin1Char('\n')), qPrintable(text));
    QVERIFY(text.contains(rig.window->units().unit(0).mac));
    QVERIFY(text.contains(rig.window->units().unit(0).desc));
    QVERIFY(text.endsWith(QLatin1Char('\n')));
    QVERIFY(grid->copyInfoAction());
    QCOMPARE(grid->copyInfoAction()->text(), QStringLiteral("Copy Unit Info"));
}

void TestConventions::aboutTellsVersionAndLibraries()
{
    const QString text = aboutText();
    QVERIFY(text.startsWith(QStringLiteral("Brivella Utility version") + ProgramVersion::current().text(true)));
    QVERIFY(text.contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())));
    QVERIFY(text.contains(QStringLiteral("libjpeg")));
    QVERIFY(text.contains(QStringLiteral("libtelnet 0.")));
    QVERIFY(text.contains(QStringLiteral("Licence: MIT")));

    Rig rig;
    QVERIFY(!rig.window->windowIcon().isNull());
    const auto *help = rig.window->pages()->findChild<HelpPage *>();
    QVERIFY(help && help->aboutButton());
}

void TestConventions::greyedButtonsSayWhy()
{
    Rig rig;
    QVERIFY(rig.started);
    QPushButton *verify = rig.window->discoverPage()->verifyButton();
    QVERIFY(!verify->isEnabled());
    QVERIFY(!verify->toolTip().isEmpty());
    for (QPushButton *b : {rig.window->disconnectButton(), rig.window->rebootButton(), rig.window->checksumButton()}) {
        QVERIFY(!b->isEnabled());
        QCOMPARE(b->toolTip(), QStringLiteral("Connect to a unit first: click its description in the list"));
    }
    QVERIFY(rig.ready());
    QVERIFY(wait::until([&] { return rig.window->checksumButton()->isEnabled(); }, 10000));
    QCOMPARE(rig.window->checksumButton()->toolTip(), QStringLiteral("Calculate and Display Checksum for selected unit"));
}

void TestConventions::columnsFitTheirTexts()
{
    Rig rig;
    rig.window->resize(1200, 700);
    // The monitor's value column takes the spare width; the address column holds an address.
    auto *scroll = rig.window->pages()->widget(rig.window->pageIndex(pages::monitor))->findChild<MonitorScrollGrid *>();
    QVERIFY(scroll);
    QHeaderView *header = scroll->horizontalHeader();
    QCOMPARE(header->sectionResizeMode(int(MonitorColumn::Value)), QHeaderView::Stretch);
    const int address = header->sectionSize(int(MonitorColumn::Address));
    QVERIFY(address >= scroll->fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")));
    QVERIFY(address < 3 * scroll->fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")));

    // The history page's start field shows a whole date and time.
    auto *history = rig.window->pages()->widget(rig.window->pageIndex(pages::history));
    QLineEdit *start = nullptr;
    for (QLineEdit *e : history->findChildren<QLineEdit *>())
        if (e->toolTip() == QStringLiteral("Retrieve records starting from this date and older"))
            start = e;
    QVERIFY(start);
    const QDateTime sample(QDate(2026, 12, 28), QTime(23, 58, 58));
    const QString text = QLocale().toString(sample.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                         + QLocale().toString(sample.time(), QLocale::LongFormat);
    history->resize(1200, 600);
    rig.window->pages()->setCurrentIndex(rig.window->pageIndex(pages::history));
    QVERIFY(wait::until([&] { return start->width() > start->fontMetrics().horizontalAdvance(text); }, 10000));
}

QTEST_MAIN(TestConventions)
#include "tst_conventions.moc"
