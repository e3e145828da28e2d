#include "chartdisplay/ChartFrame.h"

#include <functional>

#include <gtest/gtest.h>

#include "FakeChartView.h"
#include "TestApp.h"
#include "chartdisplay/OverlayColors.h"

namespace {

class ChartFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetDisplayGlobals();
        SetInitialOverlayColours();
        OverlayColors[22] = RgbToTColor(255, 0, 0);
        StartupComplete = true;
        ScreenWidth = 800;
        ScreenHeight = 600;
        PixelsPerMile = 100.0f;
        frame.Resize(QSize(800, 600));
        frame.SetMainView(&view);
        frame.scaleDenominator = 50000.0f;
        frame.scaleStep = 8;
        frame.items.ownPositionKnown = true;
        frame.items.shipSign = true;
        frame.ownShip.position1 = view.centre;  // pixel (400, 300)
        frame.RefreshOwnShipPixel();
    }

    static QRect Rect(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

    FakeChartView view;
    ChartFrame frame;
};

TEST_F(ChartFrameTest, FirstFrameOnNewPictureIsWholeThenOnlyOwnShipBoxAndPreviousBounds) {
    frame.RenderChartPicture();
    EXPECT_EQ(frame.ComposeChartFrame(true), Rect(0, 0, 800, 600));

    // The own-ship box (x-20, y-20, x+40, y+20) holds its rings and vector end.
    EXPECT_EQ(frame.ComposeChartFrame(true), Rect(380, 280, 440, 320));

    // The ship moves 50 px east: the old place is copied too, to erase it.
    frame.ownShip.position1.lon += 50 * 1000;
    frame.RefreshOwnShipPixel();
    EXPECT_EQ(frame.ComposeChartFrame(true), Rect(380, 280, 490, 320));
    EXPECT_EQ(frame.ComposeChartFrame(true), Rect(430, 280, 490, 320));
}

TEST_F(ChartFrameTest, FrameWithoutNewDataThatDrawsNothingCopiesThePreviousBoundsAgain) {
    frame.RenderChartPicture();
    frame.ComposeChartFrame(true);
    frame.ComposeChartFrame(true);
    frame.items.ownPositionKnown = false;
    EXPECT_EQ(frame.ComposeChartFrame(false), Rect(380, 280, 440, 320));
    EXPECT_EQ(frame.ComposeChartFrame(false), Rect(380, 280, 440, 320));
}

TEST_F(ChartFrameTest, ItemsAreDrawnIntoTheFrameNotIntoTheChartBitmap) {
    frame.RenderChartPicture();
    frame.ComposeChartFrame(true);
    const QColor ship = QColor(255, 0, 0);
    // A point on the 12-px ring right of the ship.
    bool ringInFrame = false, ringInChart = false;
    for (int x = 410; x <= 414; ++x) {
        ringInFrame |= frame.FrameBitmap().pixelColor(x, 300) == ship;
        ringInChart |= frame.ChartBitmap().pixelColor(x, 300) == ship;
    }
    EXPECT_TRUE(ringInFrame);
    EXPECT_FALSE(ringInChart);
    // After the ship moves away, the frame shows the chart there again.
    frame.ownShip.position1.lon += 100 * 1000;
    frame.RefreshOwnShipPixel();
    frame.ComposeChartFrame(true);
    for (int x = 410; x <= 414; ++x) EXPECT_EQ(frame.FrameBitmap().pixelColor(x, 300), QColor(200, 200, 200)) << x;
}

