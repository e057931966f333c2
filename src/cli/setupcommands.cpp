// vork setup put / set / diff: a setup record from a file or by field into a
// unit, and two records (units or files) compared field by field.
#include "cli/cliargs.h"
#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/safetext.h"
#include "cli/setupfetch.h"
#include "cli/unitpassword.h"
#include "cli/unitsession.h"

#include "setup/setupchecks.h"
#include "setup/setupdownload.h"
#include "setup/setupfiles.h"
#include "setup/setuprecord.h"
#include "unit/records.h"
#include "unit/unitrules.h"

#include <QFileInfo>
#include <QTextStream>

namespace vork::cli {

namespace {

// Files keep the record in the program's own layout, the one a 5.0.0 unit has.
constexpr int fileLayoutVersion = 500;
// setup diff answers as diff(1) does.
constexpr int diffDiffer = 1;
constexpr int diffTrouble = 2;

int downloadStatus(SetupDownload::Result r)
{
    switch (r) {
    case SetupDownload::Result::Saved: return exitOk;
    case SetupDownload::Result::Invalid: return exitUsage;
    case SetupDownload::Result::Declined: return exitDeclined;
    default: return exitFailed;
    }
}

// Asks, connects, reads the unit's record, lets change() edit it and downloads the result.
template <class Change>
int changeUnit(const CommandCall &call, const QString &question, Change change)
{
    const QCommandLineParser &p = call.parser;
    return onUnit(call, call.args.first(), true, [&](const QString &) { return question; }, [&](UnitSession &s) {
        QByteArray bytes;
        int length = 0;
        bool entered = false;
        int status = fetchSetup(s, bytes, length, entered);
        if (status == exitOk) {
            const setuppack received(bytes);
            setuppack outgoing = received;
            // The unit's own record decides whether its password is needed, whatever goes over it.
            status = unitPasswordAllowed(s, p, received);
            if (status == exitOk)
                status = change(outgoing, length, versionNumber(s.unit().ver));
            if (status == exitOk) {
                SetupDownload download(s.services);
                download.setReceived(received);
                status = downloadStatus(download.download(outgoing));
                if (status == exitFailed && s.op.errors == 0)
                    s.op.error(QStringLiteral("Vork Unit ") + s.address
                               + QStringLiteral(" did not take the setup record"));
            }
        }
        if (entered)
            status = leaveSetup(s, status);
        return status;
    });
}

// A side of a comparison: a unit by address, or a configuration file.
struct Side
{
    setuppack record;
    int length = 0;
    int version = fileLayoutVersion;
    QString label;
};

// Whether a side names a configuration file rather than a unit.
bool isFileSide(const QString &text)
{
    return QFileInfo::exists(text) || text.endsWith(QLatin1String(".vork"), Qt::CaseInsensitive)
           || text.contains(QLatin1String(".txt"), Qt::CaseInsensitive);
}

// A file side, read and checked; exitUsage with the reason printed.
int readFileSide(const CommandCall &call, const QString &text, Side &side)
{
    const setupfiles::ReadResult r = setupfiles::read(text, setuppack());
    if (!r.ok)
        return call.usage(r.error);
    side.label = text;
    side.record = r.record;
    side.length = r.length;
    return exitOk;
}

int readSide(const CommandCall &call, const QString &text, Side &side)
{
    if (isFileSide(text))
        return readFileSide(call, text, side);
    side.label = text;
    return onUnit(call, text, true, {}, [&](UnitSession &s) {
        QByteArray bytes;
        bool entered = false;
        int status = fetchSetup(s, bytes, side.length, entered);
        if (entered)
            status = leaveSetup(s, status);
        side.version = versionNumber(s.unit().ver);
        side.record = setuppack(bytes);
        return status;
    });
}

// The FIELD=VALUE arguments after the address, each checked as far as it can be without the
// unit's record; exitUsage with the reason printed.
int readAssignments(const CommandCall &call, QList<QPair<const SetupField *, QString>> &changes)
{
    for (const QString &a : call.args.mid(1)) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const SetupField *field = eq > 0 ? setupField(QStringView(a).left(eq)) : nullptr;
        if (!field || field->passThrough)
            return call.usage((eq > 0 ? a.left(eq) : a) + QStringLiteral(" is not a setup field"));
        QString value = a.mid(eq + 1);
        const QString fieldName = field->fieldName();
        if (field->kind == SetupFieldKind::Text || field->kind == SetupFieldKind::IpText) {
            // Nothing is cut or changed on the way into the record.
            if (fieldName == QLatin1String("pw") && value.size() > field->width - 1)
                return call.usage(QStringLiteral("Maximum password length is 8 characters."));
            if (const auto bad = setupchecks::badText(*field, value))
                return call.usage(*bad);
        }
        if (fieldName == QLatin1String("ntsuf") && value == QLatin1String("0"))
            value = QStringLiteral("1"); // the editor turns 0 into the least frequency
        setuppack probe;
        if (!probe.setValueText(*field, value))
            return call.usage(value + QStringLiteral(" does not fit ") + QLatin1String(field->name));
        // Addresses and the retry count depend on other fields: the editor's checks see them in the record.
        const bool inContext = fieldName == QLatin1String("caddr") || fieldName == QLatin1String("naddr")
                               || fieldName == QLatin1String("nkar");
        const QVariant v = probe.value(*field);
        if (!inContext && v.typeId() == QMetaType::UInt && !setupValueAllowed(*field, v.toUInt()))
            return call.usage(value + QStringLiteral(" is not a value of ") + QLatin1String(field->name));
        changes.append({field, value});
    }
    return exitOk;
}

} // namespace

