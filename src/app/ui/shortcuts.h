#pragma once

#include <QKeySequence>
#include <QString>

#include <vector>

namespace vork {

// The window's keyboard shortcuts: one row each, read by the window to make them and by the
// HELP page and the tooltips to list them.
struct ShortcutRow
{
    enum Action { Search, Page, NextPage, PreviousPage, Log, Help, Quit };
    Action action;
    QKeySequence keys;
    QString what;
    int page = -1; // for Page: the tab's index
};

// Every shortcut, in the order the HELP page lists them; pageCount tabs get Ctrl+1, Ctrl+2, ...
std::vector<ShortcutRow> shortcutRows(int pageCount);

// "Text (Ctrl+L)": a control's tooltip with the keys that reach it.
QString withShortcut(const QString &tip, const QKeySequence &keys);

} // namespace vork
