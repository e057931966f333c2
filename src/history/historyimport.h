#pragma once

#include "core/csvfield.h"
#include "unit/eventrecord.h"
#include "unit/records.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace vork {

class Operator;

// Which records read from a file also reach the view: the page's kind boxes and reader choice.
struct HistoryImportFilter
{
    int kinds = 31;               // shown-kinds bits: 1 errors, 2 labels, 4 diagnostics, 8 alarms, 16 boot
    int reader = -1;              // -1: all readers; else the chosen reader's index
    bool alarmsAllReaders = true; // with one reader chosen, system records still pass
};

// Reads a history export (.csv) or a unit's text dump (any name whose lower-case form holds
// ".txt") into records and the unit they came from (the manual unit record). It runs in
// steps, so a window stays alive between them and an abort takes effect before the next line.
//
// The file: a header of ",Name,Value" lines (the export's configuration and unit blocks),
// ended by a line beginning with "1" or "E" or by the "Rec,Rdr" header line ("Rdr i" too);
// the line after the end (the export's line of empty fields) is dropped unless it is a record
// line. An export's first record line ("1" and at least seven fields) ends the header itself,
// and so does a dump's first record line ("hex:" label): no record is lost to a header that
// lacks its end. Records follow, up to an empty line (an empty first field) or the file's end.
//
// Outcomes: a field that is no number (or no hex byte) where one is wanted reads as 0 with a
// log line naming the line; only a date or time that cannot be read ends the import early
// (bad date), the records read before it kept. At most maxRecords records are read.
class HistoryImport
{
public:
    enum class Kind { Export, TextDump };
    enum class State {
        Reading,    // more lines to read
        Completed,  // the whole file was read
        Truncated,  // stopped at maxRecords, ended normally
        Aborted,    // the operator stopped it
        BadDate,    // a date or time that cannot be read
        CannotOpen, // the file could not be read
    };

    static constexpr int maxRecords = 32768;
    // Lines between two breaths of the window.
    static constexpr int breatheLines = 100;
    // Far beyond maxRecords' worth of lines; a larger file is refused before it is read.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;
    // Unreadable fields are logged up to this many times per import, then once more in total.
    static constexpr int maxFieldLogs = 20;

    static QString abortedText();   // "Import Aborted by User"
    static QString badDateText();   // the bad-date message and log line
    static QString truncatedText(); // "Import truncated at 32768 records"
    static QString cannotOpenText(const QString &path, const QString &why);

    // A dump by its name: the lower-case name holds ".txt".
    static bool isTextDump(const QString &fileName);
    // The first pass: a dump's lines longer than 7 characters with ":" as the seventh; an
    // export's record lines from the first whose first field is "1" up to an empty line or
    // one beginning with ",".
    static int countRecords(QByteArrayView bytes, Kind kind);

    // Reads the file (CannotOpen, with the message given, when it cannot).
    HistoryImport(Operator &op, const QString &path);
    // The file's bytes as read elsewhere; fileName decides the kind and gives the MAC.
    HistoryImport(Operator &op, QByteArray bytes, const QString &fileName);

    Kind kind() const { return m_kind; }
    State state() const { return m_state; }
    bool reading() const { return m_state == State::Reading; }
    QString path() const { return m_path; }
    // The progress maximum: the first pass's count, at most maxRecords.
    int maximum() const { return m_maximum; }
    // Records read so far, and those of them that passed the filter.
    int records() const { return m_records; }
    int viewRecords() const { return m_viewRecords; }
    // The line last read (1-based).
    int line() const { return m_line; }
    // Why it ended early (bad date, cannot open): the message for the operator, already logged.
    QString error() const { return m_error; }

    // The unit as the file describes it: naddr 48 until the file says otherwise.
    const udppack &unit() const { return m_unit; }
    bool unitIdentified() const { return !m_unit.ip.isEmpty() && !m_unit.mac.isEmpty(); }
    bool readerCountRead() const { return m_readerCountRead; }
    bool headerEnded() const { return m_phase != Phase::Header; }
    // Alarm 30's reading: the alternative one when the file's version text holds "e".
    AlarmDetailReading alarmReading() const { return m_reading; }
    // A dump's layout in force: 1 until a record line fails its test, then 2 for the rest of this import.
    int layout() const { return m_layout; }

    void setFilter(const HistoryImportFilter &filter) { m_filter = filter; }
    const HistoryImportFilter &filter() const { return m_filter; }

    // Each record read, in file order, and whether it passes the filter.
    std::function<void(const DataPack &pack, bool toView)> onRecord;
    // The unit's fields changed: at the header's end (headerEnded) or by a record line's IP
    // address or the file name's MAC.
    std::function<void(bool headerEnded)> onUnit;

    // Reads up to lines more lines; the state after them.
    State step(int lines = breatheLines);
    // Reads to the end.
    State run();
    // Ends the import before its next line (logged).
    void abort();

private:
    enum class Phase { Header, Discard, Records };

    void open(const QString &path);
    void start(QByteArray bytes);
    bool nextLine();
    void headerLine();
    void headerValue(QByteArrayView name, const csv::Field &value);
    void discardLine();
    void exportRecord();
    void dumpRecord();
    void record(const DataPack &pack, bool system);
    void finish(State state);

    // Field readers: 0 and a log line when the text is none.
    int number(QByteArrayView text, int max, const char *what);
    std::uint8_t hexByte(QByteArrayView text, const char *what);
    void fieldLog(const QString &why);

    Operator &m_op;
    QString m_path;
    QString m_fileName;
    QString m_error;
    Kind m_kind = Kind::Export;
    State m_state = State::Reading;
    Phase m_phase = Phase::Header;
    QByteArray m_bytes;
    csv::Reader m_csv{QByteArrayView()};
    csv::LineReader m_lines{QByteArrayView()};
    csv::Reader m_dumpHeader{QByteArrayView()}; // a dump's header line, split at ","
    std::vector<csv::Field> m_fields;    // the export's record, or a dump's header line
    std::vector<QByteArrayView> m_words; // a dump's record line split at blanks
    QByteArrayView m_lineText;           // a dump's line
    bool m_pending = false;              // the line read is kept for the next phase
    int m_line = 0;
    int m_maximum = 0;
    int m_records = 0;
    int m_viewRecords = 0;
    int m_fieldLogs = 0;
    udppack m_unit;
    bool m_readerCountRead = false;
    bool m_macTried = false;
    AlarmDetailReading m_reading = AlarmDetailReading::Standard;
    int m_layout = 1;
    HistoryImportFilter m_filter;
};

} // namespace vork
