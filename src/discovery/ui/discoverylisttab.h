#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace vork {

class DiscoveryList;
class Operator;
class UnitTable;
struct Settings;

// The "Discover List " tab: the four address boxes and the range box, the list of
// entries with its pop-up menu, its file and the paced scan.
class DiscoveryListTab : public QWidget
{
    Q_OBJECT
public:
    // settings: the start-up list ("LoadOnStart", "LoadOnStartFile"), written at exit.
    DiscoveryListTab(Operator &op, DiscoveryList &list, UnitTable &units, Settings &settings,
                     QWidget *parent = nullptr);

    // (owner, title, folder or file) -> the chosen file, empty when cancelled. Tests script them.
    using FileChooser = std::function<QString(QWidget *owner, const QString &title, const QString &start)>;
    FileChooser openChooser;
    FileChooser saveChooser;

    static QString fileFilter() { return QStringLiteral("Discovery List (*.txt *.TXT)"); }
    static QString startupTitle() { return QStringLiteral("Select List to Load at Startup"); }

    // "Add": the boxes as one entry; false (with the warning) when they hold none.
    bool addFromBoxes();
    // The boxes' entry, or empty when a box fails the check.
    QString boxEntry() const;
    void focusFirstBox();

    QLineEdit *box(int i) const { return m_boxes.at(std::size_t(i)); }
    QCheckBox *rangeToggle() const { return m_range; }
    QLineEdit *rangeBox() const { return m_rangeBox; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *discoverAllButton() const { return m_discoverAll; }
    QPushButton *discoverSelectedButton() const { return m_discoverSelected; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *saveButton() const { return m_save; }
    QListWidget *listBox() const { return m_listBox; }
    QMenu *menu() const { return m_menu; }
    QAction *editAction() const { return m_edit; }
    QAction *deleteSelectedAction() const { return m_deleteSelected; }
    QAction *deleteAllAction() const { return m_deleteAll; }
    QAction *addDiscoveredAction() const { return m_addDiscovered; }
    QAction *loadAction() const { return m_load; }
    QAction *saveAction() const { return m_saveList; }
    QAction *loadOnStartAction() const { return m_loadOnStart; }

    // The menu's commands, as its entries run them.
    void editOrAdd();
    void deleteSelected();
    void deleteAll();
    void addDiscovered();
    void loadList();
    void saveList();
    void setLoadOnStart(bool on);
    void discoverAll();
    void discoverSelected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<int> selectedRows() const;
    void refill();
    void selectionChanged();
    void entryClicked(int row);
    void deleteKey();

    Operator &m_op;
    DiscoveryList &m_list;
    UnitTable &m_units;
    Settings &m_settings;
    std::array<QLineEdit *, 4> m_boxes{};
    QCheckBox *m_range;
    QLineEdit *m_rangeBox;
    QPushButton *m_add;
    QPushButton *m_remove;
    QPushButton *m_discoverAll;
    QPushButton *m_discoverSelected;
    QPushButton *m_open;
    QPushButton *m_save;
    QListWidget *m_listBox;
    QMenu *m_menu;
    QAction *m_edit;
    QAction *m_deleteSelected;
    QAction *m_deleteAll;
    QAction *m_addDiscovered;
    QAction *m_load;
    QAction *m_saveList;
    QAction *m_loadOnStart;
    bool m_busyCursor = false;
};

} // namespace vork
