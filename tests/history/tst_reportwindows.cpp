// The report windows (captions, rows, sizes, Escape, the interval choice and Re-Run) and
// the reports' charts drawn offscreen into PNG and SVG files.
#include "core/settings.h"
#include "history/historyreports.h"
#include "history/ui/historyreportwindows.h"
#include "history/ui/reportcharts.h"
#include "recordingoperator.h"
#include "unit/records.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPdfWriter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace vork;

namespace {

using Records = std::vector<DataPack>;

DataPack record(DataPackKind kind, std::uint8_t rdr, int hr, int min, int sec, int code = 0, int detail = 0)
{
    DataPack p;
    p.typ = static_cast<std::uint8_t>(kind);
    p.rdr = rdr;
    p.month = 3;
    p.day = 7;
    p.cent = 20;
    p.year = 21;
    p.hr = std::uint8_t(hr);
    p.min = std::uint8_t(min);
    p.sec = std::uint8_t(sec);
    p.data[0] = std::uint8_t(code);
    p.data[1] = std::uint8_t(detail);
    return p;
}

udppack twoReaders()
{
    udppack u;
    u.desc = QStringLiteral("Dock 4");
    u.mac = QStringLiteral("0050C2000002");
    u.ver.vrcnt = 2;
    u.ver.vnum = {5, 1, 0};
    return u;
}

// A mixed history, newest first: errors on both readers, alarms, label reads 30 and 90 s apart.
Records history()
{
    return {record(DataPackKind::Label, 0, 11, 0, 0),      record(DataPackKind::Error, 0, 10, 59, 50, 17),
            record(DataPackKind::Label, 0, 10, 59, 30),    record(DataPackKind::Alarm, 0, 10, 59, 0, 8, 5),
            record(DataPackKind::Label, 1, 10, 58, 40),    record(DataPackKind::Label, 0, 10, 58, 0),
            record(DataPackKind::Error, 1, 10, 30, 0, 17), record(DataPackKind::Error, 0, 10, 20, 0, 4),
            record(DataPackKind::Label, 1, 10, 58, 0),     record(DataPackKind::Alarm, 0, 9, 0, 0, 45, 32)};
}

QStringList row(const QStandardItemModel *m, int r)
{
    QStringList l;
    for (int c = 0; c < m->columnCount(); ++c)
        l << m->index(r, c).data().toString();
    return l;
}

QStringList headers(const QStandardItemModel *m)
{
    QStringList l;
    for (int c = 0; c < m->columnCount(); ++c)
        l << m->headerData(c, Qt::Horizontal).toString();
    return l;
}

// Whether the picture holds anything but its white ground.
bool drawn(const QImage &image)
{
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) != white)
                return true;
    return false;
}

} // namespace

class TestReportWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void errorWindow();
    void alarmWindow();
    void gridHeight_data();
    void gridHeight();
    void escapeCloses();
    void readWindow();
    void reRun();
    void charts_data();
    void charts();
    void saveFailsOnABadPath();
    void printsToPdf();
};

void TestReportWindows::errorWindow()
{
    const Records records = history();
    HistoryReportWindow w(errorReport(records, twoReaders()));
    QCOMPARE(w.windowTitle(), QStringLiteral("ERROR REPORT: TVRKX 2 0050C2000002  Dock 4"));
    QCOMPARE(headers(w.model()), ErrorReport::headers());
    QCOMPARE(w.model()->rowCount(), 2);
    QCOMPARE(row(w.model(), 0), (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("  X"),
                                             QStringLiteral("  X"), QStringLiteral("  X"), QStringLiteral("  X"),
                                             QStringLiteral("  X"), QStringLiteral("  X"),
                                             QStringLiteral("04  Front & back bits = 0"), QStringLiteral("1"),
                                             QStringLiteral("33%")}));
    QCOMPARE(row(w.model(), 1).mid(8), (QStringList{QStringLiteral("17  Host message received without <cr>"),
                                                    QStringLiteral("2"), QStringLiteral("67%")}));
    QCOMPARE(w.grid()->width(), HistoryReportWindow::errorWidth);
    const int rowHeight = w.grid()->verticalHeader()->defaultSectionSize();
    QCOMPARE(w.grid()->height(), HistoryReportWindow::startHeight + 2 * (rowHeight + 1));
    QCOMPARE(w.chartPanel()->chart()->series().size(), 1);
}

