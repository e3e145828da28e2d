// A view with more than one chart database draws the datasets of every database that
// covers the view (regression: the queries of several databases lost their datasets
// when no reordering was needed, and nothing but the base layer was drawn).
#include <filesystem>

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "MapViewTestSupport.h"

namespace {

using namespace viewtest;

TEST(MapViewDatabasesTest, SecondDatabaseKeepsTheFirstDrawn) {
    DemoFolder folder;
    ASSERT_TRUE(folder.Ok());
    // A second database, covering the same water, under another name.
    const std::filesystem::path copy = folder.Path() / "Charts" / "Harbour.db";
    std::filesystem::copy_file(folder.Path() / "Charts" / "Demo.db", copy);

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
        auto second = std::make_shared<chartengine::GeoDatabase>();
        std::string error;
        ASSERT_TRUE(SUCCEEDED(second->OpenFile(copy.string(), &error))) << error;
        ASSERT_EQ(view.LoadDatabases("0", second, second->Info(), false), S_OK);
        const geodesy::UnitPoint centre = Deg(-19.975, -40.49);
        view.SetView(25000.0, centre.lon, centre.lat, 0.0, 0);
        view.EndUpdate(false);
        ASSERT_EQ(view.DatabaseNames().size(), 2u);
        ASSERT_GT(Recorder::Instance().WaitForViewChanged(centre.lon, centre.lat), 0);

        QImage target(640, 480, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&target);
            view.Paint(&painter);
        }
        QPoint land;
        ASSERT_TRUE(view.PositionToPixel(Deg(-19.950, -40.48), &land));
        const QRgb expected = view.ColourTable()[chartengine::LANDA];
        EXPECT_EQ(qRgb(qRed(target.pixel(land)), qGreen(target.pixel(land)), qBlue(target.pixel(land))),
                  qRgb(qRed(expected), qGreen(expected), qBlue(expected)));

        EXPECT_TRUE(manager.RemoveView(27));
        view.UnInit();
    }
    manager.UnInit();
}

}  // namespace
