// The download records and the subscription reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/weatherdl/xml/WeatherTestSupport.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherDocuments.h"
#include "weatherdl/xml/WeatherRecords.h"

namespace {

// Checks the reader for the subscription document and the plain behaviour of the records. A
// ProductFixture describes one product, Product turns it into XML, and Document wraps a list of
// them into a complete text, which is parsed directly or written to a file and loaded. The
// defaults make a valid product, so a test changes just the field it is about. The checks then
// look at ProductOrder, at the products found by id and at the Loaded flag.
struct ProductFixture {
    int id;
    std::string coverage = "<Coverage Area=\"400\" Name=\"Area\" GUID=\"{00000000-0000-0000-0000-000000000001}\"/>";
    std::string valid = "46174.5";
    std::vector<int> objects = {4};
    std::vector<int> timeSteps = {6};
    std::string name = "Model";
};

// Values are pasted in without escaping, so fixture strings must not contain markup characters,
// and coverage is itself a finished element. The periods 3 and 5 are the same for all products.
std::string Product(const ProductFixture& p) {
    std::string text = "<Product Description=\"Desc " + std::to_string(p.id) + "\" Name=\"" + p.name +
                       "\" Scheduled=\"1\" Valid=\"" + p.valid + "\" id=\"" + std::to_string(p.id) + "\">" + p.coverage;
    for (int object : p.objects)
        text += "<Object Description=\"Param\" HeaderWeight=\"2.5\" Name=\"P" + std::to_string(object) +
                "\" Weight=\"0.5\" id=\"" + std::to_string(object) + "\"/>";
    for (int step : p.timeSteps) text += "<TimeStep Value=\"" + std::to_string(step) + "\"/>";
    return text + "<Period Value=\"3\"/><Period Value=\"5\"/></Product>";
}

// The declaration names UTF-16 although the string is 8-bit. The reader does not go by it, and the
// file test below uses the same text in three encodings. An empty list gives a well-formed
// document without any Product.
std::string Document(const std::vector<ProductFixture>& products) {
    std::string text =
        "<?xml version=\"1.0\" "
        "encoding=\"UTF-16\"?>\r\n<Saved_Weather_Download_Subscription>\r\n<Weather_Subscription>";
    for (const ProductFixture& p : products) text += Product(p) + "\r\n";
    return text + "</Weather_Subscription></Saved_Weather_Download_Subscription>\r\n";
}

std::vector<ProductFixture> Ids(std::initializer_list<int> ids) {
    std::vector<ProductFixture> products;
    for (int id : ids) products.push_back(ProductFixture{id});
    return products;
}

// The order does not follow the document. Certain ids come first and the rest follow by ascending
// id: from 11, 2, 9, 40 the result is 9, 11, 2, 40, so 11 goes ahead of the smaller 2.
TEST(WeatherSubscriptionTest, ProductOrderPutsThePreferredFirst) {
    struct Case {
        std::initializer_list<int> ids;
        std::vector<std::int32_t> order;
    };
    const Case cases[] = {
        {{3, 10, 1}, {1, 10, 3}},
        {{20, 9, 15}, {9, 15, 20}},
        {{11, 2, 9, 40}, {9, 11, 2, 40}},
        {{30, 2, 4}, {2, 4, 30}},
    };
    for (const Case& c : cases) {
        WeatherSub sub;
        ASSERT_TRUE(ParseSubscriptionXml(sub, Document(Ids(c.ids))));
        EXPECT_TRUE(sub.Loaded);
        EXPECT_EQ(sub.ProductOrder, c.order);
    }
}

TEST(WeatherSubscriptionTest, ProductsAreTakenOver) {
    std::vector<ProductFixture> products = Ids({1, 2, 3, 4, 5, 6});
    // Objects 16 and 17 are expected to be left out, so that just 3 and 5 remain.
    products[0].objects = {3, 16, 17, 5};
    // The repeated 6 and the unsorted order must both survive, because time steps are kept as a
    // plain list.
    products[0].timeSteps = {6, 3, 6};
    // Gives one pair of bounds and leaves out the other. North is 0 here, which must be kept
    // because South is not 0 as well.
    products[1].coverage = "<Coverage Area=\"1\" Name=\"c\" North=\"0\" South=\"-30\"/>";
    // East and West are both 0, which counts as an absent pair, so the product gets the full -180
    // to 180 while its latitudes stay.
    products[2].coverage = "<Coverage Area=\"1\" Name=\"c\" North=\"60\" South=\"40\" East=\"0\" West=\"0\"/>";
    products[3].valid = "-657435";  // before 1 January 100
    products[4].valid = "2958466";  // after 31 December 9999
    products[5].name = "First";
    ProductFixture second{6};
    second.name = "Second";
    products.push_back(second);
    WeatherSub sub;
    ASSERT_TRUE(ParseSubscriptionXml(sub, Document(products)));
    // Dates outside the conversion drop their product only; the later of two ids wins.
    EXPECT_EQ(sub.ProductOrder, (std::vector<std::int32_t>{1, 6, 2, 3}));
    const WeatherSub_Product* first = sub.FindProduct(1);
    // ASSERT, because the lines below read through this pointer and FindProduct gives null for an
    // id that is not there.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name, "Model");
    EXPECT_EQ(first->Description, "Desc 1");
    EXPECT_DOUBLE_EQ(first->ValidUntil, 46174.5);
    EXPECT_EQ(first->CoverageName, "Area");
    EXPECT_EQ(first->CoverageGuid, "{00000000-0000-0000-0000-000000000001}");
    EXPECT_DOUBLE_EQ(first->AreaLimit, 400.0);
    // Absent bounds become the world by pairs.
    EXPECT_EQ((std::vector<double>{first->North, first->South, first->West, first->East}),
              (std::vector<double>{80, -80, -180, 180}));
    std::vector<std::int32_t> objectIds;
    for (const auto& [id, object] : first->Objects) objectIds.push_back(id);
    EXPECT_EQ(objectIds, (std::vector<std::int32_t>{3, 5}));
    EXPECT_EQ(*first->FindObject(3), (WeatherSub_Object{"P3", "Param", 0.5, 2.5, 3}));
    // An object that was left out is reported as null, the same way as an unknown product.
    EXPECT_EQ(first->FindObject(16), nullptr);
    EXPECT_EQ(first->TimeSteps, (std::vector<std::int32_t>{6, 3, 6}));
    EXPECT_EQ(first->Periods, (std::vector<std::int32_t>{3, 5}));
    const WeatherSub_Product* two = sub.FindProduct(2);
    EXPECT_EQ((std::vector<double>{two->North, two->South, two->West, two->East}),
              (std::vector<double>{0, -30, -180, 180}));
    const WeatherSub_Product* three = sub.FindProduct(3);
    EXPECT_EQ((std::vector<double>{three->North, three->South, three->West, three->East}),
              (std::vector<double>{60, 40, -180, 180}));
    EXPECT_EQ(sub.FindProduct(6)->Name, "Second");
    EXPECT_EQ(sub.FindProduct(4), nullptr);
}

TEST(WeatherSubscriptionTest, FileReadingAndFailures) {
    weathertest::ScratchFolder folder;
    const std::string text = Document(Ids({3, 10, 1}));
    const auto file = folder / "Subscription.xml";

    // The same document as UTF-16 of either byte order and as 8-bit text.
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    // Each character gets a zero byte after it or before it. This makes correct UTF-16 just
    // because the document is pure ASCII.
    for (const char ch : text) {
        little += std::string{ch, '\0'};
        big += std::string{'\0', ch};
    }
    for (const std::string& bytes : {little, big, text}) {
        weathertest::WriteBytes(file, bytes);
        WeatherSub sub;
        ASSERT_TRUE(LoadSubscriptionFile(sub, file));
        EXPECT_EQ(sub.ProductOrder, (std::vector<std::int32_t>{1, 10, 3}));
    }

    // Loads the three products from the last form written, the 8-bit one, so that the failures
    // below have something to keep or lose.
    WeatherSub sub;
    ASSERT_TRUE(LoadSubscriptionFile(sub, file));
    // A missing file changes nothing.
    EXPECT_FALSE(LoadSubscriptionFile(sub, folder / "missing.xml"));
    EXPECT_TRUE(sub.Loaded);
    EXPECT_EQ(sub.Products.size(), 3u);
    // An empty file cannot be read: not loaded, the products still there.
    weathertest::WriteBytes(file, "");
    EXPECT_FALSE(LoadSubscriptionFile(sub, file));
    EXPECT_FALSE(sub.Loaded);
    EXPECT_EQ(sub.Products.size(), 3u);
    // A document without any Product is rejected: empty and not loaded.
    weathertest::WriteBytes(file, Document({}));
    EXPECT_FALSE(LoadSubscriptionFile(sub, file));
    EXPECT_FALSE(sub.Loaded);
    EXPECT_TRUE(sub.Products.empty());
    EXPECT_TRUE(sub.ProductOrder.empty());
}

// Copies must be independent down to the nested lists: adding parameter 9 and a second product to
// the copy leaves the original with one product and parameters 4 and 7.
TEST(WeatherSubscriptionTest, RecordsAreValues) {
    WeatherRequest request;
    EXPECT_EQ(request.SendTime, -1.0);
    EXPECT_TRUE(request.Id.empty());
    WeatherRequestProduct product;
    EXPECT_EQ(product.Period, -1);
    product.Parameters = {4, 7};
    request.Products.push_back(product);
    WeatherRequest copy = request;
    copy.Products[0].Parameters.push_back(9);
    copy.Products.push_back(product);
    EXPECT_EQ(request.Products.size(), 1u);
    EXPECT_EQ(request.Products[0].Parameters, (std::vector<std::int32_t>{4, 7}));

    request.Percentage = 50;
    request.Loaded = true;
    // Clear has to bring back the same -1 defaults as a new record, because the writers take
    // negative numbers as not given, and a leftover value would go out with the next request.
    request.Clear();
    EXPECT_TRUE(request.Products.empty());
    EXPECT_EQ(request.Percentage, -1);
    EXPECT_EQ(request.RequestId, -1);
    EXPECT_EQ(request.State, -1);
    EXPECT_EQ(request.StartDate, -1.0);
    EXPECT_EQ(request.ScheduledTime, -1.0);
    EXPECT_FALSE(request.Loaded);

    WeatherSub_Product subProduct;
    // The default here is 1.0, not the -1.0 used for the dates of a request, so the two cannot
    // share one test for an unset date.
    EXPECT_EQ(subProduct.ValidUntil, 1.0);
    WeatherSubRequest subRequest;
    EXPECT_EQ(subRequest.State, -1);
    EXPECT_EQ(subRequest.Percentage, -1);
}

}  // namespace
