// The background drawing thread end to end with the demo chart: a new picture is
// reported with code 1 then code 2 and painted; requests during a pass merge into one
// more pass; a picture of a stale view is never reported; a stop ends a long pass.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QPainter>

#include "MapViewTestSupport.h"
#include "chartview/IRadarOverlay.h"
#include "chartview/MapViewSearches.h"
#include "chartview/TMapLightDisplay.h"
#include "platform/win/Trace.h"

using namespace viewtest;
using namespace chartengine;

namespace {

class MapViewBackgroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        ASSERT_TRUE(engine.Open(folder.Path() / "Charts" / "Demo.db"));
        Recorder::Instance().Clear();
        Configure(view, window, engine, manager, true);
    }
    // Shows the demo harbour and waits for its first picture.
    void ShowHarbour() {
        const geodesy::UnitPoint c = Deg(-19.98, -40.50);
        view.SetView(20000.0, c.lon, c.lat, 0.0, 0);
        // The report of this view's picture, not of a pass the fixture's set-up asked for.
        ASSERT_GE(Recorder::Instance().WaitForViewChanged(c.lon, c.lat), 0);
        WaitIdle();
        Recorder::Instance().Clear();
    }
    void WaitIdle() { WaitBackgroundIdle(view); }

    DemoFolder folder;
    Engine engine;
    MapManager manager;
    MapWindow window{800, 600};
    GatedView view;
};

QRgb PixelAt(const QImage& image, const MapView& view, double lon, double lat) {
    QPoint p;
    EXPECT_TRUE(view.PositionToPixel(Deg(lon, lat), &p));
    return image.pixel(p);
}

bool SameColour(QRgb a, QRgb b) { return qRed(a) == qRed(b) && qGreen(a) == qGreen(b) && qBlue(a) == qBlue(b); }

TEST_F(MapViewBackgroundTest, NewPictureIsReportedThenPaintedWithLandAndWater) {
    const geodesy::UnitPoint centre = Deg(-19.98, -40.50);
    view.SetView(20000.0, centre.lon, centre.lat, 0.0, 0);
    ASSERT_TRUE(Recorder::Instance().WaitFor(2, 1));
    const std::vector<Event> events = Recorder::Instance().Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].code, 1);
    EXPECT_EQ(events[0].v1, 1);
    EXPECT_EQ(events[1].code, 2);
    EXPECT_EQ(events[1].v1, 20000);
    EXPECT_EQ(events[1].v2, centre.lon);
    EXPECT_EQ(events[1].v3, centre.lat);

    QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::magenta);
    {
        QPainter painter(&target);
        EXPECT_EQ(view.Paint(&painter), 0);
    }
    const chartengine::ColourTable colours = view.ColourTable();
    EXPECT_TRUE(SameColour(PixelAt(target, view, -19.950, -40.48), colours[LANDA]));
    const QRgb water = PixelAt(target, view, -20.015, -40.482);
    bool isDepthColour = false;
    for (ColourToken t : {DEPIT, DEPVS, DEPMS, DEPMD, DEPDW})
        isDepthColour = isDepthColour || SameColour(water, colours[t]);
    EXPECT_TRUE(isDepthColour) << std::hex << water;
}