// The window changes size (shown by the window system, a panel closed): until the view
// has drawn the picture of the new size, the last one stays where its positions now lie
// and the next tick draws the ship on it, however long that picture takes.
TEST_F(ChartFrameTest, AfterAResizeTheNextTickDrawsTheItemsOnTheLastPicture) {
    frame.RenderChartPicture();
    frame.ComposeChartFrame(true);
    ChartPictureReady = false;
    ChartRepaintRequested = false;
    OverlayRedrawPending = false;
    frame.Resize(QSize(820, 640));
    view.centrePixel = {410, 320};
    const int paints = view.paintCalls;
    const DisplayTickResult r = frame.RunDisplayTick(false);
    EXPECT_EQ(r.picturesRendered, 0);
    EXPECT_EQ(r.framesComposed, 1);
    EXPECT_EQ(view.paintCalls, paints);
    const QImage& shown = frame.FrameBitmap();
    bool ring = false;
    for (int x = 420; x <= 424; ++x) ring |= shown.pixelColor(x, 320) == QColor(255, 0, 0);
    EXPECT_TRUE(ring) << "no own ship after the resize";
    EXPECT_EQ(shown.pixelColor(15, 25), QColor(200, 200, 200)) << "the last picture is not kept";
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::black)) << "outside the last picture";
    // The picture of the new size replaces it whole.
    OverlayRedrawPending = true;
    frame.RunDisplayTick(false);
    EXPECT_EQ(frame.FrameBitmap().pixelColor(5, 5), QColor(200, 200, 200));
}

TEST_F(ChartFrameTest, TwoRedrawRequestsBeforeATickGiveOneRedraw) {
    OverlayRedrawPending = true;
    OverlayRedrawPending = true;
    ChartRepaintRequested = false;
    const int before = view.paintCalls;
    const DisplayTickResult first = frame.RunDisplayTick(false);
    EXPECT_EQ(first.picturesRendered, 1);
    EXPECT_EQ(first.framesComposed, 1);
    EXPECT_EQ(view.paintCalls, before + 1);
    EXPECT_FALSE(OverlayRedrawPending);
    EXPECT_EQ(frame.RunDisplayTick(false).picturesRendered, 0);
}

TEST_F(ChartFrameTest, StaticLayerClearsTheRequestEvenWhenItSetsItAgainLater) {
    int layerCalls = 0;
    frame.SetStaticLayer([&](QPainter&) {
        ++layerCalls;
        EXPECT_FALSE(OverlayRedrawPending);
    });
    OverlayRedrawPending = true;
    ChartRepaintRequested = false;
    frame.RunDisplayTick(false);
    EXPECT_EQ(layerCalls, 1);
}

TEST_F(ChartFrameTest, NothingIsRenderedOrComposedBeforeStartUpCompletes) {
    StartupComplete = false;
    frame.RenderChartPicture();
    EXPECT_EQ(view.paintCalls, 0);
    EXPECT_TRUE(frame.ComposeChartFrame(true).isNull());
    EXPECT_TRUE(ChartPaintSuspended);
    ChartPictureReady = true;
    OverlayRedrawPending = true;
    EXPECT_EQ(frame.RunDisplayTick(false).picturesRendered, 0);
    EXPECT_EQ(view.paintCalls, 0);
    StartupComplete = true;
    frame.RenderChartPicture();
    EXPECT_FALSE(ChartPaintSuspended);
}

TEST_F(ChartFrameTest, NewChartPictureTakesTheRequestedRotationAndEndsThePendingMove) {
    frame.autoFollow.viewChangePending = true;
    frame.autoFollow.requestedRotation = 35.0f;
    ChartPictureReady = true;
    ChartRepaintRequested = false;
    int takeOvers = 0;
    const DisplayTickResult r = frame.RunDisplayTick(false, [&] { ++takeOvers; });
    EXPECT_EQ(takeOvers, 1);
    EXPECT_EQ(r.picturesRendered, 1);
    EXPECT_FALSE(frame.autoFollow.viewChangePending);
    EXPECT_FLOAT_EQ(frame.chartRotation, 35.0f);
}

TEST_F(ChartFrameTest, CurvedVectorDrawsWithoutChangingTheOwnShipRateOfTurn) {
    frame.items.curvedVector = true;
    frame.ownShip.sog1 = 12.0f;
    frame.ownShip.cog1 = 0.0f;
    frame.ownShip.heading1 = 0.0f;
    frame.ownShip.headingFresh = 10;
    frame.ownShip.rateOfTurn = 60.0f;
    frame.RenderChartPicture();
    frame.ComposeChartFrame(true);
    EXPECT_FLOAT_EQ(frame.ownShip.rateOfTurn, 60.0f);
    // A starboard turn: vector pixels right of the heading line, none to its left.
    int right = 0, left = 0;
    for (int y = 150; y < 285; ++y)  // above the ship's rings and beam line
        for (int x = 300; x < 500; ++x)
            if (frame.FrameBitmap().pixelColor(x, y) == QColor(255, 0, 0)) {
                if (x > 402)
                    ++right;
                else if (x < 398)
                    ++left;
            }
    EXPECT_GT(right, 20);
    EXPECT_EQ(left, 0);
}

