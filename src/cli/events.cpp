#include "cli/cliargs.h"
#include "cli/commands.h"
#include "cli/commandtable.h"
#include "cli/exitcodes.h"
#include "cli/eventtext.h"
#include "cli/safetext.h"

#include "unit/eventrecord.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace vork::cli {

namespace {

// Hex digits with optional blanks between them; empty with *problem set when it is no record.
QByteArray parseHex(const QString &text, QString *problem)
{
    QString digits;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                         || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex) {
            *problem = QStringLiteral("not hexadecimal: '") + escaped(QString(c)) + QLatin1Char('\'');
            return {};
        }
        digits += c;
    }
    if (digits.isEmpty()) {
        *problem = QStringLiteral("no bytes");
        return {};
    }
    if (digits.size() % 2 != 0) {
        *problem = QStringLiteral("odd number of hex digits (%1)").arg(digits.size());
        return {};
    }
    return QByteArray::fromHex(digits.toLatin1());
}

// "5.0.1" as its version number 501; -1 when it is no version.
int parseVersion(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return -1;
    int number = 0;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int v = parts.at(i).toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return -1;
        number += v * (i == 0 ? 100 : i == 1 ? 10 : 1);
    }
    return number;
}

} // namespace

int eventsValidate(const CommandCall &call)
{
    if (call.isSet("firmware") && parseVersion(call.value("firmware")) < 0)
        return call.usage(QStringLiteral("--firmware must be X.Y.Z, each 0-255: '") + escaped(call.value("firmware"))
                          + QLatin1Char('\''));
    if (call.args.isEmpty())
        return call.usage(QStringLiteral("expected at least one HEX record"));
    // Every argument is checked before anything is printed.
    for (qsizetype i = 0; i < call.args.size(); ++i) {
        QString problem;
        parseHex(call.args.at(i), &problem);
        if (!problem.isEmpty())
            return call.usage(QStringLiteral("record ") + QString::number(i + 1) + QStringLiteral(": ") + problem);
    }
    return exitOk;
}

int events(const CommandCall &call)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int version = call.isSet("firmware") ? parseVersion(call.value("firmware")) : 0;
    const AlarmDetailReading reading =
        call.isSet("alarm30-alternative") ? AlarmDetailReading::Alternative : AlarmDetailReading::Standard;
    QList<QByteArray> decoded;
    for (const QString &record : call.args) {
        QString problem;
        decoded << parseHex(record, &problem);
    }

    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QByteArray &bytes = decoded.at(i);
        const DataPack pack = decodeDataPack(bytes);
        if (bytes.size() < DataPack::size)
            err << "vork events decode: record " << (i + 1) << " is short (" << bytes.size() << " of "
                << DataPack::size << " bytes); the rest reads as zero\n";
        else if (bytes.size() > DataPack::size)
            err << "vork events decode: record " << (i + 1) << " is long (" << bytes.size()
                << " bytes); only the first " << DataPack::size << " are decoded\n";
        err.flush();
        if (call.isSet("json")) {
            out << jsonText(QJsonDocument(eventJson(pack, bytes.size(), version, reading))) << '\n';
        } else {
            out << eventKindWord(pack) << '\t' << pack.rdr << '\t' << dataPackTimeText(pack) << '\t' << eventFieldsText(pack)
                << '\t' << escaped(dataPackValueText(pack, version, reading)) << '\n';
        }
        out.flush();
    }
    return exitOk;
}

} // namespace vork::cli
