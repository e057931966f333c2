#pragma once

// Simulated units in the test's own process, and the program's unit services
// over them with a recording operator: the rig most unit tests stand on.
#include "core/boundedwait.h"
#include "recordingoperator.h"
#include "services/unitservices.h"
#include "simcommandserver.h"
#include "simfleet.h"
#include "unit/unittable.h"

#include <QHostAddress>
#include <QList>
#include <QString>

namespace vork::test {

// Demo unit n on address with firmware 3.0.0 and model 0: it expects no login,
// so the command bytes are all it hears.
sim::SimUnit plainUnit(int n, const QString &address);

// A fleet that keeps why it did not start, so a test can say so in one line:
//   test::SimUnits fleet({unit});
//   QVERIFY2(fleet.started(), qPrintable(fleet.error()));
class SimUnits : public sim::SimFleet
{
public:
    SimUnits() = default;
    explicit SimUnits(const QList<sim::SimUnit> &units, const sim::SimUnitServer::Options &options = {})
    {
        startUnits(units, options);
    }
    // Adds the units and starts the whole fleet; on failure the reason is kept and warned about.
    bool startUnits(const QList<sim::SimUnit> &units = {}, const sim::SimUnitServer::Options &options = {});
    bool started() const { return m_started; }
    const QString &error() const { return m_error; }

private:
    bool m_started = false;
    QString m_error;
};

// Simulated units and the unit services a test drives them with. Every host
// answers the reachability check unless the test sets its own pinger.
struct SimRig
{
    SimRig();
    // Starts the units; entered also puts each in the unit table as it announces itself.
    bool startUnits(const QList<sim::SimUnit> &units, bool entered = false, bool selected = false);
    // The unit in the table as it announces itself (its record at run time 0); its row.
    int enter(const sim::SimUnit &unit, bool selected = false);
    // Fleet unit i in the table as its announcement decodes, the way a discovery enters it.
    int enterAnnounced(int i, bool selected = false);
    // Makes the table's row the current unit and connects to it within ms.
    bool connectRow(int row, int ms = 3000);
    udppack &tableUnit(int row) { return services.units().unit(row); }
    udppack &tableUnit(const QString &ip) { return services.units().unit(services.units().findByIP(ip)); }
    sim::SimCommandServer &tcp(int i = 0) { return fleet.server(i).tcp(); }
    bool waitLogged(const QString &line, int ms = 3000)
    {
        return wait::until([&] { return op.logs.contains(line); }, ms);
    }
    // Discovery on loopback: from 127.0.0.1, every query to each entry of targets (the
    // discovery list at each search), never to the broadcast address.
    void searchTargets(int timeOutMs);

    RecordingOperator op;
    UnitServices services{op};
    SimUnits fleet;
    QStringList targets;
};

} // namespace vork::test
