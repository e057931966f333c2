#include "app/ui/shortcuts.h"

namespace vork {

std::vector<ShortcutRow> shortcutRows(int pageCount)
{
    std::vector<ShortcutRow> rows = {
        {ShortcutRow::Search, QKeySequence(Qt::Key_F5), QStringLiteral("Search for units (on the DISCOVER page)")},
    };
    // Seven pages fit the digits; a tab past nine gets none.
    for (int i = 0; i < pageCount && i < 9; ++i)
        rows.push_back({ShortcutRow::Page, QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)),
                        QStringLiteral("Page %1").arg(i + 1), i});
    rows.push_back({ShortcutRow::NextPage, QKeySequence(Qt::CTRL | Qt::Key_Tab), QStringLiteral("Next page")});
    rows.push_back({ShortcutRow::PreviousPage, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                    QStringLiteral("Previous page")});
    rows.push_back({ShortcutRow::Log, QKeySequence(Qt::CTRL | Qt::Key_L), QStringLiteral("Show or hide the status window")});
    rows.push_back({ShortcutRow::Help, QKeySequence(Qt::Key_F1), QStringLiteral("The HELP page")});
    rows.push_back({ShortcutRow::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral("Close the program")});
    return rows;
}

QString withShortcut(const QString &tip, const QKeySequence &keys)
{
    return tip + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')');
}

} // namespace vork