struct BoundsCase {
    const char* name;
    bool open;
    RedrawRect before;
    RedrawRect add;
    RedrawRect expected;
};

TEST(ExtendRedrawBounds, FirstRectangleUnclippedLaterOnesMergedAndClipped) {
    const BoundsCase cases[] = {
        {"first taken unclipped", false, {1, 1, 2, 2}, {-5, -6, 900, 700}, {-5, -6, 900, 700}},
        {"merge inside", true, {10, 10, 20, 20}, {5, 12, 15, 30}, {5, 10, 20, 30}},
        {"merge clipped to screen", true, {10, 10, 20, 20}, {-5, -6, 900, 700}, {0, 0, 800, 600}},
    };
    for (const BoundsCase& c : cases) {
        ResetDisplayGlobals();
        ScreenWidth = 800;
        ScreenHeight = 600;
        RedrawBoundsOpen = c.open;
        RedrawBounds = c.before;
        ExtendRedrawBounds(c.add.left, c.add.top, c.add.right, c.add.bottom);
        EXPECT_EQ(RedrawBounds, c.expected) << c.name;
        EXPECT_TRUE(RedrawBoundsOpen) << c.name;
    }
}

}  // namespace

// A view whose picture can be shown as it is: the frame takes it without copying, and
// the static layer (when it has something to draw) never draws into the view's picture.
TEST_F(ChartFrameTest, SharedPictureIsTakenWithoutCopyAndNeverDrawnOn) {
    struct SharingView : FakeChartView {
        QImage picture;
        QImage wrongFormat;
        bool SharedPicture(QImage& out) const override {
            out = wrongFormat.isNull() ? picture : wrongFormat;
            return true;
        }
    } sharing;
    sharing.picture = QImage(800, 600, kFrameFormat);
    sharing.picture.fill(Qt::darkCyan);
    frame.SetMainView(&sharing);
    bool layerWanted = false;
    frame.SetStaticLayer([](QPainter& p) { p.fillRect(QRect(0, 0, 10, 10), Qt::red); }, [&] { return layerWanted; });

    struct Case {
        const char* name;
        bool layer;
        bool shared;  // the chart bitmap is the view's pixels
    };
    for (const Case c : {Case{"nothing to draw: shared", false, true}, Case{"static layer: own copy", true, false}}) {
        layerWanted = c.layer;
        OverlayRedrawPending = true;
        ASSERT_TRUE(frame.RenderChartPicture()) << c.name;
        EXPECT_FALSE(OverlayRedrawPending) << c.name;
        EXPECT_EQ(frame.ChartBitmap().constBits() == sharing.picture.constBits(), c.shared) << c.name;
        EXPECT_EQ(sharing.picture.pixel(5, 5), QColor(Qt::darkCyan).rgb())
            << c.name << ": the view's picture was drawn on";
        EXPECT_EQ(frame.ChartBitmap().pixel(5, 5), c.layer ? QColor(Qt::red).rgb() : QColor(Qt::darkCyan).rgb())
            << c.name;
        ASSERT_FALSE(frame.ComposeChartFrame(true).isNull());
        EXPECT_EQ(frame.FrameBitmap().pixel(700, 500), QColor(Qt::darkCyan).rgb()) << c.name;
    }
    // Every picture with the static layer goes into the same buffer of the frame's own,
    // also after a picture taken as it is; the view's picture is still never drawn on.
    const uchar* own = frame.ChartBitmap().constBits();
    for (const bool layer : {true, false, true, true}) {
        layerWanted = layer;
        ASSERT_TRUE(frame.RenderChartPicture());
        EXPECT_EQ(frame.ChartBitmap().constBits() == own, layer);
        EXPECT_EQ(frame.ChartBitmap().pixel(5, 5), layer ? QColor(Qt::red).rgb() : QColor(Qt::darkCyan).rgb());
    }
    EXPECT_EQ(sharing.picture.pixel(5, 5), QColor(Qt::darkCyan).rgb());
    EXPECT_EQ(sharing.paintCalls, 0);

    // A picture in another format is painted, not taken.
    sharing.wrongFormat = QImage(800, 600, QImage::Format_RGB32);
    sharing.wrongFormat.fill(Qt::darkCyan);
    ASSERT_TRUE(frame.RenderChartPicture());
    EXPECT_EQ(sharing.paintCalls, 1);
    EXPECT_EQ(frame.ChartBitmap().format(), kFrameFormat);
}

