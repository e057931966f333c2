#include "history/historyimport.h"

#include "core/hexdigit.h"
#include "core/operator.h"
#include "history/historyfilter.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace vork {

namespace {

// The unit block's address before the file names one.
constexpr std::uint16_t defaultAddress = 48;
// A dump's record line: the label and 16 byte fields.
constexpr int dumpFields = 17;
// The seconds count of a dump's second layout starts here.
const QDate dumpEpoch(1899, 12, 30);

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView t)
{
    while (!t.isEmpty() && blank(t.front()))
        t = t.sliced(1);
    while (!t.isEmpty() && (blank(t.back()) || t.back() == '\r'))
        t.chop(1);
    return t;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A whole number of 1 to digits digits in [min, max]; false for anything else.
bool digitsIn(QByteArrayView t, int maxDigits, int min, int max, int &value)
{
    if (t.isEmpty() || t.size() > maxDigits)
        return false;
    int v = 0;
    for (char c : t) {
        if (!isDigit(c))
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < min || v > max)
        return false;
    value = v;
    return true;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

// "12/13/2026" and "2:05:09 PM" (seconds may be left out) into the record's date and time.
bool readMoment(QByteArrayView date, QByteArrayView time, DataPack &p)
{
    date = trimmed(date);
    time = trimmed(time);
    const auto slash = [](QByteArrayView t) -> qsizetype {
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i] == '/')
                return i;
        return -1;
    };
    const qsizetype s1 = slash(date);
    const qsizetype s2 = s1 < 0 ? -1 : slash(date.sliced(s1 + 1));
    if (s1 < 0 || s2 < 0)
        return false;
    int month = 0, day = 0, year = 0;
    if (!digitsIn(date.first(s1), 2, 1, 12, month) || !digitsIn(date.sliced(s1 + 1, s2), 2, 1, 31, day)
        || !digitsIn(date.sliced(s1 + 2 + s2), 4, 0, 9999, year))
        return false;
    if (day > daysInMonth(year, month))
        return false;

    // h:mm[:ss], blanks, AM or PM.
    qsizetype end = time.size();
    while (end > 0 && !blank(time[end - 1]))
        --end;
    const QByteArrayView marker = time.sliced(end);
    QByteArrayView clock = trimmed(time.first(end));
    if (end == 0 || marker.size() != 2 || (marker[1] != 'M' && marker[1] != 'm'))
        return false;
    const bool pm = marker[0] == 'P' || marker[0] == 'p';
    if (!pm && marker[0] != 'A' && marker[0] != 'a')
        return false;
    int parts[3] = {0, 0, 0};
    int count = 0;
    while (count < 3) {
        qsizetype colon = -1;
        for (qsizetype i = 0; i < clock.size() && colon < 0; ++i)
            if (clock[i] == ':')
                colon = i;
        const QByteArrayView part = colon < 0 ? clock : clock.first(colon);
        if (!digitsIn(part, 2, 0, count == 0 ? 12 : 59, parts[count]))
            return false;
        ++count;
        if (colon < 0)
            break;
        clock = clock.sliced(colon + 1);
        if (count == 3)
            return false; // a fourth part
    }
    if (count < 2 || parts[0] < 1)
        return false;
    p.month = std::uint8_t(month);
    p.day = std::uint8_t(day);
    p.cent = std::uint8_t(year / 100);
    p.year = std::uint8_t(year % 100);
    p.hr = std::uint8_t(parts[0] % 12 + (pm ? 12 : 0));
    p.min = std::uint8_t(parts[1]);
    p.sec = std::uint8_t(parts[2]);
    return true;
}

// "0a 1b ..": the ten data bytes as the export writes them, read at once; false for any
// other text, which the general reading takes.
bool tenHexBytes(QByteArrayView t, std::array<std::uint8_t, 10> &out)
{
    if (t.size() != 29)
        return false;
    std::array<std::uint8_t, 10> got{};
    for (qsizetype i = 0; i < 10; ++i) {
        const int hi = hexDigit(t[i * 3]);
        const int lo = hexDigit(t[i * 3 + 1]);
        if (hi < 0 || lo < 0 || (i < 9 && t[i * 3 + 2] != ' '))
            return false;
        got[std::size_t(i)] = std::uint8_t(hi << 4 | lo);
    }
    out = got;
    return true;
}

// A dump's record line: a label of hex digits ending in ":", then the fields.
bool dumpRecordLine(QByteArrayView line)
{
    line = trimmed(line);
    qsizetype i = 0;
    while (i < line.size() && hexDigit(line[i]) >= 0)
        ++i;
    return i > 0 && i < line.size() && line[i] == ':' && (i + 1 == line.size() || blank(line[i + 1]));
}

