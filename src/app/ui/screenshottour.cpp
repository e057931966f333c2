#include "app/ui/screenshottour.h"

#include "app/ui/guioperator.h"
#include "app/ui/logwindow.h"
#include "app/ui/mainwindow.h"
#include "app/ui/optionsdialog.h"
#include "connection/connectionmanager.h"
#include "core/boundedwait.h"
#include "core/ui/pagecontrol.h"
#include "discovery/discoverycycle.h"
#include "unit/unittable.h"

#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace vork {

namespace {

// Long enough for a page to fetch what it shows from a simulated unit.
constexpr int settleMs = 1500;
constexpr int searchBoundMs = 15000;

// The button the operator presses first on a page, so that its picture shows what
// the unit sent rather than an empty form.
struct FirstPress
{
    const char *page;
    const char *button;
};
constexpr FirstPress firstPresses[] = {{"HISTORY", "Retrieve"}, {"SETUP", "Upload"}};

void pressFirst(QWidget *page, const QString &caption)
{
    for (const FirstPress &p : firstPresses) {
        if (caption != QLatin1String(p.page))
            continue;
        for (QPushButton *b : page->findChildren<QPushButton *>())
            if (b->text().trimmed() == QLatin1String(p.button) && b->isVisible() && b->isEnabled())
                b->click();
    }
}

} // namespace

ScreenshotTour::ScreenshotTour(MainWindow &window, const QString &folder) : m_window(window), m_folder(folder) {}

QString ScreenshotTour::fileName(const QString &caption)
{
    QString name = caption.toLower();
    for (QChar &c : name)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('-');
    return name + QStringLiteral(".png");
}

void ScreenshotTour::note(const QString &line)
{
    std::fprintf(stderr, "screenshots: %s\n", line.toLocal8Bit().constData());
}

bool ScreenshotTour::save(QWidget &widget, const QString &name)
{
    const QString path = QDir(m_folder).filePath(name);
    const QPixmap picture = widget.grab();
    if (picture.isNull() || !picture.save(path, "PNG")) {
        m_problems << QStringLiteral("could not save ") + path;
        note(m_problems.last());
        return false;
    }
    m_saved << path;
    note(QStringLiteral("saved ") + path);
    return true;
}

int ScreenshotTour::run()
{
    if (!QDir().mkpath(m_folder)) {
        note(QStringLiteral("cannot make the folder ") + m_folder);
        return 1;
    }
    // Nobody answers a message box here: messages go to stderr and questions are declined.
    GuiOperator &op = m_window.op();
    op.showMessage = [this](MessageKind, const QString &text) { note(QStringLiteral("message: ") + text); };
    op.askQuestion = [this](const QString &text) {
        note(QStringLiteral("declined: ") + text);
        return Answer::No;
    };

    // The start-up search against the demo units, then the first unit connected, so
    // that the unit's pages show what a unit sent.
    wait::until([this] { return m_window.firstActivationDone(); }, searchBoundMs);
    wait::until([this] { return !m_window.cycle().collecting() && !m_window.units().isEmpty(); }, searchBoundMs);
    wait::until([this] { return !m_window.cycle().collecting(); }, searchBoundMs);
    if (m_window.units().isEmpty()) {
        m_problems << QStringLiteral("the search found no unit");
        note(m_problems.last());
    } else {
        UnitTable &units = m_window.units();
        units.setCurrent(&units.unit(0));
        if (!m_window.connection().connectCurrent(3000))
            note(QStringLiteral("could not connect ") + units.unit(0).ip);
    }

    PageControl *pages = m_window.pages();
    for (int i = 0; i < pages->count(); ++i) {
        const QString caption = m_window.pageAt(i).caption();
        if (!pages->requestPage(i) || pages->currentIndex() != i) {
            m_problems << QStringLiteral("page ") + caption + QStringLiteral(" refused");
            note(m_problems.last());
            continue;
        }
        wait::delay(settleMs / 3);
        pressFirst(pages->currentWidget(), caption);
        wait::delay(settleMs);
        save(m_window, fileName(caption));
    }
    pages->requestPage(0);
    wait::delay(300);

    LogWindow *log = m_window.logWindow();
    log->show();
    wait::until([log] { return log->isVisible(); }, 2000);
    wait::delay(300);
    save(*log, QStringLiteral("log.png"));
    log->hide();

    // The options dialog is modal: pictured and cancelled from inside its own loop.
    OptionsDialog *options = m_window.optionsDialog();
    bool pictured = false;
    QTimer grab;
    grab.setInterval(100);
    QObject::connect(&grab, &QTimer::timeout, options, [&] {
        if (!options->isVisible())
            return;
        grab.stop();
        wait::delay(300);
        pictured = save(*options, QStringLiteral("options.png"));
        options->reject();
    });
    grab.start();
    // Should the dialog never show, the bound still closes whatever is open.
    QTimer::singleShot(10000, options, [options] {
        if (options->isVisible())
            options->reject();
    });
    m_window.openOptions();
    if (!pictured) {
        m_problems << QStringLiteral("the options dialog was not pictured");
        note(m_problems.last());
    }
    return m_problems.isEmpty() ? 0 : 1;
}

} // namespace vork
