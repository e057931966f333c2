#pragma once

#include "history/historyreports.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace vork {

class SettingsFile;
struct Settings;

// The chart beside a report's table, with its Save and Print buttons.
class ReportChartPanel : public QWidget
{
    Q_OBJECT
public:
    ReportChartPanel(std::unique_ptr<QChart> chart, QWidget *parent = nullptr);
    QChart *chart() const;
    QChartView *view() const { return m_view; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *printButton() const { return m_print; }

private:
    void saveAs();
    void print();

    QChartView *m_view;
    QPushButton *m_save;
    QPushButton *m_print;
};

// The error or alarm report: its grid, the chart of the same numbers beside it.
class HistoryReportWindow : public QDialog
{
    Q_OBJECT
public:
    static constexpr int errorWidth = 715;
    static constexpr int alarmWidth = 535;
    static constexpr int startHeight = 86;

    HistoryReportWindow(const ErrorReport &report, QWidget *parent = nullptr);
    HistoryReportWindow(const AlarmReport &report, QWidget *parent = nullptr);

    // The grid's height for rows below the header: one row height and a pixel more for each,
    // at most the room there is (the grid scrolls past that).
    static int gridHeight(int rows, int rowHeight, int room);

    QTableView *grid() const { return m_grid; }
    QStandardItemModel *model() const { return m_model; }
    ReportChartPanel *chartPanel() const { return m_chart; }

private:
    void build(const QString &caption, const QStringList &headers, const std::vector<QStringList> &rows, int width,
               std::unique_ptr<QChart> chart);

    QTableView *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    ReportChartPanel *m_chart = nullptr;
};

// The read analysis: the grid by reader, the legends, the interval choice and Re-Run.
class ReadAnalysisWindow : public QDialog
{
    Q_OBJECT
public:
    // The result of a close through Re-Run: run the analysis again with chosenInterval().
    static constexpr int reRunResult = 2;

    ReadAnalysisWindow(const ReadAnalysis &analysis, const HourlyCounts &hours, Settings &settings,
                       SettingsFile &settingsFile, QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }
    QStandardItemModel *model() const { return m_model; }
    QComboBox *intervalChoice() const { return m_interval; }
    QPushButton *reRunButton() const { return m_reRun; }
    QLabel *intervalLegend() const { return m_intervalLegend; }
    QList<QLabel *> legends() const { return m_legends; }
    ReportChartPanel *readChartPanel() const { return m_readChart; }
    ReportChartPanel *hourlyChartPanel() const { return m_hourChart; }
    int chosenInterval() const;

private:
    void intervalChosen(int index);

    Settings &m_settings;
    SettingsFile &m_settingsFile;
    int m_computed;
    QTableView *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QComboBox *m_interval = nullptr;
    QPushButton *m_reRun = nullptr;
    QLabel *m_intervalLegend = nullptr;
    QList<QLabel *> m_legends;
    ReportChartPanel *m_readChart = nullptr;
    ReportChartPanel *m_hourChart = nullptr;
};

} // namespace vork
