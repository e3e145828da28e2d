// End to end through the chart manager: Init with the default database (the demo
// chart), a view attached with AddView, SetView, and the picture reported and painted.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "MapViewTestSupport.h"

using namespace viewtest;
using namespace chartengine;

namespace {

TEST(MapViewManagerTest, AttachedViewDrawsTheDefaultDatabase) {
    DemoFolder folder;
    ASSERT_TRUE(folder.Ok());
    Recorder::Instance().Clear();
    MapManager manager;
    ASSERT_TRUE(manager.Init(""));
    MapWindow window(640, 480);
    {
        MapView view;
        view.SetCallback(RecordingCallback);
        view.BeginUpdate();
        ASSERT_EQ(view.Init(&window, 27), 1);
        TMapViewInitialValues values;
        ASSERT_TRUE(manager.AddView(&view, &values));
        view.EndUpdate(false);
        EXPECT_TRUE(view.IsConfigured());
        EXPECT_TRUE(view.IsBackgroundDrawing());
        ASSERT_EQ(view.DatabaseNames(), std::vector<std::string>{"Demo"});

        ASSERT_TRUE(Recorder::Instance().WaitFor(1, 1));  // the first picture after attaching
        const geodesy::UnitPoint centre = Deg(-19.975, -40.49);
        view.SetView(25000.0, centre.lon, centre.lat, 0.0, 0);
        const int changed = Recorder::Instance().WaitForViewChanged(centre.lon, centre.lat);
        ASSERT_GT(changed, 0);
        const std::vector<Event> events = Recorder::Instance().Events();
        EXPECT_EQ(events[changed - 1].code, 1);  // the picture first, then its area
        EXPECT_EQ(events[changed].v1, 25000);

        QImage target(640, 480, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&target);
            view.Paint(&painter);
        }
        QPoint land;
        ASSERT_TRUE(view.PositionToPixel(Deg(-19.950, -40.48), &land));
        const QRgb expected = view.ColourTable()[LANDA];
        EXPECT_EQ(qRgb(qRed(target.pixel(land)), qGreen(target.pixel(land)), qBlue(target.pixel(land))),
                  qRgb(qRed(expected), qGreen(expected), qBlue(expected)));

        EXPECT_TRUE(manager.RemoveView(27));
        EXPECT_FALSE(view.IsBackgroundDrawing());
        view.UnInit();
    }
    manager.UnInit();
}

}  // namespace
