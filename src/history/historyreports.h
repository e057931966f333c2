#pragma once

#include "unit/eventrecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace vork {

struct udppack;

namespace historyreport {
constexpr int codes = 100;     // error and alarm codes counted: 0-99
constexpr int readers = DataPack::readerSlots;
constexpr int groups = 10;     // read-interval groups
constexpr int defaultInterval = 2;
constexpr int maxInterval = 10;
constexpr int shortGapSeconds = 100; // only gaps below this count at all
} // namespace historyreport

// One error code's counts.
struct errRec
{
    std::uint16_t errcnt = 0;
    std::array<std::uint16_t, historyreport::readers> errcntByRdr{};
    std::uint8_t err = 0;
    QString desc;
    std::uint8_t pcent = 0; // kept for the record's shape; the reports do not fill it
};

// One alarm code's count.
struct alrRec
{
    std::uint16_t alrcnt = 0;
    std::uint8_t alr = 0;
    QString desc;
    std::uint8_t pcent = 0;
};

// "SVRKX" for 1 reader, "TVRKX" for 2, "MVRKX" for 8, else empty.
QString reportModelText(int readers);
// Model text, reader count, MAC and description of the unit the report names.
QString reportUnitText(const udppack &unit);
// part * 100 / whole, rounded to the nearest whole number, halves to even; 0 for no whole.
int roundedPercent(int part, int whole);
// "N%".
QString percentText(int part, int whole);

struct ErrorReport
{
    std::array<errRec, historyreport::codes> entries{};
    int total = 0;
    int unitReaders = 0; // readers the title unit drives; the others show "  X"
    QString caption;

    static QStringList headers();
    // Codes with a count, ascending.
    std::vector<int> codes() const;
    // The row of one code: eight reader cells, description, count, share.
    QStringList cells(int code) const;
};

struct AlarmReport
{
    std::array<alrRec, historyreport::codes> entries{};
    int total = 0;
    QString caption;

    static QStringList headers();
    std::vector<int> codes() const;
    // Count, description, share.
    QStringList cells(int code) const;
};

// Error records (kind 1, code below 100, reader below 8) counted per code and reader.
ErrorReport errorReport(std::span<const DataPack> records, const udppack &titleUnit);
// Alarm records (kind 4, code below 100) counted per code; the unit's version picks the alarm texts.
AlarmReport alarmReport(std::span<const DataPack> records, const udppack &titleUnit,
                        AlarmDetailReading reading = AlarmDetailReading::Standard);

// One reader's read rhythm.
struct ReaderRhythm
{
    std::array<std::uint32_t, historyreport::groups> counts{};
    std::array<std::uint32_t, historyreport::groups> sums{}; // seconds; averages once finished
    std::uint16_t total = 0;
    std::uint16_t most = 0;      // the most populated group
    std::uint16_t mostCount = 0;
    std::optional<QDateTime> last; // the previous read's moment
    bool seen = false;
};

struct ReadAnalysis
{
    int interval = historyreport::defaultInterval; // minutes per group
    std::array<ReaderRhythm, historyreport::readers> readers{};
    bool outOfBounds = false; // the walk ended at a reader number above 7
    int undated = 0;          // label records whose fields form no date, left out

    static QString caption();
    static QString outOfBoundsText();
    // " RDR", "ATBR", "POAT", "<Nm" ... "<10Nm", "Total Reads".
    QStringList headers() const;
    // " Rr" and the reader's 13 cells, "x" in each when it has no data.
    QStringList cells(int reader) const;
    QStringList legends() const;
    static QString intervalLegend(int interval);
};

// The moment a record was made, in whole seconds without zone shifts; none when its fields form no date.
std::optional<QDateTime> recordMoment(const DataPack &pack);

// The interval N (minutes) a stored RRinterval value stands for.
int readIntervalFromSetting(int stored);

// Gaps between consecutive label reads of each reader, grouped by interval minutes (1-10).
// Records come newest first.
ReadAnalysis readAnalysis(std::span<const DataPack> records, int interval);

// Records per hour, by kind (index 0 errors ... 4 boot), hours without records left out.
struct HourlyCounts
{
    std::map<QDateTime, std::array<int, 5>> hours;
    int undated = 0;
};
HourlyCounts recordsPerHour(std::span<const DataPack> records);

} // namespace vork
