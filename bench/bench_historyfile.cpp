// A history export and its import, 32,768 label records, against a minimal writer and reader
// of the same bytes in the same run (the floor): snprintf per line, and a hand-rolled split.
// Each figure is the best of several rounds. Prints times; asserts only that the bytes and
// records agree, so the floor is a fair one.
#include "core/operator.h"
#include "history/historycells.h"
#include "history/historyexport.h"
#include "history/historyimport.h"
#include "history/historyretrieval.h"
#include "cli/consoleoperator.h"
#include "services/unitservices.h"
#include "unit/records.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <vector>

using namespace vork;

namespace {

constexpr int count = HistoryRetrieval::bufferSize;
constexpr int rounds = 7;

std::vector<DataPack> labels()
{
    std::vector<DataPack> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        DataPack p;
        p.typ = 2;
        p.rdr = std::uint8_t(i % 8);
        p.month = std::uint8_t(1 + i % 12);
        p.day = std::uint8_t(1 + i % 28);
        p.cent = 20;
        p.year = 26;
        p.hr = std::uint8_t(i % 24);
        p.min = std::uint8_t(i % 60);
        p.sec = std::uint8_t((i * 7) % 60);
        p.data[0] = std::uint8_t(i & 0xFF);
        p.data[1] = std::uint8_t((i >> 8) & 0x3F);
        out.push_back(p);
    }
    return out;
}

std::vector<DataPack> mixed()
{
    std::vector<DataPack> out = labels();
    for (int i = 0; i < count; ++i) {
        DataPack &p = out[std::size_t(i)];
        p.typ = std::uint8_t(1 + i % 5);
        p.data[0] = std::uint8_t(p.typ == 1 ? 30 + i % 10 : p.data[0]);
        p.data[3] = std::uint8_t(i % 7);
    }
    return out;
}

double best(const std::function<void()> &work)
{
    double least = 1e30;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        least = qMin(least, double(t.nsecsElapsed()) / 1e6);
    }
    return least;
}

// The floor's writer: the same record lines with one snprintf each (label records only).
QByteArray floorRecords(const std::vector<DataPack> &records)
{
    QByteArray out;
    out.reserve(qsizetype(records.size()) * 90);
    char line[160];
    for (std::size_t i = 0; i < records.size(); ++i) {
        const DataPack &p = records[i];
        const int h12 = p.hr % 12 == 0 ? 12 : p.hr % 12;
        const int n = std::snprintf(line, sizeof line,
                                    "%d,%d,Label,%d,%02d:%02d:%02d %s,%02d/%02d/%02d,"
                                    "%02x %02x %02x %02x %02x %02x %02x %02x %02x %02x\r\n",
                                    int(i) + 1, p.rdr, p.labelNumber(), h12, p.min, p.sec, p.hr < 12 ? "AM" : "PM",
                                    p.month, p.day, p.fullYear(), p.data[0], p.data[1], p.data[2], p.data[3], p.data[4],
                                    p.data[5], p.data[6], p.data[7], p.data[8], p.data[9]);
        out.append(line, n);
    }
    return out;
}

int num(const char *&p, const char *end)
{
    int v = 0;
    while (p < end && *p >= '0' && *p <= '9')
        v = v * 10 + (*p++ - '0');
    return v;
}

