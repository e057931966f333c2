#include "core/csvfield.h"

#include <cstring>
#include <type_traits>

namespace vork::csv {

namespace {

template<class Ch>
int code(Ch c)
{
    if constexpr (std::is_same_v<Ch, QChar>)
        return c.unicode();
    else
        return static_cast<unsigned char>(c);
}

bool digit(int c)
{
    return c >= '0' && c <= '9';
}

// "-5", "+12", "3.25": a spreadsheet reads these as numbers, never as formulas.
template<class View>
bool plainNumber(View t)
{
    qsizetype i = 0;
    if (i < t.size() && (code(t[i]) == '+' || code(t[i]) == '-'))
        ++i;
    const qsizetype first = i;
    while (i < t.size() && digit(code(t[i])))
        ++i;
    if (i == first)
        return false;
    if (i < t.size() && code(t[i]) == '.') {
        const qsizetype fraction = ++i;
        while (i < t.size() && digit(code(t[i])))
            ++i;
        if (i == fraction)
            return false;
    }
    return i == t.size();
}

// Apostrophes in front count too, so a text that already begins with one gets one more and
// reads back as written.
template<class View>
bool guarded(View t)
{
    qsizetype i = 0;
    while (i < t.size() && code(t[i]) == '\'')
        ++i;
    if (i >= t.size())
        return false;
    const int c = code(t[i]);
    if (c != '=' && c != '+' && c != '-' && c != '@')
        return false;
    return !plainNumber(t.sliced(i));
}

char latin1(char16_t c)
{
    return c > 0xFF ? '?' : static_cast<char>(c);
}

} // namespace

bool formulaGuarded(QStringView text)
{
    return guarded(text);
}

void appendField(QByteArray &out, QStringView text)
{
    bool quote = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ',' || u == '"' || u == '\r' || u == '\n') {
            quote = true;
            break;
        }
    }
    const bool guard = guarded(text);
    if (guard)
        quote = true;
    if (!quote) {
        // The common field: written in one go.
        const qsizetype at = out.size();
        out.resize(at + text.size());
        char *d = out.data() + at;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            *d++ = u < 0x20 || u == 0x7F ? ' ' : latin1(u);
        }
        return;
    }
    out += '"';
    if (guard)
        out += '\'';
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"') {
            out += "\"\"";
        } else if (u == '\r' || u == '\n') {
            out += char(u); // inside quotes
        } else if (u < 0x20 || u == 0x7F) {
            out += ' ';
        } else {
            out += latin1(u);
        }
    }
    out += '"';
}

QByteArray field(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    appendField(out, text);
    return out;
}

QByteArrayView unguarded(const Field &f)
{
    if (f.quoted && !f.bytes.isEmpty() && f.bytes.front() == '\'' && guarded(f.bytes.sliced(1)))
        return f.bytes.sliced(1);
    return f.bytes;
}

bool Reader::next(std::vector<Field> &fields)
{
    fields.clear();
    m_unquoted.clear();
    if (atEnd())
        return false;
    m_recordLine = m_line;
    const char *const text = m_text.data();
    const qsizetype n = m_text.size();
    qsizetype p = m_pos;
    // Most records are one line without quotes: split it at its commas in one go.
    {
        const void *lf = std::memchr(text + p, '\n', std::size_t(n - p));
        const qsizetype end = lf ? static_cast<const char *>(lf) - text : n;
        if (m_quoteFree || !std::memchr(text + p, '"', std::size_t(end - p))) {
            qsizetype lineEnd = end;
            if (lineEnd > p && text[lineEnd - 1] == '\r')
                --lineEnd;
            qsizetype start = p;
            for (;;) {
                const void *comma = std::memchr(text + start, ',', std::size_t(lineEnd - start));
                const qsizetype stop = comma ? static_cast<const char *>(comma) - text : lineEnd;
                fields.push_back(Field{QByteArrayView(text + start, stop - start), false});
                if (!comma)
                    break;
                start = stop + 1;
            }
            if (lf) {
                m_pos = end + 1;
                ++m_line;
            } else {
                m_pos = n;
            }
            return true;
        }
    }
    for (;;) {
        Field f;
        if (p < n && text[p] == '"') {
            // Quoted: up to the lone quote that closes it; "" is one quote.
            f.quoted = true;
            const qsizetype start = ++p;
            bool doubled = false;
            qsizetype end = n;
            while (p < n) {
                const char c = text[p];
                if (c == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        doubled = true;
                        p += 2;
                        continue;
                    }
                    end = p;
                    ++p;
                    break;
                }
                if (c == '\n')
                    ++m_line;
                ++p;
            }
            // A quote left open runs to the end of the text.
            QByteArrayView inside(text + start, end - start);
            if (doubled) {
                QByteArray undone;
                undone.reserve(inside.size());
                for (qsizetype i = 0; i < inside.size(); ++i) {
                    undone += inside[i];
                    if (inside[i] == '"' && i + 1 < inside.size() && inside[i + 1] == '"')
                        ++i;
                }
                m_unquoted.push_back(std::move(undone));
                f.bytes = QByteArrayView(m_unquoted.back());
            } else {
                f.bytes = inside;
            }
            // Anything between the closing quote and the next separator is dropped.
            while (p < n && text[p] != ',' && text[p] != '\n')
                ++p;
        } else {
            const qsizetype start = p;
            while (p < n && text[p] != ',' && text[p] != '\n')
                ++p;
            qsizetype end = p;
            if (end > start && text[end - 1] == '\r' && (p >= n || text[p] == '\n'))
                --end;
            f.bytes = QByteArrayView(text + start, end - start);
        }
        fields.push_back(f);
        if (p < n && text[p] == ',') {
            ++p;
            continue;
        }
        // End of the record: LF or the end of the text.
        if (p < n) {
            ++p;
            ++m_line;
        }
        break;
    }
    m_pos = p;
    return true;
}

bool LineReader::next(QByteArrayView &line)
{
    if (atEnd())
        return false;
    const char *const text = m_text.data();
    const qsizetype n = m_text.size();
    const qsizetype start = m_pos;
    const void *lf = std::memchr(text + start, '\n', std::size_t(n - start));
    const qsizetype p = lf ? static_cast<const char *>(lf) - text : n;
    qsizetype end = p;
    if (end > start && text[end - 1] == '\r')
        --end;
    line = QByteArrayView(text + start, end - start);
    m_pos = p < n ? p + 1 : p;
    ++m_line;
    return true;
}

} // namespace vork::csv
