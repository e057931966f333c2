// The history grid leaving the program as a file, against a simulated unit on loopback: the
// unit is asked for its setup around its history mode (never a bare 'U' inside it), the file
// holds what the unit sent with the password zeroed, the unit still answers history requests
// afterwards, a refusal or a failed write is told and never reported as complete, and the
// DISCOVER page's export of all history retrieves, exports and can be aborted.
#include "connection/connectionmanager.h"
#include "core/settings.h"
#include "history/historycells.h"
#include "history/historypagecontroller.h"
#include "history/historyupload.h"
#include "history/historyretrieval.h"
#include "history/ui/historyexportflow.h"
#include "history/ui/historyfilterdialog.h"
#include "history/ui/historygridmodel.h"
#include "history/ui/historypage.h"
#include "services/pagerules.h"
#include "setup/setupfiles.h"
#include "setup/setuprecord.h"
#include "setup/setupreply.h"
#include "simrig.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vork;

namespace {

const QString unitIp = QStringLiteral("127.0.44.2");
const QString secret = QStringLiteral("secret");

sim::SimUnit exportUnit(int records)
{
    sim::SimUnit u = test::plainUnit(0, unitIp);
    u.version = {5, 0, 1}; // the unit block then ends with the two boot loaders
    u.description = QStringLiteral("Line 4 packer");
    u.history.records = records;
    u.bla = 7;
    setuppack setup(defaultSetupRecord(u));
    setup.setPw(secret);
    u.setupRecord = setup.bytes();
    return u;
}

struct ExportRig : test::SimRig
{
    ExportRig()
        : setupReply(op, services.connections().replies()), controller(services), rules(services),
          file(op, dir.filePath(QStringLiteral("Vork.ini"))), page(services, controller, settings, file)
    {
        rules.add(controller);
        controller.retrieval().setSilenceBoundMs(3000);
        page.exportFlow().choosePath = [this](const QString &proposal) {
            proposals << proposal;
            return answerPath;
        };
        page.askUploadChoice = [this](QWidget *) {
            ++choicesAsked;
            return uploadChoice;
        };
        page.resize(900, 500);
        answerPath = dir.filePath(QStringLiteral("out.csv"));
    }
    bool start(const sim::SimUnit &u)
    {
        if (!startUnits({u}) || !connectRow(enter(u), 3000))
            return false;
        rules.changed(pages::discover, pages::history);
        page.show();
        return QTest::qWaitForWindowExposed(&page) && op.logged(QStringLiteral("History on"));
    }
    HistoryRetrieval &r() { return controller.retrieval(); }
    bool retrieve(int count)
    {
        page.countField()->setText(QString::number(count));
        Q_EMIT page.countField()->textEdited(page.countField()->text());
        QTest::mouseClick(page.retrieveButton(), Qt::LeftButton);
        return wait::until([&] { return !r().running(); }, 10000) && r().viewCount() == count;
    }
    // The command bytes the unit got from the first of `from` on ('0' the history quit).
    QByteArray commandsSince(int from)
    {
        QByteArray out;
        const auto &all = tcp().commands();
        for (int i = from; i < all.size(); ++i)
            if (all.at(i).mode != sim::SimCommandServer::Mode::History || all.at(i).byte == '0')
                out += char(all.at(i).byte);
        return out;
    }
    int commandCount() { return int(tcp().commands().size()); }
    QByteArray bytes()
    {
        QFile f(answerPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QList<QByteArray> lines()
    {
        QFile f(answerPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArray all = f.readAll();
        if (!all.endsWith("\r\n"))
            return {QByteArrayLiteral("<no CR LF at the end>")};
        all.chop(1); // every line keeps its CR
        return all.split('\n');
    }

    SetupReply setupReply; // the setup feature's sink, as in the window
    HistoryPageController controller;
    PageRules rules;
    QTemporaryDir dir;
    Settings settings;
    SettingsFile file;
    HistoryPage page;
    QString answerPath;
    QStringList proposals;
    UploadChoice uploadChoice = UploadChoice::Keep;
    int choicesAsked = 0;
};

// The configuration block the file must start with: the unit's record, password bytes zero.
QByteArray expectedBlock(const QByteArray &record)
{
    QByteArray bytes = record;
    const SetupField *pw = setupField(u"pw");
    for (int i = 0; i < pw->width; ++i)
        bytes[pw->offset + i] = 0;
    return setupfiles::configurationBlock(setuppack(bytes));
}

// The title, 16 lines of bytes and the empty line.
constexpr int blockLines = 18;

} // namespace

class TestHistoryExportFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exportAsksTheUnitAndWritesTheFile();
    void refusedSetupIsToldAndTheUnitStillAnswers_data();
    void refusedSetupIsToldAndTheUnitStillAnswers();
    void uploadChoiceAfterTheFile_data();
    void uploadChoiceAfterTheFile();
    void failedWriteIsToldAndNothingFollows();
    void cancelOrEmptyGridSendsNothing();
    void exportAllRetrievesAndExports();
    void exportAllWithoutUnitIsRefused();
    void exportAllCutShortAsks();
    void exportAllAbortOffersWhatCame_data();
    void exportAllAbortOffersWhatCame();
};

void TestHistoryExportFlow::exportAsksTheUnitAndWritesTheFile()
{
    ExportRig rig;
    const sim::SimUnit u = exportUnit(40);
    QVERIFY(rig.start(u));
    QVERIFY(rig.retrieve(12));
    QVERIFY(rig.page.model().readerAddress());
    const int before = rig.commandCount();

    QVERIFY(rig.page.exportButton()->isEnabled());
    QTest::mouseClick(rig.page.exportButton(), Qt::LeftButton);

    // The proposal: this run's default folder and "H." + MAC + date.
    QCOMPARE(rig.proposals.size(), 1);
    QVERIFY2(rig.proposals.first().contains(QStringLiteral("/H.") + rig.tableUnit(0).mac + QLatin1Char('.')),
             qPrintable(rig.proposals.first()));
    // Out of history mode, setup on, 'U', setup off, history mode again.
    QCOMPARE(rig.commandsSince(before), QByteArray("0SUQH"));
    QVERIFY(rig.op.messageTexts(MessageKind::Error).isEmpty());
    QCOMPARE(rig.op.messageTexts(MessageKind::Information), QStringList{HistoryExportFlow::completeText()});

    const QList<QByteArray> lines = rig.lines();
    const QByteArray block = expectedBlock(rig.fleet.server(0).setupRecord());
    QCOMPARE(block.count('\n'), blockLines);
    QVERIFY(rig.bytes().startsWith(block));
    QVERIFY2(!rig.bytes().contains(secret.toLatin1()), "the password left the program");
    QCOMPARE(lines.size(), blockLines + 13 + 2 + 12);
    const int unitStart = blockLines;
    QCOMPARE(lines.at(unitStart), QByteArray(",Description,Line 4 packer\r"));
    QCOMPARE(lines.at(unitStart + 10), QByteArray(",Boot A,7\r"));
    QCOMPARE(lines.at(unitStart + 12), QByteArray("\r"));
    QCOMPARE(lines.at(unitStart + 13), QByteArray("Rec,Rdr,Type,Value,Time Stamp,Date Stamp,Alarm Data\r"));
    QCOMPARE(lines.at(unitStart + 14), QByteArray(",,,,,,\r"));
    const QList<QByteArray> records = lines.mid(unitStart + 15);
    QCOMPARE(records.size(), 12);
    for (int i = 0; i < records.size(); ++i) {
        QCOMPARE(records.at(i).split(',').first(), QByteArray::number(i + 1));
        const QByteArray expected = historyRowText(rig.r().view().at(std::size_t(i)), i + 1, [&] {
                                        HistoryCellContext c = rig.page.model().context();
                                        c.readerAddress = false;
                                        c.exporting = true;
                                        return c;
                                    }())
                                        .toLatin1()
                                    + '\r';
        QCOMPARE(records.at(i), expected);
    }

    // The grid shows readers as before, and the unit still takes a history request.
    QVERIFY(rig.page.model().readerAddress());
    QVERIFY(rig.retrieve(5));
}

void TestHistoryExportFlow::refusedSetupIsToldAndTheUnitStillAnswers_data()
{
    QTest::addColumn<QByteArray>("nak");
    QTest::addColumn<QByteArray>("mute");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("U refused") << QByteArray("U") << QByteArray() << QByteArray("0SUQH");
    QTest::newRow("U unanswered") << QByteArray() << QByteArray("U") << QByteArray("0SUQH");
    QTest::newRow("setup mode refused") << QByteArray("S") << QByteArray() << QByteArray("0SH");
    // A unit that stays in history mode is sent nothing it would read as a request.
    QTest::newRow("history quit unanswered") << QByteArray() << QByteArray("0") << QByteArray("0");
}

void TestHistoryExportFlow::refusedSetupIsToldAndTheUnitStillAnswers()
{
    QFETCH(QByteArray, nak);
    QFETCH(QByteArray, mute);
    QFETCH(QByteArray, sent);
    ExportRig rig;
    QVERIFY(rig.start(exportUnit(40)));
    QVERIFY(rig.retrieve(6));
    sim::SimCommandFaults faults;
    faults.nakCommands = nak;
    faults.silentCommands = mute;
    rig.fleet.server(0).setCommandFaults(faults);
    const int before = rig.commandCount();

    QCOMPARE(rig.page.exportFlow().run(true), HistoryExportFlow::Outcome::Written);
    QCOMPARE(rig.commandsSince(before), sent);
    QVERIFY(rig.op.messageTexts(MessageKind::Error).contains(QStringLiteral("Failed to retrieve setup info")));
    // The records are written; no record came on this link, so the block is all zeros.
    QVERIFY(rig.bytes().startsWith(expectedBlock(QByteArray(setuppack::size, '\0'))));
    QCOMPARE(rig.lines().size(), blockLines + 13 + 2 + 6);

    if (mute != "0") {
        rig.fleet.server(0).setCommandFaults({});
        QVERIFY(rig.retrieve(4));
    }
}

void TestHistoryExportFlow::uploadChoiceAfterTheFile_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("information");
    const QStringList complete{QString::fromLatin1(historyupload::exportCompleteText)};
    const QStringList failed{QString::fromLatin1(historyupload::connectionFailedText)};
    QTest::newRow("keep") << int(UploadChoice::Keep) << QStringList() << complete;
    QTest::newRow("cancelled") << int(UploadChoice::Cancelled) << QStringList() << QStringList();
    // No server in the options: the upload fails as a connection would, the file stays.
    QTest::newRow("upload, no server") << int(UploadChoice::Upload) << failed << QStringList();
    QTest::newRow("upload and delete, no server") << int(UploadChoice::UploadThenDelete) << failed << QStringList();
}

void TestHistoryExportFlow::uploadChoiceAfterTheFile()
{
    QFETCH(int, choice);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, information);
    ExportRig rig;
    QVERIFY(rig.start(exportUnit(20)));
    QVERIFY(rig.retrieve(3));
    rig.uploadChoice = UploadChoice(choice);
    QTest::mouseClick(rig.page.exportButton(), Qt::LeftButton);
    QCOMPARE(rig.choicesAsked, 1);
    QCOMPARE(rig.op.messageTexts(MessageKind::Error), errors);
    QCOMPARE(rig.op.messageTexts(MessageKind::Information), information);
    QCOMPARE(rig.lines().size(), blockLines + 13 + 2 + 3);
    QVERIFY(rig.page.exportButton()->isEnabled());
}

