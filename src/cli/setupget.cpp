// vork setup get: the unit's setup record, one line per field it holds.
#include "cli/cliargs.h"
#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/safetext.h"
#include "cli/unitsession.h"

#include "connection/connectionmanager.h"
#include "connection/unitcommands.h"
#include "cli/setupfetch.h"
#include "cli/unitpassword.h"
#include "setup/setupfiles.h"
#include "setup/setupmode.h"
#include "setup/setuprecord.h"
#include "setup/setupreply.h"
#include "unit/records.h"
#include "unit/unitrules.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace vork::cli {

namespace {

bool isPassword(const SetupField &f)
{
    return f.offset == setupField(u"pw")->offset;
}

QJsonValue jsonValue(const setuppack &record, const SetupField &f, bool showPw)
{
    if (isPassword(f))
        return shownPassword(record.pw(), showPw);
    const QVariant v = record.value(f);
    switch (f.kind) {
    case SetupFieldKind::Boolean: return v.toBool();
    case SetupFieldKind::Byte:
    case SetupFieldKind::Word:
    case SetupFieldKind::ThreeByte: return qint64(v.toUInt());
    default: return v.toString();
    }
}

// Why 'U' brought no record. uploadSetup() gives no reason, but its only early
// way out with the link still open is a refusal: a missing acknowledgement or
// record takes its full 3 s wait.
QString uploadFailure(UnitSession &s, qint64 elapsedMs)
{
    const QString unitName = QStringLiteral("Vork Unit ") + s.address;
    if (!s.unit().connected || !s.link().isOpen())
        return QStringLiteral("No setup record received from ") + unitName + QStringLiteral(": ")
               + ConnectionManager::lostText();
    if (elapsedMs < 3000)
        return unitName + QStringLiteral(" refused the setup upload (U) (NAK)");
    return QStringLiteral("No setup record received from ") + unitName
           + QStringLiteral(": no acknowledgement or no record within 3 s");
}

} // namespace

int fetchSetup(UnitSession &s, QByteArray &bytes, int &length, bool &entered)
{
    entered = false;
    // What this listens to ends with it: a record that comes after it never reaches it.
    QObject scope;
    bool got = false;
    QObject::connect(&s.setupReply, &SetupReply::received, &scope, [&](const QByteArray &record, int n) {
        got = true;
        bytes = record;
        length = n;
    });

    if (const AckResult a = s.send(Command::Setup, 3); a != AckResult::Ack)
        return s.ackFailed(a, QStringLiteral("the setup command (S)"));
    entered = true;
    QElapsedTimer clock;
    clock.start();
    SetupMode mode(s.services);
    const bool uploaded = mode.uploadSetup();
    if (!uploaded || !got) {
        s.op.error(uploadFailure(s, clock.elapsed()));
        return exitFailed;
    }
    return exitOk;
}

int leaveSetup(UnitSession &s, int status)
{
    // Leaves setup mode; its failure counts only when nothing failed before.
    if (s.unit().connected && s.link()) {
        const AckResult quit = s.send(Command::Quit, 3);
        if (quit != AckResult::Ack && status == exitOk)
            status = s.ackFailed(quit, QStringLiteral("the quit command (Q)"));
    }
    return status;
}

QJsonObject setupJson(const setuppack &record, int length, int version, bool showPw)
{
    QJsonObject o;
    for (const SetupField &f : setupFields())
        if (setupFieldHeld(f, length, version))
            o.insert(f.fieldName(), jsonValue(record, f, showPw));
    o.insert(QStringLiteral("length"), length);
    return o;
}

namespace {

int body(UnitSession &s, bool json, bool showPw, const QString &outFile)
{
    QByteArray bytes;
    int length = 0;
    bool entered = false;
    int status = fetchSetup(s, bytes, length, entered);
    if (entered)
        status = leaveSetup(s, status);
    if (status != exitOk)
        return status;

    const setuppack record(bytes);
    const int version = versionNumber(s.unit().ver);
    if (!outFile.isEmpty()) {
        QString why;
        if (!setupfiles::write(outFile, record, setupfiles::fileLength(version), &why)) {
            s.op.error(QStringLiteral("Cannot write ") + outFile + QStringLiteral(": ") + why);
            return exitLocal;
        }
    }
    QTextStream out(stdout);
    if (json) {
        out << jsonText(QJsonDocument(setupJson(record, length, version, showPw)), QJsonDocument::Indented);
    } else {
        for (const SetupField &f : setupFields())
            if (setupFieldHeld(f, length, version))
                out << f.name << ": "
                    << escaped(isPassword(f) ? shownPassword(record.pw(), showPw) : record.valueText(f)) << '\n';
    }
    return exitOk;
}

} // namespace

int setupGetValidate(const CommandCall &call)
{
    if (call.args.size() != 1) {
        QTextStream(stderr) << "usage: vork setup get [options] ADDRESS (vork setup get --help)\n";
        return exitUsage;
    }
    return call.unitAddress(call.args.first());
}

int setupGet(const CommandCall &call)
{
    return onUnit(call, call.args.first(), true, {}, [&](UnitSession &s) {
        return body(s, call.isSet("json"), showPassword(call.parser), call.value("out"));
    });
}

} // namespace vork::cli
