#pragma once

// Simulated units in the fleet and the table, with a monitor session that puts
// them into monitor mode, for the monitor page's tools.
#include "monitor/monitorsession.h"
#include "simmonitorhandler.h"
#include "simrig.h"
#include "unit/eventrecord.h"

namespace monitorrig {

// A unit without login on 127.0.N.(n + 2), no live records unless asked for.
inline vork::sim::SimUnit unit(int net, int n, int readers)
{
    vork::sim::SimUnit u = vork::test::plainUnit(n, QStringLiteral("127.0.%1.%2").arg(net).arg(n + 2));
    u.readers = static_cast<std::uint8_t>(readers);
    u.monitor.intervalMs = 600000;
    return u;
}

// A live label record of a reader, as a unit sends it.
inline QByteArray labelRecord(int reader, int label)
{
    vork::DataPack p;
    p.typ = std::uint8_t(vork::DataPackKind::Label);
    p.rdr = static_cast<std::uint8_t>(reader);
    p.month = 5, p.day = 4, p.cent = 20, p.year = 26, p.hr = 10;
    p.data[0] = static_cast<std::uint8_t>(label & 0xFF);
    p.data[1] = static_cast<std::uint8_t>(label >> 8);
    return QByteArray("M") + vork::encodeDataPack(p);
}

struct Rig : vork::test::SimRig
{
    Rig() : session(services) {}
    bool start(const QList<vork::sim::SimUnit> &units)
    {
        return startUnits(units, true, true) && session.monitorOn() == units.size();
    }
    vork::udppack &unit(const QString &ip) { return tableUnit(ip); }
    // What the unit received after monitor mode went on.
    QByteArray afterMonitor(int i)
    {
        const QByteArray got = tcp(i).received();
        const qsizetype m = got.indexOf('M');
        return m < 0 ? QByteArray() : got.mid(m + 1);
    }

    vork::MonitorSession session;
};

} // namespace monitorrig
