#pragma once

// Simulated units for flash runs: the units, the table entries a discovery would
// make, a reachability check that follows the fleet, and the run's bounds shortened
// so that every failure case ends in a fraction of the real time.
#include "discovery/broadcast.h"
#include "fakepingers.h"
#include "flash/flashrun.h"
#include "flash/heximage.h"
#include "simrig.h"

#include <QDateTime>
#include <QStringList>

namespace vork::test {

// Answers while the simulated unit at the address is up: a reboot is seen as silence.
using SimPinger = FleetPinger<sim::SimFleet>;

inline sim::SimUnit flashUnit(const QString &address)
{
    sim::SimUnit u = plainUnit(0, address); // no login; below 5.0.0 so the model check runs
    u.readers = 1;
    u.restartSilenceMs = 300;
    u.flash.eraseMs = 20;
    return u;
}

// The run's clock, pinned, and the stamps it gives the summary.
const QDateTime fixedNow(QDate(2024, 3, 5), QTime(14, 7, 9));
const QString stamp = QStringLiteral("02:07:09 PM");
const QString dateStamp = QStringLiteral("03/05/2024");

inline FlashRun::Timings shortTimings()
{
    FlashRun::Timings t;
    t.connectMs = 3000;
    t.eraseAckSeconds = 3;
    t.lineDeadlineMs = 600;
    t.abortGraceMs = 300;
    t.abortAckSeconds = 2;
    t.rebootPauseMs = 50;
    t.rebootTicks = 150;
    t.rebootTickMs = 10;
    t.pingEveryTicks = 10;
    t.queryWaitMs = 1500;
    t.bootLoaderPauseMs = 10;
    t.speedStepMs = 5;
    return t;
}

// What a unit receives for the image's lines.
inline QByteArray wire(const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines)
        out += paddedFlashLine(l);
    return out;
}

struct FlashRig : SimRig
{
    FlashRig()
    {
        auto pinger = std::make_unique<SimPinger>(fleet);
        pings = pinger.get();
        services.setPinger(std::move(pinger));
        services.transport().setLocalPort(0);
    }
    // The units running and in the table as announced; selected when asked.
    void start(const QList<sim::SimUnit> &units, bool selected)
    {
        started = startUnits(units);
        for (int k = 0; started && k < fleet.size(); ++k)
            enterAnnounced(k, selected);
    }
    // The run's bounds shortened and its clock pinned.
    static void shorten(FlashRun &run)
    {
        run.setTimings(shortTimings());
        run.setClock([] { return fixedNow; });
    }

    SimPinger *pings = nullptr;
    bool started = false;
};

} // namespace vork::test
