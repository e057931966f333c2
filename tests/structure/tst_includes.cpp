// The direction of includes: core <- unit <- features <- their ui <- app.
#include "includerules.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vork::structure;

class TestIncludes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theTreeKeepsTheDirection();
    void rules_data();
    void rules();
    void aPlantedUpwardIncludeIsFound();
    void aFolderWithoutARowIsFound();
    void aBrokenModulesFileIsSaid();

private:
    static Layers realLayers() { return Layers::read(QStringLiteral(VORK_SOURCE_DIR "/src/modules.txt")); }
    // A small tree with the real modules file, for planted faults.
    static void plant(const QTemporaryDir &dir, const QString &path, const QByteArray &text);
};

void TestIncludes::plant(const QTemporaryDir &dir, const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(dir.filePath(path)).absolutePath());
    QFile f(dir.filePath(path));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

void TestIncludes::theTreeKeepsTheDirection()
{
    const QList<Violation> found =
        check(QStringLiteral(VORK_SOURCE_DIR "/src"), QStringLiteral(VORK_SOURCE_DIR "/sim"));
    QStringList lines;
    for (const Violation &v : found)
        lines << v.file + QStringLiteral(": \"") + v.include + QStringLiteral("\": ") + v.why;
    QVERIFY2(found.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    // The walk found our files at all.
    QVERIFY(QFile::exists(QStringLiteral(VORK_SOURCE_DIR "/src/core/operator.h")));
}

void TestIncludes::rules_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("include");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("down: unit uses core") << "unit" << "core/operator.h" << true;
    QTest::newRow("up: core uses unit") << "core" << "unit/records.h" << false;
    QTest::newRow("up: unit uses connection") << "unit" << "connection/unitclient.h" << false;
    QTest::newRow("sideways: connection uses discovery") << "connection" << "discovery/broadcast.h" << false;
    QTest::newRow("discovery uses the unit link") << "discovery" << "connection/directlink.h" << true;
    QTest::newRow("sideways: discovery uses tools") << "discovery" << "tools/ping.h" << false;
    QTest::newRow("feature uses services") << "history" << "services/unitservices.h" << true;
    QTest::newRow("sideways: setup uses history") << "setup" << "history/historypagecontroller.h" << false;
    QTest::newRow("up: services uses a feature") << "services" << "setup/setuppagecontroller.h" << false;
    QTest::newRow("ui uses its core") << "discovery/ui" << "discovery/discoverycycle.h" << true;
    QTest::newRow("ui uses shared ui") << "discovery/ui" << "core/ui/colors.h" << true;
    QTest::newRow("up: ui uses the window") << "discovery/ui" << "app/ui/mainwindow.h" << false;
    QTest::newRow("up: core uses a page") << "connection" << "setup/ui/setupeditor.h" << false;
    QTest::newRow("app/ui uses a page") << "app/ui" << "discovery/ui/discoverpage.h" << true;
    QTest::newRow("cli uses a controller") << "cli" << "setup/setupreply.h" << true;
    QTest::newRow("cli uses no widgets") << "cli" << "discovery/ui/discoverygrid.h" << false;
    QTest::newRow("cli draws the report charts") << "cli" << "history/ui/reportcharts.h" << true;
    QTest::newRow("cli opens no report window") << "cli" << "history/ui/historyreportwindows.h" << false;
    QTest::newRow("own folder") << "connection" << "connection/commands.h" << true;
    QTest::newRow("not ours") << "core" << "jpeglib.h" << true;
    QTest::newRow("sideways: netstat uses setup") << "netstat" << "setup/setuprecord.h" << false;
    QTest::newRow("netstat ui uses its core") << "netstat/ui" << "netstat/netstatpagecontroller.h" << true;
}

void TestIncludes::rules()
{
    QFETCH(QString, from);
    QFETCH(QString, include);
    QFETCH(bool, allowed);
    const Layers layers = realLayers();
    QVERIFY2(!layers.isEmpty(), qPrintable(layers.error()));
    QCOMPARE(refusal(layers, from, include).isEmpty(), allowed);
}

void TestIncludes::aPlantedUpwardIncludeIsFound()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("src"))));
    QVERIFY(QFile::copy(QStringLiteral(VORK_SOURCE_DIR "/src/modules.txt"), dir.filePath(QStringLiteral("src/modules.txt"))));
    const auto write = [&](const QString &path, const QByteArray &text) { plant(dir, path, text); };
    write(QStringLiteral("src/core/fine.h"), "#include <QString>\n#include \"core/other.h\"\n");
    write(QStringLiteral("src/unit/table.cpp"), "#include \"core/fine.h\"\n  #  include \"connection/unitclient.h\"\n");
    write(QStringLiteral("sim/server.cpp"), "#include \"connection/commands.h\"\n#include \"services/unitservices.h\"\n");
    const QList<Violation> found = check(dir.filePath(QStringLiteral("src")), dir.filePath(QStringLiteral("sim")));
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).file, QStringLiteral("src/unit/table.cpp"));
    QCOMPARE(found.at(0).include, QStringLiteral("connection/unitclient.h"));
    QVERIFY(found.at(0).why.startsWith(QStringLiteral("upward")));
    QCOMPARE(found.at(1).file, QStringLiteral("sim/server.cpp"));
    QCOMPARE(found.at(1).include, QStringLiteral("services/unitservices.h"));
}

void TestIncludes::aFolderWithoutARowIsFound()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("src"))));
    QVERIFY(QFile::copy(QStringLiteral(VORK_SOURCE_DIR "/src/modules.txt"), dir.filePath(QStringLiteral("src/modules.txt"))));
    plant(dir, QStringLiteral("src/setup/fine.h"), "#include \"core/operator.h\"\n");
    // A new folder nobody listed: the build would not compile it and nothing would check its includes.
    plant(dir, QStringLiteral("src/reports/report.h"), "#include \"core/operator.h\"\n");
    plant(dir, QStringLiteral("src/stray.cpp"), "");
    const QList<Violation> found = check(dir.filePath(QStringLiteral("src")), QString());
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).file, QStringLiteral("src/reports/report.h"));
    QVERIFY(found.at(0).include.isEmpty());
    QVERIFY(found.at(0).why.contains(QLatin1String("no row")));
    QCOMPARE(found.at(1).file, QStringLiteral("src/stray.cpp"));
}

void TestIncludes::aBrokenModulesFileIsSaid()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    plant(dir, QStringLiteral("src/modules.txt"), "core 0\nunit one\n");
    plant(dir, QStringLiteral("src/core/fine.h"), "");
    const QList<Violation> found = check(dir.filePath(QStringLiteral("src")), QString());
    QCOMPARE(found.size(), 1);
    QVERIFY2(found.at(0).why.contains(QLatin1String("modules.txt:2")), qPrintable(found.at(0).why));
    // No file at all is no silent pass either.
    QVERIFY(!Layers::read(dir.filePath(QStringLiteral("missing.txt"))).error().isEmpty());
}

QTEST_GUILESS_MAIN(TestIncludes)
#include "tst_includes.moc"
