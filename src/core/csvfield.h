#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <vector>

namespace vork::csv {

// Fields as the program's comma-separated files write them: 8-bit text, as is, unless the
// field holds ",", '"', CR or LF; then it is quoted, quotes doubled (RFC 4180). Other
// control characters become blanks. A field a spreadsheet would run as a formula (one
// that begins with "=", "+", "-" or "@", apostrophes before them included) is written
// quoted behind an apostrophe: "'=...". Plain numbers ("-5", "+1.5") are left alone.
bool formulaGuarded(QStringView text);
void appendField(QByteArray &out, QStringView text);
QByteArray field(QStringView text);

// One field as read back: its bytes (quotes undone) and whether it was quoted.
struct Field
{
    QByteArrayView bytes;
    bool quoted = false;
};

// The field's text with the apostrophe the writer put before a formula taken off again.
QByteArrayView unguarded(const Field &f);

// Reads the records of comma-separated text, one after another. A record ends at an
// unquoted LF (a CR before it is dropped); a quoted field may hold line breaks; a quote
// left open runs to the end of the text. Never reads past the text.
class Reader
{
public:
    explicit Reader(QByteArrayView text) : m_text(text), m_quoteFree(!text.contains('"')) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The next record's fields (at least one); false at the end of the text.
    bool next(std::vector<Field> &fields);
    // The 1-based line the last record began on.
    int line() const { return m_recordLine; }
    qsizetype position() const { return m_pos; }

private:
    QByteArrayView m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    int m_recordLine = 0;
    bool m_quoteFree = true; // no quote anywhere: every line is one record, split at its commas
    // Quoted fields with doubled quotes, undone; kept until the next record.
    std::vector<QByteArray> m_unquoted;
};

// The physical lines of text: ends at LF, a CR before it dropped. For the text dumps.
class LineReader
{
public:
    explicit LineReader(QByteArrayView text) : m_text(text) {}
    bool atEnd() const { return m_pos >= m_text.size(); }
    bool next(QByteArrayView &line);
    int line() const { return m_line; }

private:
    QByteArrayView m_text;
    qsizetype m_pos = 0;
    int m_line = 0;
};

} // namespace vork::csv
