// The grid menu's Import through the HISTORY page's widgets: the open dialog's folder and the
// ImportDir it writes, the records in the grid, the header from the file's unit, the progress
// window and its Abort (button, Escape, "Import Abort "), the menu and the clear while an
// import runs, the kind warning, a bad date, a file that cannot be read, and the current
// unit's connection closed first (a simulated unit on 127.0.41.2).
#include "connection/connectionmanager.h"
#include "core/settings.h"
#include "history/historycells.h"
#include "history/historyexport.h"
#include "history/historyimport.h"
#include "history/historyimportrun.h"
#include "history/historypagecontroller.h"
#include "history/historyretrieval.h"
#include "history/ui/historygrid.h"
#include "history/ui/historygridmodel.h"
#include "history/ui/historyheaderbar.h"
#include "history/ui/historyimportwindow.h"
#include "history/ui/historypage.h"
#include "services/pagerules.h"
#include "simrig.h"
#include "unit/unitrules.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vork;

namespace {

const QString unitIp = QStringLiteral("127.0.41.2");

DataPack label(int n, int rdr)
{
    DataPack p;
    p.typ = 2;
    p.rdr = std::uint8_t(rdr);
    p.month = 3;
    p.day = 5;
    p.cent = 20;
    p.year = 26;
    p.hr = 8;
    p.min = std::uint8_t(n % 60);
    p.data[0] = std::uint8_t(n & 0xFF);
    p.data[1] = std::uint8_t((n >> 8) & 0x3F);
    return p;
}

udppack fileUnit()
{
    udppack u;
    u.desc = QStringLiteral("Dock 3");
    u.vnumber = QStringLiteral("5.0.3");
    u.ver.vnum = {5, 0, 3};
    u.vbuild = QStringLiteral("MAR-07-2019");
    u.mac = QStringLiteral("0050C2000041");
    u.ip = QStringLiteral("10.41.0.7");
    u.ver.vrcnt = 2;
    u.naddr = 100;
    return u;
}

struct ImportRig : test::SimRig
{
    ImportRig()
        : controller(services), rules(services), file(op, dir.filePath(QStringLiteral("Vork.ini"))),
          page(services, controller, settings, file)
    {
        settings.useRefreshBtn = true;
        rules.add(controller);
        page.importChooser = [this](QWidget *, const QString &start) {
            starts << start;
            return chosen;
        };
        page.resize(900, 500);
    }
    // Writes records as a history export named name; the path.
    QString write(const QString &name, const std::vector<DataPack> &records, const QByteArray &tail = {})
    {
        HistoryCellContext c;
        const QByteArray bytes = historyexport::historyFile(",Configuration Data:,\r\n\r\n", fileUnit(), records, c,
                                                            historyHeaderCells(true))
                                 + tail;
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }
    QAction *action(const QString &text)
    {
        for (QAction *a : page.gridMenu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // The menu as it opens over the grid, then closed again.
    void openMenu()
    {
        Q_EMIT page.grid()->menuRequested(page.grid()->mapToGlobal(QPoint(20, 40)));
        page.gridMenu()->hide();
    }
    bool import(const QString &path)
    {
        chosen = path;
        action(QStringLiteral("Import"))->trigger();
        return wait::until([&] { return !r().importing(); }, 20000);
    }
    HistoryRetrieval &r() { return controller.retrieval(); }

    QTemporaryDir dir;
    HistoryPageController controller;
    PageRules rules;
    Settings settings;
    SettingsFile file;
    HistoryPage page;
    QString chosen;
    QStringList starts;
};

} // namespace

class TestHistoryImportPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void importFillsTheGrid();
    void whileImporting_data();
    void whileImporting();
    void kindNeeded();
    void badDateAndUnreadableFile();
    void unitConnectionClosedFirst();
};

void TestHistoryImportPage::importFillsTheGrid()
{
    ImportRig rig;
    const QString stored = rig.dir.filePath(QStringLiteral("stored"));
    rig.settings.importDir = stored;
    rig.settings.histTalkCnt = 1;
    rig.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.page));
    // A fresh page: Import is offered, its abort and Search are not.
    rig.openMenu();
    QVERIFY(rig.action(QStringLiteral("Import"))->isEnabled());
    QVERIFY(!rig.action(QStringLiteral("Import Abort "))->isEnabled());
    QVERIFY(!rig.action(QStringLiteral("Search"))->isEnabled());

    const std::vector<DataPack> records = {label(1, 0), label(2, 1), label(3, 0)};
    const QString path = rig.write(QStringLiteral("H.0050C2000041.3.5.26.csv"), records);
    QVERIFY(rig.import(path));
    // The dialog started in the stored folder; the chosen one is written back and used next time.
    QCOMPARE(rig.starts, QStringList{stored});
    QCOMPARE(rig.settings.importDir, rig.dir.path());
    QCOMPARE(rig.file.ini().value(QStringLiteral("Path"), QStringLiteral("ImportDir")), rig.dir.path());

    QCOMPARE(rig.page.model().rowCount(), 3);
    QCOMPARE(rig.page.fetchedField()->text(), QStringLiteral("3"));
    QCOMPARE(rig.page.model().index(1, 1).data().toString(), QStringLiteral("101")); // the file's address 100 + reader 1
    QCOMPARE(rig.page.model().index(2, 3).data().toString(), QStringLiteral("3"));
    QCOMPARE(rig.page.headerBar()->panelText(0), QStringLiteral(" TVRKX   5.0.3"));
    QCOMPARE(rig.page.headerBar()->panelText(1), QStringLiteral(" 0050C2000041"));
    QCOMPARE(rig.page.headerBar()->panelText(2), QStringLiteral(" 10.41.0.7"));
    QCOMPARE(rig.page.headerBar()->panelText(3), QStringLiteral(" Dock 3"));
    QCOMPARE(rig.page.headerBar()->panelText(4), QStringLiteral(" 3"));
    QCOMPARE(rig.services.units().mansvrk().desc, QStringLiteral("Dock 3"));
    QVERIFY(rig.services.units().current() == nullptr);
    QVERIFY(rig.r().imported());
    QVERIFY(rig.r().importReaderCountRead());
    // The reader choice of the file's two-reader unit.
    QCOMPARE(rig.page.readerChoice()->count(), 3);
    QVERIFY(!rig.page.importWindow()->isVisible());
    QVERIFY(rig.page.filterPanel()->isEnabled());
    QCOMPARE(rig.op.busyDepth, 0);
    QCOMPARE(rig.settings.histTalkCnt, 1);
    rig.openMenu();
    QVERIFY(rig.action(QStringLiteral("Search"))->isEnabled());

    // The second dialog starts where the first import was.
    QVERIFY(rig.import(path));
    QCOMPARE(rig.starts.last(), rig.dir.path());
    QCOMPARE(rig.page.model().rowCount(), 3);
}