TEST_F(MapViewBackgroundTest, RequestsDuringOnePassGiveExactlyOneMorePass) {
    ShowHarbour();
    view.armed = true;
    view.Refresh();
    ASSERT_TRUE(view.entered.Wait(10000));
    for (int i = 0; i < 10; ++i) view.Refresh();
    view.release.Set();
    ASSERT_TRUE(Recorder::Instance().WaitFor(1, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Recorder::Instance().Count(1), 2);  // the held pass and one merged pass
    // The thread goes idle after its last report; on a loaded machine that may take a while.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (view.IsBackgroundBusy() && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(view.IsBackgroundBusy());
}

TEST_F(MapViewBackgroundTest, PanDuringPassDropsTheStalePicture) {
    ShowHarbour();
    view.armed = true;
    view.Refresh();
    ASSERT_TRUE(view.entered.Wait(10000));
    const geodesy::UnitPoint moved = Deg(-20.00, -40.49);
    for (int i = 0; i < 10; ++i) view.SetView(20000.0 + i, moved.lon, moved.lat, 0.0, 0);
    view.release.Set();
    ASSERT_TRUE(Recorder::Instance().WaitFor(1, 1));
    // The new area is reported after its picture; then a pause in which a second picture
    // or report of the stale pass would show up.
    ASSERT_TRUE(Recorder::Instance().WaitFor(2, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Recorder::Instance().Count(1), 1);
    ASSERT_EQ(Recorder::Instance().Count(2), 1);
    for (const Event& e : Recorder::Instance().Events())
        if (e.code == viewevent::kViewChanged) {
            EXPECT_EQ(e.v1, 20009);
            EXPECT_EQ(e.v2, moved.lon);
            EXPECT_EQ(e.v3, moved.lat);
        }
}

TEST_F(MapViewBackgroundTest, StopDuringLongPassReturnsWithinBound) {
    ShowHarbour();
    view.slow = true;
    view.armed = true;
    view.Refresh();
    ASSERT_TRUE(view.entered.Wait(10000));
    view.release.Set();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(view.SetParameter(viewparam::kBackgroundDrawing, 0) == S_OK);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(MapView::kStopWaitMs));
    EXPECT_FALSE(view.IsBackgroundDrawing());
    EXPECT_EQ(Recorder::Instance().Count(1), 0);  // the abandoned pass is never shown
    // The thread can be started again.
    view.SetParameter(viewparam::kBackgroundDrawing, 1);
    EXPECT_TRUE(view.IsBackgroundDrawing());
}

TEST_F(MapViewBackgroundTest, APassWhileTheSymbolizationsAreReplacedIsNeitherShownNorABoundaryFailure) {
    ShowHarbour();
    std::mutex mutex;
    std::vector<std::string> traces;
    const platform::TraceSink previous = platform::SetTraceSink([&](std::string_view line) {
        std::lock_guard lock(mutex);
        traces.emplace_back(line);
    });
    view.SetParameter(viewparam::kDatabaseBoundaries, 1);
    WaitIdle();
    Recorder::Instance().Clear();
    // The manager's new symbol size while a pass runs: the old symbolizations go and the
    // next pass starts before the new ones come.
    view.armed = true;
    view.Refresh();
    ASSERT_TRUE(view.entered.Wait(10000));
    view.ReleaseSymbolizations();
    view.Refresh();
    view.release.Set();
    ASSERT_TRUE(Recorder::Instance().WaitFor(1, 1)) << "the held pass";
    WaitIdle();
    EXPECT_EQ(Recorder::Instance().Count(1), 1) << "no empty sea shown for the charted harbour";
    view.PutObject(kObjectColourMapSource, engine.symbolization);
    view.PutObject(kObjectSymbolization, engine.symbolization);
    ASSERT_TRUE(Recorder::Instance().WaitFor(1, 2)) << "the new symbolization brings the picture";
    WaitIdle();
    platform::SetTraceSink(previous);
    for (const std::string& line : traces) EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;

    QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&target);
        EXPECT_EQ(view.Paint(&painter), 0);
    }
    EXPECT_TRUE(SameColour(PixelAt(target, view, -19.950, -40.48), view.ColourTable()[LANDA]));
}

TEST_F(MapViewBackgroundTest, PaintWhileSizesDifferPaintsNothing) {
    ShowHarbour();
    window.SetClientSize(900, 700);
    QImage target(900, 700, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::magenta);
    {
        QPainter painter(&target);
        view.Paint(&painter);  // also wakes the thread for the new size
    }
    EXPECT_EQ(target.pixel(10, 10), QColor(Qt::magenta).rgb());
    ASSERT_TRUE(Recorder::Instance().WaitFor(1, 1));
    EXPECT_EQ(view.FrontPicture().size(), QSize(900, 700));
}

