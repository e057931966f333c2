// The unit link as the features use it: commands and data blocks with their
// answers, a reply awaited after its command, and the flash line stream.
#include "connection/unitlink.h"

#include "fakeunit.h"
#include "unitfixture.h"

#include <QElapsedTimer>
#include <QTest>

using namespace vork;
using namespace vork::test;

namespace {
const QByteArray clockBody("\x00\x1e\x0c\x0f\x03\x06\x15\x14", 8); // 2021-06-15 12:30:00
enum Reply { Ack, Nak, Silence, CloseLink };
} // namespace

class TestUnitLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void awaitReplyTakesOnlyANewerBlock();
    void sendNeedsAnOpenLink();
    void lineAnswers_data();
    void lineAnswers();
    void lineStreamKeepsTheDispatcherOff();
};

void TestUnitLink::answers_data()
{
    QTest::addColumn<bool>("dataBlock");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    for (bool data : {false, true}) {
        const char *what = data ? "data " : "command ";
        QTest::newRow(qPrintable(QString::fromLatin1(what) + QStringLiteral("ACK"))) << data << int(Ack) << int(AckResult::Ack);
        QTest::newRow(qPrintable(QString::fromLatin1(what) + QStringLiteral("NAK"))) << data << int(Nak) << int(AckResult::Nak);
        QTest::newRow(qPrintable(QString::fromLatin1(what) + QStringLiteral("silence")))
            << data << int(Silence) << int(AckResult::TimedOut);
        QTest::newRow(qPrintable(QString::fromLatin1(what) + QStringLiteral("closed")))
            << data << int(CloseLink) << int(AckResult::Closed);
    }
}

void TestUnitLink::answers()
{
    QFETCH(bool, dataBlock);
    QFETCH(int, answer);
    QFETCH(int, result);
    static int next = 10; // each row a unit of its own
    const QString address = QStringLiteral("127.0.16.") + QString::number(next++);
    FakeUnit fake(address);
    Fixture f(address, 300);
    QVERIFY(f.connectNow());
    QVERIFY(wait::until([&] { return fake.peer; }, 1000));
    const UnitLink link = f.link();
    const QByteArray payload("\x01\x02\x03", 3);
    fake.onBytes = [&](const QByteArray &) {
        switch (Reply(answer)) {
        case Ack: fake.sendLater(30, QByteArray(1, char(ACK))); break;
        case Nak: fake.sendLater(30, QByteArray(1, char(NAK))); break;
        case Silence: break;
        case CloseLink: QTimer::singleShot(30, fake.peer, [&] { fake.peer->close(); }); break;
        }
    };
    QElapsedTimer t;
    t.start();
    const AckResult got = dataBlock ? link.data(payload, 1, QStringLiteral("block sent")) : link.command(Command::Setup, 1);
    QCOMPARE(int(got), result);
    QCOMPARE(fake.received, dataBlock ? payload : QByteArray("S"));
    if (dataBlock) // the line said once the block is out, before the wait's own lines
        QVERIFY(f.op.logs.indexOf(QStringLiteral("block sent")) < f.op.logs.indexOf(QStringLiteral("Wait for Ack Exit")));
    if (answer == CloseLink) {
        QVERIFY(t.elapsed() < 900); // the close ends the wait, not its bound
        QVERIFY(!link.isOpen());
        // A closed link sends nothing more and answers at once.
        QCOMPARE(link.command(Command::Quit, 1), AckResult::Closed);
        QCOMPARE(link.data(payload, 1), AckResult::Closed);
        return;
    }
    if (answer != Silence)
        return;
    // The answer comes after the wait gave up: the next command must not take it for its own.
    fake.send(QByteArray(1, char(ACK)));
    fake.onBytes = [&](const QByteArray &) { fake.send(QByteArray(1, char(NAK))); };
    fake.received.clear();
    QCOMPARE(dataBlock ? link.data(payload, 3) : link.command(Command::Quit, 3), AckResult::Nak);
    QVERIFY(f.logged(QStringLiteral("Discarded late ACK from Vork Unit ") + address));
}

void TestUnitLink::awaitReplyTakesOnlyANewerBlock()
{
    FakeUnit fake(QStringLiteral("127.0.16.200"));
    Fixture f(QStringLiteral("127.0.16.200"), 300);
    QVERIFY(f.connectNow());
    QVERIFY(wait::until([&] { return fake.peer; }, 1000));
    const UnitLink link = f.link();
    // A clock that came before the command is no answer to it.
    fake.send(block('T', clockBody));
    QVERIFY(wait::until([&] { return f.clock.isValid(); }, 2000));
    fake.onBytes = [&](const QByteArray &) { fake.send(QByteArray(1, char(ACK))); };
    QCOMPARE(link.command(Command::ClockRead, 3), AckResult::Ack);
    QElapsedTimer t;
    t.start();
    QCOMPARE(link.awaitReply(ReplyType::Clock, 300), ReplyWait::TimedOut);
    QVERIFY(t.elapsed() >= 250);
    // The clock after the command, split in two, answers the wait.
    fake.onBytes = [&](const QByteArray &) {
        fake.send(QByteArray(1, char(ACK)) + block('T', clockBody.left(3)));
        fake.sendLater(150, clockBody.mid(3));
    };
    QCOMPARE(link.command(Command::ClockRead, 3), AckResult::Ack);
    QCOMPARE(link.awaitReply(ReplyType::Clock, 2000), ReplyWait::Done);
    // The link closing ends a wait with Closed.
    QCOMPARE(link.command(Command::ClockRead, 3), AckResult::Ack);
    QTimer::singleShot(50, fake.peer, [&] { fake.peer->close(); });
    QCOMPARE(link.awaitReply(ReplyType::Clock, 2000), ReplyWait::Closed);
}

