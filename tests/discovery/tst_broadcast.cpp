// Listening-window rules of the UDP transport, against real sockets on loopback.
#include "discovery/broadcast.h"
#include "core/boundedwait.h"
#include "recordingoperator.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using namespace vork;

namespace {

struct Delivery
{
    QByteArray buff;
    int count;
    QString from;
    qint64 atMs;
};

// A transport bound to 127.0.0.1 with a plain UDP peer standing in for a unit.
class Fixture
{
public:
    Fixture()
    {
        peer.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0);
        transport = std::make_unique<TBroadcast>(op);
        transport->setLocalIP(QStringLiteral("127.0.0.1"));
        transport->setLocalPort(0);
        transport->setRemotePort(peer.localPort());
        hearing.onDatagram = [this](const QByteArray &b, int n, const QString &from) {
            deliveries.append({b, n, from, clock.elapsed()});
            if (onDelivery)
                onDelivery();
        };
        hearing.onWindowEnd = [this] { completes.append(clock.elapsed()); };
        listening = transport->listen(hearing);
        clock.start();
    }

    void send(const QByteArray &bytes) { transport->sendTo(QStringLiteral("127.0.0.9"), bytes); }

    // Sends bytes from the peer to the transport's bound port.
    void answer(const QByteArray &bytes)
    {
        peer.writeDatagram(bytes, QHostAddress(QStringLiteral("127.0.0.1")), transport->boundPort());
    }
    // Waits for the peer to receive one query; returns it.
    QByteArray takeQuery()
    {
        wait::until([this] { return peer.hasPendingDatagrams(); }, 2000);
        return peer.hasPendingDatagrams() ? peer.receiveDatagram().data() : QByteArray();
    }
    bool waitComplete(int n, int ms = 3000)
    {
        return wait::until([&] { return completes.size() >= n; }, ms);
    }

    RecordingOperator op;
    QUdpSocket peer;
    std::unique_ptr<TBroadcast> transport;
    DatagramHandlers hearing;
    ListenerRegistration listening;
    QList<Delivery> deliveries;
    QList<qint64> completes;
    std::function<void()> onDelivery;
    QElapsedTimer clock;
};

} // namespace

class TestBroadcast : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults();
    void sendsQueryAndDeliversAnswer();
    void furtherSendsJoinTheWindow();
    void timeOutIsReadWhenTheWindowOpens();
    void datagramsBetweenWindowsWaitForTheNextWindow();
    void datagramLengths_data();
    void datagramLengths();
    void sendErrorEndsTheWindowOnce();
    void windowNeverEndsInsideADelivery();
    void localPortZeroGetsASystemPort();
    void socketReplacedDuringAWindow();
    void destroyedDuringAWindow();
    void failedBindIsLogged();
    void interfaceListPutsLoopbackLast();
    void eachSendGoesToItsOwnAddress();
    void newestListenerFirstAndTakersStopTheEvent_data();
    void newestListenerFirstAndTakersStopTheEvent();
    void endedRegistrationHearsNothingMore();
    void listenerDestroyedDuringADelivery();
    void windowEndToldOnceToEachListener();
};

void TestBroadcast::defaults()
{
    RecordingOperator op;
    TBroadcast t(op);
    QCOMPARE(t.LocalIP(), QString());
    QCOMPARE(t.LocalPort(), 3009);
    QCOMPARE(t.RemotePort(), 3010);
    QCOMPARE(t.listenerCount(), 0);
    QCOMPARE(t.TimeOut(), 500);
    QVERIFY(!t.windowOpen());
}

void TestBroadcast::sendsQueryAndDeliversAnswer()
{
    Fixture f;
    const QByteArray query("SVRK?\0\0\0\0\0\0\0\0", 13);
    f.send(query);
    QVERIFY(f.transport->windowOpen());
    QCOMPARE(f.takeQuery(), query);
    f.answer(QByteArray(130, 'A'));
    QVERIFY(wait::until([&] { return !f.deliveries.isEmpty(); }, 1000));
    const Delivery &d = f.deliveries.first();
    QCOMPARE(d.count, 130);
    QCOMPARE(d.from, QStringLiteral("127.0.0.9"));
    QCOMPARE(d.buff.size(), TBroadcast::bufferSize);
    QCOMPARE(d.buff.left(130), QByteArray(130, 'A'));
    QCOMPARE(d.buff.mid(130), QByteArray(TBroadcast::bufferSize - 130, '\0'));
    QVERIFY(f.waitComplete(1));
    QVERIFY(!f.transport->windowOpen());
    QVERIFY(f.op.messages.isEmpty());
}

