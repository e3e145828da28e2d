// tools/marinerdata in and out: a list file in, GPX, RTZ and list files out, "Replace ?"
// answered No to all, kinds and dates chosen; and the check script over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/mariner/exchange/PeerTools.h"
#include "tests/support/TempProgramFolder.h"

namespace {

class MarinerDataToolTest : public testing::Test {
protected:
    std::string Tool(const std::string& args, int* status) {
        return RunCommand(
            "ZAVIVU_HOME=" + Quoted(home.Path().string()) + " " + Quoted(MARINERDATA_TOOL) + " " + args + " 2>&1",
            status);
    }
    testsupport::TempProgramFolder home{"marinerdata-exchange"};
    const std::string list = Quoted(std::string(EXCHANGE_TEST_DATA) + "/harbour.lst");
};

}  // namespace

TEST_F(MarinerDataToolTest, InAndOut) {
    struct Case {
        const char* name;
        std::string args;
        int status;
        std::string output;
    };
    const std::string out = home.Path().string();
    const Case cases[] = {
        {"in: every kind but depths", "in " + list, 0, "tracks:1 routes:1 symbols:2 lines:2 error:0\n"},
        {"in again: the same objects are not stored twice", "in " + list, 0,
         "tracks:0 routes:0 symbols:0 lines:0 error:0\n"},
        {"out gpx", "out " + Quoted(out + "/all.gpx"), 0, "tracks:1 routes:1 symbols:2 lines:2 error:0\n"},
        {"out list, symbols only", "out " + Quoted(out + "/s.LST") + " --kinds symbols", 0,
         "tracks:0 routes:0 symbols:2 lines:0 error:0\n"},
        {"out since a day after everything", "out " + Quoted(out + "/none.gpx") + " --since 2030-01-01", 0,
         "tracks:0 routes:0 symbols:0 lines:0 error:0\n"},
        {"out rtz", "out " + Quoted(out + "/r.rtz"), 0, "tracks:0 routes:1 symbols:0 lines:0 error:0\n"},
        {"unknown kind", "out " + Quoted(out + "/x.gpx") + " --kinds boats", 2, ""},
        {"bad date", "out " + Quoted(out + "/x.gpx") + " --since 2030-13-01", 2, ""},
        {"unknown extension", "in " + Quoted(out + "/x.txt"), 2, ""},
        {"missing file", "in " + Quoted(out + "/missing.gpx"), 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        const std::string text = Tool(c.args, &status);
        EXPECT_EQ(status, c.status) << text;
        if (!c.output.empty()) {
            EXPECT_EQ(text, c.output);
        }
    }
    // The symbols written as a list file come back as the same symbols.
    int status = 0;
    Tool("in " + Quoted(out + "/s.LST"), &status);
    EXPECT_EQ(status, 0);
    const std::string listing = Tool("list", &status);
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 6) << listing;
}

TEST(CheckExchangeFiles, ScriptPasses) {
    if (!ToolInstalled("ogrinfo") || !ToolInstalled("xmllint")) GTEST_SKIP() << "ogrinfo or xmllint is missing";
    const std::filesystem::path build =
        std::filesystem::path(MARINERDATA_TOOL).parent_path().parent_path().parent_path();
    int status = 0;
    const std::string out = RunCommand(Quoted(CHECK_EXCHANGE_SCRIPT) + " " + Quoted(build.string()) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("check-exchange-files: ok"), std::string::npos) << out;
}
