// The choice offered after a history export, by keyboard and mouse, and the upload's progress bar.
#include "core/boundedwait.h"
#include "history/ui/uploadchoicedialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace vork;

Q_DECLARE_METATYPE(vork::UploadChoice)

namespace {

// Runs step on the dialog ask() opens, once it is showing; false when none opened in time.
UploadChoice askAndDo(const std::function<void(QDialog *)> &step, bool *opened)
{
    *opened = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        *opened = true;
        step(dialog);
    });
    poll.start();
    // The dialog is modal: a dialog left open by a failed step is closed by the bound.
    QTimer::singleShot(10000, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    return UploadChoiceDialog::ask(nullptr);
}

} // namespace

class TestUploadChoice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void captionsAndDefault();
    void choices_data();
    void choices();
    void progressBarFollowsTheTransfer_data();
    void progressBarFollowsTheTransfer();
};

void TestUploadChoice::captionsAndDefault()
{
    UploadChoiceDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("History Data"));
    const auto groups = dialog.findChildren<QGroupBox *>();
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first()->title(), QStringLiteral("Select option"));
    QStringList captions;
    for (const QRadioButton *b : groups.first()->findChildren<QRadioButton *>())
        captions << b->text();
    QCOMPARE(captions, (QStringList{QStringLiteral("DO NOT upload file to Brivella"),
                                    QStringLiteral("UPLOAD file to Brivella ( FTP )"),
                                    QStringLiteral("UPLOAD file to Brivella then DELETE local copy of file")}));
    QVERIFY(dialog.findChild<QRadioButton *>(QStringLiteral("keep"))->isChecked());
    QCOMPARE(dialog.choice(), UploadChoice::Keep);
    const auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons->button(QDialogButtonBox::Ok) && buttons->button(QDialogButtonBox::Cancel));
}

void TestUploadChoice::choices_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<UploadChoice>("expected");
    QTest::newRow("Return at once") << "return" << UploadChoice::Keep;
    QTest::newRow("Down, Return") << "down return" << UploadChoice::Upload;
    QTest::newRow("Down, Down, Return") << "down down return" << UploadChoice::UploadThenDelete;
    QTest::newRow("Down, Escape") << "down escape" << UploadChoice::Cancelled;
    QTest::newRow("click third, OK") << "click:uploadThenDelete ok" << UploadChoice::UploadThenDelete;
    QTest::newRow("click second, Cancel") << "click:upload cancel" << UploadChoice::Cancelled;
    QTest::newRow("window closed") << "close" << UploadChoice::Cancelled;
}

void TestUploadChoice::choices()
{
    QFETCH(QString, how);
    QFETCH(UploadChoice, expected);
    bool opened = false;
    const UploadChoice got = askAndDo(
        [&](QDialog *dialog) {
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            for (const QString &step : how.split(QLatin1Char(' '))) {
                QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
                if (step == QLatin1String("down"))
                    QTest::keyClick(focus, Qt::Key_Down);
                else if (step == QLatin1String("return"))
                    QTest::keyClick(focus, Qt::Key_Return);
                else if (step == QLatin1String("escape"))
                    QTest::keyClick(focus, Qt::Key_Escape);
                else if (step.startsWith(QLatin1String("click:")))
                    QTest::mouseClick(dialog->findChild<QRadioButton *>(step.mid(6)), Qt::LeftButton);
                else if (step == QLatin1String("ok"))
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                else if (step == QLatin1String("cancel"))
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                else if (step == QLatin1String("close"))
                    dialog->close();
            }
        },
        &opened);
    QVERIFY(opened);
    QCOMPARE(got, expected);
}

void TestUploadChoice::progressBarFollowsTheTransfer_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("half");
    QTest::newRow("small") << qint64(1000) << qint64(500);
    QTest::newRow("empty file") << qint64(0) << qint64(0);
    // Past the bar's int range it counts in larger steps.
    QTest::newRow("6 GB") << qint64(6) * 1024 * 1024 * 1024 << qint64(3) * 1024 * 1024 * 1024;
}

void TestUploadChoice::progressBarFollowsTheTransfer()
{
    QFETCH(qint64, total);
    QFETCH(qint64, half);
    QWidget window;
    auto *bar = new UploadProgressBar(&window);
    window.show();
    QVERIFY(!bar->isVisible());
    bar->begin(total);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->minimum(), 0);
    QVERIFY(bar->maximum() >= 0);
    bar->step(half);
    QCOMPARE(qint64(bar->value()) * 2, qint64(bar->maximum()));
    bar->step(total);
    QCOMPARE(bar->value(), bar->maximum());
    bar->end();
    QVERIFY(!bar->isVisible());
}

QTEST_MAIN(TestUploadChoice)
#include "tst_uploadchoice.moc"