void TestUnitLink::sendNeedsAnOpenLink()
{
    FakeUnit fake(QStringLiteral("127.0.16.201"));
    Fixture f(QStringLiteral("127.0.16.201"), 300);
    const UnitLink closed = f.link();
    QVERIFY(!closed.send(Command::Reboot));
    QCOMPARE(closed.command(Command::Setup, 1), AckResult::Closed);
    QVERIFY(!UnitLink().send(Command::Reboot));
    QCOMPARE(UnitLink().awaitReply(ReplyType::Clock, 10), ReplyWait::Closed);
    QVERIFY(f.connectNow());
    QVERIFY(wait::until([&] { return fake.peer; }, 1000));
    QVERIFY(f.link().send(QByteArray("\x07\x00\x00\x00", 4)));
    QVERIFY(wait::until([&] { return fake.received.size() == 4; }, 1000));
    QCOMPARE(fake.received, QByteArray("\x07\x00\x00\x00", 4));
}

void TestUnitLink::lineAnswers_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces"); // sent 100 ms apart after the line
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("byte");
    QTest::newRow("ack") << QList<QByteArray>{QByteArray(1, char(ACK))} << 2000 << int(LineAnswer::Kind::Answer) << int(ACK);
    QTest::newRow("zero bytes first, then the answer")
        << QList<QByteArray>{QByteArray(2, '\0'), QByteArray(1, char(NAK))} << 2000 << int(LineAnswer::Kind::Answer)
        << int(NAK);
    QTest::newRow("error code") << QList<QByteArray>{QByteArray("3")} << 2000 << int(LineAnswer::Kind::Answer) << int('3');
    QTest::newRow("late beyond the bound") << QList<QByteArray>{QByteArray(), QByteArray(), QByteArray(), QByteArray(1, char(ACK))}
                                           << 250 << int(LineAnswer::Kind::TimedOut) << 0;
    QTest::newRow("silence") << QList<QByteArray>{} << 300 << int(LineAnswer::Kind::TimedOut) << 0;
}

void TestUnitLink::lineAnswers()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, ms);
    QFETCH(int, kind);
    QFETCH(int, byte);
    FakeUnit fake(QStringLiteral("127.0.16.202"));
    Fixture f(QStringLiteral("127.0.16.202"), 300);
    QVERIFY(f.connectNow());
    QVERIFY(wait::until([&] { return fake.peer; }, 1000));
    fake.onBytes = [&](const QByteArray &) {
        for (int i = 0; i < pieces.size(); ++i)
            if (!pieces.at(i).isEmpty())
                fake.sendLater(100 * (i + 1), pieces.at(i));
    };
    LineStream stream(f.link());
    const LineAnswer a = stream.sendLine(QByteArray(":00000001FF\r\n"), ms);
    QCOMPARE(int(a.kind), kind);
    QCOMPARE(int(a.byte), byte);
    QCOMPARE(fake.received, QByteArray(":00000001FF\r\n"));
}

void TestUnitLink::lineStreamKeepsTheDispatcherOff()
{
    FakeUnit fake(QStringLiteral("127.0.16.203"));
    Fixture f(QStringLiteral("127.0.16.203"), 300);
    QVERIFY(f.connectNow());
    QVERIFY(wait::until([&] { return fake.peer; }, 1000));
    {
        LineStream stream(f.link());
        // An answer that came with no line pending stays for the stream, which drops it.
        fake.send(QByteArray(1, char(ACK)) + QByteArray(1, char(ACK)));
        wait::delay(200);
        QVERIFY(!f.logged(QStringLiteral("Received ack from Vork Unit 127.0.16.203")));
        QCOMPARE(stream.dropStray(), qint64(2));
        // The wait ends when the caller says so, and when the link closes.
        int asked = 0;
        const LineAnswer stopped = stream.sendLine(QByteArray("L1"), 2000, [&] { return ++asked > 3; });
        QCOMPARE(int(stopped.kind), int(LineAnswer::Kind::Interrupted));
        QTimer::singleShot(50, fake.peer, [&] { fake.peer->close(); });
        QCOMPARE(int(stream.awaitAnswer(2000).kind), int(LineAnswer::Kind::Closed));
        QCOMPARE(int(stream.sendLine(QByteArray("L2"), 100).kind), int(LineAnswer::Kind::Closed));
    }
    QCOMPARE(f.manager->readsHeld(), false);
}

QTEST_MAIN(TestUnitLink)
#include "tst_unitlink.moc"