void splitBlanks(QByteArrayView line, std::vector<QByteArrayView> &words)
{
    words.clear();
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && (blank(line[i]) || line[i] == '\r'))
            ++i;
        const qsizetype start = i;
        while (i < n && !blank(line[i]) && line[i] != '\r')
            ++i;
        if (i > start)
            words.push_back(line.sliced(start, i - start));
    }
}

QString text(const csv::Field &f)
{
    return QString::fromLatin1(csv::unguarded(f));
}

QString shown(QByteArrayView t)
{
    const qsizetype cut = 24;
    QString s = QString::fromLatin1(t.first(qMin(t.size(), cut)));
    for (QChar &c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return t.size() > cut ? s + QStringLiteral("...") : s;
}

} // namespace

QString HistoryImport::abortedText()
{
    return QStringLiteral("Import Aborted by User");
}

QString HistoryImport::badDateText()
{
    return QStringLiteral("Import Aborted Bad Date encountered - Close and restart app then try import again");
}

QString HistoryImport::truncatedText()
{
    return QStringLiteral("Import truncated at ") + QString::number(maxRecords) + QStringLiteral(" records");
}

QString HistoryImport::cannotOpenText(const QString &path, const QString &why)
{
    return QStringLiteral("Cannot import ") + path + QStringLiteral(": ") + why;
}

bool HistoryImport::isTextDump(const QString &fileName)
{
    return fileName.toLower().contains(QLatin1String(".txt"));
}

int HistoryImport::countRecords(QByteArrayView bytes, Kind kind)
{
    int n = 0;
    if (kind == Kind::TextDump) {
        csv::LineReader lines(bytes);
        QByteArrayView line;
        while (lines.next(line))
            if (line.size() > 7 && line[6] == ':')
                ++n;
        return n;
    }
    if (!bytes.contains('"')) {
        // No quoted field: every line is one record, and only its first field matters.
        csv::LineReader lines(bytes);
        QByteArrayView line;
        bool inRecords = false;
        while (lines.next(line)) {
            const qsizetype comma = line.indexOf(',');
            const QByteArrayView first = comma < 0 ? line : line.first(comma);
            if (!inRecords)
                inRecords = first == "1";
            else if (first.isEmpty())
                break;
            if (inRecords)
                ++n;
        }
        return n;
    }
    csv::Reader reader(bytes);
    std::vector<csv::Field> fields;
    bool inRecords = false;
    while (reader.next(fields)) {
        const QByteArrayView first = fields.front().bytes;
        if (!inRecords) {
            inRecords = first == "1";
        } else if (first.isEmpty()) {
            break;
        }
        if (inRecords)
            ++n;
    }
    return n;
}

HistoryImport::HistoryImport(Operator &op, const QString &path) : m_op(op), m_path(path)
{
    m_fileName = QFileInfo(path).fileName();
    m_kind = isTextDump(m_fileName) ? Kind::TextDump : Kind::Export;
    open(path);
}

HistoryImport::HistoryImport(Operator &op, QByteArray bytes, const QString &fileName)
    : m_op(op), m_path(fileName), m_fileName(QFileInfo(fileName).fileName())
{
    m_kind = isTextDump(m_fileName) ? Kind::TextDump : Kind::Export;
    start(std::move(bytes));
}

void HistoryImport::open(const QString &path)
{
    const QFileInfo info(path);
    QString why;
    if (!info.exists())
        why = QStringLiteral("no such file");
    else if (info.isDir())
        why = QStringLiteral("it is a folder");
    else if (!info.isFile())
        why = QStringLiteral("not a regular file");
    else if (info.size() > maxFileBytes)
        why = QStringLiteral("larger than ") + QString::number(maxFileBytes / (1024 * 1024)) + QStringLiteral(" MB");
    QFile file(path);
    if (why.isEmpty() && !file.open(QIODevice::ReadOnly))
        why = file.errorString();
    QByteArray bytes;
    if (why.isEmpty()) {
        bytes = file.read(maxFileBytes + 1);
        if (file.error() != QFileDevice::NoError)
            why = file.errorString();
        else if (bytes.size() > maxFileBytes)
            why = QStringLiteral("larger than ") + QString::number(maxFileBytes / (1024 * 1024)) + QStringLiteral(" MB");
    }
    if (!why.isEmpty()) {
        m_error = cannotOpenText(path, why);
        finish(State::CannotOpen);
        return;
    }
    start(std::move(bytes));
}