void TestBroadcast::furtherSendsJoinTheWindow()
{
    Fixture f;
    const qint64 first = f.clock.elapsed();
    f.send("one");
    wait::delay(300);
    f.send("two");
    QCOMPARE(f.takeQuery(), QByteArray("one"));
    QCOMPARE(f.takeQuery(), QByteArray("two"));
    QVERIFY(f.waitComplete(1));
    // Timed from the first send (500 ms), not prolonged by the second (which would give 800).
    const qint64 length = f.completes.first() - first;
    QVERIFY2(length >= 490 && length < 750, qPrintable(QString::number(length)));
    wait::delay(600);
    QCOMPARE(f.completes.size(), 1);
}

void TestBroadcast::timeOutIsReadWhenTheWindowOpens()
{
    Fixture f;
    f.transport->setTimeOut(1500);
    f.send("q");
    f.transport->setTimeOut(500);
    QVERIFY(f.waitComplete(1, 4000));
    QVERIFY2(f.completes.first() >= 1490 && f.completes.first() < 2000,
             qPrintable(QString::number(f.completes.first())));
    QCOMPARE(f.transport->TimeOut(), 500);
}

void TestBroadcast::datagramsBetweenWindowsWaitForTheNextWindow()
{
    Fixture f;
    f.transport->setTimeOut(200);
    f.send("first");
    QVERIFY(f.waitComplete(1));
    f.takeQuery();
    wait::delay(200);
    f.answer("late answer");
    wait::delay(200);
    QVERIFY(f.deliveries.isEmpty()); // nobody reads between windows

    f.send("second");
    QVERIFY(wait::until([&] { return !f.deliveries.isEmpty(); }, 1000));
    QCOMPARE(f.deliveries.first().buff.left(11), QByteArray("late answer"));
    QVERIFY(f.deliveries.first().atMs < f.completes.first() + 200 + 600);
    QVERIFY(f.waitComplete(2));
    QCOMPARE(f.deliveries.size(), 1);
}

void TestBroadcast::datagramLengths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one byte") << 1 << 1;
    QTest::newRow("108") << 108 << 108;
    QTest::newRow("old announcement") << 109 << 109;
    QTest::newRow("announcement") << 130 << 130;
    QTest::newRow("whole buffer") << 1001 << 1001;
    QTest::newRow("longer than the buffer") << 1200 << -1;
}

void TestBroadcast::datagramLengths()
{
    QFETCH(int, length);
    QFETCH(int, expected);
    Fixture f;
    f.send("q");
    f.takeQuery();
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(1 + i % 250);
    f.answer(bytes);
    QVERIFY(wait::until([&] { return !f.deliveries.isEmpty(); }, 1000));
    const Delivery &d = f.deliveries.first();
    QCOMPARE(d.count, expected);
    QCOMPARE(d.buff.size(), TBroadcast::bufferSize);
    const int kept = qMin(length, TBroadcast::bufferSize);
    QCOMPARE(d.buff.left(kept), bytes.left(kept));
    QCOMPARE(d.buff.mid(kept), QByteArray(TBroadcast::bufferSize - kept, '\0'));
}

void TestBroadcast::sendErrorEndsTheWindowOnce()
{
    Fixture f;
    f.transport->setTimeOut(150);
    f.transport->sendTo(QStringLiteral("not an address"), "q");
    QCOMPARE(f.op.messageTexts(MessageKind::Error), QStringList{QStringLiteral("Error sending UDP Packet")});
    QVERIFY(f.waitComplete(1));
    wait::delay(300);
    QCOMPARE(f.completes.size(), 1);
}

