// Fuzz entry for the history import: any bytes, read as an export or as a text dump, in steps
// of any size, end in one defined state with at most 32768 records, every record told once;
// and our own export of any records reads back as those records (alarm and boot on reader 8).
//
// Input: byte 0 picks what to do, byte 1 the step size; the rest is the file (or the records).
#include "core/operator.h"
#include "history/historycells.h"
#include "history/historyexport.h"
#include "history/historyimport.h"
#include "unit/records.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

class QuietOperator : public vork::Operator
{
public:
    void log(const QString &) override { ++logs; }
    void tone(vork::Tone, bool) override {}
    void message(vork::MessageKind, const QString &) override {}
    vork::Answer ask(const QString &) override { return vork::Answer::Cancel; }
    bool input(const QString &, const QString &, QString &) override { return false; }
    void setPanel(int, const QString &) override {}
    QString panel(int) const override { return {}; }
    void setBusy(bool) override {}
    void breathe() override {}
    int logs = 0;
};

// Records from raw bytes, each made one the grid can show (so its date reads back).
std::vector<vork::DataPack> recordsOf(const QByteArray &bytes)
{
    std::vector<vork::DataPack> out;
    for (qsizetype at = 0; at + vork::DataPack::size <= bytes.size() && out.size() < 50; at += vork::DataPack::size) {
        vork::DataPack p = vork::decodeDataPack(QByteArrayView(bytes).sliced(at, vork::DataPack::size));
        p.typ = std::uint8_t(1 + p.typ % 5);
        p.rdr %= 8;
        p.month = std::uint8_t(1 + p.month % 12);
        p.day = std::uint8_t(1 + p.day % 28);
        p.cent %= 30;
        p.year %= 100;
        if (p.cent == 0 && p.year == 0)
            p.year = 1;
        p.hr %= 24;
        p.min %= 60;
        p.sec %= 60;
        out.push_back(p);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2));
    const int stepLines = 1 + data[1] % 150;
    QuietOperator op;
    switch (data[0] % 3) {
    case 0:
    case 1: {
        vork::HistoryImport imp(op, bytes, data[0] % 3 == 0 ? QStringLiteral("H.0050C2000001.x.csv") : QStringLiteral("d.txt"));
        int told = 0;
        int shown = 0;
        imp.onRecord = [&](const vork::DataPack &, bool toView) {
            ++told;
            shown += toView ? 1 : 0;
        };
        check(imp.maximum() >= 0 && imp.maximum() <= vork::HistoryImport::maxRecords);
        int rounds = 0;
        while (imp.step(stepLines) == vork::HistoryImport::State::Reading)
            check(++rounds <= int(bytes.size()) + 2); // every step reads at least one line
        check(imp.state() != vork::HistoryImport::State::CannotOpen);
        check(told == imp.records() && shown == imp.viewRecords() && told <= vork::HistoryImport::maxRecords);
        check(op.logs <= vork::HistoryImport::maxFieldLogs + 3);
        check((imp.state() == vork::HistoryImport::State::BadDate) == !imp.error().isEmpty());
        break;
    }
    default: {
        const std::vector<vork::DataPack> records = recordsOf(bytes);
        vork::udppack unit;
        unit.desc = QString::fromLatin1(bytes.left(12));
        unit.mac = QStringLiteral("0050C2000001");
        unit.ip = QStringLiteral("10.0.0.1");
        vork::HistoryCellContext c;
        const QByteArray file = vork::historyexport::historyFile(",Configuration Data:,\r\n\r\n", unit, records, c,
                                                                 vork::historyHeaderCells(stepLines % 2 == 0));
        vork::HistoryImport imp(op, file, QStringLiteral("x.csv"));
        std::vector<vork::DataPack> back;
        imp.onRecord = [&](const vork::DataPack &p, bool) { back.push_back(p); };
        check(imp.run() == vork::HistoryImport::State::Completed);
        check(back.size() == records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            vork::DataPack expected = records[i];
            if (expected.typ == 4 || expected.typ == 5)
                expected.rdr = 8;
            check(back[i] == expected);
        }
        break;
    }
    }
    return 0;
}

#ifndef VORK_LIBFUZZER
// Plain driver: export-like and dump-like text, garbage, from a fixed seed.
int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3000;
    std::mt19937 rng(20261213u);
    static const char alphabet[] = "0123456789abcdefABCDEF:/ \t\r\n,\"'=.AMPSystemLabelErrorRecRdr";
    static const char *const pieces[] = {"Rec,Rdr,Type\r\n", ",,,,,,\r\n", ",Version,5.0.3e\r\n", ",Readers,8\r\n",
                                         "1,System,Alarm,x,01:02:03 PM,3/4/2021,01 02 03 04 05 06 07 08 09 0a\r\n",
                                         "000000: 02 01 03 07 14 15 0E 05 09 60 00 00 00 00 00 00\r\n",
                                         "000013: 03 02 13 FF F1 E3 05 0C FD 00 07 01 02 03 04 05\n", "\"a\"\"b\",",
                                         "End\r\n"};
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::uint8_t> input;
        input.push_back(static_cast<std::uint8_t>(rng()));
        input.push_back(static_cast<std::uint8_t>(rng()));
        const int mode = int(rng() % 3);
        const int n = int(rng() % 1500);
        while (int(input.size()) < n + 2) {
            if (mode == 0) {
                const char *p = pieces[rng() % (sizeof pieces / sizeof *pieces)];
                while (*p)
                    input.push_back(static_cast<std::uint8_t>(*p++));
            } else if (mode == 1) {
                input.push_back(static_cast<std::uint8_t>(alphabet[rng() % (sizeof alphabet - 1)]));
            } else {
                input.push_back(static_cast<std::uint8_t>(rng()));
            }
        }
        // An exact-size block, so a read past its end is a sanitizer report.
        std::vector<std::uint8_t> exact(input.begin(), input.end());
        LLVMFuzzerTestOneInput(exact.data(), exact.size());
    }
    return 0;
}
#endif
