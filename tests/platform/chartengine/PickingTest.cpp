#include <gtest/gtest.h>

#include "platform/chartengine/Picking.h"
#include "tests/platform/chartengine/DrawTestSupport.h"

using namespace chartengine;
using namespace drawtest;

namespace {

struct View {
    std::shared_ptr<ChartQuery> query;
    ViewTransform transform;
};

View MakeView(double rotation) {
    View v;
    TGeoProjectionInit init;
    const UnitPoint c = U(0.05, 50.05);
    init.scale = 50000;
    init.centreLon = c.lon;
    init.centreLat = c.lat;
    init.densityX = init.densityY = 3780;
    v.transform = ViewTransform(init, rotation, 800, 800);
    v.query = std::make_shared<ChartQuery>(MakeDatabase({MakeDataset()}));
    v.query->SetCover(v.transform.WindowRectToGeoRect(QRectF(0, 0, 800, 800)));
    v.query->SetScaleRange(41666, 50000);
    v.query->Execute();
    return v;
}

TEST(PickingTest, PickAtTheBuoyReturnsItWithItsAttributesFirst) {
    for (double rotation : {0.0, 30.0, 200.0}) {
        View v = MakeView(rotation);
        DrawProperties props;
        const QPointF at = v.transform.PositionToWindow(U(kBuoyLon, kBuoyLat));
        const auto found = VisibleObjectsAround({v.query.get()}, v.transform, props, at, 10.0);
        ASSERT_GE(found.size(), 2u) << rotation;  // the buoy and the deep area under it
        EXPECT_EQ(found.front().object->classCode, 17);
        EXPECT_EQ(found.front().dataset->header.cellName, "ZZ4TEST1");
        EXPECT_EQ(AttributeText(*found.front().object, 116), "No 1 Test");
        EXPECT_EQ(AttributeList(*found.front().object, 75), std::vector<int>{3});
        EXPECT_EQ(found.back().object->classCode, 42);
    }
}

TEST(PickingTest, RadiusCategoryAndFilter) {
    View v = MakeView(0.0);
    DrawProperties props;
    const QPointF at = v.transform.PositionToWindow(U(kBuoyLon, kBuoyLat));
    EXPECT_TRUE(VisibleObjectsAround({v.query.get()}, v.transform, props, at, 0.0).empty());
    props.Set(10, 0);  // Base: the buoy is not shown, so it is not picked
    for (const auto& o : VisibleObjectsAround({v.query.get()}, v.transform, props, at, 10.0))
        EXPECT_NE(o.object->classCode, 17);
    props.Set(10, 2);
    FunctionFilter onlyAreas([](const Dataset&, const ChartObject& o) {
        return o.primitive == Primitive::Area ? FilterAnswer::Draw : FilterAnswer::Skip;
    });
    v.query->SetFilter(&onlyAreas);
    for (const auto& o : VisibleObjectsAround({v.query.get()}, v.transform, props, at, 10.0))
        EXPECT_EQ(o.object->primitive, Primitive::Area);
}

TEST(PickingTest, LightsInViewCarryTheirAttributes) {
    View v = MakeView(0.0);
    const auto lights = LightsInView({v.query.get()}, v.transform, DrawProperties{}, QRectF(0, 0, 800, 800));
    ASSERT_EQ(lights.size(), 1u);
    const LightInView& l = lights.front();
    EXPECT_EQ(l.colours, std::vector<int>{3});
    EXPECT_EQ(l.character, 2);
    EXPECT_DOUBLE_EQ(l.sector1.value(), 90.0);
    EXPECT_DOUBLE_EQ(l.sector2.value(), 270.0);
    EXPECT_EQ(l.signalGroup, "(2)");
    EXPECT_DOUBLE_EQ(l.period.value(), 6.0);
    EXPECT_FALSE(l.range.has_value());
    EXPECT_TRUE(QRectF(0, 0, 800, 800).contains(l.pixel));
}

}  // namespace
