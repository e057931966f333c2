// Page change refusals, forced returns, and the order of leave and enter actions.
#include "fakepingers.h"
#include "connection/connectionmanager.h"
#include "connection/operation.h"
#include "connection/unitclient.h"
#include "core/boundedwait.h"
#include "core/pinger.h"
#include "netstat/netstatpagecontroller.h"
#include "recordingoperator.h"
#include "services/pagerules.h"
#include "services/unitservices.h"
#include "unit/unittable.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <vector>

using namespace vork;

namespace {

// Pages by their captions; the window's real order does not matter to the rules.
const Page Discover = pages::discover;
const Page Monitor{"MONITOR"};
const Page History{"HISTORY"};
const Page Flash{"FLASH"};
const Page Setup{"SETUP"};
const Page Help{"HELP"};
const std::vector<Page> fakePages = {Discover, Monitor, History, Flash, Setup, Help};
int indexOf(Page p)
{
    for (std::size_t i = 0; i < fakePages.size(); ++i)
        if (fakePages[i] == p)
            return int(i);
    return -1;
}

// A page's controller that records what the rules ask of it.
class FakePage : public PageController
{
public:
    FakePage(Page p, QStringList &calls) : m_page(p), m_calls(calls) {}
    Page page() const override { return m_page; }
    bool allowsChange(Page, Page) override { return !refuses; }
    bool holdsPage() const override { return holds; }
    QString closeRefusal() const override { return holds ? QStringLiteral("busy ") + m_page.caption() : QString(); }
    void pageChanged(Page, Page to) override { m_calls << m_page.caption() + QStringLiteral(" heard ") + to.caption(); }
    void left(Page) override { m_calls << QStringLiteral("leave ") + m_page.caption(); }
    void entered(Page) override { m_calls << QStringLiteral("enter ") + m_page.caption(); }
    void closingUnit() override { m_calls << QStringLiteral("closing ") + m_page.caption(); }

    bool refuses = false;
    bool holds = false;

private:
    Page m_page;
    QStringList &m_calls;
};

struct Fixture
{
    Fixture() : services(op), rules(services), netstat(services)
    {
        services.setPinger(std::make_unique<Reachable>());
        for (Page p : fakePages) {
            pages.push_back(std::make_unique<FakePage>(p, calls));
            rules.add(*pages.back());
        }
        rules.add(netstat);
    }
    FakePage &page(int index) { return *pages[static_cast<std::size_t>(index)]; }
    void addCurrentUnit(const QString &address = QStringLiteral("10.0.0.9"))
    {
        udppack a;
        a.mac = QStringLiteral("0050C2000001");
        services.units().enterAnnouncement(a, address);
        services.units().setCurrent(&services.units().unit(0));
    }
    // The current unit connected to a listener on loopback.
    bool connectCurrent(QTcpServer &server, const QString &address)
    {
        if (!server.listen(QHostAddress(address), commandPort))
            return false;
        addCurrentUnit(address);
        return services.connections().connectCurrent(2000);
    }
    QStringList heard() const { return calls.filter(QStringLiteral(" heard ")); }
    QStringList actions() const
    {
        QStringList out;
        for (const QString &c : calls)
            if (!c.contains(QStringLiteral(" heard ")))
                out << c;
        return out;
    }

    RecordingOperator op;
    UnitServices services;
    PageRules rules;
    NetstatPageController netstat; // the real one: its rule is what a test checks
    QStringList calls;
    std::vector<std::unique_ptr<FakePage>> pages;
};

} // namespace

class TestPageRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void requests_data();
    void requests();
    void noChangeWhileAnOperationRuns();
    void leavingNsRestoresOrClearsPanels();
    void heldPagesComeBack_data();
    void heldPagesComeBack();
    void leaveActionsNeedACurrentUnit();
    void everyPageHearsOfEveryChange();
    void closingTheUnitLeavesTheShowingPagesMode();
};

void TestPageRules::requests_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("refusing"); // -1: none
    QTest::addColumn<int>("holding");  // -1: none
    QTest::addColumn<bool>("allowed");
    const int none = -1;
    QTest::newRow("free change") << indexOf(Discover) << indexOf(Setup) << none << none << true;
    QTest::newRow("same page") << indexOf(Setup) << indexOf(Setup) << indexOf(History) << none << true;
    QTest::newRow("any page may refuse") << indexOf(Discover) << indexOf(Setup) << indexOf(History) << none
                                         << false;
    QTest::newRow("a held page is not left") << indexOf(Flash) << indexOf(Discover) << none << indexOf(Flash)
                                             << false;
    QTest::newRow("a held page holds every page") << indexOf(Discover) << indexOf(Setup) << none
                                                  << indexOf(Flash) << false;
}