// A new picture the view copied for the frame off the display tick is taken over as it
// is: the static layer goes on that copy, the buffer it replaces goes back to the view for
// its next copy, and the view's own picture is never drawn on. A repaint without a new
// picture copies the shared picture into the buffer the frame now owns.
TEST_F(ChartFrameTest, APictureCopiedForTheFrameIsTakenOverAndItsBufferKept) {
    struct CopyingView : FakeChartView {
        QImage picture, copy, returned;
        bool SharedPicture(QImage& out) const override {
            out = picture;
            return true;
        }
        bool TakePicture(QImage& out) override {
            if (copy.isNull()) return false;
            out = std::move(copy);
            copy = QImage();
            return true;
        }
        void ReturnPicture(QImage&& buffer) override { returned = std::move(buffer); }
    } copying;
    const auto newPicture = [&](QColor colour) {
        copying.picture = QImage(800, 600, kFrameFormat);
        copying.picture.fill(colour);
        copying.copy = copying.picture.copy();
        return copying.copy.constBits();
    };
    frame.SetMainView(&copying);
    frame.SetStaticLayer([](QPainter& p) { p.fillRect(QRect(0, 0, 10, 10), Qt::red); }, [] { return true; });
    const uchar* ownBefore = frame.ChartBitmap().constBits();

    const uchar* copied = newPicture(Qt::darkCyan);
    ASSERT_TRUE(frame.RenderChartPicture());
    EXPECT_EQ(frame.ChartBitmap().constBits(), copied);
    EXPECT_EQ(frame.ChartBitmap().pixel(5, 5), QColor(Qt::red).rgb());
    EXPECT_EQ(copying.picture.pixel(5, 5), QColor(Qt::darkCyan).rgb()) << "the view's picture was drawn on";
    EXPECT_EQ(copying.returned.constBits(), ownBefore);
    ASSERT_FALSE(frame.ComposeChartFrame(true).isNull());
    EXPECT_EQ(frame.FrameBitmap().pixel(700, 500), QColor(Qt::darkCyan).rgb());

    // The view changed its picture without a copy for the frame (a repaint): the shared
    // picture goes into the frame's buffer, with the static layer drawn once.
    copying.picture.fill(Qt::darkYellow);
    ASSERT_TRUE(frame.RenderChartPicture());
    EXPECT_EQ(frame.ChartBitmap().constBits(), copied);
    EXPECT_EQ(frame.ChartBitmap().pixel(700, 500), QColor(Qt::darkYellow).rgb());
    EXPECT_EQ(frame.ChartBitmap().pixel(5, 5), QColor(Qt::red).rgb());

    // The next copy replaces it, and the buffer before goes back.
    const uchar* next = newPicture(Qt::darkBlue);
    ASSERT_TRUE(frame.RenderChartPicture());
    EXPECT_EQ(frame.ChartBitmap().constBits(), next);
    EXPECT_EQ(copying.returned.constBits(), copied);
    ASSERT_FALSE(frame.ComposeChartFrame(true).isNull());
    EXPECT_EQ(frame.FrameBitmap().pixel(700, 500), QColor(Qt::darkBlue).rgb());
    EXPECT_EQ(copying.paintCalls, 0);
}

