// Date-dependent objects: reading S-57 date values, the days an object is in place,
// the day span of a pass's drawing properties, and what drawing and picking show at
// different display dates.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/chartengine/ObjectDates.h"
#include "platform/chartengine/Picking.h"
#include "platform/chartengine/Renderer.h"
#include "tests/platform/chartengine/DrawTestSupport.h"
#include "tests/support/GuiApplication.h"

using namespace chartengine;
using namespace drawtest;

namespace {

std::int64_t Day(int y, int m, int d) { return DayNumber(y, m, d); }

TEST(ObjectDatesTest, DayNumbersAreOleDays) {
    EXPECT_EQ(Day(1899, 12, 30), 0);
    EXPECT_EQ(Day(1900, 1, 1), 2);
    EXPECT_EQ(Day(2000, 1, 1), 36526);
    EXPECT_EQ(Day(3000, 1, 1), 401769);
    EXPECT_EQ(DayOfOleDate(45474.0), Day(2024, 7, 1));
    EXPECT_EQ(DayOfOleDate(45474.999988), Day(2024, 7, 1));  // 23:59:59
    EXPECT_FALSE(DayOfOleDate(std::nan("")).has_value());
    EXPECT_FALSE(DayOfOleDate(1e300).has_value());
    EXPECT_FALSE(DayOfOleDate(-1e9).has_value());
}

TEST(ObjectDatesTest, ParsesTheS57DateForms) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<S57Date> expected;
    };
    const Case cases[] = {
        {"full date", "20240315", S57Date{2024, 3, 15}},
        {"spaces around", " 20240315 ", S57Date{2024, 3, 15}},
        {"month of a year", "202403", S57Date{2024, 3, 0}},
        {"year", "2024", S57Date{2024, 0, 0}},
        {"day of every year", "--1101", S57Date{0, 11, 1}},
        {"29 February of every year", "--0229", S57Date{0, 2, 29}},
        {"month of every year", "--05", S57Date{0, 5, 0}},
        {"day of every month", "---15", S57Date{0, 0, 15}},
        {"day of every month, four dashes", "----05", S57Date{0, 0, 5}},
        {"empty", "", std::nullopt},
        {"only dashes", "--", std::nullopt},
        {"month 13", "20241301", std::nullopt},
        {"month 0", "20240015", std::nullopt},
        {"day 0", "20240300", std::nullopt},
        {"30 February", "20240230", std::nullopt},
        {"29 February of a common year", "20230229", std::nullopt},
        {"31 April of every year", "--0431", std::nullopt},
        {"day 32 of every month", "---32", std::nullopt},
        {"year 0", "0000", std::nullopt},
        {"ISO with hyphens", "2024-03-15", std::nullopt},
        {"letters", "2024031A", std::nullopt},
        {"seven digits", "2024031", std::nullopt},
        {"nine digits", "202403151", std::nullopt},
        {"one dash", "-0315", std::nullopt},
        {"five dashes", "-----05", std::nullopt},
        {"sign", "+20240315", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseS57Date(c.text), c.expected) << c.name;
}

ChartObject Dated(std::vector<Attribute> attributes) {
    ChartObject o;
    o.attributes = std::move(attributes);
    o.attributes.push_back({116, "named"});  // other attributes do not matter
    return o;
}

