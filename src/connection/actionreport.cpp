#include "connection/actionreport.h"

#include "unit/records.h"

namespace vork::actionreport {

namespace {

// Descriptions come from the unit: nothing in them may reach a status line as a control.
QString shown(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

QString unitName(const udppack &unit)
{
    const QString desc = shown(unit.desc.trimmed());
    if (desc.isEmpty())
        return QStringLiteral("Vork Unit ") + unit.ip;
    return desc + QStringLiteral(" (") + unit.ip + QLatin1Char(')');
}

QString actionName(Command command)
{
    switch (command) {
    case Command::Monitor: return QStringLiteral("Monitor");
    case Command::History: return QStringLiteral("History");
    case Command::Setup: return QStringLiteral("Setup");
    case Command::Checksum: return QStringLiteral("Checksum");
    case Command::Close: return QStringLiteral("Close");
    case Command::Reboot: return QStringLiteral("Reboot");
    case Command::FlashErase: return QStringLiteral("Flash Erase");
    case Command::FlashAbort: return QStringLiteral("Flash Abort");
    case Command::SetupUpload: return QStringLiteral("Upload");
    case Command::SetupDownload: return QStringLiteral("Download");
    case Command::ClockRead: return QStringLiteral("Read Clock");
    case Command::ClockSet: return QStringLiteral("Set Clock");
    case Command::EraseSetup: return QStringLiteral("Erase Setup");
    case Command::EraseHistory: return QStringLiteral("Erase History");
    case Command::ErasePersistent: return QStringLiteral("Erase Persistent");
    case Command::Quit: return QStringLiteral("Quit");
    case Command::ForceRead: return QStringLiteral("Force Read");
    case Command::PhotoEyesOnce: return QStringLiteral("Photo Eyes");
    case Command::HistoryQuit: return QStringLiteral("History Quit");
    case Command::NoCommand: break;
    }
    return QStringLiteral("the command '") + QChar(char16_t(static_cast<std::uint8_t>(command))) + QLatin1Char('\'');
}

QString seconds(int ms)
{
    if (ms % 1000 == 0)
        return QString::number(ms / 1000) + QStringLiteral(" s");
    return QString::number(ms / 1000.0, 'f', ms % 100 == 0 ? 1 : 2) + QStringLiteral(" s");
}

QString refused(const udppack &unit, Command command)
{
    if (command == Command::NoCommand)
        return unitName(unit) + QStringLiteral(" refused the command");
    return unitName(unit) + QStringLiteral(" refused ") + actionName(command);
}

QString unanswered(const udppack &unit, Command command, int ms)
{
    const QString what = command == Command::NoCommand ? QString() : actionName(command) + QLatin1Char(' ');
    return unitName(unit) + QStringLiteral(" did not answer ") + what + QStringLiteral("within ") + seconds(ms);
}

QString linkLost(const udppack &unit, Command command)
{
    if (command == Command::NoCommand)
        return linkLost(unit);
    return unitName(unit) + QStringLiteral(" link lost during ") + actionName(command);
}

QString linkLost(const udppack &unit)
{
    return unitName(unit) + QStringLiteral(" link lost");
}

} // namespace vork::actionreport
