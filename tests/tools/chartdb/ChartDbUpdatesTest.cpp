// chartdb updates: the navigator's manual updates of a database, one line each.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "tests/platform/chartengine/ChartTestSupport.h"

using namespace chartengine;

namespace {

// Lists the manual updates of a demo database with the chartdb program, first with none stored and
// then after one record is written through ChartStore. ChartdbRun returns the exit code and the
// combined output of a run, with -1 where there is no exit code. The record is put together by
// hand, so the expected line can be built from the same values.
std::pair<int, std::string> ChartdbRun(const std::string& arguments) {
    std::string output;
    FILE* pipe = popen(("'" CHARTDB_TOOL "' " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, output};
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace

TEST(ChartDbUpdatesTest, ListsEachRecordAndNothingForNone) {
    charttest::TempProgramFolder home;
    const std::filesystem::path file = home.Path() / "demo.db";
    std::string error;
    ASSERT_TRUE(BuildDemoChart(file, &error)) << error;

    auto none = ChartdbRun("updates '" + file.string() + "'");
    EXPECT_EQ(none.first, 0);
    // An empty list prints nothing at all, not even a heading, and still counts as success.
    EXPECT_EQ(none.second, "");

    {
        // The block closes the store before the tool, a separate process, opens the same file.
        ChartStore store;
        ASSERT_TRUE(store.Open(file, false, &error)) << error;
        ManualUpdateRow row;
        row.datasetName = std::string(kExtraScaleCell);
        row.object = ObjectGuid(kExtraScaleCell, 0, kAddedObjectIdBase + 1, 0);
        row.reference = ObjectGuid(kExtraScaleCell, 7, 7, 7);
        row.operation = kUpdateAdd;
        row.classCode = 17;
        row.metrics.kind = 1;
        // The user is an attribute of the record and has no field of its own; the listing must
        // fetch it from here.
        row.attributes.push_back({kAttrUpdateUser, TypedValue::Text(u"Mate Jones")});
        std::vector<ManualUpdateRow> rows{row};
        ASSERT_TRUE(store.WriteManualUpdates(rows, &error)) << error;
    }
    auto listed = ChartdbRun("updates '" + file.string() + "'");
    EXPECT_EQ(listed.first, 0);
    // The first three columns, separated by tabs: dataset, object identifier and operation.
    const std::string prefix =
        "Extrascl\t" + GuidToString(ObjectGuid(kExtraScaleCell, 0, kAddedObjectIdBase + 1, 0)) + "\tAdded\t";
    EXPECT_EQ(listed.second.rfind(prefix, 0), 0u) << listed.second;
    // The newline after the name shows that the user is the last column of the line.
    EXPECT_NE(listed.second.find("Z\tMate Jones\n"), std::string::npos) << listed.second;

    EXPECT_NE(ChartdbRun("updates '" + (home.Path() / "missing.db").string() + "'").first, 0);
}
