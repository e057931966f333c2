#pragma once

// Simulated units on loopback, entered in a unit table and selected, with a
// monitor session over them.
#include "monitor/monitorpagecontroller.h"
#include "simmonitorhandler.h"
#include "simrig.h"

namespace vork::test {

// Unit n on 127.0.<net>.<n + 2>: each test program keeps to its own net.
inline sim::SimUnit monitorUnit(int n, int readers, int net = 17)
{
    sim::SimUnit u = plainUnit(n, QStringLiteral("127.0.%1.%2").arg(net).arg(n + 2));
    u.readers = static_cast<std::uint8_t>(readers);
    u.monitor.intervalMs = 20;
    u.monitor.burst = 4;
    return u;
}

struct Rig : SimRig
{
    Rig() : controller(services), session(controller.session()) {}
    // The units in the fleet (started) and in the table; listed are in the table only.
    bool start(const QList<sim::SimUnit> &running, const QList<sim::SimUnit> &listedOnly = {})
    {
        if (!running.isEmpty() && !startUnits(running))
            return false;
        // Monitor mode is for the selected units (and the connected one).
        for (const sim::SimUnit &u : running + listedOnly)
            enter(u, true);
        return true;
    }
    sim::SimMonitorHandler *monitorOf(int i) { return tcp(i).findChild<sim::SimMonitorHandler *>(); }
    udppack &unit(const QString &ip) { return tableUnit(ip); }
    // The active list's addresses, in the order monitor mode walks them.
    QStringList activeOrder()
    {
        QStringList out;
        for (int i = 0; i < services.units().activeCount(); ++i)
            out << services.units().active(i)->ip;
        return out;
    }

    MonitorPageController controller;
    MonitorSession &session;
};

} // namespace vork::test
