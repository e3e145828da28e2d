// weatherdoc roundtrip: each document read into its record and written again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/weatherdl/xml/WeatherTestSupport.h"
#include "weatherdl/xml/WeatherDLConfig.h"
#include "weatherdl/xml/WeatherDocuments.h"

namespace {

using weathertest::Quoted;
using weathertest::ReadBytes;
using weathertest::RunCommand;

// Runs the built program as a separate process, so the tests see what a shell would: the exit
// status and the printed text.
weathertest::CommandResult RoundTrip(const std::filesystem::path& in, const std::filesystem::path& out) {
    return RunCommand(std::string(WEATHERDOC_PROGRAM) + " roundtrip " + Quoted(in) + " " + Quoted(out));
}

TEST(WeatherDocRoundTripTest, ExampleRequestIsReproducedByteForByte) {
    weathertest::ScratchFolder folder;
    WeatherRequest request;
    // The fractions used here (.5 and .25) are exact in binary, so writing and reading the numbers
    // cannot shift a digit and spoil the byte comparison.
    request.SendTime = 46174.5;
    request.Id = "{0A1B2C3D-4E5F-4061-8A9B-ABCDEF012345}";
    WeatherRequestProduct product;
    product.Period = 3;
    product.TimeStep = 6;
    product.ProductId = 12;
    product.North = 60.5;
    product.South = 50;
    product.West = -5.25;
    product.East = 10;
    product.Parameters = {4, 7};
    request.Products.push_back(product);
    ASSERT_TRUE(SaveRequestFile(request, folder / "Stored_Req.xml"));
    const auto result = RoundTrip(folder / "Stored_Req.xml", folder / "out.xml");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "7812\n");
    EXPECT_EQ(ReadBytes(folder / "out.xml"), ReadBytes(folder / "Stored_Req.xml"));
}

TEST(WeatherDocRoundTripTest, EveryDocumentKindIsStable) {
    weathertest::ScratchFolder folder;
    struct Case {
        const char* seed;
        const char* classCode;
    };
    // The order matters: second.xml is overwritten on each pass, and the checks after the loop
    // need it to hold the configuration, so that row must stay last.
    const Case cases[] = {{"request.utf16be.xml", "7812"},
                          {"subscription_request.xml", "7813"},
                          {"forecast.winfo", "7814"},
                          {"subscription.xml", "7807"},
                          {"configuration.utf16le.xml", "7818"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const auto first = RoundTrip(std::filesystem::path(WEATHERDOC_SEEDS) / c.seed, folder / "first.xml");
        // The second pass reads first.xml, so the test stops here if the first pass failed to
        // write it.
        ASSERT_EQ(first.status, 0) << first.output;
        EXPECT_EQ(first.output, std::string(c.classCode) + "\n");
        // FF FE is the little-endian UTF-16 byte order mark. It is expected for each seed,
        // including the one named utf16be, so the first output may differ from its seed and
        // stability is judged between the two outputs.
        EXPECT_EQ(ReadBytes(folder / "first.xml").substr(0, 2), "\xFF\xFE");
        // What the program wrote comes through the next round unchanged.
        const auto second = RoundTrip(folder / "first.xml", folder / "second.xml");
        ASSERT_EQ(second.status, 0) << second.output;
        EXPECT_EQ(ReadBytes(folder / "second.xml"), ReadBytes(folder / "first.xml"));
    }
    struct stat info {};
    ASSERT_EQ(::stat((folder / "second.xml").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others. The file holds a proxy password.
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // the configuration went last
    WeatherDLConfig config;
    ASSERT_TRUE(LoadConfigFile(config, folder / "second.xml"));
    // The quote and the angle bracket are characters that XML markup itself uses, so they survive
    // two passes only if escaping and unescaping match.
    EXPECT_EQ(config.HTTPProxyPassword, "p\"w>");
}

TEST(WeatherDocRoundTripTest, BadDocumentsExitWithTheBindingsMessage) {
    weathertest::ScratchFolder folder;
    // The attribute value has no quotes, so reading fails. The program must then pass on the
    // parser's message, end with status 1 and leave no output file behind.
    weathertest::WriteBytes(folder / "bad.xml", "<Subscription DORO_State=2/>");
    const auto result = RoundTrip(folder / "bad.xml", folder / "out.xml");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("Quote expected"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(folder / "out.xml"));
    EXPECT_EQ(RoundTrip(folder / "missing.xml", folder / "out.xml").status, 1);
    // An unknown command ends with 2, so a script can tell it from a document that could not be
    // read, which ends with 1.
    EXPECT_EQ(RunCommand(std::string(WEATHERDOC_PROGRAM) + " convert a b").status, 2);
}

}  // namespace
