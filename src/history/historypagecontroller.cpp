#include "history/historypagecontroller.h"

#include "history/historyimportrun.h"
#include "history/historyretrieval.h"
#include "services/unitservices.h"

namespace vork {

HistoryPageController::HistoryPageController(UnitServices &services)
    : m_services(services), m_mode(services), m_retrieval(std::make_unique<HistoryRetrieval>(services)),
      m_importRun(std::make_unique<HistoryImportRun>(services, *m_retrieval))
{
}

HistoryPageController::~HistoryPageController() = default;

bool HistoryPageController::allowsChange(Page from, Page to)
{
    // Nothing goes out while a retrieval runs: the change is refused before any mode is left.
    return from != pages::history || to == pages::history || !holdsPage();
}

QString HistoryPageController::runningWork() const
{
    if (m_retrieval->importing())
        return QStringLiteral("A history import is running.");
    return holdsPage() ? QStringLiteral("A history retrieval is running.") : QString();
}

bool HistoryPageController::holdsPage() const
{
    return m_retrieval->running() || m_retrieval->importing();
}

void HistoryPageController::left(Page to)
{
    m_retrieval->pageLeft();
    m_mode.leave(to);
}

void HistoryPageController::entered(Page)
{
    m_retrieval->pageEntered();
    m_mode.enter();
    m_retrieval->historyModeEntered();
}

void HistoryPageController::closingUnit()
{
    m_retrieval->endLocally();
    m_retrieval->pageLeft();
    m_mode.leave(pages::history);
}

} // namespace vork