void HistoryImport::start(QByteArray bytes)
{
    m_bytes = std::move(bytes);
    m_unit = udppack{};
    m_unit.naddr = defaultAddress;
    m_maximum = qMin(countRecords(m_bytes, m_kind), maxRecords);
    if (m_kind == Kind::Export)
        m_csv = csv::Reader(m_bytes);
    else
        m_lines = csv::LineReader(m_bytes);
    m_state = State::Reading;
}

HistoryImport::State HistoryImport::run()
{
    while (m_state == State::Reading)
        step(breatheLines);
    return m_state;
}

HistoryImport::State HistoryImport::step(int lines)
{
    for (int i = 0; i < lines && m_state == State::Reading; ++i) {
        if (!nextLine()) {
            finish(State::Completed);
            break;
        }
        switch (m_phase) {
        case Phase::Header:
            headerLine();
            break;
        case Phase::Discard:
            discardLine();
            break;
        case Phase::Records:
            if (m_kind == Kind::Export)
                exportRecord();
            else
                dumpRecord();
            break;
        }
    }
    return m_state;
}

void HistoryImport::abort()
{
    if (m_state != State::Reading)
        return;
    finish(State::Aborted);
}

void HistoryImport::finish(State state)
{
    m_state = state;
    switch (state) {
    case State::Aborted:
        m_op.log(abortedText());
        break;
    case State::BadDate:
        m_error = badDateText();
        m_op.log(m_error);
        break;
    case State::CannotOpen:
        m_op.log(m_error);
        break;
    case State::Truncated:
        m_op.log(truncatedText());
        break;
    default:
        break;
    }
}

bool HistoryImport::nextLine()
{
    if (m_pending) {
        m_pending = false;
        return true;
    }
    if (m_kind == Kind::Export) {
        if (!m_csv.next(m_fields))
            return false;
        m_line = m_csv.line();
        return true;
    }
    if (!m_lines.next(m_lineText))
        return false;
    m_line = m_lines.line();
    if (m_phase != Phase::Records) {
        // Header lines are comma-separated in a dump too.
        m_fields.clear();
        m_dumpHeader = csv::Reader(m_lineText);
        m_dumpHeader.next(m_fields);
    }
    return true;
}

void HistoryImport::headerLine()
{
    const auto ended = [this](Phase next, bool keepLine) {
        m_phase = next;
        m_pending = keepLine;
        if (onUnit)
            onUnit(true);
    };
    if (m_kind == Kind::TextDump && dumpRecordLine(m_lineText)) {
        ended(Phase::Records, true);
        return;
    }
    if (m_fields.size() <= 1)
        return;
    const QByteArrayView first = m_fields[0].bytes;
    const QByteArrayView second = m_fields[1].bytes;
    if (m_kind == Kind::Export && first == "1" && m_fields.size() >= 7) {
        ended(Phase::Records, true);
        return;
    }
    if (!first.isEmpty() && (first.front() == '1' || first.front() == 'E')) {
        ended(Phase::Discard, false);
        return;
    }
    if (first == "Rec" && second.startsWith("Rdr")) {
        ended(Phase::Discard, false);
        return;
    }
    headerValue(trimmed(second), m_fields.size() > 2 ? m_fields[2] : csv::Field{});
}

