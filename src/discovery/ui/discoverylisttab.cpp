#include "discovery/ui/discoverylisttab.h"

#include "core/operator.h"
#include "core/settings.h"
#include "discovery/discoverylist.h"
#include "unit/unittable.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace vork {

namespace {

// A used box: not empty, not "0", digits only (the fourth may be "*").
bool boxHolds(const QString &text, bool starAllowed)
{
    if (text.isEmpty() || text == QLatin1String("0"))
        return false;
    if (starAllowed && text == QLatin1String("*"))
        return true;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool plainAddress(const QString &entry)
{
    return !entry.contains(QLatin1Char('*')) && !entry.contains(QLatin1Char(':'));
}

} // namespace

DiscoveryListTab::DiscoveryListTab(Operator &op, DiscoveryList &list, UnitTable &units, Settings &settings,
                                   QWidget *parent)
    : QWidget(parent), m_op(op), m_list(list), m_units(units), m_settings(settings)
{
    openChooser = [](QWidget *owner, const QString &title, const QString &start) {
        return QFileDialog::getOpenFileName(owner, title, start, fileFilter());
    };
    saveChooser = [](QWidget *owner, const QString &title, const QString &start) {
        return QFileDialog::getSaveFileName(owner, title, start, fileFilter());
    };

    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Eip") + QString::number(i + 1));
        box->setMaxLength(3);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        box->installEventFilter(this);
        m_boxes[std::size_t(i)] = box;
        if (i > 0)
            boxes->addWidget(new QLabel(QStringLiteral("."), this));
        boxes->addWidget(box);
    }
    m_range = new QCheckBox(QStringLiteral("Range"), this);
    m_range->setObjectName(QStringLiteral("CBrange"));
    m_rangeBox = new QLineEdit(this);
    m_rangeBox->setObjectName(QStringLiteral("EipRange"));
    m_rangeBox->setMaxLength(3);
    m_rangeBox->setFixedWidth(m_boxes[0]->width());
    m_rangeBox->installEventFilter(this);
    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_add->setObjectName(QStringLiteral("BBadd"));
    boxes->addSpacing(6);
    boxes->addWidget(m_range);
    boxes->addWidget(m_rangeBox);
    boxes->addWidget(m_add);
    boxes->addStretch();

    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_remove->setObjectName(QStringLiteral("BBremove"));
    m_discoverAll = new QPushButton(QStringLiteral("Discover All"), this);
    m_discoverAll->setObjectName(QStringLiteral("BBdiscoverAll"));
    m_discoverSelected = new QPushButton(QStringLiteral("Discover Selected"), this);
    m_discoverSelected->setObjectName(QStringLiteral("BBdiscoverSelected"));
    m_open = new QPushButton(QStringLiteral("Open"), this);
    m_open->setObjectName(QStringLiteral("BBopenList"));
    m_open->setToolTip(QStringLiteral("Open List"));
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("BBsaveList"));
    m_save->setToolTip(QStringLiteral("Save List"));
    // Two short rows, so the window still fits a small screen.
    auto *listButtons = new QHBoxLayout;
    for (QPushButton *b : {m_remove, m_open, m_save})
        listButtons->addWidget(b);
    listButtons->addStretch();
    auto *scanButtons = new QHBoxLayout;
    scanButtons->addWidget(m_discoverAll);
    scanButtons->addWidget(m_discoverSelected);
    scanButtons->addStretch();

    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addLayout(boxes);
    left->addLayout(listButtons);
    left->addLayout(scanButtons);
    left->addStretch();

    m_listBox = new QListWidget(this);
    m_listBox->setObjectName(QStringLiteral("LBsvrklist"));
    m_listBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listBox->setContextMenuPolicy(Qt::CustomContextMenu);
    m_listBox->installEventFilter(this);
    m_listBox->setMinimumWidth(150);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addLayout(left, 1);
    layout->addWidget(m_listBox);

    m_menu = new QMenu(this);
    m_edit = m_menu->addAction(QStringLiteral("Add New Entry"), this, &DiscoveryListTab::editOrAdd);
    m_deleteSelected = m_menu->addAction(QStringLiteral("Delete Selected"), this, &DiscoveryListTab::deleteSelected);
    m_deleteAll = m_menu->addAction(QStringLiteral("Delete All"), this, &DiscoveryListTab::deleteAll);
    m_addDiscovered = m_menu->addAction(QStringLiteral("Add Discovered Units"), this, &DiscoveryListTab::addDiscovered);
    m_menu->addSeparator();
    m_load = m_menu->addAction(QStringLiteral("Load List"), this, &DiscoveryListTab::loadList);
    m_saveList = m_menu->addAction(QStringLiteral("Save List"), this, &DiscoveryListTab::saveList);
    m_loadOnStart = m_menu->addAction(QStringLiteral("Load List on startup"));
    m_loadOnStart->setCheckable(true);
    m_loadOnStart->setChecked(settings.loadOnStart);
    connect(m_loadOnStart, &QAction::triggered, this, &DiscoveryListTab::setLoadOnStart);

    connect(m_add, &QPushButton::clicked, this, &DiscoveryListTab::addFromBoxes);
    connect(m_remove, &QPushButton::clicked, this, [this] { m_list.remove(selectedRows()); });
    connect(m_discoverAll, &QPushButton::clicked, this, &DiscoveryListTab::discoverAll);
    connect(m_discoverSelected, &QPushButton::clicked, this, &DiscoveryListTab::discoverSelected);
    connect(m_open, &QPushButton::clicked, this, &DiscoveryListTab::loadList);
    connect(m_save, &QPushButton::clicked, this, &DiscoveryListTab::saveList);
    connect(m_listBox, &QListWidget::itemSelectionChanged, this, &DiscoveryListTab::selectionChanged);
    connect(m_listBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { entryClicked(m_listBox->row(item)); });
    connect(m_listBox, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        selectionChanged();
        m_menu->popup(m_listBox->viewport()->mapToGlobal(pos));
    });
    connect(&m_list, &DiscoveryList::changed, this, &DiscoveryListTab::refill);
    connect(&m_list, &DiscoveryList::scanFinished, this, [this] {
        if (m_busyCursor) {
            m_busyCursor = false;
            m_op.setBusy(false);
        }
    });
    refill();
}

