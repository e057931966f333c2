#include "history/historyreports.h"

#include "unit/records.h"
#include "unit/unitrules.h"


namespace vork {

using namespace historyreport;

QString reportModelText(int readers)
{
    switch (readers) {
    case 1: return QStringLiteral("SVRKX");
    case 2: return QStringLiteral("TVRKX");
    case 8: return QStringLiteral("MVRKX");
    default: return {};
    }
}

QString reportUnitText(const udppack &unit)
{
    return reportModelText(unit.ver.vrcnt) + QLatin1Char(' ') + QString::number(unit.ver.vrcnt) + QLatin1Char(' ')
           + unit.mac + QStringLiteral("  ") + unit.desc;
}

int roundedPercent(int part, int whole)
{
    if (whole <= 0)
        return 0;
    const qint64 scaled = qint64(part) * 100;
    qint64 q = scaled / whole;
    const qint64 r = scaled % whole;
    if (2 * r > whole || (2 * r == whole && (q % 2) != 0))
        ++q;
    return int(q);
}

QString percentText(int part, int whole)
{
    return QString::number(roundedPercent(part, whole)) + QLatin1Char('%');
}

namespace {

QString readerName(int reader)
{
    return QStringLiteral(" R") + QString::number(reader);
}

} // namespace

QStringList ErrorReport::headers()
{
    QStringList h;
    for (int r = 0; r < readers; ++r)
        h << readerName(r);
    h << QStringLiteral(" Description") << QStringLiteral(" Total") << QStringLiteral(" % of Total");
    return h;
}

std::vector<int> ErrorReport::codes() const
{
    std::vector<int> c;
    for (int i = 0; i < historyreport::codes; ++i)
        if (entries[std::size_t(i)].errcnt > 0)
            c.push_back(i);
    return c;
}

QStringList ErrorReport::cells(int code) const
{
    const errRec &e = entries.at(std::size_t(code));
    QStringList row;
    for (int r = 0; r < readers; ++r)
        row << (r < unitReaders ? QString::number(e.errcntByRdr[std::size_t(r)]) : QStringLiteral("  X"));
    row << e.desc << QString::number(e.errcnt) << percentText(e.errcnt, total);
    return row;
}

QStringList AlarmReport::headers()
{
    return {QStringLiteral(" Count"), QStringLiteral(" Description"), QStringLiteral(" % of total")};
}

std::vector<int> AlarmReport::codes() const
{
    std::vector<int> c;
    for (int i = 0; i < historyreport::codes; ++i)
        if (entries[std::size_t(i)].alrcnt > 0)
            c.push_back(i);
    return c;
}

QStringList AlarmReport::cells(int code) const
{
    const alrRec &a = entries.at(std::size_t(code));
    return {QString::number(a.alrcnt), a.desc, percentText(a.alrcnt, total)};
}

ErrorReport errorReport(std::span<const DataPack> records, const udppack &titleUnit)
{
    ErrorReport report;
    report.unitReaders = titleUnit.ver.vrcnt;
    report.caption = QStringLiteral("ERROR REPORT: ") + reportUnitText(titleUnit);
    for (const DataPack &p : records) {
        if (p.kind() != DataPackKind::Error || p.errorCode() >= codes || p.rdr >= readers)
            continue;
        ++report.total;
        errRec &e = report.entries[std::size_t(p.errorCode())];
        e.err = std::uint8_t(p.errorCode());
        ++e.errcnt;
        ++e.errcntByRdr[p.rdr];
        if (e.desc.isEmpty())
            e.desc = errorText(p.errorCode());
    }
    return report;
}

AlarmReport alarmReport(std::span<const DataPack> records, const udppack &titleUnit, AlarmDetailReading reading)
{
    AlarmReport report;
    report.caption = QStringLiteral("ALARM REPORT: ") + reportUnitText(titleUnit);
    const int version = versionNumber(titleUnit.ver);
    for (const DataPack &p : records) {
        if (p.kind() != DataPackKind::Alarm || p.alarmCode() >= codes)
            continue;
        ++report.total;
        alrRec &a = report.entries[std::size_t(p.alarmCode())];
        ++a.alrcnt;
        a.alr = std::uint8_t(p.alarmCode());
        if (a.desc.isEmpty())
            a.desc = QStringLiteral("%1").arg(p.alarmCode(), 2, 10, QLatin1Char('0')) + QStringLiteral("  ")
                     + alarmText(p.alarmCode(), version) + alarmDetailText(p.alarmCode(), p.alarmDetail(), reading);
    }
    return report;
}

std::optional<QDateTime> recordMoment(const DataPack &pack)
{
    const QDate date(pack.fullYear(), pack.month, pack.day);
    if (!date.isValid() || !pack.timeValid())
        return std::nullopt;
    // UTC: the unit's clock has no zone, and a daylight-saving shift must not bend a gap.
    return QDateTime(date, QTime(pack.hr, pack.min, pack.sec), Qt::UTC);
}

int readIntervalFromSetting(int stored)
{
    return stored >= 0 && stored < maxInterval ? stored + 1 : defaultInterval;
}

QString ReadAnalysis::caption()
{
    return QStringLiteral("Read Analysis REPORT: ");
}

QString ReadAnalysis::outOfBoundsText()
{
    return QStringLiteral("Reader # out of bounds");
}

QStringList ReadAnalysis::headers() const
{
    QStringList h{QStringLiteral(" RDR"), QStringLiteral("ATBR"), QStringLiteral("POAT")};
    for (int k = 1; k <= groups; ++k)
        h << QLatin1Char('<') + QString::number(k * interval) + QLatin1Char('m');
    h << QStringLiteral("Total Reads");
    return h;
}

QStringList ReadAnalysis::cells(int reader) const
{
    const ReaderRhythm &r = readers.at(std::size_t(reader));
    QStringList row{readerName(reader)};
    if (r.total == 0) {
        for (int i = 0; i < groups + 3; ++i)
            row << QStringLiteral("x");
        return row;
    }
    row << QString::number(r.sums[r.most]) << QString::asprintf("%02.2f ", double(r.mostCount) * 100.0 / r.total);
    for (std::uint32_t c : r.counts)
        row << QString::number(c);
    row << QString::number(r.total);
    return row;
}

QString ReadAnalysis::intervalLegend(int interval)
{
    const QString n = QString::number(interval);
    return QStringLiteral("< ") + n + QStringLiteral("m - Count of Reads that occured on the same reader less than ")
           + n + QStringLiteral(" minutes apart.");
}

QStringList ReadAnalysis::legends() const
{
    return {QStringLiteral("ATBR - Average Time Between Reads  (in seconds, uses highest total from the 10 groups)"),
            QStringLiteral("POAT - Percent Of Average Time (between reads based on total reads all groups)"),
            QStringLiteral("x - No Read Data Available for this Reader"), intervalLegend(interval)};
}

ReadAnalysis readAnalysis(std::span<const DataPack> records, int interval)
{
    ReadAnalysis a;
    a.interval = qBound(1, interval, maxInterval);
    for (const DataPack &p : records) {
        if (p.kind() != DataPackKind::Label)
            continue;
        if (p.rdr >= readers) {
            a.outOfBounds = true;
            break;
        }
        const std::optional<QDateTime> t = recordMoment(p);
        if (!t) {
            ++a.undated;
            continue;
        }
        ReaderRhythm &r = a.readers[p.rdr];
        if (r.last && *r.last > *t) {
            // The whole gap, days included.
            const qint64 s = t->secsTo(*r.last);
            if (s < shortGapSeconds) {
                const qint64 g = s / (qint64(a.interval) * 60);
                if (g < groups) {
                    ++r.counts[std::size_t(g)];
                    r.sums[std::size_t(g)] += std::uint32_t(s);
                    r.seen = true;
                }
            }
        }
        r.last = t;
    }
    for (ReaderRhythm &r : a.readers) {
        if (!r.seen)
            continue;
        for (int g = 0; g < groups; ++g) {
            const std::uint32_t c = r.counts[std::size_t(g)];
            if (c == 0)
                continue;
            r.sums[std::size_t(g)] /= c;
            r.total = std::uint16_t(r.total + c);
            if (c > r.mostCount) {
                r.mostCount = std::uint16_t(c);
                r.most = std::uint16_t(g);
            }
        }
    }
    return a;
}

HourlyCounts recordsPerHour(std::span<const DataPack> records)
{
    HourlyCounts h;
    for (const DataPack &p : records) {
        if (p.typ < 1 || p.typ > 5)
            continue;
        const std::optional<QDateTime> t = recordMoment(p);
        if (!t) {
            ++h.undated;
            continue;
        }
        const QDateTime hour(t->date(), QTime(t->time().hour(), 0), Qt::UTC);
        ++h.hours[hour][std::size_t(p.typ - 1)];
    }
    return h;
}

} // namespace vork
