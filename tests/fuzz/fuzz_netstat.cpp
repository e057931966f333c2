// Fuzz entry for the netstat answer decoder: arbitrary bytes and an arbitrary
// byte count. Byte 0 picks how the count is made; the rest is the datagram.
// A broken property aborts, so both drivers report it.

#include "netstat/netstattable.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace vork;

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "netstat property broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::int32_t count = 0;
    if (size > 0) {
        const std::uint8_t mode = data[0];
        ++data;
        --size;
        if (mode % 2 == 0) {
            count = static_cast<std::int32_t>(size);
        } else if (size >= 4) {
            std::memcpy(&count, data, 4);
            data += 4;
            size -= 4;
        }
    }
    // A copy of exactly size bytes: reading past it is caught by the sanitizers.
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::vector<netstat::Entry> entries = netstat::decode(bytes, count);

    const qsizetype used = std::clamp<qsizetype>(count, 0, bytes.size());
    check(entries.size() == std::size_t(std::min<qsizetype>(used / netstat::entrySize, netstat::maxEntries)),
          "whole entries of the counted bytes only");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QByteArray again = netstat::encode(entries[i]);
        check(again.size() == netstat::entrySize, "an entry is 20 bytes");
        check(again.first(19) == bytes.mid(qsizetype(i) * netstat::entrySize, 19), "entry round trip");
        const QStringList cells = netstat::cells(entries[i]);
        check(cells.size() == netstat::columnCount, "eight cells");
        check(!cells.at(netstat::State).isEmpty() ? entries[i].protocol == netstat::tcp : true, "state only for TCP");
        check(entries[i].protocol != netstat::emptyEntry || cells.mid(netstat::Port).join(QString()).isEmpty(),
              "an empty entry shows its index and N/A only");
    }
    return 0;
}
