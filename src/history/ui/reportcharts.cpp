#include "history/ui/reportcharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDateTimeAxis>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QStackedBarSeries>
#include <QSvgGenerator>
#include <QValueAxis>

namespace vork {

namespace {

std::unique_ptr<QChart> newChart(const QString &title)
{
    auto chart = std::make_unique<QChart>();
    chart->setTitle(title);
    // Drawn at once: a saved or printed chart must not catch an animation halfway.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

QString codeText(int code)
{
    return QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0'));
}

// A count axis: whole numbers only, ticks 1, 2 or 5 times a power of ten apart, at most about eight.
void countAxis(QValueAxis &y, int highest)
{
    int step = 1;
    for (int base = 1; highest / step > 8; base *= 10) {
        for (int m : {1, 2, 5}) {
            step = m * base;
            if (highest / step <= 8)
                break;
        }
    }
    const int top = qMax(step, (highest + step - 1) / step * step);
    y.setLabelFormat(QStringLiteral("%d"));
    y.setRange(0, top);
    y.setTickType(QValueAxis::TicksDynamic);
    y.setTickAnchor(0);
    y.setTickInterval(step);
}

// Categories below, counts up the side, for a bar series already in the chart.
void barAxes(QChart &chart, QAbstractBarSeries *series, const QStringList &categories, const QString &countTitle,
             qreal highest)
{
    auto *x = new QBarCategoryAxis;
    x->append(categories);
    auto *y = new QValueAxis;
    y->setTitleText(countTitle);
    countAxis(*y, int(highest));
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

} // namespace

std::unique_ptr<QChart> errorChart(const ErrorReport &report)
{
    auto chart = newChart(QStringLiteral("Errors per code"));
    const std::vector<int> codes = report.codes();
    auto *series = new QStackedBarSeries;
    for (int r = 0; r < historyreport::readers; ++r) {
        bool any = r < report.unitReaders;
        for (int c : codes)
            any = any || report.entries[std::size_t(c)].errcntByRdr[std::size_t(r)] > 0;
        if (!any)
            continue;
        auto *set = new QBarSet(QStringLiteral("R") + QString::number(r));
        for (int c : codes)
            *set << report.entries[std::size_t(c)].errcntByRdr[std::size_t(r)];
        series->append(set);
    }
    chart->addSeries(series);
    QStringList categories;
    int highest = 0;
    for (int c : codes) {
        categories << codeText(c);
        highest = qMax<int>(highest, report.entries[std::size_t(c)].errcnt);
    }
    barAxes(*chart, series, categories, QStringLiteral("Errors"), highest);
    return chart;
}

std::unique_ptr<QChart> alarmChart(const AlarmReport &report)
{
    auto chart = newChart(QStringLiteral("Alarms per code"));
    auto *series = new QBarSeries;
    auto *set = new QBarSet(QStringLiteral("Alarms"));
    QStringList categories;
    int highest = 0;
    for (int c : report.codes()) {
        const int n = report.entries[std::size_t(c)].alrcnt;
        *set << n;
        categories << codeText(c);
        highest = qMax(highest, n);
    }
    series->append(set);
    chart->addSeries(series);
    barAxes(*chart, series, categories, QStringLiteral("Alarms"), highest);
    return chart;
}

std::unique_ptr<QChart> readChart(const ReadAnalysis &analysis)
{
    auto chart = newChart(QStringLiteral("Time between reads, ") + QString::number(analysis.interval)
                          + QStringLiteral(" minute groups"));
    auto *series = new QBarSeries;
    quint32 highest = 0;
    for (int r = 0; r < historyreport::readers; ++r) {
        const ReaderRhythm &rhythm = analysis.readers[std::size_t(r)];
        if (rhythm.total == 0)
            continue;
        auto *set = new QBarSet(QStringLiteral("R") + QString::number(r));
        for (quint32 c : rhythm.counts) {
            *set << c;
            highest = qMax(highest, c);
        }
        series->append(set);
    }
    chart->addSeries(series);
    const QStringList headers = analysis.headers();
    barAxes(*chart, series, headers.mid(3, historyreport::groups), QStringLiteral("Reads"), highest);
    return chart;
}

std::unique_ptr<QChart> hourlyChart(const HourlyCounts &counts)
{
    auto chart = newChart(QStringLiteral("Records per hour"));
    auto *x = new QDateTimeAxis;
    x->setFormat(QStringLiteral("MM/dd hh:mm"));
    x->setTitleText(QStringLiteral("Hour"));
    auto *y = new QValueAxis;
    y->setTitleText(QStringLiteral("Records"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    int highest = 0;
    for (int k = 0; k < 5; ++k) {
        auto *line = new QLineSeries;
        line->setName(dataPackKindText(k + 1));
        for (const auto &[hour, n] : counts.hours) {
            line->append(qreal(hour.toMSecsSinceEpoch()), n[std::size_t(k)]);
            highest = qMax(highest, n[std::size_t(k)]);
        }
        chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
    }
    if (!counts.hours.empty()) {
        QDateTime first = counts.hours.begin()->first;
        QDateTime last = counts.hours.rbegin()->first;
        if (first == last)
            last = first.addSecs(3600);
        x->setRange(first, last);
    }
    countAxis(*y, highest);
    return chart;
}

namespace {

// Draws the chart into target; a chart outside any scene is laid out at size in a scene of its own.
void paintChart(QChart &chart, QPainter &painter, const QRectF &target, QSize size)
{
    QGraphicsScene *scene = chart.scene();
    std::unique_ptr<QGraphicsScene> own;
    if (!scene) {
        own = std::make_unique<QGraphicsScene>();
        own->addItem(&chart);
        chart.resize(QSizeF(size));
        scene = own.get();
    }
    painter.setRenderHint(QPainter::Antialiasing);
    scene->render(&painter, target, chart.sceneBoundingRect());
    if (own)
        own->removeItem(&chart); // the chart stays the caller's
}

QSize drawnSize(QChart &chart, QSize size)
{
    return chart.scene() ? chart.size().toSize() : size;
}

} // namespace

QImage chartImage(QChart &chart, QSize size)
{
    const QSize s = drawnSize(chart, size);
    QImage image(s, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintChart(chart, painter, QRectF(QPointF(0, 0), QSizeF(s)), s);
    painter.end();
    return image;
}

bool saveChartPng(QChart &chart, const QString &path, QSize size)
{
    return chartImage(chart, size).save(path, "PNG");
}

bool saveChartSvg(QChart &chart, const QString &path, QSize size)
{
    const QSize s = drawnSize(chart, size);
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(s);
    svg.setViewBox(QRect(QPoint(0, 0), s));
    svg.setTitle(chart.title());
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    paintChart(chart, painter, QRectF(QPointF(0, 0), QSizeF(s)), s);
    painter.end();
    // The generator says nothing of a failed write; the file tells.
    return QFileInfo(path).size() > 0;
}

bool saveChart(QChart &chart, const QString &path, QSize size)
{
    return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ? saveChartSvg(chart, path, size)
                                                                       : saveChartPng(chart, path, size);
}

bool printChart(QChart &chart, QPagedPaintDevice &device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QSize s = drawnSize(chart, defaultChartSize);
    const QRect page = painter.viewport();
    QSizeF fit = QSizeF(s).scaled(QSizeF(page.size()), Qt::KeepAspectRatio);
    paintChart(chart, painter, QRectF(QPointF(page.x(), page.y()), fit), s);
    painter.end();
    return true;
}

} // namespace vork
