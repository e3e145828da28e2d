#include <cmath>
#include <cstddef>

#include <gtest/gtest.h>

#include "platform/chartengine/Projection.h"
#include "platform/geodesy/Geodesy.h"

using namespace chartengine;

namespace {

TGeoProjectionInit Init(double lat, double lon, std::uint32_t scale, std::int32_t density = 4000) {
    TGeoProjectionInit init;
    const UnitPoint c = geodesy::ToUnits({lat, lon});
    init.scale = scale;
    init.centreLon = c.lon;
    init.centreLat = c.lat;
    init.densityX = init.densityY = density;
    return init;
}

TEST(ProjectionTest, ParameterRecordLayout) {
    EXPECT_EQ(offsetof(TGeoProjectionInit, scale), 0u);
    EXPECT_EQ(offsetof(TGeoProjectionInit, centreLon), 4u);
    EXPECT_EQ(offsetof(TGeoProjectionInit, centreLat), 8u);
    EXPECT_EQ(offsetof(TGeoProjectionInit, value1), 12u);
    EXPECT_EQ(offsetof(TGeoProjectionInit, value2), 16u);
    EXPECT_EQ(offsetof(TGeoProjectionInit, densityX), 20u);
    EXPECT_EQ(offsetof(TGeoProjectionInit, densityY), 24u);
}

TEST(ProjectionTest, MercatorOnTheEllipsoid) {
    // World Mercator northings of WGS 84 (published values of the projection).
    EXPECT_NEAR(MercatorY(0.0), 0.0, 1e-6);
    EXPECT_NEAR(MercatorY(60.0 * M_PI / 180.0), 8362698.548, 0.01);
    EXPECT_NEAR(MercatorY(-45.0 * M_PI / 180.0), -5591295.919, 0.01);
    for (double lat : {-80.0, -33.3, 0.0, 12.5, 38.9, 71.0})
        EXPECT_NEAR(InverseMercatorY(MercatorY(lat * M_PI / 180.0)) * 180.0 / M_PI, lat, 1e-9) << lat;
}

TEST(ProjectionTest, ScaleIsTrueAtTheCentre) {
    // One nautical mile east and north of the centre spans 1852 m x density / scale pixels.
    for (double lat : {0.0, 38.9, 60.0}) {
        const ViewTransform v(Init(lat, 10.0, 50000, 4000), 0.0, 1000, 1000);
        const double expected = 1852.0 * 4000.0 / 50000.0;
        const geodesy::LatLon east = geodesy::GreatCircleDirect({lat, 10.0}, 90.0, 1.0);
        const geodesy::LatLon north = geodesy::GreatCircleDirect({lat, 10.0}, 0.0, 1.0);
        const QPointF e = v.PositionToWindow(geodesy::ToUnits(east));
        const QPointF n = v.PositionToWindow(geodesy::ToUnits(north));
        EXPECT_NEAR(e.x() - 500.0, expected, expected * 0.005) << lat;
        EXPECT_NEAR(500.0 - n.y(), expected, expected * 0.005) << lat;
    }
}

TEST(ProjectionTest, RotatedViewsRoundTripWithinOnePixel) {
    const double rotations[] = {0.0, 30.0, 90.0, 225.0, 359.0};
    const QPointF pixels[] = {{0, 0}, {1919, 0}, {960, 540}, {17, 1079}, {1919, 1079}, {1234.5, 321.25}};
    for (double r : rotations) {
        const ViewTransform v(Init(38.95, -76.4, 200000), r, 1920, 1080);
        for (const QPointF& p : pixels) {
            const QPointF back = v.PositionToWindow(v.WindowToPosition(p));
            EXPECT_LE(std::hypot(back.x() - p.x(), back.y() - p.y()), 1.0) << "rotation " << r;
            const QPointF viaMercator = v.MercatorToWindow(v.WindowToMercator(p).x(), v.WindowToMercator(p).y());
            EXPECT_NEAR(viaMercator.x(), p.x(), 1e-6);
        }
    }
}

TEST(ProjectionTest, RotationTurnsNorthAsTheNorthArrowShows) {
    // At 90 degrees east points up and north points to the left of the picture.
    const ViewTransform v(Init(50.0, 0.0, 50000), 90.0, 800, 600);
    const QPointF north = v.PositionToWindow(geodesy::ToUnits({50.01, 0.0}));
    const QPointF east = v.PositionToWindow(geodesy::ToUnits({50.0, 0.01}));
    EXPECT_LT(north.x(), 390.0);
    EXPECT_NEAR(north.y(), 300.0, 1.0);
    EXPECT_LT(east.y(), 290.0);
    EXPECT_NEAR(east.x(), 400.0, 1.0);
}

TEST(ProjectionTest, WindowRectToGeoRect) {
    struct Case {
        const char* name;
        double lat, lon, rotation;
        bool crosses;
    };
    const Case cases[] = {{"plain", 38.9, -76.4, 0.0, false},
                          {"rotated", 38.9, -76.4, 45.0, false},
                          {"antimeridian", -17.0, 179.99, 0.0, true}};
    for (const Case& c : cases) {
        const ViewTransform v(Init(c.lat, c.lon, 100000), c.rotation, 800, 600);
        const GeoRect g = v.WindowRectToGeoRect(QRectF(0, 0, 800, 600));
        EXPECT_EQ(g.CrossesAntimeridian(), c.crosses) << c.name;
        for (const QPointF& corner :
             {QPointF(0, 0), QPointF(800, 0), QPointF(0, 600), QPointF(800, 600), QPointF(400, 300)})
            EXPECT_TRUE(g.Contains(v.WindowToPosition(corner))) << c.name;
    }
}

TEST(ProjectionTest, UnusableParametersAreCorrected) {
    GeoProjection p;
    TGeoProjectionInit init;  // scale 0, density 0
    EXPECT_FALSE(p.SetParameters(init));
    EXPECT_EQ(p.Parameters().scale, 1u);
    EXPECT_GT(p.PixelsPerMetre(), 0.0);
}

TEST(ProjectionTest, ScreenDensityFromGeometry) {
    // A 19-inch 4:3 screen of 1600 pixels: 15.2 inches wide.
    EXPECT_NEAR(PixelsPerMetreFromScreen(19.0, 4.0, 3.0, 1600), 1600.0 / (15.2 * 0.0254), 1e-6);
    EXPECT_EQ(PixelsPerMetreFromScreen(0.0, 4.0, 3.0, 1600), 0.0);
}

}  // namespace
