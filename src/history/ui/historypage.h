#pragma once

#include "history/historyfilter.h"
#include "history/historyupload.h"
#include "history/ui/historyfilterdialog.h"
#include "history/ui/historyreportwindows.h"

#include <QStringList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QAction;
class QMenu;
class QProgressBar;
class QPushButton;

namespace vork {

class HistoryExportFlow;
class UploadProgressBar;
class HistoryGrid;
class HistoryGridModel;
class HistoryHeaderBar;
class HistoryImportRun;
class HistoryImportWindow;
class HistoryPageController;
class HistoryRetrieval;
class HistorySearchWindow;
class SettingsFile;
class UnitServices;
struct Settings;
struct udppack;

// The HISTORY page: the filter panel, the retrieval's buttons and counters,
// the header bar and the grid. The retrieval does the talking; the page shows
// its records and drives the filter and the search over them.
class HistoryPage : public QWidget
{
    Q_OBJECT
public:
    HistoryPage(UnitServices &services, HistoryPageController &controller, Settings &settings,
                SettingsFile &settingsFile, QWidget *parent = nullptr);
    ~HistoryPage() override;

    static QString noMatchText();

    HistoryRetrieval &retrieval() const { return m_retrieval; }
    HistoryGrid *grid() const { return m_grid; }
    HistoryGridModel &model() const { return *m_model; }
    HistoryHeaderBar *headerBar() const { return m_header; }
    HistorySearchWindow *searchWindow() const { return m_search; }
    QPushButton *retrieveButton() const { return m_retrieve; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *prevButton() const { return m_prev; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *exportButton() const { return m_export; }
    HistoryExportFlow &exportFlow() const { return *m_exportFlow; }
    QPushButton *filterButton() const { return m_filterButton; }
    QPushButton *refreshButton() const { return m_refresh; }
    // By shown-kinds bit: 1 errors, 2 labels, 4 diagnostics, 8 alarms, 16 boot.
    QCheckBox *kindBox(int bit) const;
    QComboBox *readerChoice() const { return m_reader; }
    QLineEdit *countField() const { return m_count; }
    // The warning a Retrieve gets while the count field holds no number the buffer can take.
    static QString countRefusedText();
    QLineEdit *startField() const { return m_startField; }
    QLineEdit *fetchedField() const { return m_fetched; }
    QProgressBar *progressBar() const { return m_progress; }
    QWidget *filterPanel() const { return m_filterPanel; }
    QMenu *gridMenu() const { return m_menu; }

    // The shown-kinds bits of the ticked boxes.
    int shownKinds() const;
    // Rebuilds the view buffer from the master buffer with the page's filter.
    void refresh();
    // The filter window's values as the page holds them now, and applying the window's OK.
    HistoryFilterValues filterValues() const;
    void applyFilterValues(const HistoryFilterValues &values);
    void openFilterDialog();
    void openSearch();
    // "Clear History Grid", and the grid menu's "Clear Grid" (which also clears the header).
    void clearGrid();
    void clearGridAndHeader();
    // The header from the current unit.
    void updateHeader(bool clear = false);
    // "Export": the grid to a file; false when nothing was written.
    bool exportGrid();
    // "Export History Records" on the DISCOVER page: down retrieves the current unit's whole
    // history and exports it; released while that runs, aborts (and offers to save what came).
    void exportAll(bool down);
    bool exportAllRunning() const { return m_exportAll.running; }
    HistoryFilterDialog *filterDialog() const { return m_filterDialog; }
    static QString exportAllNeedsUnitText();
    // What to do with a written export (tests answer it); by default the "History Data" window.
    std::function<UploadChoice(QWidget *parent)> askUploadChoice;
    UploadProgressBar *uploadBar() const { return m_uploadBar; }
    static QString saveReceivedQuestion();

    // The grid menu's "Import": a history export or a unit's text dump into the buffers.
    void importHistory();
    // "Import Abort " and the progress window's "Abort".
    void abortImport();
    static QString noImportKindText();
    // Where the open dialog starts: this run's last import folder, else [Path] ImportDir,
    // else the documents folder.
    QString importFolder() const;
    HistoryImportWindow *importWindow() const { return m_importWindow; }
    // The open dialog; tests put their own in.
    using FileChooser = std::function<QString(QWidget *owner, const QString &start)>;
    FileChooser importChooser;
    // The grid menu's reports: error and alarm over the view buffer, reads over the master buffer.
    void openErrorReport();
    void openAlarmReport();
    void openReadReport();
    // The last report window opened (null once closed).
    HistoryReportWindow *reportWindow() const { return m_reportWindow; }
    ReadAnalysisWindow *readAnalysisWindow() const { return m_readWindow; }

Q_SIGNALS:
    // The export-all chain ended (done, cancelled, refused or aborted): its button comes up.
    void exportAllEnded();
    // The rows the search put in the grid, one line each, for the log window's text.
    void foundRowsWritten(const QStringList &lines);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildFilterPanel();
    QWidget *buildButtons();
    void wire();
    void retrieveClicked();
    void nextClicked();
    void pageOpened();
    void kindsChanged();
    void readerChanged(int index);
    void countEdited(const QString &text);
    void followRunning(bool running);
    void followRows();
    void rowsFit(int visibleRows);
    void countFollowsWindow();
    void showFoundRows(const std::vector<int> &rows);
    void showMenu(const QPoint &globalPos);
    void followImporting(bool importing);
    void importedUnit(bool headerEnded);
    void importEnded();
    void scrollGrid(int topRow);
    HistoryCellContext cellContext() const;
    void exportAllFinished();
    void restorePanel(const HistoryFilterValues &values);
    void endExportAll();
    // The unit a report names: the current unit, else the manually entered one (and that one
    // whenever the last import's file gave its reader count).
    const udppack &reportUnit() const;
    HistoryFilter currentFilter() const;

    UnitServices &m_services;
    HistoryRetrieval &m_retrieval;
    HistoryImportRun &m_importRun;
    Settings &m_settings;
    SettingsFile &m_settingsFile;
    HistoryPageController &m_controller;
    HistoryGridModel *m_model;
    HistoryHeaderBar *m_header;
    HistoryGrid *m_grid;
    QWidget *m_filterPanel = nullptr;
    std::array<QCheckBox *, 5> m_kinds{};
    QComboBox *m_reader = nullptr;
    QLineEdit *m_count = nullptr;
    QLineEdit *m_startField = nullptr;
    QPushButton *m_filterButton = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_retrieve = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_prev = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_export = nullptr;
    QAction *m_exportAction = nullptr;
    HistoryExportFlow *m_exportFlow = nullptr;
    UploadProgressBar *m_uploadBar = nullptr;
    QLineEdit *m_fetched = nullptr;
    QProgressBar *m_progress = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_importAction = nullptr;
    QAction *m_importAbortAction = nullptr;
    QAction *m_searchAction = nullptr;
    HistoryImportWindow *m_importWindow = nullptr;
    QString m_lastImportDir;     // this run's
    int m_talkBeforeImport = -1; // the announce interval to restore
    QAction *m_errorReportAction = nullptr;
    QPointer<HistoryReportWindow> m_reportWindow;
    QPointer<ReadAnalysisWindow> m_readWindow;
    HistorySearchWindow *m_search = nullptr;
    HistoryFilterDialog *m_filterDialog = nullptr;
    struct ExportAll
    {
        bool running = false;
        bool aborted = false;
    } m_exportAll;
    bool m_openedBefore = false;
    bool m_filling = false;   // the reader list is being refilled
    bool m_scrolling = false; // the page itself moves the grid
    QPointer<QWidget> m_watchedWindow; // whose resizes set the record number
};

} // namespace vork