void TestReportWindows::alarmWindow()
{
    HistoryReportWindow w(alarmReport(history(), twoReaders()));
    QCOMPARE(w.windowTitle(), QStringLiteral("ALARM REPORT: TVRKX 2 0050C2000002  Dock 4"));
    QCOMPARE(headers(w.model()), AlarmReport::headers());
    QCOMPARE(w.model()->rowCount(), 2);
    QCOMPARE(row(w.model(), 0), (QStringList{QStringLiteral("1"), QStringLiteral("08  Configuration Saved & Archived"),
                                             QStringLiteral("50%")}));
    QCOMPARE(w.grid()->width(), HistoryReportWindow::alarmWidth);

    // No alarm records: the header row alone, at the starting height.
    HistoryReportWindow empty(alarmReport({}, twoReaders()));
    QCOMPARE(empty.model()->rowCount(), 0);
    QCOMPARE(headers(empty.model()), AlarmReport::headers());
    QCOMPARE(empty.grid()->height(), HistoryReportWindow::startHeight);
}

void TestReportWindows::gridHeight_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("height");
    QTest::newRow("header alone") << 0 << 30 << 1000 << 86;
    QTest::newRow("three rows") << 3 << 30 << 1000 << 86 + 3 * 31;
    QTest::newRow("a hundred rows: the screen's room, then it scrolls") << 100 << 30 << 800 << 800;
    QTest::newRow("a tiny screen still shows the header") << 5 << 30 << 40 << 86;
}

void TestReportWindows::gridHeight()
{
    QFETCH(int, rows);
    QFETCH(int, rowHeight);
    QFETCH(int, room);
    QFETCH(int, height);
    QCOMPARE(HistoryReportWindow::gridHeight(rows, rowHeight, room), height);
}

void TestReportWindows::escapeCloses()
{
    HistoryReportWindow w(errorReport(history(), twoReaders()));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TestReportWindows::readWindow()
{
    QTemporaryDir dir;
    RecordingOperator op;
    SettingsFile file(op, dir.filePath(QStringLiteral("Vork.ini")));
    Settings settings;
    const Records records = history();
    ReadAnalysisWindow w(readAnalysis(records, 1), recordsPerHour(records), settings, file);
    QCOMPARE(w.windowTitle(), QStringLiteral("Read Analysis REPORT: "));
    QCOMPARE(w.model()->columnCount(), 14);
    QCOMPARE(w.model()->rowCount(), 8);
    QCOMPARE(headers(w.model()).mid(0, 4),
             (QStringList{QStringLiteral(" RDR"), QStringLiteral("ATBR"), QStringLiteral("POAT"), QStringLiteral("<1m")}));
    QCOMPARE(row(w.model(), 0).mid(0, 5), (QStringList{QStringLiteral(" R0"), QStringLiteral("30"),
                                                       QStringLiteral("50.00 "), QStringLiteral("1"),
                                                       QStringLiteral("1")}));
    QCOMPARE(row(w.model(), 1).at(1), QStringLiteral("40"));
    QCOMPARE(row(w.model(), 2).at(5), QStringLiteral("x"));
    QCOMPARE(w.legends().size(), 4);
    QCOMPARE(w.intervalLegend()->text(), ReadAnalysis::intervalLegend(1));

    QCOMPARE(w.intervalChoice()->count(), 10);
    QCOMPARE(w.intervalChoice()->currentText(), QStringLiteral("1"));
    QVERIFY(!w.reRunButton()->isEnabled());
    w.intervalChoice()->setCurrentIndex(4);
    QVERIFY(w.reRunButton()->isEnabled());
    QCOMPARE(w.intervalLegend()->text(),
             QStringLiteral("< 5m - Count of Reads that occured on the same reader less than 5 minutes apart."));
    QCOMPARE(settings.rrInterval, 4);
    Settings readBack;
    SettingsFile again(op, dir.filePath(QStringLiteral("Vork.ini")));
    again.read(readBack);
    QCOMPARE(readBack.rrInterval, 4);
    // Back to the interval the grid was computed with.
    w.intervalChoice()->setCurrentIndex(0);
    QVERIFY(!w.reRunButton()->isEnabled());
    QCOMPARE(settings.rrInterval, 0);

    // The picture of each reader's gaps and the hours of the whole buffer.
    QCOMPARE(w.readChartPanel()->chart()->series().size(), 1);
    QCOMPARE(w.hourlyChartPanel()->chart()->series().size(), 5);
}

void TestReportWindows::reRun()
{
    QTemporaryDir dir;
    RecordingOperator op;
    SettingsFile file(op, dir.filePath(QStringLiteral("Vork.ini")));
    Settings settings;
    ReadAnalysisWindow w(readAnalysis(history(), 2), recordsPerHour(history()), settings, file);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // By keyboard: the interval choice has the focus; Down picks "3".
    w.intervalChoice()->setFocus();
    QTest::keyClick(w.intervalChoice(), Qt::Key_Down);
    QCOMPARE(w.chosenInterval(), 3);
    QVERIFY(w.reRunButton()->isEnabled());
    QTest::mouseClick(w.reRunButton(), Qt::LeftButton);
    QCOMPARE(w.result(), ReadAnalysisWindow::reRunResult);
    QVERIFY(!w.isVisible());
    QVERIFY(!w.reRunButton()->isEnabled());
    QCOMPARE(settings.rrInterval, 2);
}

void TestReportWindows::charts_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("series");
    QTest::addColumn<int>("sets");   // bar sets of the first series; -1 for lines
    QTest::addColumn<int>("values"); // values in each set or line
    QTest::newRow("errors: per code, a set per reader") << 0 << 1 << 2 << 2;
    QTest::newRow("alarms: per code") << 1 << 1 << 1 << 2;
    QTest::newRow("reads: ten groups, readers with data") << 2 << 1 << 2 << 10;
    QTest::newRow("records per hour: a line per kind") << 3 << 5 << -1 << 3;
}

