// routedraft as a program: GeoJSON out, exit 1 with a message when there is no draft,
// exit 2 on bad arguments; and the GDAL check of the real cell (scripts/check-routedraft).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <filesystem>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"

namespace {

// The exit of -1 stands until a program has ended normally, so a timeout or a crash matches none
// of the expected codes 0, 1 and 2.
struct Outcome {
    int exit = -1;
    QString out, err;
};

Outcome RunProgram(const QString& program, const QStringList& args, const QString& home, int timeoutMs = 120000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable goes into a copy of the environment, so the child sees the temporary home while
    // the test process keeps its own settings.
    env.insert(QStringLiteral("ZAVIVU_HOME"), home);
    p.setProcessEnvironment(env);
    p.start(program, args);
    Outcome o;
    // This is false on a timeout and also when the program could not be started. The second wait
    // after kill() lets the process end before QProcess is destroyed; the outcome then has exit -1
    // and empty texts.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return o;
    }
    // After a crash exitCode() means nothing, so the exit status is asked first.
    o.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

TEST(RouteDraftTool, GeoJsonOrAMessage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path db = std::filesystem::path(dir.path().toStdString()) / "Demo.db";
    std::string error;
    ASSERT_TRUE(chartengine::BuildDemoChart(db, &error)) << error;
    const QString tool = QStringLiteral(ROUTEDRAFT_TOOL), dbArg = QString::fromStdString(db.string());
    struct Case {
        const char* name;
        QStringList args;
        int exit;
        const char* needle;  // in stdout for 0, in stderr otherwise
    };
    // The order matters: entries 0 and 1 are run again below as the ways around and over the
    // obstruction, so a new case belongs after them.
    const Case cases[] = {
        {"around the obstruction",
         {"--db", dbArg, "--from", "-40.490,-20.010", "--to", "-40.450,-20.010", "--draught", "4"},
         0,
         "\"type\":\"LineString\""},
        {"draught ignored: over it",
         {"--db", dbArg, "--from", "-40.490,-20.010", "--to", "-40.450,-20.010", "--draught", "4", "--ignore-draught"},
         0,
         "\"FeatureCollection\""},
        {"start on land", {"--db", dbArg, "--from", "-40.500,-19.930", "--to", "-40.450,-20.040"}, 1, "no route draft"},
        {"missing --to", {"--db", dbArg, "--from", "-40.5,-20"}, 2, "usage"},
        {"bad position", {"--db", dbArg, "--from", "north", "--to", "-40.5,-20"}, 2, "bad --from"},
        {"missing database",
         {"--db", dir.path() + "/none.db", "--from", "-40.5,-20", "--to", "-40.4,-20"},
         1,
         "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = RunProgram(tool, c.args, dir.path());
        EXPECT_EQ(o.exit, c.exit) << o.err.toStdString();
        EXPECT_TRUE((c.exit == 0 ? o.out : o.err).contains(QString::fromLatin1(c.needle)))
            << o.out.toStdString() << o.err.toStdString();
    }
    // Around the obstruction takes more than two points; over it, two.
    const Outcome around = RunProgram(tool, cases[0].args, dir.path());
    // Both ways have the same ends and draught; only --ignore-draught differs, so any difference
    // in points comes from the obstruction.
    const Outcome over = RunProgram(tool, cases[1].args, dir.path());
    EXPECT_GT(around.out.count(QLatin1Char('[')), over.out.count(QLatin1Char('[')));
    // The text "],[" stands between two neighbouring positions, so n points give n - 1 of them:
    // [[a,b],[c,d]] has one, which means two points.
    EXPECT_EQ(over.out.count(QStringLiteral("],[")), 1) << over.out.toStdString();
}

// The check script: imports the shipped cell with chartdb, drafts Galesville to Saint
// Michaels at 1.5 m and checks it with GDAL.
TEST(RouteDraftTool, RealCellPassesTheGdalCheck) {
    const std::filesystem::path cell = std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "charts" / "US4MD81M";
    // A missing cell skips the test, but missing Python bindings fail it, so a machine without
    // GDAL can't pass unnoticed.
    if (!std::filesystem::exists(cell / "US4MD81M.000")) GTEST_SKIP() << "no shipped cell";
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'from osgeo import ogr' 2>/dev/null"), 0)
        << "GDAL's Python bindings (python3-gdal) are not installed";
    QTemporaryDir dir;
    // The check gets five minutes instead of the default two, as it imports a whole cell before
    // drafting. It signals its result twice, by exit code and by the word "passed", and both are
    // tested.
    const Outcome o =
        RunProgram(QStringLiteral(ROUTEDRAFT_CHECK),
                   {QStringLiteral(ZAVIVU_BUILD_DIR), QString::fromStdString(cell.string())}, dir.path(), 300000);
    EXPECT_EQ(o.exit, 0) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.out.contains(QStringLiteral("passed"))) << o.out.toStdString();
}

}  // namespace
