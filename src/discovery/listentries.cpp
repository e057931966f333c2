#include "discovery/listentries.h"

#include "core/address.h"

namespace vork {
namespace targets {

namespace {

constexpr int wildcardFirst = 1;
constexpr int wildcardLast = 254;
// The longest entry that can be right: "255.255.255.255:255".
constexpr int maxEntryLength = 19;

// A number 0-255 written without leading zeros; -1 otherwise.
int octet(const QString &text)
{
    if (text.isEmpty() || text.size() > 3 || (text.size() > 1 && text.front() == QLatin1Char('0')))
        return -1;
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value <= 255 ? value : -1;
}

// "a.b.c." with a 1-255, b and c 0-255.
bool validPrefix(const QString &prefix)
{
    if (!prefix.endsWith(QLatin1Char('.')))
        return false;
    const QStringList parts = prefix.chopped(1).split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        const int v = octet(parts.at(i));
        if (v < 0 || (i == 0 && v == 0))
            return false;
    }
    return true;
}

} // namespace

Expansion expand(const QString &entry)
{
    Expansion e;
    if (entry.size() > maxEntryLength) {
        e.problem = Problem::NotAddress;
        return e;
    }
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        e.form = Form::Range;
        const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'), colon);
        if (dot < 0 || !validPrefix(entry.left(dot + 1))) {
            e.problem = Problem::NotAddress;
            return e;
        }
        const QString prefix = entry.left(dot + 1);
        const int low = octet(entry.mid(dot + 1, colon - dot - 1));
        const int high = octet(entry.mid(colon + 1));
        // Bounds that are not numbers count as a range that cannot be walked.
        if (low < 0 || high < 0 || high < low) {
            e.problem = Problem::InvalidRange;
            return e;
        }
        for (int n = low; n <= high; ++n)
            e.addresses << prefix + QString::number(n);
        return e;
    }
    if (entry.endsWith(QLatin1Char('*'))) {
        e.form = Form::Wildcard;
        const QString prefix = entry.chopped(1);
        if (!validPrefix(prefix)) {
            e.problem = Problem::NotAddress;
            return e;
        }
        for (int n = wildcardFirst; n <= wildcardLast; ++n)
            e.addresses << prefix + QString::number(n);
        return e;
    }
    std::uint32_t address = 0;
    if (!parseIPv4(entry, address) || (address >> 24) == 0) {
        e.problem = Problem::NotAddress;
        return e;
    }
    e.addresses << entry;
    return e;
}

bool isValidEntry(const QString &entry)
{
    return expand(entry).problem == Problem::None;
}

QString invalidRangeText(const QString &entry)
{
    return entry + QStringLiteral(" is an invalid range");
}

QString problemText(const QString &entry, Problem problem)
{
    switch (problem) {
    case Problem::None:
        return QString();
    case Problem::InvalidRange:
        return invalidRangeText(entry);
    case Problem::NotAddress:
        break;
    }
    return entry + QStringLiteral(" is not an IP address, a wildcard or a range");
}

FileEntries parseFile(const QByteArray &data)
{
    FileEntries result;
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString where = QStringLiteral("line ") + QString::number(i + 1) + QStringLiteral(": ");
        const QByteArray raw = lines.at(i).trimmed();
        if (raw.isEmpty())
            continue;
        // Entries are plain ASCII; anything else is shown escaped, never as it came.
        bool ascii = true;
        QString shown;
        for (char c : raw) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u >= 0x7F) {
                ascii = false;
                shown += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, QLatin1Char('0'));
            } else {
                shown += QLatin1Char(c);
            }
        }
        if (shown.size() > 60)
            shown = shown.left(60) + QStringLiteral("...");
        const Problem problem = ascii ? expand(shown).problem : Problem::NotAddress;
        if (problem != Problem::None) {
            result.skipped << where + problemText(shown, problem);
            continue;
        }
        if (result.entries.contains(shown)) {
            result.skipped << where + shown + QStringLiteral(" is already in the list");
            continue;
        }
        result.entries << shown;
    }
    return result;
}

QByteArray fileBytes(const QStringList &entries)
{
    QByteArray bytes;
    for (const QString &e : entries)
        bytes += e.toLatin1() + "\r\n";
    return bytes;
}

} // namespace targets
} // namespace vork
