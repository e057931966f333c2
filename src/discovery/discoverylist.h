#pragma once

#include "discovery/listentries.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace vork {

class Operator;
class TBroadcast;

// The discovery list of the "Discover List " tab: the entries, their file, and the two
// ways of sending to them: all at once (a search or an address change) or paced, one
// unit query per tick.
class DiscoveryList : public QObject
{
    Q_OBJECT
public:
    static constexpr int scanIntervalMs = 100;
    static constexpr int unitQueryWindowMs = 1500;

    DiscoveryList(Operator &op, TBroadcast &transport, QObject *parent = nullptr);

    const QStringList &entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(const QString &entry) const { return m_entries.contains(entry); }
    // Replaces the whole list (the command line's targets, a loaded file).
    void setEntries(const QStringList &entries);
    // Appends a valid entry that is not in the list yet; warns and refuses otherwise.
    bool add(const QString &entry);
    // Appends every entry not in the list yet, without a word (discovered units).
    int addMissing(const QStringList &entries);
    bool replace(int row, const QString &entry);
    void remove(QList<int> rows);
    void clear();

    // Where list files live unless the operator picks another folder (the user's data folder).
    static QString dataFolder();
    static QString defaultFile(); // "DiscoveryList.txt" there
    // A bare or relative file name is taken in the data folder.
    static QString resolve(const QString &file);

    // Loads a list file in place of the list; a file that cannot be read leaves the list
    // as it was. Bad lines are logged with their line and skipped.
    bool load(const QString &path);
    // Writes the whole list at once; a failed write is reported and leaves the old file.
    // Unconfirmed (at shutdown): no message box, a failure is a log line.
    bool save(const QString &path, bool confirm = true);

    // Sends datagram to every address of the list, in order, yielding after each send.
    // With setIpMac the log names the address change (the set-IP datagram's new address
    // and MAC). False when the list is empty (nothing sent).
    bool send(const QByteArray &datagram, const QString &setIpNewAddress = QString(),
              const QString &setIpMac = QString());
    // A list send is going: the window ends keep the animation going.
    bool sending() const { return m_sending; }

    // The paced scan: one unit query per tick to each address of the given entries.
    void setScanInterval(int ms) { m_tscan.setInterval(ms); }
    int scanInterval() const { return m_tscan.interval(); }
    // Builds the scan list from the rows (all rows when empty) and runs the first tick.
    void startScan(const QList<int> &rows);
    void scanTick();
    bool scanning() const { return !m_scanList.isEmpty() || m_tscan.isActive(); }
    int scanRemaining() const { return int(m_scanList.size()); }
    int scanTotal() const { return m_scanTotal; }
    void stopScan();

    // The window end may keep the animation going while either runs.
    bool busy() const { return m_sending || scanning(); }

    static QString emptyText() { return QStringLiteral("Discovery List is Empty"); }
    static QString emptyScanText() { return QStringLiteral("Discovery list is empty - discovery aborted"); }
    static QString duplicateText(const QString &entry) { return entry + QStringLiteral(" is already in the list"); }
    static QString savedText(const QString &file) { return QStringLiteral("List saved in file ") + file; }

Q_SIGNALS:
    void changed();
    // A search found the list empty: the list's tab is shown with the focus in the first box.
    void emptySearched();
    void animationStarted();
    void animationStopped();
    void scanFinished();
    // After each send of a list send or scan; error empty when the datagram went out whole.
    void sentTo(const QString &address, const QString &error);

private:
    QStringList expandRows(const QList<int> &rows);

    Operator &m_op;
    TBroadcast &m_transport;
    QStringList m_entries;
    bool m_sending = false;
    QStringList m_scanList;
    int m_scanTotal = 0;
    QTimer m_tscan;
};

} // namespace vork
