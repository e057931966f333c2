#include "history/historypagecontroller.h"

#include "history/historyretrieval.h"
#include "services/unitservices.h"

namespace vork {

HistoryPageController::HistoryPageController(UnitServices &services)
    : m_services(services), m_mode(services), m_retrieval(std::make_unique<HistoryRetrieval>(services))
{
}

HistoryPageController::~HistoryPageController() = default;

bool HistoryPageController::allowsChange(Page from, Page to)
{
    // Nothing goes out while a retrieval runs: the change is refused before any mode is left.
    return from != pages::history || to == pages::history || !m_retrieval->running();
}

QString HistoryPageController::runningWork() const
{
    return holdsPage() ? QStringLiteral("A history retrieval is running.") : QString();
}

bool HistoryPageController::holdsPage() const
{
    return m_retrieval->running();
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