QString DiscoveryListTab::boxEntry() const
{
    for (int i = 0; i < 4; ++i)
        if (!boxHolds(m_boxes[std::size_t(i)]->text(), i == 3))
            return QString();
    if (m_range->isChecked() && !boxHolds(m_rangeBox->text(), false))
        return QString();
    QStringList parts;
    for (const QLineEdit *b : m_boxes)
        parts << b->text();
    QString entry = parts.join(QLatin1Char('.'));
    if (m_range->isChecked())
        entry += QLatin1Char(':') + m_rangeBox->text();
    return entry;
}

bool DiscoveryListTab::addFromBoxes()
{
    const QString entry = boxEntry();
    if (entry.isEmpty()) {
        m_op.warning(QStringLiteral("Invalid IP address entered"));
        return false;
    }
    return m_list.add(entry);
}

void DiscoveryListTab::focusFirstBox()
{
    m_boxes[0]->setFocus(Qt::OtherFocusReason);
    m_boxes[0]->selectAll();
}

QList<int> DiscoveryListTab::selectedRows() const
{
    QList<int> rows;
    for (int r = 0; r < m_listBox->count(); ++r)
        if (m_listBox->item(r)->isSelected())
            rows << r;
    return rows;
}

void DiscoveryListTab::refill()
{
    m_listBox->clear();
    m_listBox->addItems(m_list.entries());
    selectionChanged();
}

void DiscoveryListTab::selectionChanged()
{
    const int selected = int(selectedRows().size());
    m_edit->setText(selected == 1 ? QStringLiteral("Edit Selected Entry") : QStringLiteral("Add New Entry"));
    m_deleteSelected->setEnabled(selected > 0);
    m_discoverSelected->setEnabled(selected > 0);
    m_remove->setEnabled(selected > 0);
}

void DiscoveryListTab::entryClicked(int row)
{
    if (row < 0 || row >= m_list.count())
        return;
    const QString entry = m_list.entries().at(row);
    if (!plainAddress(entry))
        return;
    const QStringList parts = entry.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return;
    for (int i = 0; i < 4; ++i)
        m_boxes[std::size_t(i)]->setText(parts.at(i));
}

