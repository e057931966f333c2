// vork history import: a history export or a unit's text dump read back, no unit needed.
#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/consoleoperator.h"
#include "cli/eventtext.h"
#include "cli/exitcodes.h"
#include "cli/safetext.h"

#include "history/historyimport.h"
#include "unit/unitrules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <vector>

namespace vork::cli {

namespace {

const QString name = QStringLiteral("history import");

QString hex2(std::uint8_t b)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

QJsonObject unitJson(const HistoryImport &imp)
{
    const udppack &u = imp.unit();
    QJsonObject o;
    o.insert(QStringLiteral("description"), u.desc);
    o.insert(QStringLiteral("version"), u.vnumber);
    o.insert(QStringLiteral("versionNumber"), versionNumber(u.ver));
    o.insert(QStringLiteral("buildDate"), u.vbuild);
    o.insert(QStringLiteral("mac"), u.mac);
    o.insert(QStringLiteral("ip"), u.ip);
    o.insert(QStringLiteral("readers"), u.ver.vrcnt);
    o.insert(QStringLiteral("readerCountRead"), imp.readerCountRead());
    o.insert(QStringLiteral("address"), u.naddr);
    o.insert(QStringLiteral("flashMfg"), u.flash_mfg);
    o.insert(QStringLiteral("flashType"), u.flash_typ);
    o.insert(QStringLiteral("bootLoader"), u.blv);
    o.insert(QStringLiteral("bootA"), u.bla);
    o.insert(QStringLiteral("bootB"), u.blb);
    o.insert(QStringLiteral("alarm30Alternative"), imp.alarmReading() == AlarmDetailReading::Alternative);
    return o;
}

QString unitLine(const HistoryImport &imp)
{
    const udppack &u = imp.unit();
    const QStringList pairs = {
        QStringLiteral("description=") + escaped(u.desc),
        QStringLiteral("version=") + escaped(u.vnumber),
        QStringLiteral("build=") + escaped(u.vbuild),
        QStringLiteral("mac=") + escaped(u.mac),
        QStringLiteral("ip=") + escaped(u.ip),
        QStringLiteral("readers=") + (imp.readerCountRead() ? QString::number(u.ver.vrcnt) : QStringLiteral("-")),
        QStringLiteral("address=") + QString::number(u.naddr),
        QStringLiteral("flash=") + hex2(u.flash_mfg) + QLatin1Char('.') + hex2(u.flash_typ),
        QStringLiteral("boot=") + escaped(u.blv),
        QStringLiteral("bootA=") + QString::number(u.bla),
        QStringLiteral("bootB=") + QString::number(u.blb),
    };
    return QStringLiteral("unit\t") + pairs.join(QLatin1Char('\t'));
}

} // namespace

int historyImportValidate(const CommandCall &call)
{
    if (call.args.size() != 1) {
        QTextStream(stderr) << "usage: vork history import [options] FILE (vork history import --help)\n";
        return exitUsage;
    }
    return exitOk;
}

// Reading the file is the command: a file that cannot be read is a local failure (3), a date
// that cannot be read ends it as the window's import ends (1, the records before it printed).
int historyImport(const CommandCall &call)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    ConsoleOperator op;
    op.verbose = call.isSet("verbose");
    const QString path = call.args.first();
    HistoryImport imp(op, path);
    if (imp.state() == HistoryImport::State::CannotOpen) {
        err << "vork " << name << ": " << escaped(imp.error()) << '\n';
        return exitLocal;
    }
    std::vector<DataPack> records;
    records.reserve(std::size_t(imp.maximum()));
    imp.onRecord = [&](const DataPack &p, bool) { records.push_back(p); };
    const HistoryImport::State state = imp.run();

    const bool json = call.isSet("json");
    const int version = versionNumber(imp.unit().ver);
    const AlarmDetailReading reading = imp.alarmReading();
    if (json) {
        QJsonObject o{{QStringLiteral("unit"), unitJson(imp)}, {QStringLiteral("records"), int(records.size())}};
        out << jsonText(QJsonDocument(o)) << '\n';
    } else {
        out << unitLine(imp) << '\n';
    }
    int index = 0;
    for (const DataPack &p : records) {
        ++index;
        if (json) {
            QJsonObject o = eventJson(p, DataPack::size, version, reading);
            o.insert(QStringLiteral("index"), index);
            out << jsonText(QJsonDocument(o)) << '\n';
        } else {
            out << index << '\t' << p.rdr << '\t' << eventKindWord(p) << '\t' << dataPackTimeText(p) << '\t'
                << eventFieldsText(p) << '\t' << escaped(dataPackValueText(p, version, reading)) << '\n';
        }
    }
    out.flush();
    switch (state) {
    case HistoryImport::State::BadDate:
        err << "vork " << name << ": line " << imp.line() << ": the date or time cannot be read; import ended after "
            << records.size() << " records\n";
        return exitFailed;
    case HistoryImport::State::Truncated:
        err << "vork " << name << ": " << HistoryImport::truncatedText() << '\n';
        return exitOk;
    default:
        return exitOk;
    }
}

} // namespace vork::cli