void TestHistoryExportFlow::failedWriteIsToldAndNothingFollows()
{
    ExportRig rig;
    QVERIFY(rig.start(exportUnit(20)));
    QVERIFY(rig.retrieve(3));
    rig.answerPath = rig.dir.filePath(QStringLiteral("missing/folder/out.csv"));

    QCOMPARE(rig.page.exportFlow().run(true), HistoryExportFlow::Outcome::WriteFailed);
    QCOMPARE(rig.op.messageTexts(MessageKind::Error),
             QStringList{QStringLiteral("Failed to write ") + QDir::toNativeSeparators(rig.answerPath)});
    QCOMPARE(rig.choicesAsked, 0); // no upload offered for a file that is not there
    QVERIFY(!QFile::exists(rig.answerPath));
    QVERIFY(QDir(rig.dir.path()).entryList(QDir::Files).filter(QStringLiteral("out")).isEmpty());
}

void TestHistoryExportFlow::cancelOrEmptyGridSendsNothing()
{
    ExportRig rig;
    QVERIFY(rig.start(exportUnit(20)));
    int before = rig.commandCount();
    // An empty grid: no dialog, nothing sent.
    QCOMPARE(rig.page.exportFlow().run(true), HistoryExportFlow::Outcome::Nothing);
    QVERIFY(rig.proposals.isEmpty());
    QVERIFY(!rig.page.exportButton()->isEnabled());

    QVERIFY(rig.retrieve(3));
    before = rig.commandCount();
    rig.answerPath.clear();
    QCOMPARE(rig.page.exportFlow().run(true), HistoryExportFlow::Outcome::Cancelled);
    QCOMPARE(rig.commandsSince(before), QByteArray());
    QVERIFY(rig.op.messageTexts().isEmpty());
}