int setupPutValidate(const CommandCall &call)
{
    if (call.args.size() != 2) {
        QTextStream(stderr) << "usage: vork setup put [options] ADDRESS FILE (vork setup put --help)\n";
        return exitUsage;
    }
    if (const int status = call.unitAddress(call.args.first()); status != exitOk)
        return status;
    // The file is read before anything goes to a unit.
    Side file;
    return readFileSide(call, call.args.at(1), file);
}

int setupPut(const CommandCall &call)
{
    const QString path = call.args.at(1);
    return changeUnit(call,
                      QStringLiteral("Download ") + path + QStringLiteral(" to Vork Unit ") + call.args.first()
                          + QLatin1Char('?'),
                      [&](setuppack &outgoing, int, int) {
                          const setupfiles::ReadResult r = setupfiles::read(path, outgoing);
                          if (!r.ok)
                              return call.usage(r.error);
                          outgoing = r.record;
                          return exitOk;
                      });
}

int setupSetValidate(const CommandCall &call)
{
    if (call.args.size() < 2) {
        QTextStream(stderr) << "usage: vork setup set [options] ADDRESS FIELD=VALUE... (vork setup set --help)\n";
        return exitUsage;
    }
    if (const int status = call.unitAddress(call.args.first()); status != exitOk)
        return status;
    // Every assignment is checked before the unit is touched.
    QList<QPair<const SetupField *, QString>> changes;
    return readAssignments(call, changes);
}

int setupSet(const CommandCall &call)
{
    QList<QPair<const SetupField *, QString>> changes;
    if (const int status = readAssignments(call, changes); status != exitOk)
        return status;
    return changeUnit(call,
                      QStringLiteral("Change ") + QString::number(changes.size())
                          + QStringLiteral(" field(s) of Vork Unit ") + call.args.first() + QLatin1Char('?'),
                      [&](setuppack &outgoing, int length, int version) {
                          for (const auto &[field, value] : std::as_const(changes)) {
                              if (!setupFieldHeld(*field, length, version))
                                  return call.usage(QStringLiteral("this unit's record has no ") + QLatin1String(field->name));
                              outgoing.setValueText(*field, value);
                          }
                          if (outgoing.pwp() && outgoing.pw().isEmpty())
                              return call.usage(QStringLiteral("To password protect, you must enter a password."));
                          return exitOk;
                      });
}

int setupDiffValidate(const CommandCall &call)
{
    if (call.args.size() != 2) {
        QTextStream(stderr) << "usage: vork setup diff [options] A B (vork setup diff --help)\n";
        return diffTrouble;
    }
    // Files are read and addresses checked before either unit is asked.
    for (const QString &text : call.args) {
        Side side;
        const int status = isFileSide(text) ? readFileSide(call, text, side) : call.unitAddress(text);
        if (status != exitOk)
            return diffTrouble;
    }
    return exitOk;
}

int setupDiff(const CommandCall &call)
{
    Side a;
    Side b;
    if (readSide(call, call.args.at(0), a) != exitOk || readSide(call, call.args.at(1), b) != exitOk)
        return diffTrouble;
    const bool show = showPassword(call.parser);
    QTextStream out(stdout);
    bool differ = false;
    QStringList onlyA;
    QStringList onlyB;
    for (const SetupField &f : setupFields()) {
        if (f.passThrough)
            continue;
        const bool inA = setupFieldHeld(f, a.length, a.version);
        const bool inB = setupFieldHeld(f, b.length, b.version);
        // Files never keep the PLC address: its absence there is no difference.
        const bool plc = f.kind == SetupFieldKind::PlcAddress;
        if (inA != inB && !plc) {
            (inA ? onlyA : onlyB).append(f.fieldName());
            continue;
        }
        if (!inA || !inB)
            continue;
        QString left = a.record.valueText(f);
        QString right = b.record.valueText(f);
        if (left == right)
            continue;
        if (f.offset == setupField(u"pw")->offset) {
            left = shownPassword(left, show);
            right = shownPassword(right, show);
        }
        out << f.name << ": " << escaped(left) << " -> " << escaped(right) << '\n';
        differ = true;
    }
    // A shorter side is no match: say what it lacks.
    if (!onlyA.isEmpty()) {
        out << "B lacks (" << b.length << " bytes): " << onlyA.join(QStringLiteral(", ")) << '\n';
        differ = true;
    }
    if (!onlyB.isEmpty()) {
        out << "A lacks (" << a.length << " bytes): " << onlyB.join(QStringLiteral(", ")) << '\n';
        differ = true;
    }
    return differ ? diffDiffer : exitOk;
}

} // namespace vork::cli
