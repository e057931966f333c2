#pragma once

#include "core/boundedwait.h"
#include "discovery/broadcast.h"
#include "discovery/discoverycycle.h"
#include "simrig.h"

#include <QHostAddress>


// A discovery cycle whose queries go to simulated units on loopback, one
// query per unit, never to the broadcast address.
class LoopbackCycle : public vork::test::SimRig
{
public:
    explicit LoopbackCycle(int timeOutMs) { searchTargets(timeOutMs); }

    void addUnit(const vork::sim::SimUnit &u)
    {
        fleet.add(u);
        targets.append(u.address.toString());
    }
    bool startFleet() { return fleet.startUnits(); }
    // One whole cycle; false when the window never ended.
    bool run()
    {
        if (!cycle->start())
            return false;
        return vork::wait::until([this] { return !cycle->collecting(); }, 5000);
    }

    vork::TBroadcast *transport = &services.transport();
    vork::UnitTable *units = &services.units();
    vork::DiscoveryCycle *cycle = &services.cycle();
};
