// The data request and subscription request documents, texts and files.
#include <gtest/gtest.h>

#include <string>

#include "tests/weatherdl/xml/WeatherTestSupport.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherDocuments.h"

namespace {

// Checks the two documents sent to and received from the weather service, the data request and the
// subscription request, as texts and as files. Records are built into XML and parsed back, or
// saved and loaded, and the results compared field by field. Building a data request also
// completes it, since a missing id and send time are written into the caller's record. Parsing
// works as an update: attributes that the document lacks keep their values, products are appended,
// and a refused document clears Loaded. Negative numbers stand for values that are not given.
const std::string kId = "{0A1B2C3D-4E5F-4061-8A9B-ABCDEF012345}";

// Id and SendTime are left unset on purpose. A test that compares exact text has to set both,
// otherwise the builder fills them in with values that differ from run to run.
WeatherRequest ExampleRequest() {
    WeatherRequest request;
    WeatherRequestProduct product;
    product.Period = 3;
    product.TimeStep = 6;
    product.ProductId = 12;
    product.North = 60.5;
    product.South = 50;
    product.West = -5.25;
    product.East = 10;
    // Each parameter becomes an Object element that carries just an id, in the order given here.
    product.Parameters = {4, 7};
    request.Products.push_back(product);
    return request;
}

// Gives the ten CRLF-ended lines expected for ExampleRequest. Just the send time and id vary, and
// the optional attributes are absent because that record does not set them.
std::string ExampleText(const std::string& sendTime, const std::string& id) {
    return "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>\r\n"
           "<DORO_Requests xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation=\"Request.xsd\">\r\n"
           "<SentRequest SendTime=\"" +
           sendTime + "\" id=\"" + id +
           "\">\r\n"
           "<SentProduct Period=\"3\" TimeStep=\"6\" id=\"12\">\r\n"
           "<Coverage East=\"10.0\" North=\"60.5\" South=\"50.0\" West=\"-5.25\"/>\r\n"
           "<Object id=\"4\"/>\r\n"
           "<Object id=\"7\"/>\r\n"
           "</SentProduct>\r\n"
           "</SentRequest>\r\n"
           "</DORO_Requests>\r\n";
}

// With both values set beforehand the builder has to use them as they are, or the text could not
// be predicted.
TEST(WeatherRequestDocumentsTest, ExampleRequestGivesTheTenLines) {
    WeatherRequest request = ExampleRequest();
    request.SendTime = 46174.5;
    request.Id = kId;
    std::string text;
    ASSERT_TRUE(BuildDataRequestXml(request, text));
    EXPECT_EQ(text, ExampleText("46174.5", kId));
}

TEST(WeatherRequestDocumentsTest, BuildingFillsIdAndSendTimeOnce) {
    WeatherRequest request = ExampleRequest();
    // Taken before the build as the lower bound for the send time. The clock gives whole seconds,
    // so a request built within the same second still compares as equal or later.
    const double before = CurrentLocalDateTime();
    std::string first, second;
    ASSERT_TRUE(BuildDataRequestXml(request, first));
    ASSERT_EQ(request.Id.size(), 38u);
    EXPECT_GE(request.SendTime, before);
    const std::string id = request.Id;
    const double sendTime = request.SendTime;
    // The second build finds id and send time already filled and keeps them, so a request that is
    // built again goes out under the same identity.
    ASSERT_TRUE(BuildDataRequestXml(request, second));
    EXPECT_EQ(request.Id, id);
    EXPECT_EQ(request.SendTime, sendTime);
    EXPECT_EQ(first, second);
}

TEST(WeatherRequestDocumentsTest, OptionalValuesAreWrittenOnlyWhenGiven) {
    WeatherRequest request = ExampleRequest();
    request.SendTime = 46174.5;
    request.Id = kId;
    // Zero is a real percentage and is written. The unset value is -1, and any test for "given"
    // that looked for non-zero would lose this one.
    request.Percentage = 0;
    request.State = -5;
    request.Error = "a>b \"quoted\" & <more>";
    // Zero is also a valid date, 30 December 1899, and must be written as 0.0. An unset date is
    // -1.0.
    request.StartDate = 0.0;
    std::string text;
    ASSERT_TRUE(BuildDataRequestXml(request, text));
    EXPECT_NE(text.find("<SentRequest Percentage=\"0\" Error=\"a&gt;b &quot;quoted&quot; &amp; &lt;more&gt;\" "
                        "SendTime=\"46174.5\" StartDate=\"0.0\" id=\""),
              std::string::npos)
        << text;
    // The state of -5 counts as not given, and the request id was never set, so neither attribute
    // may appear.
    EXPECT_EQ(text.find("DORO_State"), std::string::npos);
    EXPECT_EQ(text.find("RequestID"), std::string::npos);
    // The value comes back whole: no line break went into it.
    WeatherRequest back;
    ASSERT_TRUE(ParseDataRequestXml(back, text));
    EXPECT_EQ(back.Error, request.Error);
    EXPECT_EQ(back.Percentage, 0);
    // The negative state was not written, so the new record keeps its default of -1 instead of
    // getting -5 back.
    EXPECT_EQ(back.State, -1);
    EXPECT_EQ(back.StartDate, 0.0);
}

TEST(WeatherRequestDocumentsTest, ReportsUpdateWhatTheyCarry) {
    WeatherRequest request;
    request.Percentage = 30;
    request.Error = "old";
    // This report has neither Percentage nor Error, so that the 30 and "old" set above can show
    // what happens to fields a report does not mention.
    const std::string report =
        "<DORO_Requests><SentRequest DORO_State=\"2\" RequestID=\"77\" SendTime=\"46174.25\" id=\"abc\">"
        "<SentProduct Period=\"3\" TimeStep=\"6\" id=\"12\"><Coverage East=\"1\" North=\"2\" South=\"3\" West=\"4\"/>"
        "<Object id=\"4\"/></SentProduct></SentRequest></DORO_Requests>";
    ASSERT_TRUE(ParseDataRequestXml(request, report));
    EXPECT_TRUE(request.Loaded);
    EXPECT_EQ(request.Percentage, 30);  // no Percentage in the report
    EXPECT_EQ(request.Error, "old");
    EXPECT_EQ(request.State, 2);
    EXPECT_EQ(request.RequestId, 77);
    EXPECT_EQ(request.SendTime, 46174.25);
    EXPECT_EQ(request.Id, "abc");
    ASSERT_EQ(request.Products.size(), 1u);
    EXPECT_EQ(request.Products[0].North, 2.0);
    EXPECT_EQ(request.Products[0].Parameters, (std::vector<std::int32_t>{4}));
    // Parsing it again doubles the products.
    ASSERT_TRUE(ParseDataRequestXml(request, report));
    EXPECT_EQ(request.Products.size(), 2u);
    // A product without Object is no document; the loaded flag is cleared.
    const std::string noObject =
        "<DORO_Requests><SentRequest SendTime=\"1\" id=\"x\"><SentProduct Period=\"3\" TimeStep=\"6\" id=\"12\">"
        "<Coverage East=\"1\" North=\"2\" South=\"3\" West=\"4\"/></SentProduct></SentRequest></DORO_Requests>";
    EXPECT_FALSE(ParseDataRequestXml(request, noObject));
    EXPECT_FALSE(request.Loaded);
    // The refused document added nothing: the count is still the two products from the earlier
    // parses.
    EXPECT_EQ(request.Products.size(), 2u);
    EXPECT_FALSE(ParseDataRequestXml(request, ""));
}

TEST(WeatherRequestDocumentsTest, RequestFilesKeepTheRecord) {
    weathertest::ScratchFolder folder;
    const auto file = folder / "PrevRequest.xml";
    WeatherRequest request = ExampleRequest();
    // 0.4 of a second is cut off when the date is written, so the loaded value is exactly 46174.5.
    request.SendTime = 46174.5 + 0.4 / 86400.0;  // the fraction of a second is dropped
    request.StartDate = 46170.0;
    request.ScheduledTime = 46175.75;
    request.Percentage = 40;
    request.RequestId = 3;
    request.State = 1;
    request.Error = "E";
    // Saving takes the same path as building, so the unset Id is filled in here and can be
    // compared with the loaded one below.
    ASSERT_TRUE(SaveRequestFile(request, file));
    std::string text;
    ASSERT_TRUE(ReadTextFile(file, text));
    EXPECT_EQ(weathertest::ReadBytes(file).substr(0, 2), "\xFF\xFE");

    WeatherRequest loaded;
    ASSERT_TRUE(LoadRequestFile(loaded, file));
    EXPECT_TRUE(loaded.Loaded);
    EXPECT_EQ(loaded.Id, request.Id);
    EXPECT_EQ(loaded.SendTime, 46174.5);
    EXPECT_EQ(loaded.StartDate, 46170.0);
    EXPECT_EQ(loaded.ScheduledTime, 46175.75);
    EXPECT_EQ(loaded.Percentage, 40);
    EXPECT_EQ(loaded.RequestId, 3);
    EXPECT_EQ(loaded.State, 1);
    EXPECT_EQ(loaded.Error, "E");
    ASSERT_EQ(loaded.Products.size(), 1u);
    EXPECT_EQ(loaded.Products[0].Parameters, (std::vector<std::int32_t>{4, 7}));
    EXPECT_EQ(loaded.Products[0].West, -5.25);

    // A missing file leaves the record alone; a bad one clears the loaded flag.
    EXPECT_FALSE(LoadRequestFile(loaded, folder / "missing.xml"));
    EXPECT_TRUE(loaded.Loaded);
    weathertest::WriteBytes(file, "<DORO_Requests>");
    EXPECT_FALSE(LoadRequestFile(loaded, file));
    EXPECT_FALSE(loaded.Loaded);
}

// The initialisers give state, percentage, error and loaded flag in that order. Unlike the data
// request, this text has a bare line feed after the declaration and no line end after the root
// element, so the layouts must not be merged.
TEST(WeatherRequestDocumentsTest, SubscriptionRequestText) {
    struct Case {
        const char* name;
        WeatherSubRequest request;
        const char* attributes;
    };
    const Case cases[] = {
        {"new request", {}, ""},
        {"state 0", {0, -1, "", false}, " DORO_State=\"0\""},
        {"negative state not written", {-5, 40, "", false}, " Percentage=\"40\""},
        {"error with >", {2, 100, "a>b", false}, " DORO_State=\"2\" Percentage=\"100\" Error=\"a&gt;b\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        ASSERT_TRUE(BuildSubscriptionRequestXml(c.request, text));
        EXPECT_EQ(text, std::string("<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>\n<Subscription") +
                            c.attributes +
                            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                            "xsi:noNamespaceSchemaLocation=\"SubscriptionRequest.xsd\"/>");
        WeatherSubRequest back;
        ASSERT_TRUE(ParseSubscriptionRequestXml(back, text));
        // A negative state is left out of the text, so -5 comes back as the default -1 and other
        // states come back unchanged.
        EXPECT_EQ(back.State, c.request.State < 0 ? -1 : c.request.State);
        EXPECT_EQ(back.Error, c.request.Error);
    }
}

TEST(WeatherRequestDocumentsTest, SubscriptionRequestReportsAndFiles) {
    WeatherSubRequest request;
    // Set beforehand because the report that follows has no Error attribute, and the text must
    // then stay.
    request.Error = "kept";
    // The unknown Engine attribute is ignored and does not make the document fail.
    ASSERT_TRUE(
        ParseSubscriptionRequestXml(request, "<Subscription DORO_State=\"2\" Percentage=\"40\" Engine=\"x\"/>"));
    EXPECT_EQ(request.State, 2);
    EXPECT_EQ(request.Percentage, 40);
    EXPECT_EQ(request.Error, "kept");
    EXPECT_TRUE(request.Loaded);
    // Blank space between the tags is accepted, but the next line shows that other text there is
    // refused, which also clears Loaded.
    EXPECT_TRUE(ParseSubscriptionRequestXml(request, "<Subscription DORO_State=\"3\">  </Subscription>"));
    EXPECT_FALSE(ParseSubscriptionRequestXml(request, "<Subscription DORO_State=\"3\">x</Subscription>"));
    EXPECT_FALSE(request.Loaded);
    // XML does not allow the same attribute twice in one element, so neither value is taken.
    EXPECT_FALSE(ParseSubscriptionRequestXml(request, "<Subscription Error=\"1\" Error=\"2\"/>"));
    EXPECT_FALSE(ParseSubscriptionRequestXml(request, ""));

    weathertest::ScratchFolder folder;
    const auto file = folder / "Stored_SubReq.xml";
    // The record can be const because saving a subscription request has no id or send time to fill
    // in.
    const WeatherSubRequest saved{2, 40, "a\"b>c&<d", false};
    ASSERT_TRUE(SaveSubscriptionRequestFile(saved, file));
    WeatherSubRequest loaded;
    EXPECT_FALSE(LoadSubscriptionRequestFile(loaded, folder / "missing.xml"));
    ASSERT_TRUE(LoadSubscriptionRequestFile(loaded, file));
    EXPECT_EQ(loaded.State, 2);
    EXPECT_EQ(loaded.Percentage, 40);
    EXPECT_EQ(loaded.Error, saved.Error);
    EXPECT_TRUE(loaded.Loaded);
}

// Compares the writers with the schema files themselves rather than with expected text. The
// optional attributes are set so that they are validated too, including characters that need
// escaping.
TEST(WeatherRequestDocumentsTest, WrittenRequestsPassTheirSchemas) {
    SKIP_WITHOUT("xmllint");
    weathertest::ScratchFolder folder;
    WeatherRequest request = ExampleRequest();
    request.Error = "a\"b>c&<d";
    request.Percentage = 5;
    request.StartDate = 46170.0;
    ASSERT_TRUE(SaveRequestFile(request, folder / "Stored_Req.xml"));
    const WeatherSubRequest subscription{2, 40, "x>y", false};
    ASSERT_TRUE(SaveSubscriptionRequestFile(subscription, folder / "Stored_SubReq.xml"));
    const std::string xsd = WEATHERDL_XSD_DIR;
    // Pairs each saved file with the schema that its kind of document must satisfy. The file name
    // is added to a failure message, since both go through the same check.
    for (const auto& [file, schema] :
         {std::pair{"Stored_Req.xml", "Request.xsd"}, std::pair{"Stored_SubReq.xml", "SubscriptionRequest.xsd"}}) {
        const auto result =
            weathertest::RunCommand("xmllint --noout --schema " + weathertest::Quoted(xsd + "/" + schema) + " " +
                                    weathertest::Quoted(folder / file));
        EXPECT_EQ(result.status, 0) << file << ": " << result.output;
    }
}

}  // namespace