void TestHistoryExportFlow::exportAllRetrievesAndExports()
{
    ExportRig rig;
    QVERIFY(rig.start(exportUnit(30)));
    // As from the DISCOVER page: the unit is at command level.
    rig.rules.changed(pages::history, pages::discover);
    QVERIFY(rig.op.logged(QStringLiteral("History off")));
    QSignalSpy ended(&rig.page, &HistoryPage::exportAllEnded);
    const QString countBefore = rig.page.countField()->text();
    const int before = rig.commandCount();

    QTimer::singleShot(0, &rig.page, [&] {
        HistoryFilterDialog *d = rig.page.filterDialog();
        // Everything asked for, the three boxes locked while it shows.
        QCOMPARE(d->recordField()->text(), QStringLiteral("32767"));
        QVERIFY(!d->multiRecordBox()->isEnabled());
        d->accept();
    });
    rig.page.exportAll(true);
    QVERIFY(rig.page.exportAllRunning());
    QCOMPARE(rig.page.countField()->text(), countBefore); // the page's own values are back
    QVERIFY(wait::until([&] { return !ended.isEmpty(); }, 15000));

    // All the unit holds was asked for; a first request brings no boot records (one in five here).
    const QList<QByteArray> requests = [&] {
        QList<QByteArray> out;
        for (const auto &c : rig.tcp().commands())
            if (c.mode == sim::SimCommandServer::Mode::History && c.data.size() >= 4)
                out << c.data;
        return out;
    }();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().mid(1, 3), QByteArray("\xFF\x7F\x08"));
    QCOMPARE(rig.r().viewCount(), 24);
    QCOMPARE(rig.commandsSince(before), QByteArray("H0SUQ"));
    const QList<QByteArray> lines = rig.lines();
    QCOMPARE(lines.size(), blockLines + 13 + 2 + 24);
    QCOMPARE(lines.last().split(',').first(), QByteArray("24"));
    QVERIFY(!rig.page.exportAllRunning());
}

