// The "Discover List " tab driven through its widgets; scans go to simulated units on loopback.
#include "core/boundedwait.h"
#include "core/settings.h"
#include "discovery/broadcast.h"
#include "discovery/discoverycycle.h"
#include "discovery/discoverylist.h"
#include "discovery/ui/discoverylisttab.h"
#include "recordingoperator.h"
#include "services/unitservices.h"
#include "simfleet.h"
#include "unit/records.h"
#include "unit/unittable.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vork;

namespace {

// Literals for the tables (the build refuses implicit casts from char *).
QString s(const char *text)
{
    return QString::fromLatin1(text);
}

QStringList sl(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << QString::fromLatin1(i);
    return out;
}

struct Rig
{
    Rig()
    {
        services.transport().setLocalIP(QStringLiteral("127.0.0.1"));
        services.transport().setLocalPort(0);
        services.transport().setTimeOut(400);
        tab = std::make_unique<DiscoveryListTab>(op, services.discoveryList(), services.units(), settings);
        tab->resize(800, 200);
        tab->show();
    }
    DiscoveryList &list() { return services.discoveryList(); }
    void type(const QStringList &boxes, const QString &range = QString())
    {
        for (int i = 0; i < 4; ++i)
            tab->box(i)->setText(boxes.value(i));
        tab->rangeToggle()->setChecked(!range.isNull());
        tab->rangeBox()->setText(range);
    }
    void select(const QList<int> &rows)
    {
        tab->listBox()->clearSelection();
        for (int r : rows)
            tab->listBox()->item(r)->setSelected(true);
    }

    RecordingOperator op;
    UnitServices services{op};
    Settings settings;
    std::unique_ptr<DiscoveryListTab> tab;
};

} // namespace

class TestDiscoveryListTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addChecksTheBoxes_data();
    void addChecksTheBoxes();
    void secondAddWarnsOnce();
    void dotMovesToTheNextBox();
    void rangeBoxDoubleClickFills254();
    void clickOnAddressFillsBoxes();
    void selectionEnablesCommands();
    void menuCommands();
    void deleteKeyAsks_data();
    void deleteKeyAsks();
    void saveAndLoadThroughTheButtons();
    void loadOnStartupMark();
    void discoverAllScansTheList();
    void discoverAllWithEmptyList();
};

void TestDiscoveryListTab::addChecksTheBoxes_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("range"); // null: "Range" off
    QTest::addColumn<QString>("entry"); // empty: refused
    QTest::addColumn<QString>("warning");
    const QString invalid = QStringLiteral("Invalid IP address entered");
    QTest::newRow("address") << sl({"10", "1", "2", "7"}) << QString() << s("10.1.2.7") << s("");
    QTest::newRow("star, range off") << sl({"10", "1", "2", "*"}) << QString() << s("10.1.2.*") << s("");
    QTest::newRow("range") << sl({"10", "1", "2", "10"}) << s("40") << s("10.1.2.10:40") << s("");
    QTest::newRow("range of one") << sl({"10", "1", "2", "7"}) << s("7") << s("10.1.2.7:7") << s("");
    QTest::newRow("reversed range") << sl({"10", "1", "2", "250"}) << s("5") << s("")
                                    << s("10.1.2.250:5 is an invalid range");
    QTest::newRow("0 in the first box") << sl({"0", "1", "2", "7"}) << QString() << s("") << invalid;
    QTest::newRow("0 in the third box") << sl({"10", "1", "0", "7"}) << QString() << s("") << invalid;
    QTest::newRow("0 in the range box") << sl({"10", "1", "2", "7"}) << s("0") << s("") << invalid;
    QTest::newRow("empty box") << sl({"10", "", "2", "7"}) << QString() << s("") << invalid;
    QTest::newRow("empty range box") << sl({"10", "1", "2", "7"}) << s("") << s("") << invalid;
    QTest::newRow("letter") << sl({"10", "1b", "2", "7"}) << QString() << s("") << invalid;
    QTest::newRow("star not last") << sl({"10", "*", "2", "7"}) << QString() << s("") << invalid;
    QTest::newRow("over 255") << sl({"10", "1", "300", "7"}) << QString() << s("") << invalid;
    QTest::newRow("range over 255") << sl({"10", "1", "2", "7"}) << s("256") << s("")
                                    << s("10.1.2.7:256 is an invalid range");
    QTest::newRow("leading zero") << sl({"10", "01", "2", "7"}) << QString() << s("") << invalid;
}

