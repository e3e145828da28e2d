/*
 * Checks how ParseOptions turns radar simulator arguments into Options. An empty command line is
 * valid and yields the defaults, after which a full one must replace each value it names. Refused
 * command lines are compared with the complete error text, which repeats the offending option and
 * value.
 */
#include "tools/radarsim/RadarSimOptions.h"

#include <gtest/gtest.h>

using namespace radarsim;

TEST(RadarSimOptions, DefaultsAndGivenValues) {
    Options options;
    std::string error;
    ASSERT_EQ(ParseOptions({}, options, error), ParseResult::Run);
    EXPECT_EQ(options.host, "127.0.0.1");
    EXPECT_EQ(options.port, 4567);
    EXPECT_EQ(options.rpm, 24);
    EXPECT_EQ(options.samples, 1024);
    EXPECT_EQ(options.rangeIndex, 8);
    EXPECT_EQ(options.targets.size(), DefaultTargets().size());

    // The Options object is the one already filled by the first parse. Exactly two targets
    // afterwards means that given targets replace the defaults instead of being added to them.
    // Port 0 is accepted, while -1 and 65536 are refused below.
    ASSERT_EQ(ParseOptions({"--host", "0.0.0.0", "--port", "0", "--rpm", "48", "--samples", "512", "--range-index",
                            "18", "--target", "2:90", "--target", "0.5:359.5:120"},
                           options, error),
              ParseResult::Run)
        << error;
    EXPECT_EQ(options.host, "0.0.0.0");
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.rpm, 48);
    EXPECT_EQ(options.samples, 512);
    EXPECT_EQ(options.rangeIndex, 18);
    ASSERT_EQ(options.targets.size(), 2u);
    EXPECT_EQ(options.targets[0].rangeNm, 2);
    EXPECT_EQ(options.targets[0].bearingDeg, 90);
    // "2:90" has no third part, so the strength falls back to 255, the highest value accepted;
    // "2:90:256" is refused below.
    EXPECT_EQ(options.targets[0].strength, 255);
    EXPECT_EQ(options.targets[1].bearingDeg, 359.5);
    EXPECT_EQ(options.targets[1].strength, 120);
    EXPECT_EQ(ParseOptions({"--help"}, options, error), ParseResult::Help);
}

TEST(RadarSimOptions, BadCommandLinesAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--host", "radar.local"}, "bad value for --host: radar.local"},
        {{"--port", "65536"}, "bad value for --port: 65536"},
        {{"--port", "-1"}, "bad value for --port: -1"},
        {{"--rpm", "0"}, "bad value for --rpm: 0"},
        {{"--rpm", "fast"}, "bad value for --rpm: fast"},
        {{"--samples", "1025"}, "bad value for --samples: 1025"},
        {{"--range-index", "19"}, "bad value for --range-index: 19"},
        {{"--target", "2"}, "bad value for --target: 2"},
        {{"--target", "0:90"}, "bad value for --target: 0:90"},
        {{"--target", "2:361"}, "bad value for --target: 2:361"},
        {{"--target", "2:90:256"}, "bad value for --target: 2:90:256"},
        {{"--target", "2:90:0"}, "bad value for --target: 2:90:0"},
        {{"--target", "2:90:9:9"}, "bad value for --target: 2:90:9:9"},
        {{"--target"}, "missing value after --target"},
        {{"--speed", "3"}, "unknown option: --speed"},
        {{"extra"}, "unexpected argument: extra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Options options;
        std::string error;
        EXPECT_EQ(ParseOptions(c.args, options, error), ParseResult::Error);
        EXPECT_EQ(error, c.error);
    }
}
