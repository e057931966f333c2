#include "netstat/netstattable.h"

#include "core/filesave.h"
#include "unit/bytecursor.h"
#include "unit/records.h"


#include <algorithm>

namespace vork::netstat {

namespace {
const char *const stateNames[] = {"LISTEN",  "SYNSENT", "SYNREC",  "ESTAB",    "ESTCL",    "FINWT1", "FINWT2",
                                  "CLOSWT",  "CLOSING", "LASTACK", "TIMEWT",   "CLOSEMSL", "CLOSED"};

QString dotted(const std::array<std::uint8_t, 4> &a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

QString hex2(std::uint8_t v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

QByteArray request(const QString &mac)
{
    if (mac.size() != 12)
        return {};
    QByteArray d("SVRK!");
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const QString pair = mac.mid(2 * i, 2);
        const uint v = pair.toUInt(&ok, 16);
        // toUInt takes a sign or blank; a MAC pair is two hex digits only.
        if (!ok || !pair.at(0).isLetterOrNumber() || !pair.at(1).isLetterOrNumber())
            return {};
        d.append(char(v));
    }
    return d;
}

std::vector<Entry> decode(const QByteArray &data, int count)
{
    const int length = std::clamp(count, 0, int(data.size()));
    const int n = std::min(length / entrySize, maxEntries);
    std::vector<Entry> entries;
    entries.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        ByteReader r(QByteArrayView(data).first(length), qsizetype(i) * entrySize);
        Entry e;
        e.index = r.u8();
        e.protocol = r.u16();
        e.port = r.u16();
        e.state = r.u16();
        e.sourcePort = r.u16();
        e.destinationPort = r.u16();
        for (std::uint8_t &b : e.sourceIp)
            b = r.u8();
        for (std::uint8_t &b : e.destinationIp)
            b = r.u8();
        entries.push_back(e);
    }
    return entries;
}

QByteArray encode(const Entry &e)
{
    QByteArray out;
    ByteWriter w(out);
    w.u8(e.index);
    w.u16(e.protocol);
    w.u16(e.port);
    w.u16(e.state);
    w.u16(e.sourcePort);
    w.u16(e.destinationPort);
    for (std::uint8_t b : e.sourceIp)
        w.u8(b);
    for (std::uint8_t b : e.destinationIp)
        w.u8(b);
    w.u8(0);
    return out;
}

QString stateName(int state)
{
    if (state < 0 || state >= int(std::size(stateNames)))
        return {};
    return QString::fromLatin1(stateNames[state]);
}

QStringList headers()
{
    return {QStringLiteral("Index"),       QStringLiteral("Type"),
            QStringLiteral("Port"),        QStringLiteral("State"),
            QStringLiteral("Soucre Port"), QStringLiteral("Destination Port"),
            QStringLiteral("Source IP"),   QStringLiteral("Destination IP")};
}

QStringList cells(const Entry &e)
{
    QStringList c(columnCount);
    c[Index] = QString::number(e.index);
    switch (e.protocol) {
    case tcp: c[Type] = QStringLiteral("TCP"); break;
    case udp: c[Type] = QStringLiteral("UDP"); break;
    case emptyEntry: c[Type] = QStringLiteral("N/A"); return c;
    default: break;
    }
    c[Port] = QString::number(e.port);
    if (e.protocol == tcp)
        c[State] = stateName(e.state);
    c[SourcePort] = QString::number(e.sourcePort);
    c[DestinationPort] = QString::number(e.destinationPort);
    if (e.sourceIp != std::array<std::uint8_t, 4>{}) {
        c[SourceIp] = dotted(e.sourceIp);
        c[DestinationIp] = dotted(e.destinationIp);
    }
    return c;
}

QByteArray csv(const udppack &unit, const std::vector<Entry> &entries)
{
    const QStringList lines = {
        QStringLiteral(",Description,") + unit.desc,
        QStringLiteral(",Version,") + unit.vnumber,
        QStringLiteral(",Build Date,") + unit.vbuild,
        QStringLiteral(",MAC Address,") + unit.mac,
        QStringLiteral(",IP Address,") + unit.ip,
        QStringLiteral(",Readers,") + QString::number(unit.ver.vrcnt),
        QStringLiteral(",Address,") + QString::number(unit.naddr),
        QStringLiteral(",Flash Mfg,0x") + hex2(unit.flash_mfg),
        QStringLiteral(",Flash Type,0x") + hex2(unit.flash_typ),
        QStringLiteral(",Boot Loader,") + unit.blv,
        QString(),
        headers().join(QLatin1Char(',')),
    };
    QByteArray out;
    for (const QString &line : lines)
        out += line.toLatin1() + "\r\n";
    for (const Entry &e : entries)
        out += cells(e).join(QLatin1Char(',')).toLatin1() + "\r\n";
    return out;
}

bool save(const QString &path, const QByteArray &bytes, QString &error)
{
    return saveWhole(path, bytes, error);
}

QString exportFileName(const udppack &unit, const QString &shortDate)
{
    QString date = shortDate;
    // The date's separator becomes "." in this name only ("/" cannot stand in a file name).
    for (QChar &ch : date)
        if (ch == QLatin1Char('/') || ch == QLatin1Char('-'))
            ch = QLatin1Char('.');
    return QStringLiteral("NS.") + unit.mac + QLatin1Char('.') + date;
}

} // namespace vork::netstat