void TestDiscoveryListTab::addChecksTheBoxes()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, range);
    QFETCH(QString, entry);
    QFETCH(QString, warning);
    Rig rig;
    rig.type(boxes, range);
    QTest::mouseClick(rig.tab->addButton(), Qt::LeftButton);
    QCOMPARE(rig.list().entries(), entry.isEmpty() ? QStringList{} : QStringList{entry});
    QCOMPARE(rig.tab->listBox()->count(), entry.isEmpty() ? 0 : 1);
    QCOMPARE(rig.op.messageTexts(MessageKind::Warning), warning.isEmpty() ? QStringList{} : QStringList{warning});
}

void TestDiscoveryListTab::secondAddWarnsOnce()
{
    Rig rig;
    rig.type({QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("7")});
    QTest::mouseClick(rig.tab->addButton(), Qt::LeftButton);
    QTest::mouseClick(rig.tab->addButton(), Qt::LeftButton);
    QCOMPARE(rig.list().entries(), QStringList{QStringLiteral("10.1.2.7")});
    QCOMPARE(rig.op.messageTexts(MessageKind::Warning), QStringList{QStringLiteral("10.1.2.7 is already in the list")});
}

void TestDiscoveryListTab::dotMovesToTheNextBox()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.tab.get()));
    rig.tab->rangeToggle()->setChecked(true);
    rig.tab->box(0)->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10."));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1."));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2."));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7."));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("40"));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rig.tab->box(i)->text(), (sl({"10", "1", "2", "7"}).at(i)));
    QCOMPARE(rig.tab->rangeBox()->text(), QStringLiteral("40"));
    // With "Range" off the fourth box keeps the focus and drops the ".".
    rig.tab->rangeToggle()->setChecked(false);
    rig.tab->box(3)->setFocus();
    QTest::keyClicks(rig.tab->box(3), QStringLiteral("."));
    QCOMPARE(QApplication::focusWidget(), rig.tab->box(3));
    QCOMPARE(rig.tab->box(3)->text(), QStringLiteral("7"));
}

void TestDiscoveryListTab::rangeBoxDoubleClickFills254()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.tab.get()));
    QTest::mouseDClick(rig.tab->rangeBox(), Qt::LeftButton);
    QCOMPARE(rig.tab->rangeBox()->text(), QStringLiteral("254"));
}

void TestDiscoveryListTab::clickOnAddressFillsBoxes()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.tab.get()));
    rig.list().setEntries({QStringLiteral("10.1.2.*"), QStringLiteral("192.168.5.20")});
    QListWidget *box = rig.tab->listBox();
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(0)).center());
    QVERIFY(rig.tab->box(0)->text().isEmpty()); // a wildcard is no address
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(1)).center());
    QCOMPARE(rig.tab->box(0)->text(), QStringLiteral("192"));
    QCOMPARE(rig.tab->box(3)->text(), QStringLiteral("20"));
}

void TestDiscoveryListTab::selectionEnablesCommands()
{
    Rig rig;
    rig.list().setEntries({QStringLiteral("10.1.2.7"), QStringLiteral("10.1.2.8")});
    QVERIFY(!rig.tab->deleteSelectedAction()->isEnabled());
    QVERIFY(!rig.tab->discoverSelectedButton()->isEnabled());
    QCOMPARE(rig.tab->editAction()->text(), QStringLiteral("Add New Entry"));
    rig.select({1});
    QVERIFY(rig.tab->deleteSelectedAction()->isEnabled());
    QVERIFY(rig.tab->discoverSelectedButton()->isEnabled());
    QCOMPARE(rig.tab->editAction()->text(), QStringLiteral("Edit Selected Entry"));
    rig.select({0, 1});
    QCOMPARE(rig.tab->editAction()->text(), QStringLiteral("Add New Entry"));
}

