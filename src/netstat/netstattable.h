#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace vork {

struct udppack;

// The unit's connection table as its netstat answer carries it: packed
// 20-byte entries, little-endian, nothing before or after them.
namespace netstat {

constexpr int entrySize = 20;
constexpr int requestSize = 11;
// The entry count is held in one byte.
constexpr int maxEntries = 255;

constexpr std::uint16_t tcp = 0;
constexpr std::uint16_t udp = 1;
constexpr std::uint16_t emptyEntry = 0xFFFF;

struct Entry
{
    std::uint8_t index = 0;
    std::uint16_t protocol = emptyEntry;
    std::uint16_t port = 0;
    std::uint16_t state = 0;
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;
    std::array<std::uint8_t, 4> sourceIp{};
    std::array<std::uint8_t, 4> destinationIp{};
};

enum Column { Index = 0, Type, Port, State, SourcePort, DestinationPort, SourceIp, DestinationIp };
constexpr int columnCount = 8;

// "SVRK!" + the six MAC bytes; empty when the MAC text is no 12 hexadecimal digits.
QByteArray request(const QString &mac);

// Whole entries of the first count bytes (count is clamped to the data); a
// partial entry at the end is left out.
std::vector<Entry> decode(const QByteArray &data, int count);
// The 20 bytes of one entry (the unused last byte zero).
QByteArray encode(const Entry &entry);

// "LISTEN" ... "CLOSED" for 0-12; empty for any other value.
QString stateName(int state);
QStringList headers();
// The grid's eight cells of an entry: an empty entry shows its index and "N/A"
// only, a state only for TCP, addresses only when the source is not 0.0.0.0.
QStringList cells(const Entry &entry);

// The CSV export: the unit's eleven identity lines, an empty line, the header
// line and one line per entry, each ended by CR LF.
QByteArray csv(const udppack &unit, const std::vector<Entry> &entries);
// Writes bytes to path whole or not at all; false with the reason in error.
bool save(const QString &path, const QByteArray &bytes, QString &error);
// "NS." + MAC + "." + date with "." between its parts.
QString exportFileName(const udppack &unit, const QString &shortDate);

} // namespace netstat

} // namespace vork