void DiscoveryListTab::editOrAdd()
{
    const QList<int> rows = selectedRows();
    if (rows.size() == 1) {
        const int row = rows.first();
        QString value = m_list.entries().at(row);
        const QString before = value;
        if (!m_op.input(QStringLiteral("Edit Entry"), QStringLiteral("Modify the entry"), value))
            return;
        value = value.trimmed();
        if (value == before || value.isEmpty())
            return;
        if (!targets::isValidEntry(value)) {
            const targets::Problem p = targets::expand(value).problem;
            m_op.warning(p == targets::Problem::InvalidRange ? targets::invalidRangeText(value)
                                                             : QStringLiteral("Invalid IP address entered"));
            return;
        }
        if (m_list.contains(value)) {
            m_op.warning(DiscoveryList::duplicateText(value));
            return;
        }
        m_list.replace(row, value);
        return;
    }
    QString value;
    if (!m_op.input(QStringLiteral("New Entry"), QStringLiteral("Enter new item"), value))
        return;
    value = value.trimmed();
    if (!value.isEmpty())
        m_list.add(value);
}

void DiscoveryListTab::deleteSelected()
{
    m_list.remove(selectedRows());
}

void DiscoveryListTab::deleteAll()
{
    if (m_op.ask(QStringLiteral("Are you sure you want to delete all")) == Answer::Yes)
        m_list.clear();
}

void DiscoveryListTab::addDiscovered()
{
    QStringList ips;
    for (int i = 0; i < m_units.count(); ++i)
        ips << m_units.unit(i).ip;
    m_list.addMissing(ips);
}

void DiscoveryListTab::deleteKey()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const QString question =
        rows.size() == 1
            ? QStringLiteral("Are you sure you want to delete ") + m_list.entries().at(rows.first())
                  + QStringLiteral(" from the discovery list?")
            : QStringLiteral("Are you sure you want to delete the selected entries from the discovery list?");
    if (m_op.ask(question) == Answer::Yes)
        m_list.remove(rows);
}

void DiscoveryListTab::loadList()
{
    const QString path = openChooser(this, QStringLiteral("Open List"), DiscoveryList::dataFolder());
    if (!path.isEmpty())
        m_list.load(path);
}

void DiscoveryListTab::saveList()
{
    const QString path = saveChooser(this, QStringLiteral("Save List"), DiscoveryList::defaultFile());
    if (path.isEmpty())
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_list.save(path);
}

void DiscoveryListTab::setLoadOnStart(bool on)
{
    const auto mark = [this](bool set) {
        m_loadOnStart->setChecked(set);
        m_settings.loadOnStart = set;
        m_settings.options.LoadListOnStart = set;
    };
    if (!on) {
        mark(false);
        return;
    }
    const QString path = openChooser(this, startupTitle(), DiscoveryList::resolve(m_settings.loadOnStartFile));
    if (path.isEmpty() || !m_list.load(path)) {
        mark(false);
        return;
    }
    mark(true);
    m_settings.loadOnStartFile = path;
    m_settings.options.DiscoveryList = path;
}

void DiscoveryListTab::discoverAll()
{
    if (!m_busyCursor) {
        m_busyCursor = true;
        m_op.setBusy(true);
    }
    m_units.clear();
    m_listBox->selectAll();
    if (m_list.isEmpty()) {
        m_op.warning(DiscoveryList::emptyScanText());
        m_busyCursor = false;
        m_op.setBusy(false);
        return;
    }
    m_list.startScan({});
}

void DiscoveryListTab::discoverSelected()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    if (!m_busyCursor) {
        m_busyCursor = true;
        m_op.setBusy(true);
    }
    m_units.clear();
    m_list.startScan(rows);
}

bool DiscoveryListTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_listBox && key->key() == Qt::Key_Delete) {
            deleteKey();
            return true;
        }
        // "." moves on to the next box and is not typed.
        if (key->text() == QLatin1String(".")) {
            for (int i = 0; i < 4; ++i) {
                if (watched != m_boxes[std::size_t(i)])
                    continue;
                if (i < 3)
                    m_boxes[std::size_t(i + 1)]->setFocus(Qt::TabFocusReason);
                else if (m_range->isChecked())
                    m_rangeBox->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_rangeBox) {
        m_rangeBox->setText(QStringLiteral("254"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vork
