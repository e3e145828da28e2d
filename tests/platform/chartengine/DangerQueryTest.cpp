#include <algorithm>

#include <gtest/gtest.h>

#include "platform/chartengine/DangerQuery.h"
#include "tests/platform/chartengine/DrawTestSupport.h"

using namespace chartengine;
using namespace drawtest;

namespace {

std::vector<std::uint16_t> Classes(const std::vector<DangerHit>& hits) {
    std::vector<std::uint16_t> out;
    for (const DangerHit& h : hits) out.push_back(h.object->classCode);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DangerQueryTest, ObjectsInsideThePolygonByClassAndDepth) {
    struct Case {
        const char* name;
        std::vector<UnitPoint> area;
        double safetyContour;
        std::vector<std::uint16_t> expected;
    };
    const Case cases[] = {
        // Deep water only: the 20..50 m area counts only with a deeper safety contour.
        {"deep water, 10 m", Box(0.075, 50.01, 0.08, 50.02), 10.0, {}},
        {"deep water, 30 m", Box(0.075, 50.01, 0.08, 50.02), 30.0, {42}},
        // Across the shallow strip to the coast: shallow area, coastline and land.
        {"towards the coast", Box(0.025, 50.01, 0.045, 50.02), 10.0, {30, 42, 71}},
        // Around the rock (VALSOU 2 m) in deep water.
        {"rock", Box(0.085, 50.075, 0.095, 50.085), 10.0, {153}},
        // A polygon wholly inside the land area still meets it.
        {"inside land", Box(0.005, 50.04, 0.01, 50.05), 10.0, {71}},
    };
    for (const Case& c : cases) {
        DangerQuery q;
        DangerFilter filter;
        filter.SetSafetyContour(c.safetyContour);
        filter.SetSafetyDepth(c.safetyContour);
        q.SetDatabase(MakeDatabase({MakeDataset()}));
        q.SetFilter(&filter);
        q.SetSearchArea(c.area);
        std::vector<DangerHit> hits;
        ASSERT_EQ(q.Search(hits), S_OK) << c.name;
        EXPECT_EQ(Classes(hits), c.expected) << c.name;
    }
}

TEST(DangerQueryTest, Refusals) {
    DangerQuery q;
    std::vector<DangerHit> hits;
    q.SetSearchArea(Box(0.0, 50.0, 0.1, 50.1));
    EXPECT_EQ(q.Search(hits), E_NOINTERFACE);
    q.SetDatabase(MakeDatabase({MakeDataset()}));
    q.SetSearchArea({U(0.0, 50.0), U(0.1, 50.1)});
    EXPECT_EQ(q.Search(hits), E_INVALIDARG);
    FunctionFilter stop([](const Dataset&, const ChartObject&) { return FilterAnswer::Stop; });
    q.SetFilter(&stop);
    q.SetSearchArea(Box(0.0, 50.0, 0.1, 50.1));
    EXPECT_EQ(q.Search(hits), E_ABORT);
}

TEST(DangerQueryTest, CautionAreaClasses) {
    for (std::uint16_t c : {4, 27, 112, 150, 152}) EXPECT_TRUE(IsCautionAreaClass(c)) << c;
    for (std::uint16_t c : {86, 153, 159, 42, 71}) EXPECT_FALSE(IsCautionAreaClass(c)) << c;
}

}  // namespace
