#include "app/ui/helppage.h"

#include "app/ui/aboutbox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vork {

HelpPage::HelpPage(const std::vector<ShortcutRow> &shortcuts, const QStringList &pageCaptions, QWidget *parent)
    : QWidget(parent), m_table(new QTableWidget(int(shortcuts.size()), 2, this))
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Keyboard shortcuts"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    m_table->setHorizontalHeaderLabels({QStringLiteral("Keys"), QStringLiteral("Does")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (std::size_t i = 0; i < shortcuts.size(); ++i) {
        const ShortcutRow &row = shortcuts.at(i);
        QString what = row.what;
        if (row.action == ShortcutRow::Page && row.page < pageCaptions.size())
            what = QStringLiteral("The ") + pageCaptions.at(row.page).trimmed() + QStringLiteral(" page");
        m_table->setItem(int(i), 0, new QTableWidgetItem(row.keys.toString(QKeySequence::NativeText)));
        m_table->setItem(int(i), 1, new QTableWidgetItem(what));
    }
    const int extra = m_table->rowCount();
    const QList<QPair<QString, QString>> more = {
        {QStringLiteral("Return, Space"), QStringLiteral("Connect to the unit of the list's keyboard row")},
        {QStringLiteral("Menu, Shift+F10"), QStringLiteral("The unit's menu")},
        {QStringLiteral("Escape"), QStringLiteral("Close a dialog or the status window")},
    };
    m_table->setRowCount(extra + int(more.size()));
    for (int i = 0; i < more.size(); ++i) {
        m_table->setItem(extra + i, 0, new QTableWidgetItem(more.at(i).first));
        m_table->setItem(extra + i, 1, new QTableWidgetItem(more.at(i).second));
    }
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);

    m_about = new QPushButton(QStringLiteral("About Brivella Utility"), this);
    m_about->setObjectName(QStringLiteral("BBabout"));
    connect(m_about, &QPushButton::clicked, this, [this] { showAbout(window()); });
    auto *row = new QHBoxLayout;
    row->addWidget(m_about);
    row->addStretch(1);
    layout->addLayout(row);
}

} // namespace vork
