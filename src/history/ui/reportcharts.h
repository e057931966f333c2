#pragma once

#include "history/historyreports.h"

#include <QSize>
#include <QString>

#include <memory>

class QImage;
class QPagedPaintDevice;
class QPainter;

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace vork {

// The reports' numbers as pictures. Each chart stands alone (no view needed), so the
// command line and the tests render them offscreen.
std::unique_ptr<QChart> errorChart(const ErrorReport &report);   // errors per code, stacked by reader
std::unique_ptr<QChart> alarmChart(const AlarmReport &report);   // alarms per code
std::unique_ptr<QChart> readChart(const ReadAnalysis &analysis); // gaps per group, one set per reader with data
std::unique_ptr<QChart> hourlyChart(const HourlyCounts &counts); // records per hour, one line per kind

constexpr QSize defaultChartSize{800, 500};

// The chart drawn at size (a chart already in a view keeps the view's size).
QImage chartImage(QChart &chart, QSize size = defaultChartSize);
// By the file's ending: ".svg" as SVG, anything else as PNG. False when the file cannot be written.
bool saveChart(QChart &chart, const QString &path, QSize size = defaultChartSize);
bool saveChartPng(QChart &chart, const QString &path, QSize size = defaultChartSize);
bool saveChartSvg(QChart &chart, const QString &path, QSize size = defaultChartSize);
// The chart on one page of device (a printer or a PDF writer), as large as fits.
bool printChart(QChart &chart, QPagedPaintDevice &device);

} // namespace vork