void TestBroadcast::windowNeverEndsInsideADelivery()
{
    Fixture f;
    f.transport->setTimeOut(200);
    bool inside = false;
    bool endedInside = false;
    f.hearing.onWindowEnd = [&] {
        endedInside = endedInside || inside;
        f.completes.append(f.clock.elapsed());
    };
    f.onDelivery = [&] {
        inside = true;
        wait::delay(400); // a handler that keeps the interface alive past the window end
        inside = false;
    };
    f.send("q");
    f.takeQuery();
    f.answer("a");
    f.answer("b");
    QVERIFY(f.waitComplete(1));
    QVERIFY(!endedInside);
    QVERIFY(f.completes.first() >= 400);
    wait::delay(300);
    QCOMPARE(f.completes.size(), 1);
    // The second answer came after the window's end: it waits for the next window.
    QCOMPARE(f.deliveries.size(), 1);
    f.onDelivery = nullptr;
    f.send("again");
    QVERIFY(wait::until([&] { return f.deliveries.size() == 2; }, 1000));
    QCOMPARE(f.deliveries.last().buff.left(1), QByteArray("b"));
}

void TestBroadcast::localPortZeroGetsASystemPort()
{
    Fixture f;
    QVERIFY(f.transport->boundPort() != 0);
    QVERIFY(f.transport->boundPort() != 3009);
    f.send("q");
    QHostAddress from;
    quint16 fromPort = 0;
    QVERIFY(wait::until([&] { return f.peer.hasPendingDatagrams(); }, 1000));
    QByteArray buf(64, '\0');
    f.peer.readDatagram(buf.data(), buf.size(), &from, &fromPort);
    QCOMPARE(fromPort, f.transport->boundPort());
    QCOMPARE(from, QHostAddress(QStringLiteral("127.0.0.1")));
}

void TestBroadcast::socketReplacedDuringAWindow()
{
    Fixture f;
    f.transport->setTimeOut(300);
    f.send("q");
    f.takeQuery();
    const quint16 oldPort = f.transport->boundPort();
    f.transport->setLocalPort(0); // reopens the socket mid-window
    QVERIFY(f.transport->boundPort() != 0);
    f.peer.writeDatagram("to old", QHostAddress(QStringLiteral("127.0.0.1")), oldPort);
    f.answer("to new");
    QVERIFY(f.waitComplete(1));
    QCOMPARE(f.deliveries.size(), 1);
    QCOMPARE(f.deliveries.first().buff.left(6), QByteArray("to new"));
    // The next window works on the new socket.
    f.send("q2");
    QCOMPARE(f.takeQuery(), QByteArray("q2"));
    f.answer("next");
    QVERIFY(wait::until([&] { return f.deliveries.size() >= 1 && f.deliveries.last().buff.startsWith("next"); }, 1000));
}

void TestBroadcast::destroyedDuringAWindow()
{
    RecordingOperator op;
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
    int calls = 0;
    {
        // The listener and its registration outlive the transport here.
        DatagramHandlers h;
        h.onDatagram = [&](const QByteArray &, int, const QString &) { ++calls; };
        h.onWindowEnd = [&] { ++calls; };
        ListenerRegistration r;
        TBroadcast t(op);
        t.setLocalIP(QStringLiteral("127.0.0.1"));
        t.setLocalPort(0);
        t.setRemotePort(peer.localPort());
        r = t.listen(h);
        t.sendTo(QStringLiteral("127.0.0.9"), "q");
        peer.writeDatagram("pending", QHostAddress(QStringLiteral("127.0.0.1")), t.boundPort());
    }
    wait::delay(50); // queued events of the dead transport must go nowhere
    QCOMPARE(calls, 0);
}

void TestBroadcast::failedBindIsLogged()
{
    RecordingOperator op;
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    TBroadcast t(op);
    t.setLocalIP(QStringLiteral("127.0.0.1"));
    t.setLocalPort(holder.localPort());
    // Only the bind asked for counts: another program on this machine may hold the default port.
    const QStringList lines =
        op.logs.filter(QStringLiteral("UDP bind to 127.0.0.1:") + QString::number(holder.localPort()));
    QVERIFY2(lines.size() == 1, qPrintable(op.logs.join(QLatin1Char('|'))));
    QVERIFY2(lines.first().startsWith(QStringLiteral("UDP bind to 127.0.0.1:") + QString::number(holder.localPort())
                                      + QStringLiteral(" failed")),
             qPrintable(lines.first()));
}