TEST(ObjectDatesTest, PresenceOnADayOrSpan) {
    struct Case {
        const char* name;
        std::vector<Attribute> attributes;
        DaySpan span;
        bool present;
    };
    const DaySpan jun15{Day(2024, 6, 15), Day(2024, 6, 15)};
    auto on = [](int y, int m, int d) { return DaySpan{Day(y, m, d), Day(y, m, d)}; };
    const std::vector<Attribute> winter = {{kAttrPERSTA, "--1101"}, {kAttrPEREND, "--0331"}};
    const std::vector<Attribute> summer = {{kAttrPERSTA, "--0401"}, {kAttrPEREND, "--1031"}};
    const std::vector<Attribute> monthEnd = {{kAttrPERSTA, "---25"}, {kAttrPEREND, "----05"}};
    const std::vector<Attribute> leapDay = {{kAttrPERSTA, "--0229"}, {kAttrPEREND, "--0229"}};
    const std::vector<Attribute> laidOut = {
        {kAttrDATSTA, "20240601"}, {kAttrDATEND, "20241231"}, {kAttrPERSTA, "--1101"}, {kAttrPEREND, "--0331"}};
    const Case cases[] = {
        {"no dates", {}, jun15, true},
        {"ended the day before", {{kAttrDATEND, "20240614"}}, jun15, false},
        {"ends on the day", {{kAttrDATEND, "20240615"}}, jun15, true},
        {"starts the day after", {{kAttrDATSTA, "20240616"}}, jun15, false},
        {"starts on the day", {{kAttrDATSTA, "20240615"}}, jun15, true},
        {"inside both ends", {{kAttrDATSTA, "20240101"}, {kAttrDATEND, "20241231"}}, jun15, true},
        {"ends with its month", {{kAttrDATEND, "202406"}}, on(2024, 6, 30), true},
        {"ended with its month", {{kAttrDATEND, "202406"}}, on(2024, 7, 1), false},
        {"starts with its year", {{kAttrDATSTA, "2025"}}, on(2024, 12, 31), false},
        {"started with its year", {{kAttrDATSTA, "2024"}}, on(2024, 1, 1), true},
        {"start after end", {{kAttrDATSTA, "20240701"}, {kAttrDATEND, "20240601"}}, jun15, false},
        {"winter season in December", winter, on(2024, 12, 15), true},
        {"winter season in January", winter, on(2025, 1, 10), true},
        {"winter season on its last day", winter, on(2025, 3, 31), true},
        {"winter season a day after", winter, on(2025, 4, 1), false},
        {"winter season on its first day", winter, on(2024, 11, 1), true},
        {"winter season in summer", winter, jun15, false},
        {"summer season in summer", summer, jun15, true},
        {"summer season in winter", summer, on(2024, 1, 10), false},
        {"month season on its last day", {{kAttrPERSTA, "--05"}, {kAttrPEREND, "--05"}}, on(2024, 5, 31), true},
        {"month season after", {{kAttrPERSTA, "--05"}, {kAttrPEREND, "--05"}}, on(2024, 6, 1), false},
        {"monthly season over the month end", monthEnd, on(2024, 2, 27), true},
        {"monthly season after the turn", monthEnd, on(2024, 3, 5), true},
        {"monthly season mid-month", monthEnd, on(2024, 3, 15), false},
        {"leap day season on a leap day", leapDay, on(2024, 2, 29), true},
        {"leap day season in a common year", leapDay, DaySpan{Day(2023, 1, 1), Day(2023, 12, 31)}, false},
        {"leap day season over years", leapDay, DaySpan{Day(2097, 1, 1), Day(2104, 12, 31)}, true},
        {"season with years", {{kAttrPERSTA, "20240601"}, {kAttrPEREND, "20240630"}}, jun15, true},
        {"season with years, past", {{kAttrPERSTA, "20230601"}, {kAttrPEREND, "20230630"}}, jun15, false},
        {"lone periodic start with a year", {{kAttrPERSTA, "20240701"}}, jun15, false},
        {"lone periodic end without a year", {{kAttrPEREND, "--0101"}}, jun15, true},
        {"season before dates: too early", laidOut, on(2024, 1, 10), false},
        {"season inside dates", laidOut, on(2024, 11, 15), true},
        {"dates inside season: too late", laidOut, on(2025, 1, 10), false},
        {"dates allow, season does not", laidOut, on(2024, 7, 10), false},
        {"span reaching into the dates", {{kAttrDATSTA, "20240620"}}, DaySpan{Day(2024, 6, 1), Day(2024, 6, 20)}, true},
        {"span ending before the dates",
         {{kAttrDATSTA, "20240620"}},
         DaySpan{Day(2024, 6, 1), Day(2024, 6, 19)},
         false},
        {"span reaching into the season", summer, DaySpan{Day(2024, 3, 1), Day(2024, 4, 1)}, true},
        {"span between seasons", summer, DaySpan{Day(2024, 11, 1), Day(2025, 3, 31)}, false},
        {"all time-limited objects", laidOut, DaySpan{Day(1900, 1, 1), Day(3000, 1, 1)}, true},
        // Values that cannot be read restrict nothing.
        {"malformed end", {{kAttrDATEND, "20241301"}}, jun15, true},
        {"empty start", {{kAttrDATSTA, ""}}, jun15, true},
        {"end without a year", {{kAttrDATEND, "--0101"}}, jun15, true},
        {"malformed end, good start", {{kAttrDATSTA, "20240616"}, {kAttrDATEND, "garbage"}}, jun15, false},
        {"malformed season start", {{kAttrPERSTA, "--1301"}, {kAttrPEREND, "--0331"}}, jun15, true},
        {"monthly end without a day", {{kAttrPERSTA, "---10"}, {kAttrPEREND, "--05"}}, jun15, true},
        {"season with years reversed", {{kAttrPERSTA, "20240701"}, {kAttrPEREND, "20240601"}}, jun15, true},
    };
    for (const Case& c : cases) EXPECT_EQ(PresentDuring(Dated(c.attributes), c.span), c.present) << c.name;
}