void HistoryImport::headerValue(QByteArrayView name, const csv::Field &value)
{
    if (name == "Description") {
        m_unit.desc = text(value);
    } else if (name == "Version") {
        m_unit.vnumber = text(value);
        // The digit before the first ".", the one after it and the one three places after it.
        const QByteArrayView v = csv::unguarded(value);
        const qsizetype dot = v.indexOf('.');
        const auto digitAt = [&](qsizetype i) -> std::uint8_t {
            return dot >= 0 && i >= 0 && i < v.size() && isDigit(v[i]) ? std::uint8_t(v[i] - '0') : 0;
        };
        m_unit.ver.vnum = {digitAt(dot - 1), digitAt(dot + 1), digitAt(dot + 3)};
        m_reading = v.contains('e') ? AlarmDetailReading::Alternative : AlarmDetailReading::Standard;
    } else if (name == "Build Date") {
        m_unit.vbuild = text(value);
    } else if (name == "MAC Address") {
        m_unit.mac = text(value);
    } else if (name == "IP Address") {
        m_unit.ip = text(value);
    } else if (name == "Readers") {
        const QByteArrayView t = trimmed(value.bytes);
        int readers = 0;
        m_readerCountRead = digitsIn(t, 3, 0, 255, readers);
        if (!m_readerCountRead)
            fieldLog(QStringLiteral("Readers \"") + shown(t) + QStringLiteral("\" is not a number; 0 used"));
        m_unit.ver.vrcnt = std::uint8_t(readers);
    } else if (name == "Flash Mfg" || name == "Flash Type") {
        const QByteArrayView t = value.bytes;
        const qsizetype x = t.indexOf("0x");
        const int hi = x >= 0 && x + 2 < t.size() ? hexDigit(t[x + 2]) : -1;
        const int lo = x >= 0 && x + 3 < t.size() ? hexDigit(t[x + 3]) : -1;
        std::uint8_t code = 0;
        if (hi < 0 || lo < 0)
            fieldLog(QString::fromLatin1(name) + QStringLiteral(" \"") + shown(t) + QStringLiteral("\" is not 0x and two hex digits; 0 used"));
        else
            code = std::uint8_t(hi << 4 | lo);
        (name == "Flash Mfg" ? m_unit.flash_mfg : m_unit.flash_typ) = code;
    } else if (name == "Boot Loader" || name == "Boot M") {
        m_unit.blv = text(value);
    } else if (name == "Boot A") {
        m_unit.bla = std::uint8_t(number(value.bytes, 255, "Boot A"));
    } else if (name == "Boot B") {
        m_unit.blb = std::uint8_t(number(value.bytes, 255, "Boot B"));
    } else if (name == "Address") {
        m_unit.naddr = std::uint16_t(number(value.bytes, 65535, "Address"));
    }
}

void HistoryImport::discardLine()
{
    // The line of empty fields after the header; a record line there is kept.
    m_phase = Phase::Records;
    if (m_kind == Kind::TextDump) {
        m_pending = dumpRecordLine(m_lineText);
        return;
    }
    const QByteArrayView first = trimmed(m_fields.front().bytes);
    bool number = !first.isEmpty();
    for (char c : first)
        number = number && isDigit(c);
    m_pending = number && m_fields.size() >= 7;
}

void HistoryImport::exportRecord()
{
    if (m_fields.empty() || m_fields.front().bytes.isEmpty()) {
        finish(State::Completed);
        return;
    }
    if (m_records >= maxRecords) {
        finish(State::Truncated);
        return;
    }
    const auto fieldAt = [this](std::size_t i) { return i < m_fields.size() ? m_fields[i] : csv::Field{}; };

    bool unitChanged = false;
    if (m_unit.ip.isEmpty() && m_fields.size() > 7) {
        m_unit.ip = text(m_fields[7]);
        unitChanged = !m_unit.ip.isEmpty();
    }
    if (m_unit.mac.isEmpty() && !m_macTried) {
        // "H." + MAC + "." + date: the 12 characters after the prefix.
        m_macTried = true;
        if (m_fileName.startsWith(QLatin1String("H."), Qt::CaseInsensitive)) {
            m_unit.mac = m_fileName.mid(2, 12);
            unitChanged = unitChanged || !m_unit.mac.isEmpty();
        }
    }
    if (unitChanged && onUnit)
        onUnit(false);

    DataPack p;
    bool system = false;
    const QByteArrayView reader = trimmed(fieldAt(1).bytes);
    if (reader == "System") {
        p.rdr = 8;
        system = true;
    } else {
        // n below 8 as it is, else n mod 8: the same either way, and any length of digits works.
        bool ok = !reader.isEmpty();
        int mod = 0;
        for (char c : reader) {
            if (!isDigit(c)) {
                ok = false;
                break;
            }
            mod = (mod * 10 + (c - '0')) % 8;
        }
        if (!ok)
            fieldLog(QStringLiteral("reader \"") + shown(reader) + QStringLiteral("\" is not a number; 0 used"));
        p.rdr = std::uint8_t(ok ? mod : 0);
    }

    const QByteArrayView type = trimmed(fieldAt(2).bytes);
    switch (type.isEmpty() ? '\0' : type.front()) {
    case 'A': p.typ = 4; break;
    case 'B': p.typ = 5; break;
    case 'D': p.typ = 3; break;
    case 'E': p.typ = 1; break;
    case 'L': p.typ = 2; break;
    default: p.typ = 0; break;
    }

    if (!readMoment(fieldAt(5).bytes, fieldAt(4).bytes, p)) {
        finish(State::BadDate);
        return;
    }

    const QByteArrayView data = fieldAt(6).bytes;
    if (!tenHexBytes(data, p.data)) {
        splitBlanks(data, m_words);
        if (m_words.size() >= p.data.size())
            for (std::size_t i = 0; i < p.data.size(); ++i)
                p.data[i] = hexByte(m_words[i], "data");
    }
    record(p, system);
}