void TestHistoryExportFlow::exportAllWithoutUnitIsRefused()
{
    ExportRig rig;
    QSignalSpy ended(&rig.page, &HistoryPage::exportAllEnded);
    rig.page.exportAll(true);
    QCOMPARE(ended.size(), 1); // the button comes up again at once
    QCOMPARE(rig.op.messageTexts(MessageKind::Warning), QStringList{HistoryPage::exportAllNeedsUnitText()});
    QVERIFY(!rig.page.exportAllRunning());
    QVERIFY(rig.proposals.isEmpty());
}

// The link lost mid-retrieval: the part that came is not exported as if it were the history.
void TestHistoryExportFlow::exportAllCutShortAsks()
{
    ExportRig rig;
    sim::SimUnit u = exportUnit(200);
    u.history.dropAfterRecords = 10;
    QVERIFY(rig.start(u));
    rig.rules.changed(pages::history, pages::discover);
    QSignalSpy ended(&rig.page, &HistoryPage::exportAllEnded);
    rig.op.answers = {Answer::Yes};
    QTimer::singleShot(0, &rig.page, [&] { rig.page.filterDialog()->accept(); });
    rig.page.exportAll(true);
    QVERIFY(wait::until([&] { return !ended.isEmpty(); }, 15000));
    QCOMPARE(rig.r().lastEnd(), HistoryRetrieval::End::ConnectionLost);
    QCOMPARE(rig.op.questions, QStringList{HistoryPage::saveReceivedQuestion()});
    QCOMPARE(rig.r().viewCount(), 10);
    QCOMPARE(rig.lines().size(), blockLines + 13 + 2 + 10);
}

void TestHistoryExportFlow::exportAllAbortOffersWhatCame_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("saved") << int(Answer::Yes) << true;
    QTest::newRow("not saved") << int(Answer::No) << false;
}

void TestHistoryExportFlow::exportAllAbortOffersWhatCame()
{
    QFETCH(int, answer);
    QFETCH(bool, written);
    ExportRig rig;
    sim::SimUnit u = exportUnit(200);
    u.history.stallAfterRecords = 25;
    u.history.stallMs = 20000;
    QVERIFY(rig.start(u));
    rig.rules.changed(pages::history, pages::discover);
    QSignalSpy ended(&rig.page, &HistoryPage::exportAllEnded);
    rig.op.answers = {Answer(answer)};
    QTimer::singleShot(0, &rig.page, [&] { rig.page.filterDialog()->accept(); });
    rig.page.exportAll(true);
    QVERIFY(wait::until([&] { return rig.r().viewCount() >= 25; }, 10000));

    rig.page.exportAll(false);
    QVERIFY(rig.op.logged(QStringLiteral("History Command Aborted by User")));
    QVERIFY(wait::until([&] { return !ended.isEmpty(); }, 10000));
    QCOMPARE(rig.op.questions, QStringList{HistoryPage::saveReceivedQuestion()});
    QCOMPARE(QFile::exists(rig.answerPath), written);
    if (written)
        QCOMPARE(rig.lines().size(), blockLines + 13 + 2 + rig.r().viewCount());
}

QTEST_MAIN(TestHistoryExportFlow)
#include "tst_historyexportflow.moc"