void TestHistoryImportPage::whileImporting_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the Abort button") << "button";
    QTest::newRow("Escape in the progress window") << "escape";
    QTest::newRow("the menu's Import Abort") << "menu";
}

void TestHistoryImportPage::whileImporting()
{
    QFETCH(QString, how);
    ImportRig rig;
    rig.settings.histTalkCnt = 1;
    rig.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.page));
    std::vector<DataPack> records;
    for (int i = 0; i < 20000; ++i)
        records.push_back(label(i, i % 2));
    rig.chosen = rig.write(QStringLiteral("big.csv"), records);
    rig.action(QStringLiteral("Import"))->trigger();
    QVERIFY(rig.r().importing());
    QVERIFY(wait::until([&] { return rig.r().masterCount() >= 200; }, 10000));
    QVERIFY(rig.r().importing());

    HistoryImportWindow *w = rig.page.importWindow();
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Import"));
    QCOMPARE(w->text(), QStringLiteral("Importing Data - Please wait..."));
    QCOMPARE(w->abortButton()->text(), QStringLiteral("Abort"));
    QCOMPARE(w->abortButton()->toolTip(), QStringLiteral("Click to abort the import"));
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(w->progressBar()->maximum(), 20000);
    QVERIFY(w->progressBar()->value() > 0);
    // The menu, the clear, the filter panel and the announce interval while it runs.
    rig.openMenu();
    QVERIFY(!rig.action(QStringLiteral("Import"))->isEnabled());
    QVERIFY(rig.action(QStringLiteral("Import Abort "))->isEnabled());
    QVERIFY(!rig.action(QStringLiteral("Search"))->isEnabled());
    QVERIFY(!rig.page.clearButton()->isEnabled());
    const int rows = rig.r().viewCount();
    rig.page.clearGrid();
    QVERIFY(rig.r().viewCount() >= rows);
    QVERIFY(!rig.page.filterPanel()->isEnabled());
    QCOMPARE(rig.settings.histTalkCnt, 3);
    QCOMPARE(rig.op.busyDepth, 1);
    QVERIFY(rig.controller.holdsPage());

    if (how == QLatin1String("button")) {
        QTest::mouseClick(w->abortButton(), Qt::LeftButton);
    } else if (how == QLatin1String("escape")) {
        QTest::keyClick(w, Qt::Key_Escape);
    } else {
        rig.action(QStringLiteral("Import Abort "))->trigger();
    }
    QVERIFY(!rig.r().importing());
    QVERIFY(rig.op.logged(QStringLiteral("Import Aborted by User")));
    const int kept = rig.r().masterCount();
    QVERIFY(kept >= 200 && kept < 20000);
    QVERIFY(!w->isVisible());
    QCOMPARE(rig.page.model().rowCount(), rig.r().viewCount());
    QVERIFY(rig.page.filterPanel()->isEnabled());
    QCOMPARE(rig.settings.histTalkCnt, 1);
    QCOMPARE(rig.op.busyDepth, 0);
    QVERIFY(!rig.controller.holdsPage());
    // Nothing more arrives after the abort.
    QTest::qWait(50);
    QCOMPARE(rig.r().masterCount(), kept);
}

