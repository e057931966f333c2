// The grids' exports through the real window beside a simulated unit on loopback: the unit list
// from the DISCOVER page, the monitor's scroll grid, and "Export History Records", which the
// DISCOVER page offers and the history feature carries out. The exports share one folder.
#include "history/historypagecontroller.h"
#include "history/historyretrieval.h"
#include "history/ui/historyexportflow.h"
#include "history/ui/historyfilterdialog.h"
#include "history/ui/historypage.h"
#include "monitor/monitorpagecontroller.h"
#include "monitor/ui/monitorpage.h"
#include "monitor/ui/monitorscrollgrid.h"
#include "windowrig.h"

#include <QDir>
#include <QPushButton>
#include <QTimer>

using namespace vork;

namespace {

QList<QByteArray> fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = f.readAll();
    if (!all.endsWith("\r\n"))
        return {QByteArrayLiteral("<no CR LF at the end>")};
    all.chop(2);
    return all.split('\n');
}

template <class Page>
Page *pageOf(WindowRig &rig, vork::Page which)
{
    return qobject_cast<Page *>(rig.window->pages()->widget(rig.window->pageIndex(which)));
}

} // namespace

class TestExports : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unitListAndMonitor();
    void exportHistoryRecordsFromDiscover();
};

void TestExports::unitListAndMonitor()
{
    WindowRig rig(QStringLiteral("127.0.46.2"));
    QVERIFY(rig.ready());
    DiscoverPage *discover = rig.window->discoverPage();
    const QString listPath = rig.dir.filePath(QStringLiteral("list.csv"));
    QStringList proposals;
    discover->chooseExportPath = [&](const QString &proposal) {
        proposals << proposal;
        return listPath;
    };
    QTest::mouseClick(discover->exportButton(), Qt::LeftButton);
    QCOMPARE(proposals.size(), 1);
    QVERIFY2(QFileInfo(proposals.first()).fileName().startsWith(QStringLiteral("DL.")), qPrintable(proposals.first()));
    const QList<QByteArray> list = fileLines(listPath);
    QCOMPARE(list.size(), 2); // the header, one unit
    // From the second column on: the description first, no selection column.
    QVERIFY2(list.at(1).startsWith(QByteArray(rig.description.toLatin1() + ',')), list.at(1).constData());
    QVERIFY(list.at(1).contains("127.0.46.2"));

    // The monitor's rows, into the folder the unit list went to.
    rig.openPage(pages::monitor);
    auto *monitor = pageOf<MonitorPage>(rig, pages::monitor);
    QVERIFY(monitor);
    QAbstractItemModel *scroll = monitor->scrollGrid()->model();
    QVERIFY(wait::until([&] { return scroll->rowCount() >= 2; }, 10000));
    QString monitorProposal;
    const QString monitorPath = rig.dir.filePath(QStringLiteral("monitor.csv"));
    monitor->chooseExportPath = [&](const QString &proposal) {
        monitorProposal = proposal;
        return monitorPath;
    };
    QVERIFY(monitor->exportButton()->isVisible());
    QTest::mouseClick(monitor->exportButton(), Qt::LeftButton);
    QCOMPARE(QFileInfo(monitorProposal).absolutePath(), QFileInfo(listPath).absolutePath());
    QVERIFY2(QFileInfo(monitorProposal).fileName().startsWith(QStringLiteral("M.") + rig.window->units().unit(0).mac),
             qPrintable(monitorProposal));
    const QList<QByteArray> rows = fileLines(monitorPath);
    QVERIFY(rows.size() >= 3);
    QCOMPARE(rows.first(), QByteArray("Rec,Rdr,Type,Value,Time Stamp,Date Stamp,MAC address,IP address\r"));
    QCOMPARE(rows.at(1).split(',').size(), 8);
    QVERIFY(rows.at(1).contains("127.0.46.2"));
    QVERIFY(rig.messages.isEmpty());
}

void TestExports::exportHistoryRecordsFromDiscover()
{
    WindowRig rig(QStringLiteral("127.0.46.3"));
    QVERIFY(rig.ready());
    DiscoverPage *discover = rig.window->discoverPage();
    auto *history = pageOf<HistoryPage>(rig, pages::history);
    QVERIFY(history);
    const QString path = rig.dir.filePath(QStringLiteral("all.csv"));
    history->exportFlow().choosePath = [&](const QString &) { return path; };
    history->askUploadChoice = [](QWidget *) { return UploadChoice::Keep; };
    QTimer::singleShot(0, history, [history] { history->filterDialog()->accept(); });

    QPushButton *toggle = discover->exportHistoryButton();
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(wait::until([&] { return !toggle->isChecked(); }, 20000));
    QVERIFY(!history->exportAllRunning());
    const QList<QByteArray> lines = fileLines(path);
    const int records = history->retrieval().viewCount();
    QVERIFY(records > 0);
    QCOMPARE(lines.size(), 18 + 13 + 2 + records);
    QCOMPARE(rig.messages, QStringList{HistoryExportFlow::completeText()});
    // The toggle's "Click to Abort" went with it.
    QVERIFY(toggle->toolTip().isEmpty());
}

QTEST_MAIN(TestExports)
#include "tst_exports.moc"
