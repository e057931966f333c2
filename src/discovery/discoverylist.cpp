#include "discovery/discoverylist.h"

#include "core/operator.h"
#include "discovery/broadcast.h"
#include "discovery/unicast.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace vork {

DiscoveryList::DiscoveryList(Operator &op, TBroadcast &transport, QObject *parent)
    : QObject(parent), m_op(op), m_transport(transport)
{
    m_tscan.setObjectName(QStringLiteral("Tscan"));
    m_tscan.setSingleShot(true);
    m_tscan.setInterval(scanIntervalMs);
    connect(&m_tscan, &QTimer::timeout, this, &DiscoveryList::scanTick);
}

void DiscoveryList::setEntries(const QStringList &entries)
{
    m_entries = entries;
    Q_EMIT changed();
}

bool DiscoveryList::add(const QString &entry)
{
    const targets::Expansion e = targets::expand(entry);
    if (e.problem == targets::Problem::InvalidRange) {
        m_op.warning(targets::invalidRangeText(entry));
        return false;
    }
    if (e.problem != targets::Problem::None) {
        m_op.warning(QStringLiteral("Invalid IP address entered"));
        return false;
    }
    if (m_entries.contains(entry)) {
        m_op.warning(duplicateText(entry));
        return false;
    }
    m_entries << entry;
    Q_EMIT changed();
    return true;
}

int DiscoveryList::addMissing(const QStringList &entries)
{
    int added = 0;
    for (const QString &e : entries) {
        if (e.isEmpty() || m_entries.contains(e))
            continue;
        m_entries << e;
        ++added;
    }
    if (added)
        Q_EMIT changed();
    return added;
}

bool DiscoveryList::replace(int row, const QString &entry)
{
    if (row < 0 || row >= m_entries.size())
        return false;
    m_entries[row] = entry;
    Q_EMIT changed();
    return true;
}

void DiscoveryList::remove(QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bool any = false;
    for (int r : rows) {
        if (r >= 0 && r < m_entries.size()) {
            m_entries.removeAt(r);
            any = true;
        }
    }
    if (any)
        Q_EMIT changed();
}

void DiscoveryList::clear()
{
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    Q_EMIT changed();
}

QString DiscoveryList::dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString DiscoveryList::defaultFile()
{
    return QDir(dataFolder()).filePath(QStringLiteral("DiscoveryList.txt"));
}

QString DiscoveryList::resolve(const QString &file)
{
    if (file.isEmpty())
        return defaultFile();
    return QDir::isAbsolutePath(file) ? file : QDir(dataFolder()).filePath(file);
}

bool DiscoveryList::load(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile()) {
        m_op.warning(QStringLiteral("Cannot read the list file ") + path + QStringLiteral(": not a file"));
        return false;
    }
    if (info.size() > targets::maxFileBytes) {
        m_op.warning(QStringLiteral("Cannot read the list file ") + path + QStringLiteral(": larger than ")
                     + QString::number(targets::maxFileBytes / 1024) + QStringLiteral(" KB"));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_op.warning(QStringLiteral("Cannot read the list file ") + path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    const QByteArray data = file.read(targets::maxFileBytes + 1);
    if (data.size() > targets::maxFileBytes) {
        m_op.warning(QStringLiteral("Cannot read the list file ") + path + QStringLiteral(": larger than ")
                     + QString::number(targets::maxFileBytes / 1024) + QStringLiteral(" KB"));
        return false;
    }
    const targets::FileEntries parsed = targets::parseFile(data);
    for (const QString &s : parsed.skipped)
        m_op.log(name + QLatin1Char(' ') + s + QStringLiteral(", skipped"));
    setEntries(parsed.entries);
    return true;
}

bool DiscoveryList::save(const QString &path, bool confirm)
{
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray bytes = targets::fileBytes(m_entries);
        ok = file.write(bytes) == bytes.size();
    }
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok) {
        const QString text = QStringLiteral("List not saved in file ") + path + QStringLiteral(": ") + file.errorString();
        if (confirm)
            m_op.error(text);
        else
            m_op.log(text);
        return false;
    }
    if (confirm)
        m_op.information(savedText(path));
    return true;
}

