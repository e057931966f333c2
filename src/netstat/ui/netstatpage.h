#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>

class QPushButton;
class QTableView;

namespace vork {

class NetstatPageController;
class NetstatRequest;
class SettingsFile;
class UnitServices;
struct Settings;

// The table's rows as the request holds them; texts made when asked.
class NetstatModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit NetstatModel(NetstatRequest &request, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void reload();

private:
    NetstatRequest &m_request;
};

// The NS page: the unit's connection table, "Refresh" and the CSV export.
class NetstatPage : public QWidget
{
    Q_OBJECT
public:
    // The export needs a header and three entries.
    static constexpr int exportMinimumEntries = 3;

    NetstatPage(UnitServices &services, NetstatPageController &controller, Settings &settings,
                SettingsFile &settingsFile, QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *exportButton() const { return m_export; }
    NetstatModel &model() const { return *m_model; }

    // The save dialog (tests answer it): the proposed path in, the chosen one out, empty to cancel.
    std::function<QString(const QString &proposed)> chooseSaveFile;
    // Writes the export of the current unit to path; false when nothing was written.
    bool exportTo(const QString &path);

private:
    void exportClicked();
    void updateExport();

    UnitServices &m_services;
    NetstatRequest &m_request;
    NetstatModel *m_model;
    QTableView *m_grid;
    QPushButton *m_refresh;
    QPushButton *m_export;
};

} // namespace vork