// The take-over works out the extent, scale and lights from the view's conversions, which
// follow the picture taken. A newer picture the drawing thread finishes while the take-over
// works is not shown under values worked out for the one before: the tick shows the picture
// it took, and the next take-over the newer one.
TEST_F(ChartFrameTest, ATickShowsThePictureItsTakeOverWorkedWith) {
    struct DrawingView : FakeChartView {
        int finished = 0;  // the newest picture of the drawing thread
        int shown = 0;     // the picture the conversions are of
        bool copyWaiting = false;
        static QColor Colour(int n) { return n == 1 ? Qt::darkCyan : Qt::darkBlue; }
        QImage Picture() const {
            QImage image(800, 600, kFrameFormat);
            image.fill(Colour(finished));
            return image;
        }
        void Finish() {
            ++finished;
            copyWaiting = true;
        }
        bool TakePicture(QImage& out) override {
            if (!copyWaiting) return false;
            copyWaiting = false;
            shown = finished;
            out = Picture();
            return true;
        }
        bool SharedPicture(QImage& out) const override {
            out = Picture();
            return true;
        }
    } drawing;
    frame.SetMainView(&drawing);
    drawing.Finish();
    int workedWith = 0;
    const auto takeOver = [&] {
        frame.TakeChartPicture();
        workedWith = drawing.shown;
        if (drawing.finished == 1) drawing.Finish();  // the next picture is done meanwhile
    };
    ChartPictureReady = true;
    ASSERT_EQ(frame.RunDisplayTick(false, takeOver).picturesRendered, 1);
    EXPECT_EQ(workedWith, 1);
    EXPECT_EQ(QColor(frame.ChartBitmap().pixel(700, 500)), DrawingView::Colour(1))
        << "the tick showed a newer picture than the one its extent and lights are of";

    ChartPictureReady = true;  // the newer picture's notice
    ASSERT_EQ(frame.RunDisplayTick(false, takeOver).picturesRendered, 1);
    EXPECT_EQ(workedWith, 2);
    EXPECT_EQ(QColor(frame.ChartBitmap().pixel(700, 500)), DrawingView::Colour(2));
}

// A frame after new own-ship data puts the chart back only where the last frame drew its
// items; everything that changes the chart bitmap makes the next frame put back all of it.
TEST_F(ChartFrameTest, FramePutsBackTheLastItemsAndTheWholeChartAfterTheChartChanged) {
    struct SharingView : FakeChartView {
        QImage picture;
        bool SharedPicture(QImage& out) const override {
            out = picture;
            return true;
        }
    } sharing;
    const auto picture = [](QColor colour) {
        QImage image(800, 600, kFrameFormat);
        image.fill(colour);
        return image;
    };
    sharing.picture = picture(Qt::darkCyan);
    frame.SetMainView(&sharing);
    const auto at = [&](int x, int y) { return QColor(frame.FrameBitmap().pixel(x, y)); };
    const auto ringAt = [&](int x) {
        for (int dx = 0; dx <= 4; ++dx)
            if (at(x + dx, 300) == QColor(255, 0, 0)) return true;
        return false;
    };
    ASSERT_TRUE(frame.RenderChartPicture());
    ASSERT_FALSE(frame.ComposeChartFrame(true).isNull());
    ASSERT_TRUE(ringAt(410));

    // The global bounds are forgotten between two frames: the items of the last frame
    // are still erased.
    RedrawBounds = {};
    RedrawBoundsOpen = false;
    frame.ownShip.position1.lon += 200 * 1000;
    frame.RefreshOwnShipPixel();
    frame.ComposeChartFrame(true);
    EXPECT_FALSE(ringAt(410));
    EXPECT_EQ(at(412, 300), QColor(Qt::darkCyan));
    EXPECT_TRUE(ringAt(610));

    struct Change {
        const char* name;
        std::function<void()> apply;
        QColor expected;  // far from the own ship afterwards
    };
    const Change changes[] = {
        {"new chart picture",
         [&] {
             sharing.picture = picture(Qt::darkYellow);
             frame.RenderChartPicture();
             RedrawBounds = {};  // the frame itself knows that all of it is stale
         },
         Qt::darkYellow},
        {"drawn on the chart bitmap",
         [&] {
             QPainter painter(&frame.ChartBitmapForDrawing());
             painter.fillRect(QRect(0, 0, 100, 100), Qt::magenta);
         },
         Qt::magenta},
    };
    for (const Change& c : changes) {
        c.apply();
        ASSERT_FALSE(frame.ComposeChartFrame(true).isNull()) << c.name;
        EXPECT_EQ(at(50, 50), c.expected) << c.name;
        EXPECT_TRUE(ringAt(610)) << c.name;
    }
}