bool DiscoveryList::send(const QByteArray &datagram, const QString &setIpNewAddress, const QString &setIpMac)
{
    if (m_entries.isEmpty()) {
        Q_EMIT animationStopped();
        m_op.warning(emptyText());
        Q_EMIT emptySearched();
        return false;
    }
    const QPointer<DiscoveryList> self(this);
    m_sending = true;
    // The mark goes whatever happens below, so the animation always stops: at once when
    // the last window has ended, else at that window's end (answers are still coming).
    struct Clear
    {
        QPointer<DiscoveryList> list;
        ~Clear()
        {
            if (!list)
                return;
            list->m_sending = false;
            if (!list->m_transport.windowOpen())
                Q_EMIT list->animationStopped();
        }
    } clear{self};

    const QStringList entries = m_entries; // the list may change while the window breathes
    for (const QString &entry : entries) {
        const targets::Expansion e = targets::expand(entry);
        if (e.problem != targets::Problem::None) {
            m_op.warning(targets::problemText(entry, e.problem));
            continue;
        }
        for (const QString &address : e.addresses) {
            if (e.form != targets::Form::Address && !setIpMac.isEmpty())
                m_op.log(QStringLiteral("Setting IP to ") + setIpNewAddress + QStringLiteral(" for ") + setIpMac);
            else
                m_op.log(QStringLiteral("BroadCasting to ") + address);
            m_transport.sendTo(address, datagram);
            Q_EMIT sentTo(address, m_transport.sendError());
            m_op.breathe();
            if (!self)
                return true;
        }
    }
    return true;
}

QStringList DiscoveryList::expandRows(const QList<int> &rows)
{
    QStringList addresses;
    const auto take = [&](const QString &entry) {
        const targets::Expansion e = targets::expand(entry);
        if (e.problem != targets::Problem::None)
            m_op.warning(targets::problemText(entry, e.problem));
        else
            addresses += e.addresses;
    };
    if (rows.isEmpty()) {
        for (const QString &entry : std::as_const(m_entries))
            take(entry);
        return addresses;
    }
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int r : sorted)
        if (r >= 0 && r < m_entries.size())
            take(m_entries.at(r));
    return addresses;
}

void DiscoveryList::startScan(const QList<int> &rows)
{
    m_tscan.stop();
    m_scanList = expandRows(rows);
    m_scanTotal = int(m_scanList.size());
    Q_EMIT animationStarted();
    scanTick();
}

void DiscoveryList::scanTick()
{
    m_tscan.stop();
    if (!m_scanList.isEmpty()) {
        const QString address = m_scanList.takeFirst();
        // A unit query that does not wait: its answer enters the table like any other.
        m_op.tone(Tone::DiscoveryStart);
        m_op.log(QStringLiteral("Unicast sent to ") + address);
        const int before = m_transport.TimeOut();
        m_transport.setTimeOut(unitQueryWindowMs);
        m_transport.sendTo(address, unicast::query());
        m_transport.setTimeOut(before);
        Q_EMIT sentTo(address, m_transport.sendError());
        const QPointer<DiscoveryList> self(this);
        m_op.breathe();
        if (!self)
            return;
    }
    if (m_scanList.isEmpty()) {
        m_scanTotal = 0;
        Q_EMIT animationStopped();
        Q_EMIT scanFinished();
        return;
    }
    m_tscan.start();
}

void DiscoveryList::stopScan()
{
    const bool was = scanning();
    m_tscan.stop();
    m_scanList.clear();
    m_scanTotal = 0;
    if (was) {
        Q_EMIT animationStopped();
        Q_EMIT scanFinished();
    }
}

} // namespace vork
