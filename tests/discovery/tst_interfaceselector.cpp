// "Interface": the choice of local address, the stored choice and the rebind, on loopback.
#include "core/boundedwait.h"
#include "discovery/broadcast.h"
#include "discovery/discoverycycle.h"
#include "discovery/discoverylist.h"
#include "discovery/ui/interfaceselector.h"
#include "recordingoperator.h"
#include "services/unitservices.h"
#include "simfleet.h"
#include "simunitserver.h"
#include "unit/unittable.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

using namespace vork;

class TestInterfaceSelector : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storedChoice_data();
    void storedChoice();
    void noInterfaceLeavesTheAddressUnset();
    void pickRebindsAndAnswersFollow();
};

void TestInterfaceSelector::storedChoice_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("bound");
    QTest::newRow("one of the choices") << "127.0.47.200" << "127.0.47.200";
    QTest::newRow("gone since") << "10.9.9.9" << "127.0.0.1";
    QTest::newRow("nothing stored") << "" << "127.0.0.1";
    QTest::newRow("part of a choice") << "127.0.0" << "127.0.0.1";
}

void TestInterfaceSelector::storedChoice()
{
    QFETCH(QString, stored);
    QFETCH(QString, bound);
    RecordingOperator op;
    TBroadcast transport(op);
    transport.setLocalPort(0);
    InterfaceSelector selector(op, transport, {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.47.200")});
    QSignalSpy picked(&selector, &InterfaceSelector::picked);
    QCOMPARE(transport.LocalIP(), QStringLiteral("127.0.0.1")); // the first, until the stored one is applied
    selector.applyStored(stored);
    QCOMPARE(transport.LocalIP(), bound);
    QCOMPARE(selector.choice()->currentText(), bound);
    QVERIFY(transport.bound());
    QCOMPARE(picked.size(), 0); // applying the stored choice writes nothing
    QVERIFY(op.tones.isEmpty());
}

void TestInterfaceSelector::noInterfaceLeavesTheAddressUnset()
{
    RecordingOperator op;
    TBroadcast transport(op);
    InterfaceSelector selector(op, transport, {});
    QCOMPARE(selector.choice()->count(), 0);
    QVERIFY(transport.LocalIP().isEmpty());
}

void TestInterfaceSelector::pickRebindsAndAnswersFollow()
{
    sim::SimFleet fleet;
    fleet.add(sim::demoUnit(0, QHostAddress(QStringLiteral("127.0.47.2"))));
    QString why;
    QVERIFY2(fleet.start({}, &why), qPrintable(why));
    QSignalSpy heard(&fleet.server(0), &sim::SimUnitServer::datagramReceived);

    RecordingOperator op;
    UnitServices services(op);
    TBroadcast &transport = services.transport();
    transport.setLocalPort(0);
    transport.setTimeOut(300);
    InterfaceSelector selector(op, transport, {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.47.200")});
    QSignalSpy picked(&selector, &InterfaceSelector::picked);
    services.cycle().setUseList(true);
    services.discoveryList().setEntries({QStringLiteral("127.0.47.2")});

    for (const QString &local : {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.47.200")}) {
        selector.choice()->setCurrentText(local);
        Q_EMIT selector.choice()->activated(selector.choice()->currentIndex());
        QCOMPARE(transport.LocalIP(), local);
        QCOMPARE(picked.last().first().toString(), local);
        QCOMPARE(op.tones.last(), Tone::CheckBox);
        QVERIFY(services.cycle().start());
        QVERIFY(wait::until([&] { return !services.cycle().collecting(); }, 3000));
        // The query leaves from the chosen address and the answer comes back to it.
        QCOMPARE(heard.last().at(1).toString(), local);
        QCOMPARE(services.units().count(), 1);
    }
    QCOMPARE(picked.size(), 2);
}

QTEST_MAIN(TestInterfaceSelector)
#include "tst_interfaceselector.moc"
