// A discovery list of 256 wildcards (65,024 addresses, a /16) sent on loopback: time, memory and
// the longest the event loop waited, beside a minimal sender of the same datagrams (the floor).
// One simulated unit inside the range shows the sends arrive.
#include "cli/consoleoperator.h"
#include "core/boundedwait.h"
#include "discovery/broadcast.h"
#include "discovery/discoverylist.h"
#include "discovery/unicast.h"
#include "simfleet.h"
#include "simunitserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <QUdpSocket>

using namespace vork;

namespace {

// Peak resident memory so far, in KB.
qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The longest gap between ticks of a 5 ms timer while work runs: how long the window stalls.
struct StallWatch
{
    QTimer timer;
    QElapsedTimer since;
    qint64 worst = 0;
    StallWatch()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            worst = qMax(worst, since.restart());
        });
    }
    void start()
    {
        worst = 0;
        since.start();
        timer.start();
    }
    void stop()
    {
        worst = qMax(worst, since.elapsed());
        timer.stop();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString base = QStringLiteral("127.60.");
    const QHostAddress unitAddress(QStringLiteral("127.60.200.9"));

    sim::SimFleet fleet;
    fleet.add(sim::demoUnit(0, unitAddress));
    QString error;
    if (!fleet.start({}, &error)) {
        out << "cannot start the simulated unit: " << error << Qt::endl;
        return 2;
    }
    int heard = 0;
    QObject::connect(&fleet.server(0), &sim::SimUnitServer::datagramReceived, [&] { ++heard; });

    QStringList entries;
    for (int n = 0; n < 256; ++n)
        entries << base + QString::number(n) + QStringLiteral(".*");
    const QByteArray query = unicast::query();
    StallWatch stall;

    // The floor: one socket, the same addresses, a yield after each send. Run before and after
    // the list, so neither side alone pays for a cold start.
    qint64 floorMs = 0;
    qint64 floorStall = 0;
    int floorSent = 0;
    const auto runFloor = [&] {
        floorSent = 0;
        QUdpSocket socket;
        socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QElapsedTimer t;
        stall.start();
        t.start();
        for (const QString &e : std::as_const(entries)) {
            const QString prefix = e.chopped(1);
            for (int h = 1; h <= 254; ++h) {
                if (socket.writeDatagram(query, QHostAddress(prefix + QString::number(h)), 3010) == query.size())
                    ++floorSent;
                QCoreApplication::processEvents();
            }
        }
        const qint64 ms = t.elapsed();
        stall.stop();
        if (floorMs == 0 || ms < floorMs) {
            floorMs = ms;
            floorStall = stall.worst;
        }
    };
    runFloor();
    wait::delay(200);
    const int heardByFloor = heard;

    ConsoleOperator op;
    op.quiet = true;
    TBroadcast transport(op);
    transport.setLocalIP(QStringLiteral("127.0.0.1"));
    transport.setLocalPort(0);
    transport.setTimeOut(500);
    DiscoveryList list(op, transport);
    int sent = 0;
    QObject::connect(&list, &DiscoveryList::sentTo, [&](const QString &, const QString &why) {
        if (why.isEmpty())
            ++sent;
    });
    const qint64 before = peakKb();
    list.setEntries(entries);
    QElapsedTimer t;
    stall.start();
    t.start();
    list.send(query);
    const qint64 listMs = t.elapsed();
    stall.stop();
    const qint64 listStall = stall.worst;
    wait::until([&] { return !transport.windowOpen(); }, 3000);
    const int heardByList = heard - heardByFloor;
    runFloor();

    out << "addresses:          " << 256 * 254 << Qt::endl;
    out << "floor (best of 2):  " << floorMs << " ms, " << floorSent << " sent, worst stall " << floorStall
        << " ms, unit heard " << heardByFloor << Qt::endl;
    out << "discovery list:     " << listMs << " ms, " << sent << " sent, worst stall " << listStall
        << " ms, unit heard " << heardByList << Qt::endl;
    out << "ratio to the floor: " << (floorMs > 0 ? double(listMs) / double(floorMs) : 0.0) << Qt::endl;
    out << "peak memory:        " << before << " KB before the list send, " << peakKb() << " KB after" << Qt::endl;
    return 0;
}
