#include "history/historyimportrun.h"

#include "connection/connectionmanager.h"
#include "core/operator.h"
#include "history/historyretrieval.h"
#include "services/unitservices.h"
#include "unit/unittable.h"

#include <QPointer>

namespace vork {

HistoryImportRun::HistoryImportRun(UnitServices &services, HistoryRetrieval &retrieval, QObject *parent)
    : QObject(parent), m_services(services), m_retrieval(retrieval)
{
    // Each step returns to the event loop before the next one.
    m_tick.setSingleShot(true);
    m_tick.setInterval(0);
    connect(&m_tick, &QTimer::timeout, this, &HistoryImportRun::tick);
}

// Gone with the window: the operator may already be gone too, so nothing is told.
HistoryImportRun::~HistoryImportRun() = default;

bool HistoryImportRun::start(const QString &path, const HistoryImportFilter &filter)
{
    if (running() || m_retrieval.running() || m_retrieval.importing())
        return false;
    Operator &op = m_services.op();
    auto import = std::make_unique<HistoryImport>(op, path);
    if (import->state() == HistoryImport::State::CannotOpen) {
        op.error(import->error());
        return false;
    }
    UnitTable &units = m_services.units();
    if (units.current()) {
        const QPointer<HistoryImportRun> self(this);
        m_services.connections().closeCurrent();
        if (!self)
            return false;
    }
    units.setCurrent(nullptr);
    // Closing waited for the unit: look again.
    if (running() || m_retrieval.running() || !m_retrieval.beginImport(import->maximum()))
        return false;
    units.mansvrk() = import->unit();
    m_retrieval.setAlarmReading(import->alarmReading());
    op.setBusy(true);
    m_busy = true;
    import->setFilter(filter);
    import->onRecord = [this](const DataPack &pack, bool toView) { m_retrieval.importRecord(pack, toView); };
    import->onUnit = [this](bool headerEnded) { unitRead(headerEnded); };
    m_import = std::move(import);
    m_tick.start();
    return true;
}

void HistoryImportRun::abort()
{
    if (!running())
        return;
    m_import->abort();
    end(m_import->state());
}

void HistoryImportRun::tick()
{
    if (!running())
        return;
    const HistoryImport::State state = m_import->step(HistoryImport::breatheLines);
    if (state == HistoryImport::State::Reading)
        m_tick.start();
    else
        end(state);
}

void HistoryImportRun::unitRead(bool headerEnded)
{
    udppack &manual = m_services.units().mansvrk();
    manual = m_import->unit();
    m_retrieval.setAlarmReading(m_import->alarmReading());
    m_retrieval.setImportReaderCountRead(m_import->readerCountRead());
    if (headerEnded && m_import->unitIdentified()) {
        // The reader choice of the file's unit, all readers chosen: the records that follow
        // reach the view whatever their reader.
        m_retrieval.chooseAllReadersOf(manual);
        HistoryImportFilter f = m_import->filter();
        f.reader = -1;
        m_import->setFilter(f);
    }
    Q_EMIT unitChanged(headerEnded);
}

void HistoryImportRun::end(HistoryImport::State state)
{
    m_tick.stop();
    m_retrieval.endImport();
    m_services.units().setCurrent(nullptr);
    if (m_busy) {
        m_busy = false;
        m_services.op().setBusy(false);
    }
    const QPointer<HistoryImportRun> self(this);
    Q_EMIT finished(state);
    if (self && state == HistoryImport::State::BadDate)
        m_services.op().error(m_import->error());
}

} // namespace vork