TEST(ObjectDatesTest, DaySpanOfTheDrawingProperties) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> set;
        std::optional<std::pair<std::int64_t, std::int64_t>> span;
    };
    const double jun15noon = static_cast<double>(Day(2024, 6, 15)) + 0.5;
    const Case cases[] = {
        {"nothing set", {}, std::nullopt},
        {"display date", {{13, jun15noon}}, std::pair{Day(2024, 6, 15), Day(2024, 6, 15)}},
        {"display date late in the day",
         {{13, Day(2024, 6, 15) + 0.99999}},
         std::pair{Day(2024, 6, 15), Day(2024, 6, 15)}},
        {"display date 0 is no date", {{13, 0.0}}, std::nullopt},
        {"UTC date alone decides nothing", {{63, jun15noon}}, std::nullopt},
        {"window", {{51, 2.0}, {52, 401769.0}}, std::pair<std::int64_t, std::int64_t>{2, 401769}},
        {"window over the display date",
         {{13, jun15noon}, {51, 45000.25}, {52, 45010.75}},
         std::pair<std::int64_t, std::int64_t>{45000, 45010}},
        {"window of one moment", {{51, jun15noon}, {52, jun15noon}}, std::pair{Day(2024, 6, 15), Day(2024, 6, 15)}},
        {"window start only", {{13, jun15noon}, {51, 45000.0}}, std::pair{Day(2024, 6, 15), Day(2024, 6, 15)}},
        {"window reversed",
         {{13, jun15noon}, {51, 45010.0}, {52, 45000.0}},
         std::pair{Day(2024, 6, 15), Day(2024, 6, 15)}},
        {"window of zeros", {{13, jun15noon}, {51, 0.0}, {52, 0.0}}, std::pair{Day(2024, 6, 15), Day(2024, 6, 15)}},
        {"window out of range", {{51, 2.0}, {52, 1e12}}, std::nullopt},
    };
    for (const Case& c : cases) {
        DrawProperties p;
        for (const auto& [number, value] : c.set) p.Set(number, value);
        const std::optional<DaySpan> span = p.DateSpan();
        ASSERT_EQ(span.has_value(), c.span.has_value()) << c.name;
        if (span) {
            EXPECT_EQ(span->first, c.span->first) << c.name;
            EXPECT_EQ(span->last, c.span->second) << c.name;
        }
    }
}

// The test chart with four small land squares in its deep water, each limited in time:
// one removed at the end of January 2024, one laid from July 2024, one in place every
// winter (November to March) and one with malformed dates.
constexpr double kSquareLat = 50.03;
struct Square {
    std::uint32_t id;
    double lon;
    std::vector<Attribute> dates;
};
const Square kSquares[] = {
    {101, 0.056, {{kAttrDATEND, "20240131"}}},
    {102, 0.068, {{kAttrDATSTA, "20240701"}}},
    {103, 0.080, {{kAttrPERSTA, "--1101"}, {kAttrPEREND, "--0331"}}},
    {104, 0.092, {{kAttrDATSTA, "2024-07-01"}, {kAttrDATEND, "20241399"}, {kAttrPERSTA, "--13"}}},
};