void TestBroadcast::interfaceListPutsLoopbackLast()
{
    const QStringList list = TBroadcast::GetInterfaceList();
    QVERIFY(list.contains(QStringLiteral("127.0.0.1")));
    bool seenLoopback = false;
    for (const QString &a : list) {
        const QHostAddress h(a);
        QCOMPARE(h.protocol(), QAbstractSocket::IPv4Protocol);
        if (h.isLoopback())
            seenLoopback = true;
        else
            QVERIFY2(!seenLoopback, "a non-loopback address after loopback");
    }
}

void TestBroadcast::eachSendGoesToItsOwnAddress()
{
    Fixture f;
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress(QStringLiteral("127.0.0.10")), f.peer.localPort()));
    const auto received = [](QUdpSocket &s) {
        QList<QByteArray> got;
        while (s.hasPendingDatagrams())
            got << s.receiveDatagram().data();
        return got;
    };
    f.transport->sendTo(QStringLiteral("127.0.0.10"), "to ten");
    f.transport->sendTo(QStringLiteral("127.0.0.9"), "to nine");
    f.transport->sendTo(QStringLiteral("127.0.0.10"), "ten again");
    QVERIFY(f.waitComplete(1));
    // One window for all three sends, and each peer got exactly what was addressed to it.
    QCOMPARE(received(f.peer), QList<QByteArray>{"to nine"});
    QCOMPARE(received(other), (QList<QByteArray>{"to ten", "ten again"}));
    QCOMPARE(f.completes.size(), 1);

    // Answers from both come back in one window, each with its sender.
    f.send("q");
    other.writeDatagram("from ten", QHostAddress(QStringLiteral("127.0.0.1")), f.transport->boundPort());
    f.answer("from nine");
    QVERIFY(wait::until([&] { return f.deliveries.size() == 2; }, 1000));
    QStringList from;
    for (const Delivery &d : std::as_const(f.deliveries))
        from << d.from + QLatin1Char('=') + QString::fromLatin1(d.buff.left(d.count));
    from.sort();
    QCOMPARE(from, (QStringList{QStringLiteral("127.0.0.10=from ten"), QStringLiteral("127.0.0.9=from nine")}));
    QVERIFY(f.waitComplete(2));
}

void TestBroadcast::newestListenerFirstAndTakersStopTheEvent_data()
{
    QTest::addColumn<int>("takes");
    QTest::addColumn<QStringList>("heard");
    const auto row = [](const char *name, TBroadcast::Takes takes, QStringList heard) {
        QTest::newRow(name) << int(takes) << heard;
    };
    row("watches", TBroadcast::Takes::Nothing,
        {QStringLiteral("new:a"), QStringLiteral("old:a"), QStringLiteral("new:end"), QStringLiteral("old:end")});
    row("takes datagrams", TBroadcast::Takes::Datagrams,
        {QStringLiteral("new:a"), QStringLiteral("new:end"), QStringLiteral("old:end")});
    row("takes window ends", TBroadcast::Takes::WindowEnds,
        {QStringLiteral("new:a"), QStringLiteral("old:a"), QStringLiteral("new:end")});
    row("takes everything", TBroadcast::Takes::Everything, {QStringLiteral("new:a"), QStringLiteral("new:end")});
}

void TestBroadcast::newestListenerFirstAndTakersStopTheEvent()
{
    QFETCH(int, takes);
    QFETCH(QStringList, heard);
    Fixture f; // the fixture's listener is the older one and records nothing here
    f.transport->setTimeOut(200);
    QStringList log;
    f.hearing.onDatagram = [&](const QByteArray &b, int n, const QString &) {
        log << QStringLiteral("old:") + QString::fromLatin1(b.left(n));
    };
    f.hearing.onWindowEnd = [&] { log << QStringLiteral("old:end"); };
    DatagramHandlers newer;
    newer.onDatagram = [&](const QByteArray &b, int n, const QString &) {
        log << QStringLiteral("new:") + QString::fromLatin1(b.left(n));
    };
    newer.onWindowEnd = [&] { log << QStringLiteral("new:end"); };
    {
        const ListenerRegistration r = f.transport->listen(newer, TBroadcast::Takes(takes));
        QCOMPARE(f.transport->listenerCount(), 2);
        f.send("q");
        f.takeQuery();
        f.answer("a");
        QVERIFY(wait::until([&] { return !f.transport->windowOpen(); }, 2000));
        QCOMPARE(log, heard);
    }
    // Its registration gone, the older listener hears everything again.
    log.clear();
    QCOMPARE(f.transport->listenerCount(), 1);
    f.send("q");
    f.answer("b");
    QVERIFY(wait::until([&] { return !f.transport->windowOpen(); }, 2000));
    QCOMPARE(log, (QStringList{QStringLiteral("old:b"), QStringLiteral("old:end")}));
}

