#pragma once

#include "app/ui/shortcuts.h"

#include <QWidget>

class QPushButton;
class QTableWidget;

namespace vork {

// The HELP page: for now the keyboard shortcuts, so every key is written down somewhere.
class HelpPage : public QWidget
{
    Q_OBJECT
public:
    HelpPage(const std::vector<ShortcutRow> &shortcuts, const QStringList &pageCaptions, QWidget *parent = nullptr);

    QTableWidget *shortcutTable() const { return m_table; }
    QPushButton *aboutButton() const { return m_about; }

private:
    QTableWidget *m_table;
    QPushButton *m_about = nullptr;
};

} // namespace vork
