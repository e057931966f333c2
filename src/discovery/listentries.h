#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vork {

// What one entry of the discovery list stands for.
namespace targets {

enum class Form { Address, Wildcard, Range };
enum class Problem {
    None,
    NotAddress,  // not an address, a wildcard or a range of addresses
    InvalidRange // a range whose bounds are reversed or are not numbers
};

struct Expansion
{
    Form form = Form::Address;
    Problem problem = Problem::None;
    QStringList addresses; // in ascending order; empty when there is a problem
};

// "a.b.c.d" as it is; "a.b.c.*" as a.b.c.1 ... a.b.c.254; "a.b.c.L:U" as a.b.c.L ... a.b.c.U.
// The first number is 1-255, the others 0-255, all without leading zeros.
Expansion expand(const QString &entry);
bool isValidEntry(const QString &entry);
QString invalidRangeText(const QString &entry); // entry + " is an invalid range"
QString problemText(const QString &entry, Problem problem);

// A list file: one entry per line, CR LF or LF. Lines that are blank are skipped
// silently; bad lines and repeats are skipped with their reason.
struct FileEntries
{
    QStringList entries;
    QStringList skipped; // "line N: ..." for each line left out
};
// Files larger than this are refused whole: a list is text, not a disk image.
constexpr qint64 maxFileBytes = 1024 * 1024;
FileEntries parseFile(const QByteArray &data);
QByteArray fileBytes(const QStringList &entries);

} // namespace targets

} // namespace vork