void TestBroadcast::endedRegistrationHearsNothingMore()
{
    Fixture f;
    f.transport->setTimeOut(200);
    int heard = 0;
    int ends = 0;
    DatagramHandlers older;
    older.onDatagram = [&](const QByteArray &, int, const QString &) { ++heard; };
    older.onWindowEnd = [&] { ++ends; };
    ListenerRegistration olderReg = f.transport->listen(older);
    QVERIFY(olderReg.active());
    // The fixture's listener was registered first: move it to be the newest, so it ends
    // the older one's registration while one datagram is being delivered.
    f.listening = f.transport->listen(f.hearing);
    f.onDelivery = [&] { olderReg.release(); };
    f.send("q");
    f.takeQuery();
    f.answer("a");
    f.answer("b");
    QVERIFY(f.waitComplete(1));
    QCOMPARE(f.deliveries.size(), 2);
    QCOMPARE(heard, 0);
    QCOMPARE(ends, 0);
    QVERIFY(!olderReg.active());
    QCOMPARE(f.transport->listenerCount(), 1);
}

void TestBroadcast::listenerDestroyedDuringADelivery()
{
    Fixture f;
    f.transport->setTimeOut(200);
    struct Owned
    {
        DatagramHandlers handlers;
        ListenerRegistration registration;
    };
    int calls = 0;
    auto doomed = std::make_unique<Owned>();
    doomed->handlers.onDatagram = [&](const QByteArray &, int, const QString &) { ++calls; };
    doomed->handlers.onWindowEnd = [&] { ++calls; };
    doomed->registration = f.transport->listen(doomed->handlers);
    f.listening = f.transport->listen(f.hearing); // newest: it destroys the other mid-delivery
    f.onDelivery = [&] { doomed.reset(); };
    f.send("q");
    f.takeQuery();
    f.answer("a");
    QVERIFY(f.waitComplete(1));
    QCOMPARE(f.deliveries.size(), 1);
    QCOMPARE(calls, 0);
    QCOMPARE(f.transport->listenerCount(), 1);
}

void TestBroadcast::windowEndToldOnceToEachListener()
{
    Fixture f;
    f.transport->setTimeOut(200);
    QStringList ends;
    DatagramHandlers late;
    late.onWindowEnd = [&] { ends << QStringLiteral("late"); };
    ListenerRegistration lateReg;
    DatagramHandlers later;
    later.onWindowEnd = [&] { ends << QStringLiteral("later"); };
    ListenerRegistration laterReg;
    // One registers while a datagram is delivered, one while the window's end is told.
    f.onDelivery = [&] {
        if (!lateReg.active())
            lateReg = f.transport->listen(late);
    };
    f.hearing.onWindowEnd = [&] {
        ends << QStringLiteral("first");
        if (!laterReg.active())
            laterReg = f.transport->listen(later);
    };
    f.send("q");
    f.takeQuery();
    f.answer("a");
    QVERIFY(wait::until([&] { return !ends.isEmpty(); }, 2000));
    wait::delay(300);
    // The one that came during the end hears from the next window on.
    QCOMPARE(ends, (QStringList{QStringLiteral("late"), QStringLiteral("first")}));
    ends.clear();
    f.send("q2");
    QVERIFY(wait::until([&] { return ends.size() >= 3; }, 2000));
    wait::delay(300);
    QCOMPARE(ends, (QStringList{QStringLiteral("later"), QStringLiteral("late"), QStringLiteral("first")}));
}

QTEST_GUILESS_MAIN(TestBroadcast)
#include "tst_broadcast.moc"