void TestHistoryImportPage::kindNeeded()
{
    ImportRig rig;
    rig.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.page));
    rig.page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&rig.page));
    for (int bit : {1, 2, 4, 8, 16})
        rig.page.kindBox(bit)->setChecked(false);
    rig.chosen = rig.write(QStringLiteral("a.csv"), {label(1, 0)});
    rig.action(QStringLiteral("Import"))->trigger();
    QCOMPARE(rig.op.messageTexts(MessageKind::Warning),
             QStringList{QStringLiteral("You must select at least 1 message type in order to import")});
    QVERIFY(rig.starts.isEmpty());
    QVERIFY(!rig.r().importing());
    QTRY_VERIFY_WITH_TIMEOUT(rig.page.kindBox(2)->hasFocus(), 2000);
}

void TestHistoryImportPage::badDateAndUnreadableFile()
{
    ImportRig rig;
    rig.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.page));
    const QString path = rig.write(QStringLiteral("bad.csv"), {label(1, 0), label(2, 0)},
                                   "3,0,Label,,01:00:00 AM,2/30/2026,00 00 00 00 00 00 00 00 00 00\r\n");
    QVERIFY(rig.import(path));
    QCOMPARE(rig.op.messageTexts(MessageKind::Error), QStringList{HistoryImport::badDateText()});
    QVERIFY(rig.op.logged(HistoryImport::badDateText()));
    QCOMPARE(rig.page.model().rowCount(), 2);
    QVERIFY(!rig.page.importWindow()->isVisible());

    // A file that cannot be read changes nothing.
    const QString missing = rig.dir.filePath(QStringLiteral("gone.csv"));
    rig.chosen = missing;
    rig.action(QStringLiteral("Import"))->trigger();
    QVERIFY(!rig.r().importing());
    QCOMPARE(rig.op.messageTexts(MessageKind::Error).last(), HistoryImport::cannotOpenText(missing, QStringLiteral("no such file")));
    QCOMPARE(rig.page.model().rowCount(), 2);
    QVERIFY(!rig.page.importWindow()->isVisible());
}

void TestHistoryImportPage::unitConnectionClosedFirst()
{
    ImportRig rig;
    sim::SimUnit u = test::plainUnit(0, unitIp);
    QVERIFY(rig.startUnits({u}));
    const int row = rig.enter(u);
    QVERIFY(rig.connectRow(row, 3000));
    udppack *unit = rig.services.units().current();
    QVERIFY(unit && rig.services.connections().isOpen(unit));
    rig.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.page));
    QVERIFY(rig.import(rig.write(QStringLiteral("u.csv"), {label(1, 0)})));
    QVERIFY(rig.services.units().current() == nullptr);
    QVERIFY(!rig.services.connections().isOpen(&rig.tableUnit(row)));
    QCOMPARE(rig.page.model().rowCount(), 1);
    // The connection was closed with the unit's own command.
    bool closed = false;
    for (const auto &c : rig.tcp().commands())
        closed = closed || c.byte == 'C';
    QVERIFY(closed);
}

QTEST_MAIN(TestHistoryImportPage)
#include "tst_historyimportpage.moc"