int hex(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The floor's reader: every record line after the header, fields at fixed separators, no checks.
std::vector<DataPack> floorRead(const QByteArray &file)
{
    std::vector<DataPack> out;
    out.reserve(count);
    const char *p = file.constData();
    const char *const end = p + file.size();
    // Past the header: the line of empty fields.
    const qsizetype start = file.indexOf(",,,,,,\r\n");
    p += start + 8;
    while (p < end) {
        DataPack d;
        num(p, end); // record number
        ++p;
        if (*p == 'S') {
            d.rdr = 8;
            while (*p != ',')
                ++p;
        } else {
            d.rdr = std::uint8_t(num(p, end) % 8);
        }
        ++p;
        switch (*p) {
        case 'A': d.typ = 4; break;
        case 'B': d.typ = 5; break;
        case 'D': d.typ = 3; break;
        case 'E': d.typ = 1; break;
        case 'L': d.typ = 2; break;
        default: break;
        }
        while (*p != ',')
            ++p;
        ++p;
        while (*p != ',')
            ++p; // the value
        ++p;
        const int h = num(p, end);
        ++p;
        d.min = std::uint8_t(num(p, end));
        ++p;
        d.sec = std::uint8_t(num(p, end));
        ++p;
        d.hr = std::uint8_t(h % 12 + (*p == 'P' ? 12 : 0));
        p += 3;
        d.month = std::uint8_t(num(p, end));
        ++p;
        d.day = std::uint8_t(num(p, end));
        ++p;
        const int y = num(p, end);
        d.cent = std::uint8_t(y / 100);
        d.year = std::uint8_t(y % 100);
        ++p;
        for (std::size_t i = 0; i < 10; ++i) {
            d.data[i] = std::uint8_t(hex(p[0]) << 4 | hex(p[1]));
            p += 3;
        }
        ++p; // LF (the CR was passed as the last blank)
        out.push_back(d);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    ConsoleOperator op;
    const std::vector<DataPack> records = labels();
    udppack unit;
    unit.desc = QStringLiteral("Dock 3");
    unit.vnumber = QStringLiteral("5.0.3");
    unit.ver.vnum = {5, 0, 3};
    unit.mac = QStringLiteral("0050C2000041");
    unit.ip = QStringLiteral("10.41.0.7");
    unit.ver.vrcnt = 8;
    const QByteArray config = ",Configuration Data:,\r\n\r\n";
    HistoryCellContext context;
    context.versionNumber = 503;
    const QStringList header = historyHeaderCells(false);

    QByteArray file;
    const double exportMs = best([&] { file = historyexport::historyFile(config, unit, records, context, header); });
    const QByteArray head = file.left(file.indexOf(",,,,,,\r\n") + 8);
    QByteArray floorFile;
    const double floorWriteMs = best([&] { floorFile = head + floorRecords(records); });
    if (floorFile != file) {
        out << "bench_historyfile: the floor writer's bytes differ from the export's\n";
        return 1;
    }

    std::vector<DataPack> read;
    const double importMs = best([&] {
        read.clear();
        read.reserve(count);
        HistoryImport imp(op, file, QStringLiteral("H.0050C2000041.1.1.26.csv"));
        imp.onRecord = [&](const DataPack &p, bool) { read.push_back(p); };
        imp.run();
    });
    std::vector<DataPack> floorRecordsRead;
    const double floorReadMs = best([&] { floorRecordsRead = floorRead(file); });
    if (read != records || floorRecordsRead != records) {
        out << "bench_historyfile: the records read back differ (" << read.size() << ", " << floorRecordsRead.size()
            << ")\n";
        return 1;
    }

    // Into the buffers as the page does it: every record through the progress update.
    UnitServices services(op);
    HistoryRetrieval retrieval(services);
    const double buffersMs = best([&] {
        retrieval.beginImport(count);
        HistoryImport imp(op, file, QStringLiteral("H.0050C2000041.1.1.26.csv"));
        imp.onRecord = [&](const DataPack &p, bool toView) { retrieval.importRecord(p, toView); };
        imp.run();
        retrieval.endImport();
    });

    const std::vector<DataPack> all = mixed();
    QByteArray mixedFile;
    const double mixedExportMs = best([&] { mixedFile = historyexport::historyFile(config, unit, all, context, header); });
    const double mixedImportMs = best([&] {
        HistoryImport imp(op, mixedFile, QStringLiteral("x.csv"));
        imp.run();
    });

    out << "history file, " << count << " label records, " << file.size() << " bytes (best of " << rounds << ")\n";
    out << QStringLiteral("  export  %1 ms   floor (snprintf) %2 ms   ratio %3\n")
               .arg(exportMs, 0, 'f', 1)
               .arg(floorWriteMs, 0, 'f', 1)
               .arg(exportMs / floorWriteMs, 0, 'f', 2);
    out << QStringLiteral("  import  %1 ms   floor (fixed split) %2 ms   ratio %3\n")
               .arg(importMs, 0, 'f', 1)
               .arg(floorReadMs, 0, 'f', 1)
               .arg(importMs / floorReadMs, 0, 'f', 2);
    out << QStringLiteral("  import into the history buffers (signals, progress): %1 ms\n").arg(buffersMs, 0, 'f', 1);
    out << QStringLiteral("  all five kinds: export %1 ms, import %2 ms\n")
               .arg(mixedExportMs, 0, 'f', 1)
               .arg(mixedImportMs, 0, 'f', 1);
    return 0;
}
