// Fuzz entry for the discovery list file: any bytes parse; every entry kept expands to
// 1-256 valid addresses, appears once, and the file written from them reads back the same.
#include "core/address.h"
#include "discovery/listentries.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const vork::targets::FileEntries parsed = vork::targets::parseFile(bytes);
    if (QStringList(parsed.entries).removeDuplicates() != 0)
        std::abort();
    for (const QString &entry : parsed.entries) {
        const vork::targets::Expansion e = vork::targets::expand(entry);
        if (e.problem != vork::targets::Problem::None || e.addresses.isEmpty() || e.addresses.size() > 256)
            std::abort();
        for (const QString &a : e.addresses)
            if (!vork::isValidIPv4(a))
                std::abort();
    }
    const vork::targets::FileEntries again = vork::targets::parseFile(vork::targets::fileBytes(parsed.entries));
    if (again.entries != parsed.entries || !again.skipped.isEmpty())
        std::abort();
    return 0;
}

#ifndef VORK_LIBFUZZER
// Plain driver: list files of plausible lines (numbers, dots, stars, colons, blanks, CR LF)
// and some noise, so valid entries, bad ones and repeats all come up.
int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5000;
    std::mt19937 random(23);
    const char *pieces[] = {"10", "1", "0", "255", "256", "254", "007", ".", ".", ".", "*", ":", "\r\n", "\n", " ", "x", "\xff"};
    for (int i = 0; i < runs; ++i) {
        std::string file;
        const int tokens = int(random() % 120);
        for (int t = 0; t < tokens; ++t)
            file += pieces[random() % (sizeof pieces / sizeof *pieces)];
        if (random() % 4 == 0)
            file += "10.1.2.*\r\n10.1.2.10:40\r\n10.1.2.7\r\n10.1.2.7\r\n";
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(file.data()), file.size());
    }
    std::printf("%d inputs\n", runs);
    return 0;
}
#endif
