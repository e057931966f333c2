#pragma once

#include "history/historyimport.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace vork {

class HistoryRetrieval;
class UnitServices;

// A history import into the retrieval's buffers, a step of lines at a time from the event
// loop, so the window stays alive and an abort lands between two lines. While it runs there
// is no current unit: the manual unit record describes the file's records.
class HistoryImportRun : public QObject
{
    Q_OBJECT
public:
    HistoryImportRun(UnitServices &services, HistoryRetrieval &retrieval, QObject *parent = nullptr);
    ~HistoryImportRun() override;

    // Reads the file and starts the import: the current unit's connection is closed first, the
    // buffers emptied, the manual unit record filled from the file as it is read. False, with
    // nothing changed, while a retrieval or an import runs or when the file cannot be read
    // (the operator is told why).
    bool start(const QString &path, const HistoryImportFilter &filter);
    // The operator's abort: ends before the next line.
    void abort();
    bool running() const { return m_import && m_import->reading(); }
    // The import running now, or the last one; null before the first.
    const HistoryImport *current() const { return m_import.get(); }

Q_SIGNALS:
    // The manual unit record changed: at the end of the file's header, or by a record line.
    void unitChanged(bool headerEnded);
    // After the buffers are complete; the bad-date message follows it.
    void finished(vork::HistoryImport::State state);

private:
    void tick();
    void unitRead(bool headerEnded);
    void end(HistoryImport::State state);

    UnitServices &m_services;
    HistoryRetrieval &m_retrieval;
    std::unique_ptr<HistoryImport> m_import;
    QTimer m_tick;
    bool m_busy = false;
};

} // namespace vork
