#include "simrig.h"

#include "connection/connectionmanager.h"
#include "discovery/broadcast.h"
#include "discovery/discoverycycle.h"
#include "discovery/discoverylist.h"
#include "fakepingers.h"
#include "unit/announcement.h"

#include <QDateTime>

#include <memory>

namespace vork::test {

sim::SimUnit plainUnit(int n, const QString &address)
{
    sim::SimUnit u = sim::demoUnit(n, QHostAddress(address));
    u.version = {3, 0, 0};
    u.model = 0;
    return u;
}

bool SimUnits::startUnits(const QList<sim::SimUnit> &units, const sim::SimUnitServer::Options &options)
{
    for (const sim::SimUnit &u : units)
        add(u);
    m_error.clear();
    m_started = start(options, &m_error);
    if (!m_started)
        qWarning("%s", qPrintable(m_error));
    return m_started;
}

SimRig::SimRig()
{
    services.setPinger(std::make_unique<Reachable>());
}

bool SimRig::startUnits(const QList<sim::SimUnit> &units, bool entered, bool selected)
{
    if (!fleet.startUnits(units))
        return false;
    if (entered)
        for (const sim::SimUnit &u : units)
            enter(u, selected);
    return true;
}

int SimRig::enter(const sim::SimUnit &unit, bool selected)
{
    UnitTable &table = services.units();
    const int row = table.enterAnnouncement(unit.record(QDateTime::currentDateTime(), 0), unit.address.toString());
    if (selected)
        table.unit(row).selected = true;
    return row;
}

int SimRig::enterAnnounced(int i, bool selected)
{
    udppack announced;
    decodeAnnouncement(fleet.server(i).announcement(), announcement::fullSize, announced);
    UnitTable &table = services.units();
    const int row = table.enterAnnouncement(announced, fleet.server(i).unit().address.toString());
    if (selected)
        table.unit(row).selected = true;
    return row;
}

bool SimRig::connectRow(int row, int ms)
{
    UnitTable &table = services.units();
    table.setCurrent(&table.unit(row));
    return services.connections().connectCurrent(ms);
}

void SimRig::searchTargets(int timeOutMs)
{
    TBroadcast &transport = services.transport();
    transport.setLocalIP(QStringLiteral("127.0.0.1"));
    transport.setLocalPort(0);
    transport.setTimeOut(timeOutMs);
    services.cycle().setUseList(true);
    // The discovery list holds targets as the test left them when a search starts.
    QObject::connect(&services.cycle(), &DiscoveryCycle::started, &services,
                     [this] { services.discoveryList().setEntries(targets); });
}

} // namespace vork::test