void HistoryImport::dumpRecord()
{
    splitBlanks(m_lineText, m_words);
    if (m_words.empty()) {
        finish(State::Completed);
        return;
    }
    if (!dumpRecordLine(m_lineText)) {
        fieldLog(QStringLiteral("no record line (\"") + shown(m_lineText) + QStringLiteral("\"); skipped"));
        return;
    }
    if (m_records >= maxRecords) {
        finish(State::Truncated);
        return;
    }
    if (int(m_words.size()) < dumpFields)
        fieldLog(QString::number(m_words.size()) + QStringLiteral(" of ") + QString::number(dumpFields)
                 + QStringLiteral(" fields; the missing ones read as 0"));
    std::array<std::uint8_t, dumpFields> v{};
    for (int i = 1; i < dumpFields && i < int(m_words.size()); ++i)
        v[std::size_t(i)] = hexByte(m_words[std::size_t(i)], "field");
    if (m_layout == 1 && (v[3] > 12 || v[6] >= 100))
        m_layout = 2;

    DataPack p;
    if (m_layout == 1) {
        p.typ = v[1];
        p.rdr = v[2];
        p.month = v[3];
        p.day = v[4];
        p.cent = v[5];
        p.year = v[6];
        p.hr = v[7];
        p.min = v[8];
        p.sec = v[9];
        for (std::size_t i = 0; i < 7; ++i)
            p.data[i] = v[10 + i];
    } else {
        p.rdr = v[1];
        p.typ = v[2];
        const quint32 seconds = quint32(v[3]) | quint32(v[4]) << 8 | quint32(v[5]) << 16 | quint32(v[6]) << 24;
        const QDate day = dumpEpoch.addDays(qint64(seconds / 86400));
        const quint32 inDay = seconds % 86400;
        p.month = std::uint8_t(day.month());
        p.day = std::uint8_t(day.day());
        p.cent = std::uint8_t(day.year() / 100);
        p.year = std::uint8_t(day.year() % 100);
        p.hr = std::uint8_t(inDay / 3600);
        p.min = std::uint8_t(inDay / 60 % 60);
        p.sec = std::uint8_t(inDay % 60);
        for (std::size_t i = 0; i < p.data.size(); ++i)
            p.data[i] = v[7 + i];
    }
    // A dump has no "System" reader: its alarm and boot records count as system records.
    record(p, p.typ == 4 || p.typ == 5);
}

void HistoryImport::record(const DataPack &pack, bool system)
{
    ++m_records;
    const bool kindShown = historyKindBit(pack) & m_filter.kinds;
    const bool readerShown = m_filter.reader < 0 || pack.rdr == m_filter.reader || (system && m_filter.alarmsAllReaders);
    const bool toView = kindShown && readerShown;
    if (toView)
        ++m_viewRecords;
    if (onRecord)
        onRecord(pack, toView);
}

int HistoryImport::number(QByteArrayView text, int max, const char *what)
{
    const QByteArrayView t = trimmed(text);
    int v = 0;
    if (digitsIn(t, 9, 0, max, v))
        return v;
    fieldLog(QString::fromLatin1(what) + QStringLiteral(" \"") + shown(t) + QStringLiteral("\" is not a number; 0 used"));
    return 0;
}

std::uint8_t HistoryImport::hexByte(QByteArrayView text, const char *what)
{
    int v = 0;
    bool ok = !text.isEmpty();
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) {
            ok = false;
            break;
        }
        v = v * 16 + d;
        if (v > 0xFF) {
            ok = false;
            break;
        }
    }
    if (ok)
        return std::uint8_t(v);
    fieldLog(QString::fromLatin1(what) + QStringLiteral(" \"") + shown(text) + QStringLiteral("\" is not a hex byte; 0 used"));
    return 0;
}

void HistoryImport::fieldLog(const QString &why)
{
    ++m_fieldLogs;
    if (m_fieldLogs <= maxFieldLogs)
        m_op.log(QStringLiteral("Import line ") + QString::number(m_line) + QStringLiteral(": ") + why);
    else if (m_fieldLogs == maxFieldLogs + 1)
        m_op.log(QStringLiteral("Import: more unreadable fields, not logged"));
}

} // namespace vork