void TestPageRules::requests()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, refusing);
    QFETCH(int, holding);
    QFETCH(bool, allowed);
    Fixture f;
    if (refusing >= 0)
        f.page(refusing).refuses = true;
    if (holding >= 0)
        f.page(holding).holds = true;
    QCOMPARE(f.rules.requestChange(fakePages[from], fakePages[to]), allowed);
    QCOMPARE(f.rules.anyHeld(), holding >= 0);
    QCOMPARE(f.rules.closeRefusal().isEmpty(), holding < 0);
    QVERIFY(f.actions().isEmpty()); // a request runs no leave or enter action
}

void TestPageRules::noChangeWhileAnOperationRuns()
{
    Fixture f;
    {
        ScopedOperation running(f.services.operations(), f.op, QStringLiteral("Checksum"));
        QVERIFY(running.admitted());
        QVERIFY(!f.rules.requestChange(Discover, Setup));
        QVERIFY(f.op.logged(OperationGate::refusalText(QStringLiteral("Page change"), QStringLiteral("Checksum"))));
    }
    QVERIFY(f.rules.requestChange(Discover, Setup));
}

void TestPageRules::leavingNsRestoresOrClearsPanels()
{
    Fixture f;
    QTcpServer server;
    QVERIFY(f.connectCurrent(server, QStringLiteral("127.0.67.1")));
    for (int p = 0; p < statusPanelCount; ++p)
        f.op.setPanel(p, QStringLiteral("text"));
    QVERIFY(f.rules.requestChange(pages::netstat, Discover));
    QCOMPARE(f.op.panels[1], QStringLiteral("Connected to 127.0.67.1"));
    QCOMPARE(f.op.panels[2], QStringLiteral("text"));

    f.services.connections().existingClient(f.services.units().unit(0))->close();
    QVERIFY(f.rules.requestChange(pages::netstat, Discover));
    for (int p : {1, 2, 3, 5})
        QVERIFY(f.op.panels[p].isEmpty());
    QCOMPARE(f.op.panels[0], QStringLiteral("text"));
}

void TestPageRules::heldPagesComeBack_data()
{
    QTest::addColumn<int>("holding"); // -1: none
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("shown");
    QTest::newRow("idle") << -1 << indexOf(Setup) << indexOf(Setup);
    QTest::newRow("history retrieval") << indexOf(History) << indexOf(Setup) << indexOf(History);
    QTest::newRow("flash") << indexOf(Flash) << indexOf(Discover) << indexOf(Flash);
}

void TestPageRules::heldPagesComeBack()
{
    QFETCH(int, holding);
    QFETCH(int, to);
    QFETCH(int, shown);
    Fixture f;
    f.addCurrentUnit();
    if (holding >= 0)
        f.page(holding).holds = true;
    QCOMPARE(f.rules.changed(Discover, fakePages[to]), fakePages[shown]);
    // A forced return runs no leave or enter action at all.
    if (shown == to)
        QCOMPARE(f.actions(), (QStringList{QStringLiteral("leave DISCOVER"), QStringLiteral("enter ") + fakePages[to].caption()}));
    else
        QVERIFY(f.actions().isEmpty());
}

void TestPageRules::leaveActionsNeedACurrentUnit()
{
    Fixture f;
    f.rules.changed(Setup, Monitor);
    QCOMPARE(f.actions(), QStringList{QStringLiteral("enter MONITOR")});

    f.addCurrentUnit();
    f.calls.clear();
    f.rules.changed(Setup, History);
    QCOMPARE(f.actions(), (QStringList{QStringLiteral("leave SETUP"), QStringLiteral("enter HISTORY")}));
    QCOMPARE(f.rules.current(), History);

    // Opened again for a new current unit: entered once more, nothing left.
    f.calls.clear();
    f.rules.changed(History, History);
    QCOMPARE(f.actions(), QStringList{QStringLiteral("enter HISTORY")});
}

void TestPageRules::everyPageHearsOfEveryChange()
{
    Fixture f;
    f.addCurrentUnit();
    f.rules.changed(Monitor, Discover);
    const int count = int(fakePages.size());
    QCOMPARE(f.heard().size(), count);
    // Heard before anything is left or entered.
    QVERIFY(f.calls.indexOf(QStringLiteral("leave MONITOR")) >= count);
    QCOMPARE(f.services.units().psvrks(0), &f.services.units().unit(0)); // the discovery list was rebuilt
}

void TestPageRules::closingTheUnitLeavesTheShowingPagesMode()
{
    Fixture f;
    QTcpServer server;
    QVERIFY(f.connectCurrent(server, QStringLiteral("127.0.67.2")));
    f.rules.changed(Discover, Setup);
    f.calls.clear();
    f.services.connections().closeCurrent();
    QCOMPARE(f.actions(), QStringList{QStringLiteral("closing SETUP")});
}

QTEST_GUILESS_MAIN(TestPageRules)
#include "tst_pagerules.moc"