DatasetPtr DatedDataset() {
    auto d = std::make_shared<Dataset>(*MakeDataset());
    for (const Square& s : kSquares)
        d->objects.push_back(MakeObject(s.id, 71, Primitive::Area,
                                        Box(s.lon - 0.003, kSquareLat - 0.003, s.lon + 0.003, kSquareLat + 0.003),
                                        s.dates));
    return d;
}

struct Chart {
    std::shared_ptr<ChartQuery> query;
    ViewTransform view;
};

Chart MakeChart() {
    testsupport::EnsureGuiApplication();
    Chart c;
    TGeoProjectionInit init;
    const UnitPoint centre = U(0.05, 50.05);
    init.scale = 100000;
    init.centreLon = centre.lon;
    init.centreLat = centre.lat;
    init.densityX = init.densityY = 3780;
    c.view = ViewTransform(init, 0.0, 400, 400);
    c.query = std::make_shared<ChartQuery>(MakeDatabase({DatedDataset()}));
    c.query->SetCover(c.view.WindowRectToGeoRect(QRectF(0, 0, 400, 400)));
    c.query->SetScaleRange(83333, 100000);
    EXPECT_EQ(c.query->Execute(), S_OK);
    return c;
}

// Which squares a pass draws and picking finds with these properties, by id.
std::vector<std::uint32_t> DrawnSquares(const Chart& c, const DrawProperties& properties) {
    QImage image(400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    RenderRequest r;
    r.view = c.view;
    r.properties = properties;
    EXPECT_EQ(RenderChart(painter, {c.query.get()}, r), S_OK);
    const QRgb land = r.colours[LANDA] & 0xFFFFFF;
    std::vector<std::uint32_t> drawn;
    for (const Square& s : kSquares) {
        const QPointF at = c.view.PositionToWindow(U(s.lon, kSquareLat));
        const bool painted = (image.pixel(at.toPoint()) & 0xFFFFFF) == land;
        bool picked = false;
        for (const VisibleObject& v : VisibleObjectsAround({c.query.get()}, c.view, properties, at, 3.0))
            picked = picked || v.object->id == s.id;
        EXPECT_EQ(painted, picked) << "square " << s.id << ": picking must find what is drawn";
        if (painted) drawn.push_back(s.id);
    }
    return drawn;
}

TEST(ObjectDatesTest, DrawingAndPickingFollowTheDisplayDate) {
    const Chart chart = MakeChart();
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> set;
        std::vector<std::uint32_t> drawn;
    };
    auto at = [](int y, int m, int d) { return static_cast<double>(Day(y, m, d)) + 0.5; };
    const Case cases[] = {
        {"no date: everything", {}, {101, 102, 103, 104}},
        {"January 2024", {{13, at(2024, 1, 15)}}, {101, 103, 104}},
        {"last day of the removed one", {{13, at(2024, 1, 31)}}, {101, 103, 104}},
        {"February 2024", {{13, at(2024, 2, 1)}}, {103, 104}},
        {"June 2024", {{13, at(2024, 6, 30)}}, {104}},
        {"July 2024", {{13, at(2024, 7, 1)}}, {102, 104}},
        {"December 2024", {{13, at(2024, 12, 24)}}, {102, 103, 104}},
        {"window of all time-limited objects",
         {{13, at(2024, 6, 30)}, {51, 2.0}, {52, 401769.0}},
         {101, 102, 103, 104}},
        {"window of a summer voyage", {{13, at(2024, 1, 15)}, {51, at(2024, 6, 20)}, {52, at(2024, 7, 2)}}, {102, 104}},
    };
    for (const Case& c : cases) {
        DrawProperties p;
        for (const auto& [number, value] : c.set) p.Set(number, value);
        EXPECT_EQ(DrawnSquares(chart, p), c.drawn) << c.name;
    }
}

}  // namespace