// After the window shrank the pictures are drawn at its new size, so the front picture
// is handed out as it is: a larger picture would be cut to size (copied) each time.
TEST_F(MapViewBackgroundTest, AfterTheWindowShrankTheFrontPictureIsHandedOutWithoutACopy) {
    ShowHarbour();
    // A second pass, so that both pictures (shown and drawn into) exist at the old size.
    view.Refresh();
    ASSERT_TRUE(Recorder::Instance().WaitFor(1, 1));
    WaitIdle();
    Recorder::Instance().Clear();
    window.SetClientSize(700, 500);
    view.Refresh();
    ASSERT_TRUE(Recorder::Instance().WaitFor(1, 1));
    WaitIdle();
    const QImage first = view.FrontPicture();
    ASSERT_EQ(first.size(), QSize(700, 500));
    EXPECT_EQ(view.FrontPicture().constBits(), first.constBits());
}

// A new picture is shown only when it is taken (by the display tick through FrontPicture,
// or painted): until then a click is converted on the picture the navigator sees, while
// the readers of the newest picture's record convert with that picture's own positions.
TEST_F(MapViewBackgroundTest, ConversionsChangeWhenANewPictureIsTakenRecordReadersUseTheirOwn) {
    const geodesy::UnitPoint harbour = Deg(-19.98, -40.50);
    const geodesy::UnitPoint north = Deg(-19.98, -40.40);
    const QPoint centre(400, 300);
    const std::vector<std::pair<const char*, std::function<void()>>> takers = {
        {"FrontPicture", [&] { ASSERT_FALSE(view.FrontPicture().isNull()); }},
        {"Paint",
         [&] {
             QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
             QPainter painter(&target);
             view.Paint(&painter);
         }},
        {"TakeHostPicture", [&] {
             QImage copy;
             ASSERT_TRUE(view.TakeHostPicture(copy));
         }}};
    view.KeepHostCopies(true);
    for (const auto& [name, take] : takers) {
        SCOPED_TRACE(name);
        const auto drawAt = [&](geodesy::UnitPoint at) {
            Recorder::Instance().Clear();
            view.SetView(20000.0, at.lon, at.lat, 0.0, 0);
            ASSERT_TRUE(Recorder::Instance().WaitFor(viewevent::kPicture, 1));
            WaitIdle();
        };
        drawAt(north);
        take();
        QPoint shown;
        ASSERT_TRUE(view.PositionToPixel(harbour, &shown));
        ASSERT_FALSE(window.ClientRect().contains(shown)) << "the harbour lies off the picture shown";
        drawAt(harbour);

        QPoint pixel;
        ASSERT_TRUE(view.PositionToPixel(harbour, &pixel));
        EXPECT_EQ(pixel, shown) << "converted with a picture not shown yet";
        geodesy::UnitPoint clicked;
        ASSERT_TRUE(view.PixelToPosition(centre.x(), centre.y(), &clicked));
        EXPECT_NEAR(geodesy::UnitsToDegrees(clicked.lat), -40.40, 0.0005);

        ChartDatabasePtr database;
        Guid dataset{};
        EXPECT_EQ(view.GetDatasetAt(harbour, &database, &dataset), S_OK);
        EXPECT_EQ(dataset, DatasetGuid("ZZ5DEMO1"));
        QPoint inRecord;
        ASSERT_TRUE(view.TakeState().canvas.PositionToPixel(harbour, &inRecord));
        EXPECT_EQ(inRecord, centre);

        take();
        ASSERT_TRUE(view.PositionToPixel(harbour, &pixel));
        EXPECT_EQ(pixel, centre);
    }
}

