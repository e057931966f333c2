// vork flash: an image to one unit or many, each checked first; vork hex info in hexinfo.cpp.
#include "cli/cliargs.h"
#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/safetext.h"
#include "cli/unitsession.h"

#include "core/closesignals.h"
#include "flash/flashfitness.h"
#include "flash/flashimage.h"
#include "flash/flashrun.h"
#include "flash/heximage.h"
#include "unit/unittable.h"

#include <QHash>
#include <QTextStream>

#include <unistd.h>

namespace vork::cli {

namespace {

const QString name = QStringLiteral("flash");
constexpr int progressWidth = 30;

bool parseSpeed(const QString &text, FlashRun::Speed &speed)
{
    const QStringList words{QStringLiteral("full"), QStringLiteral("fast"), QStringLiteral("medium"),
                            QStringLiteral("slow")};
    const int i = int(words.indexOf(text.toLower()));
    if (i < 0)
        return false;
    speed = static_cast<FlashRun::Speed>(i);
    return true;
}

bool parseBootLoader(const QString &text, BootLoaderChoice &choice)
{
    const QString t = text.toLower();
    choice = {};
    if (t == QLatin1String("manager"))
        choice.region = BootLoaderChoice::Region::Manager;
    else if (t == QLatin1String("a") || t == QLatin1String("a-primary"))
        choice.region = BootLoaderChoice::Region::A;
    else if (t == QLatin1String("b") || t == QLatin1String("b-primary"))
        choice.region = BootLoaderChoice::Region::B;
    else
        return false;
    choice.makePrimary = t.endsWith(QLatin1String("-primary"));
    return true;
}

void drawProgress(QTextStream &err, const QString &ip, int value, int maximum)
{
    const int max = qMax(1, maximum);
    const int filled = int(qint64(qBound(0, value, max)) * progressWidth / max);
    err << '\r' << ip << " [" << QString(filled, QLatin1Char('#')) << QString(progressWidth - filled, QLatin1Char('.'))
        << "] " << value << '/' << maximum;
    err.flush();
}

// A summary line as it is printed: its leading tabs are the summary's own layout and stay
// tabs; the rest may hold text a unit sent and is escaped.
QString summaryText(const QString &line)
{
    qsizetype tabs = 0;
    while (tabs < line.size() && line.at(tabs) == QLatin1Char('\t'))
        ++tabs;
    return line.left(tabs) + escapedKeepingLines(line.mid(tabs));
}

} // namespace

int flashValidate(const CommandCall &call)
{
    if (call.args.size() < 2) {
        QTextStream(stderr) << "usage: vork flash [options] FILE ADDRESS... (vork flash --help)\n";
        return exitUsage;
    }
    FlashRun::Speed speed;
    if (!parseSpeed(call.value("speed"), speed))
        return call.usage(QStringLiteral("--speed takes full, fast, medium or slow"));
    BootLoaderChoice choice;
    if (call.isSet("boot-loader") && !parseBootLoader(call.value("boot-loader"), choice))
        return call.usage(QStringLiteral("--boot-loader takes manager, a, b, a-primary or b-primary"));
    const QStringList addresses = call.args.mid(1);
    for (const QString &a : addresses) {
        if (const int status = call.unitAddress(a); status != exitOk)
            return status;
        if (addresses.count(a) > 1)
            return call.usage(a + QStringLiteral(" is given more than once"));
    }
    // A file that cannot be read at all is refused here; its records are checked by the run,
    // which may have to ask about a bad checksum.
    if (const HexFileRead read = readHexFile(call.args.first()); !read.ok) {
        QTextStream(stderr) << "vork flash: " << escaped(read.error) << '\n';
        return exitBadImage;
    }
    return exitOk;
}

// Flashes units one after another: each is asked who it is and checked against the image
// before any is touched, so this keeps one session for all of them rather than onUnit's
// one unit per session.
int flash(const CommandCall &call)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    FlashRun::Speed chosenSpeed = FlashRun::Speed::FullThrottle;
    parseSpeed(call.value("speed"), chosenSpeed);
    BootLoaderChoice choice;
    const bool boot = call.isSet("boot-loader");
    if (boot)
        parseBootLoader(call.value("boot-loader"), choice);
    const QStringList addresses = call.args.mid(1);

