#pragma once

#include "history/historymode.h"
#include "services/pagecontroller.h"

#include <memory>

namespace vork {

namespace pages {
inline constexpr Page history{"HISTORY"};
} // namespace pages

class HistoryImportRun;
class HistoryRetrieval;
class UnitServices;

// The HISTORY page's side of the page rules: history mode while it shows, and
// the page held while a retrieval or an import runs (a change returns here, sending nothing).
class HistoryPageController : public PageController
{
public:
    explicit HistoryPageController(UnitServices &services);
    ~HistoryPageController() override;

    HistoryRetrieval &retrieval() { return *m_retrieval; }
    HistoryImportRun &importRun() { return *m_importRun; }
    HistoryMode &mode() { return m_mode; }

    Page page() const override { return pages::history; }
    bool allowsChange(Page from, Page to) override;
    bool holdsPage() const override;
    QString runningWork() const override;
    void left(Page to) override;
    void entered(Page from) override;
    void closingUnit() override;

private:
    UnitServices &m_services;
    HistoryMode m_mode;
    std::unique_ptr<HistoryRetrieval> m_retrieval;
    std::unique_ptr<HistoryImportRun> m_importRun; // feeds the retrieval: declared after it, gone before it
};

} // namespace vork
