#pragma once

#include <QString>

namespace vork::cli {

// Exit status of every command; scripts branch on these, so they never change meaning.
constexpr int exitOk = 0;       // done
constexpr int exitFailed = 1;   // the unit failed, refused or did not answer; no unit found; a history file's bad date
constexpr int exitUsage = 2;    // bad arguments
constexpr int exitLocal = 3;    // a local failure: bind, send, ICMP not permitted, no interface, a file that cannot be read
constexpr int exitDeclined = 4; // the operator declined a question (or there was no one to ask)
constexpr int exitBadImage = 5; // a firmware image that cannot be read or is no valid Intel HEX file
constexpr int exitInUse = 6;    // set-ip: the new address already answers; nothing was sent
constexpr int exitTransfer = 7; // an FTP transfer failed: no connection, login refused, ended early

struct ExitStatus
{
    int code;
    const char *meaning;
};
inline constexpr ExitStatus exitStatuses[] = {
    {exitOk, "done"},
    {exitFailed, "the unit failed, refused or did not answer; no unit found; a history file's bad date"},
    {exitUsage, "bad arguments"},
    {exitLocal, "local failure: bind, send, ICMP not permitted, no interface, a file that cannot be read"},
    {exitDeclined, "a question was declined (or stdin is no terminal and --yes is missing)"},
    {exitBadImage, "the image file cannot be read or is not a valid Intel HEX file"},
    {exitInUse, "set-ip: the new address already answers a ping (nothing was sent)"},
    {exitTransfer, "history upload: the FTP server was not reached, refused the login or the transfer failed"},
};

// The table above as help text, for "vork help" and each command's --help.
inline QString exitStatusHelp()
{
    QString text = QStringLiteral("Exit status:\n");
    for (const ExitStatus &e : exitStatuses)
        text += QStringLiteral("  %1  %2\n").arg(e.code).arg(QLatin1String(e.meaning));
    return text;
}

} // namespace vork::cli
