/*
 * Feeds ParseOptions argument lists without a program name and checks the ParseResult it returns,
 * the Options it fills and the error text it leaves. Good command lines must end in Run before
 * their values are compared. Bad ones go through a table whose rows hold the expected result and a
 * fragment of the message. Route checks pass through SameRoute, which wants the same points in the
 * same order.
 */
#include "tools/nmeasim/NmeaSimOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/nmeasim/NmeaSimulator.h"

using nmeasim::Options;
using nmeasim::ParseOptions;
using nmeasim::ParseResult;

namespace {

// Coordinates are compared as exact doubles, with no tolerance. That holds for the --route case
// because -20.1 read from text must round to the same double as the literal -20.1 in the expected
// route. The sizes are compared first, so the loop can index both vectors.
bool SameRoute(const std::vector<geodesy::LatLon>& a, const std::vector<geodesy::LatLon>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].lat != b[i].lat || a[i].lon != b[i].lon) return false;
    return true;
}

}  // namespace

TEST(NmeaSimOptionsTest, RouteChoice) {
    const std::vector<geodesy::LatLon> given{{-40.5, -20.1}, {-40.5, -20.0}};
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<geodesy::LatLon> route;
    };
    const Case cases[] = {
        {"default: the loop off Annapolis", {"--udp", "127.0.0.1:10110"}, nmeasim::AnnapolisLoop()},
        {"--demo: the demo harbour", {"--udp", "127.0.0.1:10110", "--demo"}, nmeasim::DemoHarbourLoop()},
        {"--demo before the output", {"--demo", "--device", "/dev/pts/5"}, nmeasim::DemoHarbourLoop()},
        {"--route as given", {"--route", "-40.5,-20.1;-40.5,-20.0", "--udp", "127.0.0.1:1"}, given},
    };
    for (const Case& c : cases) {
        Options options;
        std::string error;
        // ASSERT ends the whole test at the first refused row, since a route left by a failed
        // parse would say nothing.
        ASSERT_EQ(ParseOptions(c.args, options, error), ParseResult::Run) << c.name << ": " << error;
        EXPECT_TRUE(SameRoute(options.route, c.route)) << c.name;
    }
    EXPECT_TRUE(SameRoute(nmeasim::DefaultRoute(), nmeasim::AnnapolisLoop()));
}

TEST(NmeaSimOptionsTest, ValuesAndDefaults) {
    Options options;
    std::string error;
    ASSERT_EQ(ParseOptions({"--udp", "127.0.0.1:10110"}, options, error), ParseResult::Run) << error;
    EXPECT_EQ(options.udpTarget, "127.0.0.1:10110");
    EXPECT_EQ(options.device, "");
    EXPECT_DOUBLE_EQ(options.speedKn, 8.0);
    EXPECT_DOUBLE_EQ(options.rateHz, 1.0);
    // A negative value marks that no --count was given; an explicit --count 0 is kept as 0 further
    // down, so the two stay distinct.
    EXPECT_LT(options.countSeconds, 0.0);  // sails on
    EXPECT_FALSE(options.navtex);

    // The same Options object is used again and still holds the UDP target of the first parse.
    // Giving both outputs is an error, so Run here also shows that an output left from an earlier
    // parse does not count against --device.
    ASSERT_EQ(ParseOptions({"--device", "/dev/pts/7", "--baud", "4800", "--speed", "12.5", "--rate", "5", "--count",
                            "0", "--demo", "--navtex"},
                           options, error),
              ParseResult::Run)
        << error;
    EXPECT_EQ(options.device, "/dev/pts/7");
    EXPECT_EQ(options.baud, 4800);
    EXPECT_DOUBLE_EQ(options.speedKn, 12.5);
    EXPECT_DOUBLE_EQ(options.rateHz, 5.0);
    EXPECT_DOUBLE_EQ(options.countSeconds, 0.0);
    EXPECT_TRUE(options.navtex);
}

TEST(NmeaSimOptionsTest, BadCommandLines) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        ParseResult result;
        const char* errorPart;  // expected in the message
    };
    // Several rows sit just past a limit: 101 for the speed, 1001 for the AIS count, 91 for a
    // latitude. In "38.9;-76.4" the semicolon separates points, so the first point is just "38.9"
    // and lacks a longitude. --demo takes no value, so the "1" after it is a stray argument.
    const Case cases[] = {
        {"help", {"--help"}, ParseResult::Help, ""},
        {"short help after others", {"--udp", "127.0.0.1:1", "-h"}, ParseResult::Help, ""},
        {"no output", {"--demo"}, ParseResult::Error, "either --udp or --device"},
        {"both outputs", {"--udp", "127.0.0.1:1", "--device", "/dev/pts/5"}, ParseResult::Error, "either --udp"},
        {"route and demo",
         {"--udp", "127.0.0.1:1", "--demo", "--route", "1,2"},
         ParseResult::Error,
         "either --route or --demo"},
        {"value missing", {"--udp"}, ParseResult::Error, "missing value after --udp"},
        {"unknown option", {"--udp", "127.0.0.1:1", "--loop", "x"}, ParseResult::Error, "unknown option: --loop"},
        {"stray argument", {"demo", "--udp", "127.0.0.1:1"}, ParseResult::Error, "unexpected argument: demo"},
        {"demo takes no value", {"--demo", "1", "--udp", "127.0.0.1:1"}, ParseResult::Error, "unexpected argument"},
        {"speed not a number", {"--udp", "127.0.0.1:1", "--speed", "8kn"}, ParseResult::Error, "not a number: 8kn"},
        {"speed too high", {"--udp", "127.0.0.1:1", "--speed", "101"}, ParseResult::Error, "bad value for --speed"},
        {"rate zero", {"--udp", "127.0.0.1:1", "--rate", "0"}, ParseResult::Error, "bad value for --rate"},
        {"count negative", {"--udp", "127.0.0.1:1", "--count", "-1"}, ParseResult::Error, "bad value for --count"},
        {"ais fraction", {"--udp", "127.0.0.1:1", "--ais", "2.5"}, ParseResult::Error, "bad value for --ais"},
        {"ais too many", {"--udp", "127.0.0.1:1", "--ais", "1001"}, ParseResult::Error, "bad value for --ais"},
        {"baud unsupported", {"--device", "/dev/pts/5", "--baud", "1200"}, ParseResult::Error, "bad value for --baud"},
        {"baud fraction", {"--device", "/dev/pts/5", "--baud", "4800.5"}, ParseResult::Error, "bad value for --baud"},
        {"route malformed", {"--udp", "127.0.0.1:1", "--route", "38.9;-76.4"}, ParseResult::Error, "not a position"},
        {"route out of range", {"--udp", "127.0.0.1:1", "--route", "91,0"}, ParseResult::Error, "out of range"},
    };
    for (const Case& c : cases) {
        Options options;
        std::string error;
        EXPECT_EQ(ParseOptions(c.args, options, error), c.result) << c.name;
        // The help rows have an empty fragment, which find locates at position 0 in whatever text
        // there is, so for them this check passes regardless of the message.
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
    }
}
