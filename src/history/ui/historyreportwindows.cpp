#include "history/ui/historyreportwindows.h"

#include "core/settings.h"
#include "history/ui/reportcharts.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace vork {

namespace {

constexpr int chartMinWidth = 420;
constexpr int chartMinHeight = 260;

QTableView *newGrid(QStandardItemModel *model, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setTabKeyNavigation(false); // Tab leaves the grid for the buttons
    return grid;
}

void fill(QStandardItemModel *model, const QStringList &headers, const std::vector<QStringList> &rows)
{
    model->setColumnCount(int(headers.size()));
    model->setHorizontalHeaderLabels(headers);
    model->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < rows[std::size_t(r)].size() && c < headers.size(); ++c)
            model->setItem(r, c, new QStandardItem(rows[std::size_t(r)].at(c)));
}

int screenRoom(const QWidget *w)
{
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 768;
}

} // namespace

ReportChartPanel::ReportChartPanel(std::unique_ptr<QChart> chart, QWidget *parent)
    : QWidget(parent)
{
    m_view = new QChartView(chart.release(), this); // the view's scene owns the chart
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumSize(chartMinWidth, chartMinHeight);
    m_save = new QPushButton(QStringLiteral("Save Chart..."), this);
    m_print = new QPushButton(QStringLiteral("Print Chart..."), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_print);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &ReportChartPanel::saveAs);
    connect(m_print, &QPushButton::clicked, this, &ReportChartPanel::print);
}

QChart *ReportChartPanel::chart() const
{
    return m_view->chart();
}

void ReportChartPanel::saveAs()
{
    QString filter;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Chart"), QString(),
                                                      QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg)"),
                                                      &filter);
    if (path.isEmpty())
        return;
    QString file = path;
    if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)
        && !file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        file += filter.startsWith(QLatin1String("SVG")) ? QStringLiteral(".svg") : QStringLiteral(".png");
    if (!saveChart(*chart(), file))
        QMessageBox::warning(this, QStringLiteral("Save Chart"), QStringLiteral("Could not write ") + file);
}

void ReportChartPanel::print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printChart(*chart(), printer);
}

HistoryReportWindow::HistoryReportWindow(const ErrorReport &report, QWidget *parent)
    : QDialog(parent)
{
    std::vector<QStringList> rows;
    for (int code : report.codes())
        rows.push_back(report.cells(code));
    build(report.caption, ErrorReport::headers(), rows, errorWidth, errorChart(report));
}

HistoryReportWindow::HistoryReportWindow(const AlarmReport &report, QWidget *parent)
    : QDialog(parent)
{
    std::vector<QStringList> rows;
    for (int code : report.codes())
        rows.push_back(report.cells(code));
    build(report.caption, AlarmReport::headers(), rows, alarmWidth, alarmChart(report));
}

int HistoryReportWindow::gridHeight(int rows, int rowHeight, int room)
{
    return qMin(startHeight + rows * (rowHeight + 1), qMax(startHeight, room));
}

void HistoryReportWindow::build(const QString &caption, const QStringList &headers,
                                const std::vector<QStringList> &rows, int width, std::unique_ptr<QChart> chart)
{
    setWindowTitle(caption);
    m_model = new QStandardItemModel(this);
    fill(m_model, headers, rows);
    m_grid = newGrid(m_model, this);
    const int descColumn = int(headers.indexOf(QStringLiteral(" Description")));
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (descColumn >= 0)
        m_grid->horizontalHeader()->setSectionResizeMode(descColumn, QHeaderView::Stretch);
    m_grid->setFixedWidth(width);
    // The frame's title bar and borders take part of the screen too.
    const int room = screenRoom(this) - 64;
    m_grid->setFixedHeight(gridHeight(int(rows.size()), m_grid->verticalHeader()->defaultSectionSize(), room));
    m_chart = new ReportChartPanel(std::move(chart), this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_grid, 0, Qt::AlignTop);
    layout->addWidget(m_chart, 1);
    m_grid->setFocus();
}

ReadAnalysisWindow::ReadAnalysisWindow(const ReadAnalysis &analysis, const HourlyCounts &hours, Settings &settings,
                                       SettingsFile &settingsFile, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_settingsFile(settingsFile)
    , m_computed(analysis.interval)
{
    setWindowTitle(ReadAnalysis::caption());
    setModal(true);
    m_model = new QStandardItemModel(this);
    std::vector<QStringList> rows;
    for (int r = 0; r < historyreport::readers; ++r)
        rows.push_back(analysis.cells(r));
    fill(m_model, analysis.headers(), rows);
    m_grid = newGrid(m_model, this);
    // The whole grid in view: 14 columns of short texts and 8 rows.
    m_grid->resizeColumnsToContents();
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setFixedSize(m_grid->horizontalHeader()->length() + 2 * m_grid->frameWidth(),
                         m_grid->horizontalHeader()->sizeHint().height() + m_grid->verticalHeader()->length()
                             + 2 * m_grid->frameWidth());

    auto *legendBox = new QVBoxLayout;
    const QStringList texts = analysis.legends();
    for (const QString &t : texts) {
        auto *label = new QLabel(t, this);
        m_legends << label;
        legendBox->addWidget(label);
    }
    m_intervalLegend = m_legends.last();

    m_interval = new QComboBox(this);
    for (int n = 1; n <= historyreport::maxInterval; ++n)
        m_interval->addItem(QString::number(n));
    m_interval->setCurrentIndex(m_computed - 1);
    m_interval->setToolTip(QStringLiteral("Group width in minutes"));
    m_reRun = new QPushButton(QStringLiteral("Re-Run"), this);
    m_reRun->setEnabled(false);
    m_reRun->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    auto *controls = new QHBoxLayout;
    auto *intervalLabel = new QLabel(QStringLiteral("&Interval (minutes):"), this);
    intervalLabel->setBuddy(m_interval);
    controls->addWidget(intervalLabel);
    controls->addWidget(m_interval);
    controls->addWidget(m_reRun);
    controls->addStretch(1);
    controls->addWidget(close);

    m_readChart = new ReportChartPanel(readChart(analysis), this);
    m_hourChart = new ReportChartPanel(hourlyChart(hours), this);
    auto *charts = new QTabWidget(this);
    charts->addTab(m_readChart, QStringLiteral("Time between reads"));
    charts->addTab(m_hourChart, QStringLiteral("Records per hour"));

    auto *left = new QVBoxLayout;
    left->addWidget(m_grid);
    left->addLayout(legendBox);
    left->addLayout(controls);
    left->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(charts, 1);

    connect(m_interval, &QComboBox::currentIndexChanged, this, &ReadAnalysisWindow::intervalChosen);
    connect(m_reRun, &QPushButton::clicked, this, [this] {
        m_reRun->setEnabled(false);
        done(reRunResult);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_interval->setFocus();
}

int ReadAnalysisWindow::chosenInterval() const
{
    return m_interval->currentIndex() + 1;
}

void ReadAnalysisWindow::intervalChosen(int index)
{
    if (index < 0)
        return;
    const int n = index + 1;
    m_settings.rrInterval = n - 1;
    m_settingsFile.writeRRInterval(n - 1);
    m_intervalLegend->setText(ReadAnalysis::intervalLegend(n));
    m_reRun->setEnabled(n != m_computed);
}

} // namespace vork