// Each picture brings what the host takes over with it, made on the drawing thread: the
// lights the host's own search finds in that picture, and a copy of its pixels the host
// may draw on, taken once; the buffer the host gives back carries a later copy.
TEST_F(MapViewBackgroundTest, EachPictureBringsItsLightsAndACopyForTheHost) {
    view.SetSymbolProperty(10, 2);  // display category Other, as the full display sets it
    // Every pass drawn before copies are asked for (the set-up's, the symbol property's)
    // is over: a copy such a pass made and nobody took would be written again before the
    // buffer the host gives back.
    ShowHarbour();
    view.SearchLightsWithPictures(2.0f, 300000);
    view.KeepHostCopies(true);
    const geodesy::UnitPoint beacon = Deg(-20.0, -40.5);
    view.SetView(20000.0, beacon.lon, beacon.lat, 0.0, 0);
    ASSERT_GE(Recorder::Instance().WaitForViewChanged(beacon.lon, beacon.lat), 0);
    WaitIdle();

    EXPECT_FALSE(view.PictureLights()) << "lights of a picture not yet shown";
    view.FrontPicture();
    const std::shared_ptr<const FoundLights> found = view.PictureLights();
    ASSERT_TRUE(found);
    std::vector<TMapLightDisplay> lights;
    std::vector<std::string> names;
    std::vector<geodesy::UnitPoint> positions;
    int count = 0, nameCount = 0;
    ASSERT_TRUE(view.GetLights(&lights, &count, &names, &positions, &nameCount, 2.0f));
    ASSERT_GT(count, 0);
    ASSERT_EQ(found->lights.size(), lights.size());
    for (std::size_t i = 0; i < lights.size(); ++i) {
        EXPECT_EQ(found->lights[i].pixelX, lights[i].pixelX) << i;
        EXPECT_EQ(found->lights[i].pixelY, lights[i].pixelY) << i;
        EXPECT_EQ(found->lights[i].sectorStart, lights[i].sectorStart) << i;
    }
    EXPECT_EQ(found->names, names);
    ASSERT_EQ(found->namePositions.size(), positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(found->namePositions[i].lon, positions[i].lon) << i;
        EXPECT_EQ(found->namePositions[i].lat, positions[i].lat) << i;
    }

    QImage copy;
    ASSERT_TRUE(view.TakeHostPicture(copy));
    const QImage front = view.FrontPicture();
    EXPECT_TRUE(copy.isDetached());
    EXPECT_NE(copy.constBits(), front.constBits());
    EXPECT_TRUE(copy == front);
    QImage again;
    EXPECT_FALSE(view.TakeHostPicture(again));

    const uchar* buffer = copy.constBits();
    view.ReturnHostBuffer(std::move(copy));
    Recorder::Instance().Clear();
    view.SetView(20000.0, beacon.lon + 2000, beacon.lat, 0.0, 0);
    ASSERT_TRUE(Recorder::Instance().WaitFor(1, 1));
    WaitIdle();
    QImage next;
    ASSERT_TRUE(view.TakeHostPicture(next));
    EXPECT_EQ(next.constBits(), buffer);
    EXPECT_TRUE(next == view.FrontPicture());

    // Beyond the scale the host asked lights for, and without copies asked for, a
    // picture brings neither.
    view.SearchLightsWithPictures(2.0f, 10000);
    view.KeepHostCopies(false);
    Recorder::Instance().Clear();
    view.Refresh();
    ASSERT_TRUE(Recorder::Instance().WaitFor(1, 1));
    WaitIdle();
    EXPECT_FALSE(view.TakeHostPicture(next));
    view.FrontPicture();
    EXPECT_FALSE(view.PictureLights());
}

// A radar manager that records the order in which it is called.
class FakeRadar : public IRadarOverlay {
public:
    std::recursive_mutex& DrawingLock() override { return lock; }
    bool IsOverlayActive() const override { return false; }
    bool IsCanvasHandedOut() const override { return false; }
    void SetChartRepaintPending() override {}
    void UpdateColours(MapView&) override { ++colourUpdates; }
    void CaptureChartBackground(const QImage&) override {}
    void CaptureOverlayLayer(const QImage& front) override {
        // The completion step must hold the drawing lock when it hands over the picture.
        heldLock = lock.try_lock();
        if (heldLock) lock.unlock();
        captured = !front.isNull();
    }
    void DrawEchoes(QImage&) override {}
    std::recursive_mutex lock;
    std::atomic<int> colourUpdates{0};
    std::atomic<bool> captured{false};
    std::atomic<bool> heldLock{false};
};

TEST_F(MapViewBackgroundTest, CompletionHandsThePictureToTheRadarUnderItsLock) {
    FakeRadar radar;
    g_RadarOverlay = &radar;
    view.SetRadarOverlay(1);
    EXPECT_EQ(radar.colourUpdates, 1);
    ShowHarbour();
    EXPECT_TRUE(radar.captured);
    EXPECT_TRUE(radar.heldLock);  // recursive: the completion step's own hold
    view.SetParameter(viewparam::kBackgroundDrawing, 0);
    g_RadarOverlay = nullptr;
}

}  // namespace