void TestReportWindows::charts()
{
    QFETCH(int, which);
    QFETCH(int, series);
    QFETCH(int, sets);
    QFETCH(int, values);
    const Records records = history();
    std::unique_ptr<QChart> chart;
    switch (which) {
    case 0: chart = errorChart(errorReport(records, twoReaders())); break;
    case 1: chart = alarmChart(alarmReport(records, twoReaders())); break;
    case 2: chart = readChart(readAnalysis(records, 1)); break;
    default: chart = hourlyChart(recordsPerHour(records)); break;
    }
    QCOMPARE(chart->series().size(), series);
    if (sets >= 0) {
        auto *bars = qobject_cast<QAbstractBarSeries *>(chart->series().first());
        QVERIFY(bars);
        QCOMPARE(bars->count(), sets);
        for (QBarSet *s : bars->barSets())
            QCOMPARE(s->count(), values);
    } else {
        for (QAbstractSeries *s : chart->series()) {
            auto *line = qobject_cast<QLineSeries *>(s);
            QVERIFY(line);
            QCOMPARE(line->count(), values);
        }
    }

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    const QSize size(640, 400);
    QVERIFY(saveChart(*chart, png, size));
    QImage image(png);
    QCOMPARE(image.size(), size);
    QVERIFY(drawn(image));
    const QString svg = dir.filePath(QStringLiteral("chart.SVG"));
    QVERIFY(saveChart(*chart, svg, size));
    QFile f(svg);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("<svg"));
    QVERIFY(text.contains("viewBox=\"0 0 640 400\""));
    // The chart is the caller's again, outside any scene.
    QVERIFY(!chart->scene());
}

void TestReportWindows::saveFailsOnABadPath()
{
    auto chart = alarmChart(alarmReport(history(), twoReaders()));
    QTemporaryDir dir;
    QVERIFY(!saveChart(*chart, dir.filePath(QStringLiteral("missing/chart.png"))));
    QVERIFY(!saveChart(*chart, dir.filePath(QStringLiteral("missing/chart.svg"))));
}

void TestReportWindows::printsToPdf()
{
    // A chart shown in its window prints at the view's size.
    HistoryReportWindow w(errorReport(history(), twoReaders()));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    {
        QPdfWriter writer(pdf);
        QVERIFY(printChart(*w.chartPanel()->chart(), writer));
    }
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("%PDF"));
}

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