    UnitSession s(name);
    if (const int status = s.configure(call.parser, addresses.first(), true); status != exitOk)
        return status;
    const ImageOpenResult opened = openImage(call.args.first(), s.op);
    if (opened.status != ImageOpen::Loaded) {
        if (opened.status == ImageOpen::Declined) {
            err << "vork flash: " << escaped(opened.message) << '\n';
            return exitDeclined;
        }
        return exitBadImage;
    }
    const FlashImage image = opened.image;
    out << "Image " << escaped(image.path) << ": " << image.lineCount() << " lines, build " << escaped(image.build.buildString)
        << '\n';
    out.flush();

    // Who each unit is, and whether the image may go to it, before any is touched.
    UnitTable &units = s.services.units();
    int failedUnits = 0;
    int refusedUnits = 0;
    bool anyDeclined = false;
    QHash<QString, QStringList> linesByUnit; // each unit's own lines: an added offset record is its alone
    const FitnessInput fitness{boot ? FlashMode::BootLoader : FlashMode::Program, int(addresses.size()),
                               [&](BootLoaderChoice &c) {
                                   c = choice;
                                   return true;
                               }};
    for (const QString &a : addresses) {
        s.address = a;
        const int declinedBefore = s.op.declined;
        if (s.identify() != exitOk) {
            ++failedUnits;
            continue;
        }
        const int i = units.findByIP(a);
        if (i < 0) {
            ++failedUnits;
            continue;
        }
        udppack &u = units.unit(i);
        BootLoaderChoice checked;
        QStringList lines;
        const Fitness f = checkFitness(u, fitness, image, lines, checked, s.op);
        if (f.verdict == Fitness::Allow) {
            u.selected = true;
            linesByUnit.insert(a, lines);
            continue;
        }
        u.selected = false;
        ++refusedUnits;
        anyDeclined = anyDeclined || s.op.declined > declinedBefore;
        err << "vork flash: Vork Unit " << a << (f.verdict == Fitness::Skip ? " skipped: " : " refused: ")
            << escapedKeepingLines(displayText(f.reason)) << '\n';
    }
    if (units.selectedCount() == 0) {
        if (failedUnits > 0)
            return exitFailed;
        return anyDeclined ? exitDeclined : exitFailed;
    }

    FlashRun run(s.services);
    run.setImage(image);
    run.setMode(boot ? FlashMode::BootLoader : FlashMode::Program);
    run.setDontReboot(call.isSet("dont-reboot"));
    run.setSpeed(chosenSpeed);
    run.setPrechecked(linesByUnit);
    run.setBootLoaderChooser([&](BootLoaderChoice &c) {
        c = choice;
        return true;
    });
    const bool bar = isatty(STDERR_FILENO) == 1;
    QObject scope;
    QObject::connect(&run, &FlashRun::summaryLine, &scope, [&](const QString &line) {
        if (bar)
            err << '\r' << QString(progressWidth + 40, QLatin1Char(' ')) << '\r' << Qt::flush;
        out << summaryText(line) << '\n';
        out.flush();
    });
    QObject::connect(&run, &FlashRun::lineProgress, &scope, [&](const QString &ip, int done, int total) {
        if (bar)
            drawProgress(err, ip, done, total);
    });
    CloseSignals interrupt;
    QObject::connect(&interrupt, &CloseSignals::closeRequested, &scope, [&](int) {
        err << "\nvork flash: interrupted: aborting after the line in flight\n";
        run.requestAbort();
    });
    interrupt.arm();
    run.run();
    if (bar)
        err << '\n';

    // Units the run never reached (an abort, or a run that ended early) did not pass either.
    for (const FlashRun::Outcome &o : run.outcomes()) {
        if (o.kind == FlashRun::Outcome::Passed)
            continue;
        ++failedUnits;
        if (o.kind == FlashRun::Outcome::NotReached) {
            err << "vork flash: Vork Unit " << o.ip << ' ' << escaped(o.reason) << '\n';
            continue;
        }
        err << "vork flash: Vork Unit " << o.ip << " failed"
            << (o.reason.isEmpty() ? QString() : QStringLiteral(": ") + escaped(o.reason)) << '\n';
    }
    if (failedUnits > 0)
        return exitFailed;
    if (refusedUnits > 0)
        return anyDeclined ? exitDeclined : exitFailed;
    return exitOk;
}

} // namespace vork::cli
