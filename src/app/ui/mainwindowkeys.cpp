// The window's keys: the shortcuts of the shortcut table and the Log button's unread mark.
#include "app/ui/mainwindow.h"

#include "app/ui/guioperator.h"
#include "app/ui/logwindow.h"
#include "app/ui/pagelist.h"
#include "app/ui/shortcuts.h"
#include "core/ui/pagecontrol.h"
#include "discovery/ui/discoverpage.h"

#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

namespace vork {

void MainWindow::buildShortcuts()
{
    const std::vector<ShortcutRow> rows = shortcutRows(m_pages->count());
    for (const ShortcutRow &row : rows) {
        auto *shortcut = new QShortcut(row.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, row] { shortcutUsed(row.action, row.page); });
        if (row.action == ShortcutRow::Page)
            m_pages->setTabToolTip(row.page, withShortcut(m_pages->tabText(row.page).trimmed(), row.keys));
        if (row.action == ShortcutRow::Search)
            m_discoverPage->searchButton()->setToolTip(withShortcut(QStringLiteral("Search for units"), row.keys));
    }
}

void MainWindow::shortcutUsed(int action, int page)
{
    // Every page change goes through the page rules, as a click on its tab would.
    const auto offered = [this](int i) { return i >= 0 && i < m_pages->count() && m_pages->isTabVisible(i); };
    const auto step = [&](int by) {
        const int n = m_pages->count();
        for (int k = 1; k < n; ++k) {
            const int i = ((m_pages->currentIndex() + by * k) % n + n) % n;
            if (offered(i)) {
                m_pages->requestPage(i);
                return;
            }
        }
    };
    switch (ShortcutRow::Action(action)) {
    case ShortcutRow::Search: {
        const int discover = pageIndex(pages::discover);
        if (m_pages->currentIndex() != discover && !m_pages->requestPage(discover))
            return;
        if (m_pages->currentIndex() != discover)
            return;
        if (m_discoverPage->searchButton()->isEnabled())
            m_discoverPage->searchButton()->click();
        return;
    }
    case ShortcutRow::Page:
        if (offered(page))
            m_pages->requestPage(page);
        return;
    case ShortcutRow::NextPage: step(1); return;
    case ShortcutRow::PreviousPage: step(-1); return;
    case ShortcutRow::Log: m_logButton->click(); return;
    case ShortcutRow::Help:
        for (std::size_t i = 0; i < moduleRows().size(); ++i)
            if (QLatin1String(moduleRows().at(i).folder) == QLatin1String("app") && offered(int(i)))
                m_pages->requestPage(int(i));
        return;
    case ShortcutRow::Quit: close(); return;
    }
}

void MainWindow::setLogUnread(bool unread)
{
    // The mark stays until the operator opens the log.
    m_logUnread = unread;
    m_logButton->setIcon(unread ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
    m_logButton->setToolButtonStyle(unread ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
    m_logButton->setAccessibleDescription(unread ? QStringLiteral("unread warnings") : QString());
}

} // namespace vork