void TestDiscoveryListTab::menuCommands()
{
    Rig rig;
    rig.list().setEntries({QStringLiteral("10.1.2.7"), QStringLiteral("10.1.2.8")});
    // Edit the one selected entry; a bad edit is refused.
    rig.select({1});
    rig.op.inputs = {QStringLiteral("10.1.3.*"), QStringLiteral("10.1.3"), QStringLiteral("10.1.4.0:255")};
    rig.tab->editAction()->trigger();
    QCOMPARE(rig.list().entries(), (QStringList{QStringLiteral("10.1.2.7"), QStringLiteral("10.1.3.*")}));
    QCOMPARE(rig.op.inputPrompts.last(), QStringLiteral("Edit Entry|Modify the entry"));
    rig.select({1});
    rig.tab->editAction()->trigger();
    QCOMPARE(rig.list().entries().at(1), QStringLiteral("10.1.3.*"));
    QCOMPARE(rig.op.messageTexts(MessageKind::Warning), QStringList{QStringLiteral("Invalid IP address entered")});
    // Nothing selected: a new entry, 0 allowed in the last three numbers.
    rig.tab->listBox()->clearSelection();
    rig.tab->editAction()->trigger();
    QCOMPARE(rig.op.inputPrompts.last(), QStringLiteral("New Entry|Enter new item"));
    QCOMPARE(rig.list().entries().last(), QStringLiteral("10.1.4.0:255"));

    // Add Discovered Units: each table address once.
    udppack unit;
    unit.ip = QStringLiteral("10.1.2.7");
    unit.mac = QStringLiteral("0050C2490A01");
    rig.services.units().enterAnnouncement(unit, unit.ip);
    unit.ip = QStringLiteral("10.1.9.9");
    unit.mac = QStringLiteral("0050C2490A02");
    rig.services.units().enterAnnouncement(unit, unit.ip);
    rig.tab->addDiscoveredAction()->trigger();
    QCOMPARE(rig.list().entries(), (QStringList{QStringLiteral("10.1.2.7"), QStringLiteral("10.1.3.*"),
                                                QStringLiteral("10.1.4.0:255"), QStringLiteral("10.1.9.9")}));

    // Remove and Delete Selected take the selection without asking.
    rig.select({0});
    QTest::mouseClick(rig.tab->removeButton(), Qt::LeftButton);
    rig.select({0, 2});
    rig.tab->deleteSelectedAction()->trigger();
    QCOMPARE(rig.list().entries(), QStringList{QStringLiteral("10.1.4.0:255")});
    QVERIFY(rig.op.questions.isEmpty());

    // Delete All asks; only Yes empties the list.
    rig.op.answers = {Answer::No, Answer::Yes};
    rig.tab->deleteAllAction()->trigger();
    QCOMPARE(rig.list().count(), 1);
    rig.tab->deleteAllAction()->trigger();
    QCOMPARE(rig.list().count(), 0);
    QCOMPARE(rig.op.questions, (QStringList(2, QStringLiteral("Are you sure you want to delete all"))));
}

void TestDiscoveryListTab::deleteKeyAsks_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("left");
    const QString one = QStringLiteral("Are you sure you want to delete 10.1.2.8 from the discovery list?");
    const QString many = QStringLiteral("Are you sure you want to delete the selected entries from the discovery list?");
    QTest::newRow("one, yes") << QList<int>{1} << int(Answer::Yes) << one << sl({"10.1.2.7", "10.1.2.*"});
    QTest::newRow("one, no") << QList<int>{1} << int(Answer::No) << one << sl({"10.1.2.7", "10.1.2.8", "10.1.2.*"});
    QTest::newRow("two, yes") << QList<int>{0, 2} << int(Answer::Yes) << many << sl({"10.1.2.8"});
    QTest::newRow("two, cancel") << QList<int>{0, 2} << int(Answer::Cancel) << many
                                 << sl({"10.1.2.7", "10.1.2.8", "10.1.2.*"});
}

void TestDiscoveryListTab::deleteKeyAsks()
{
    QFETCH(QList<int>, rows);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QStringList, left);
    Rig rig;
    rig.list().setEntries({QStringLiteral("10.1.2.7"), QStringLiteral("10.1.2.8"), QStringLiteral("10.1.2.*")});
    rig.select(rows);
    rig.op.answers = {Answer(answer)};
    QTest::keyClick(rig.tab->listBox(), Qt::Key_Delete);
    QCOMPARE(rig.op.questions, QStringList{question});
    QCOMPARE(rig.list().entries(), left);
}

void TestDiscoveryListTab::saveAndLoadThroughTheButtons()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Rig rig;
    const QString path = dir.filePath(QStringLiteral("saved.txt"));
    QStringList titles;
    rig.tab->saveChooser = [&](QWidget *, const QString &title, const QString &) {
        titles << title;
        return path;
    };
    rig.tab->openChooser = [&](QWidget *, const QString &title, const QString &) {
        titles << title;
        return path;
    };
    rig.list().setEntries({QStringLiteral("10.1.2.*"), QStringLiteral("10.1.3.10:40")});
    QCOMPARE(rig.tab->saveButton()->toolTip(), QStringLiteral("Save List"));
    QCOMPARE(rig.tab->openButton()->toolTip(), QStringLiteral("Open List"));
    QTest::mouseClick(rig.tab->saveButton(), Qt::LeftButton);
    QCOMPARE(rig.op.messageTexts(MessageKind::Information), QStringList{QStringLiteral("List saved in file ") + path});
    rig.list().clear();
    QCOMPARE(rig.tab->listBox()->count(), 0);
    QTest::mouseClick(rig.tab->openButton(), Qt::LeftButton);
    QCOMPARE(rig.list().entries(), (QStringList{QStringLiteral("10.1.2.*"), QStringLiteral("10.1.3.10:40")}));
    QCOMPARE(rig.tab->listBox()->count(), 2);
    QCOMPARE(rig.tab->listBox()->item(1)->text(), QStringLiteral("10.1.3.10:40"));
    QCOMPARE(titles.size(), 2);
}

void TestDiscoveryListTab::loadOnStartupMark()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("start.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("10.1.7.*\r\n");
    f.close();
    Rig rig;
    QString chosen;
    QString title;
    rig.tab->openChooser = [&](QWidget *, const QString &t, const QString &) {
        title = t;
        return chosen;
    };
    // Cancelled: no mark.
    rig.tab->loadOnStartAction()->trigger();
    QVERIFY(!rig.tab->loadOnStartAction()->isChecked());
    QVERIFY(!rig.settings.loadOnStart);
    QCOMPARE(title, DiscoveryListTab::startupTitle());
    // A file: loaded, and the start-up file.
    chosen = path;
    rig.tab->loadOnStartAction()->trigger();
    QVERIFY(rig.tab->loadOnStartAction()->isChecked());
    QVERIFY(rig.settings.loadOnStart);
    QCOMPARE(rig.settings.loadOnStartFile, path);
    QCOMPARE(rig.list().entries(), QStringList{QStringLiteral("10.1.7.*")});
    // Cleared again without a dialog.
    title.clear();
    rig.tab->loadOnStartAction()->trigger();
    QVERIFY(!rig.settings.loadOnStart);
    QVERIFY(title.isEmpty());
}

void TestDiscoveryListTab::discoverAllScansTheList()
{
    sim::SimFleet fleet;
    fleet.add(sim::demoUnit(0, QHostAddress(QStringLiteral("127.0.46.2"))));
    fleet.add(sim::demoUnit(1, QHostAddress(QStringLiteral("127.0.46.5"))));
    QString why;
    QVERIFY2(fleet.start({}, &why), qPrintable(why));
    Rig rig;
    rig.list().setEntries({QStringLiteral("127.0.46.1:3"), QStringLiteral("127.0.46.5")});
    udppack stale;
    stale.ip = QStringLiteral("10.9.9.9");
    rig.services.units().enterAnnouncement(stale, stale.ip);
    QSignalSpy finished(&rig.list(), &DiscoveryList::scanFinished);
    QTest::mouseClick(rig.tab->discoverAllButton(), Qt::LeftButton);
    QCOMPARE(rig.op.busyDepth, 1); // the busy cursor while addresses remain
    QCOMPARE(rig.tab->listBox()->selectedItems().size(), 2); // every entry selected
    QVERIFY(finished.wait(3000));
    QCOMPARE(rig.op.busyDepth, 0);
    QVERIFY(wait::until([&] { return rig.services.units().count() == 2; }, 3000));
    QCOMPARE(rig.services.units().findByIP(QStringLiteral("10.9.9.9")), -1); // the table was emptied first

    // Discover Selected: only the selected entry's addresses.
    rig.op.logs.clear();
    rig.select({1});
    QTest::mouseClick(rig.tab->discoverSelectedButton(), Qt::LeftButton);
    QVERIFY(finished.size() == 2 || finished.wait(3000));
    QVERIFY(rig.op.logged(QStringLiteral("Unicast sent to 127.0.46.5")));
    QVERIFY(!rig.op.logged(QStringLiteral("Unicast sent to 127.0.46.2")));
    QCOMPARE(rig.op.busyDepth, 0);
}

void TestDiscoveryListTab::discoverAllWithEmptyList()
{
    Rig rig;
    QTest::mouseClick(rig.tab->discoverAllButton(), Qt::LeftButton);
    QCOMPARE(rig.op.messageTexts(MessageKind::Warning),
             QStringList{QStringLiteral("Discovery list is empty - discovery aborted")});
    QCOMPARE(rig.op.busyDepth, 0);
    QVERIFY(!rig.list().scanning());
}

QTEST_MAIN(TestDiscoveryListTab)
#include "tst_discoverylisttab.moc"
