// The docking conning window offscreen: its controls by name, its shape from the region
// picture, the readouts from the own-ship state, the wind unit and reference switches,
// the skin of each colour scheme, the keys, and a drag that draws its outline into the
// chart frame's bitmap and nowhere else.
#include "sensors/TDockingForm.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "frame/core/SkinArchive.h"
#include "platform/widgets/AngularGauge.h"
#include "platform/widgets/LedArrow.h"
#include "platform/widgets/ValueDisplay.h"
#include "platform/widgets/WindArrow.h"
#include "platform/win/ProgramFolder.h"
#include "sensors/OwnShipState.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/WidgetApplication.h"

namespace {

// The own-ship state and the window's hooks are globals shared by the tests, so both are reset
// before and after each one. The skin archive is located here but not installed: a test that wants
// a skinned window calls InstallSkins, and one that doesn't sees the program folder without it.
class TDockingFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A QWidget needs a QApplication, which can't be made beside an existing GUI-less one.
        // Skipping in SetUp keeps the test body from running.
        if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "another test made a GUI-less application";
        ResetOwnShipState();
        DockingWindowHooks = DockingWindowLinks{};
        const auto assets = platform::AssetsFolder();
        ASSERT_TRUE(assets.has_value());
        shipped = *assets / kSkinArchiveName;
        ASSERT_TRUE(std::filesystem::exists(shipped)) << "assets/osv2.dat is made by tools/mkskins";
    }
    void TearDown() override {
        // The tests install lambdas that capture their own locals by reference. Those locals are
        // gone once the body returns, so the hooks must be emptied before another form can call
        // them.
        DockingWindowHooks = DockingWindowLinks{};
        ResetOwnShipState();
    }
    // Copies the archive into this test's own program folder. A form made before the call has no
    // skin yet and picks it up at a later show.
    void InstallSkins() {
        std::filesystem::copy_file(shipped, folder.Path() / kSkinArchiveName,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    template <class T>
    T* Child(TDockingForm& f, const char* name) {
        // findChild matches both the object name and the type T, so a control that was renamed or
        // changed class gives null. The check is an EXPECT because ASSERT can't be used in a
        // function that returns a value; the null therefore reaches the caller.
        T* c = f.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // gtest builds a new fixture for each test, so an archive installed by one test is not there
    // for the next.
    testsupport::TempProgramFolder folder{"zavivu-conning"};
    std::filesystem::path shipped;
};

TEST_F(TDockingFormTest, ControlsByNameAndTheShapeOfTheSkin) {
    InstallSkins();
    TDockingForm f;
    EXPECT_EQ(f.objectName(), QStringLiteral("TDockingForm"));
    EXPECT_EQ(f.size(), QSize(280, 553));
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    // The returned pointers are dropped on purpose: the expectation inside Child is the whole
    // check.
    for (const char* name : {"iHdt", "iRot", "iSog", "iTransBow", "iTransStern", "iWind"}) Child<ValueDisplay>(f, name);
    for (const char* name :
         {"iLedForward", "iLedBackward", "iLedStbdBow", "iLedPortBow", "iLedStbdStern", "iLedPortStern"})
        Child<LedArrow>(f, name);
    Child<AngularGauge>(f, "sRot");
    Child<WindArrow>(f, "sArrow");
    Child<QLabel>(f, "imgCentre");
    EXPECT_EQ(Child<QLabel>(f, "iLabel1")->text(), QStringLiteral("HDT"));
    EXPECT_EQ(Child<QLabel>(f, "iLabel2")->text(), QStringLiteral("T"));
    EXPECT_EQ(f.sArrow->toolTip(), QStringLiteral("Click to toggle True / Relative"));
    EXPECT_EQ(f.iLabel2->toolTip(), f.sArrow->toolTip());
    EXPECT_EQ(f.iWind->toolTip(), QStringLiteral("Click to toggle m/s / knots / Beaufort"));
    EXPECT_EQ(f.iWind->Unit(), QStringLiteral(" m/s"));
    EXPECT_EQ(f.iHdt->Unit(), QStringLiteral("\u00B0"));
    EXPECT_EQ(f.iRot->Decimals(), 0);
    EXPECT_EQ(f.sRot->Label(), QStringLiteral("ROT"));
    EXPECT_EQ(f.sRot->SecondLabel(), QString()) << "the gauge's scale is in degrees a minute";
    EXPECT_EQ(f.iRot->Unit(), QStringLiteral("\u00B0/min"));
    // The ends of the scale lie 280 degrees apart with 90 midway between them, and the angle falls
    // as the rate rises.
    EXPECT_DOUBLE_EQ(f.sRot->AngleOf(-320), 230);
    EXPECT_DOUBLE_EQ(f.sRot->AngleOf(320), -50);
    // -1 means no wind picture has been chosen, which holds until an Update of the visible window
    // picks one.
    EXPECT_EQ(f.WindArrowIndex(), -1);
    EXPECT_FALSE(f.RelativeWind());
    EXPECT_EQ(f.Unit(), WindUnit::MetresPerSecond);
    // Three colour schemes with eight wind pictures each. The wind test below meets the same
    // picture at 2, 10 and 18.
    EXPECT_EQ(f.ImageList.size(), 24u);
    for (const QImage& arrow : f.ImageList) EXPECT_FALSE(arrow.isNull());

    // The window is the skin's rounded panel: not its white corners, nor the strip below.
    const QRegion mask = f.mask();
    // An empty mask contains no point, so the EXPECT_FALSE probes below would pass for nothing.
    // The test stops here instead.
    ASSERT_FALSE(mask.isEmpty());
    EXPECT_EQ(mask, f.WindowRegion());
    EXPECT_TRUE(mask.contains(QPoint(140, 300)));
    // Paired with the (14, 1) probe below: the same column is inside the panel at mid-height and
    // outside it at the rounded corner.
    EXPECT_TRUE(mask.contains(QPoint(14, 265)));
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(14, 1)));
    EXPECT_FALSE(mask.contains(QPoint(140, 545)));
    EXPECT_FALSE(mask.contains(QPoint(275, 300)));
}

TEST_F(TDockingFormTest, RegionFromBitmapKeepsRunsThatAreNotNearlyWhite) {
    QImage bitmap(8, 3, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    bitmap.setPixel(1, 0, qRgb(0, 0, 0));
    bitmap.setPixel(2, 0, qRgb(0, 0, 0));
    bitmap.setPixel(5, 0, qRgb(245, 245, 245));  // within 10 of white: transparent
    // White in two channels is not enough: a pixel is transparent when all three lie within the
    // tolerance. The limit itself counts as within, so 245 drops out and 244 stays.
    bitmap.setPixel(6, 0, qRgb(255, 244, 255));  // one channel 11 away: part of the window
    // The last pixel of the last row: a run that is still open at the right edge has to be closed
    // there, or it would be lost.
    bitmap.setPixel(7, 2, qRgb(10, 200, 10));
    const QRegion r = RegionFromBitmap(bitmap, qRgb(255, 255, 255), 10);
    // Pixels 1 and 2 of the top row join into one run two wide, the white middle row adds nothing,
    // and each run is one pixel high.
    QRegion expected;
    expected += QRect(1, 0, 2, 1);
    expected += QRect(6, 0, 1, 1);
    expected += QRect(7, 2, 1, 1);
    EXPECT_EQ(r, expected);
    // A null picture gives an empty region rather than an error, which is what leaves the window
    // unshaped when there is no skin.
    EXPECT_TRUE(RegionFromBitmap(QImage(), qRgb(255, 255, 255), 10).isEmpty());
}

TEST_F(TDockingFormTest, WithoutTheArchiveTheWindowStaysRectangular) {
    TDockingForm f;
    EXPECT_TRUE(f.mask().isEmpty());
    f.show();
    EXPECT_TRUE(f.mask().isEmpty());
    EXPECT_TRUE(f.imgCentre->pixmap().isNull());
    OwnShipState.heading1 = 45;
    // The readouts work without a skin; what stays empty is the pictures, here the centre image
    // and the wind arrow.
    f.Update();
    EXPECT_EQ(f.iHdt->Text(), QStringLiteral("45.0\u00B0"));
    EXPECT_TRUE(f.sArrow->Picture().isNull());
    // The skin is looked for when the window is shown, so it has to be hidden first for the next
    // show to find the new archive.
    f.hide();
    // An archive that arrives later (seeded into an older program folder) shapes it at the next show.
    InstallSkins();
    f.show();
    EXPECT_FALSE(f.mask().isEmpty());
    EXPECT_FALSE(f.imgCentre->pixmap().isNull());
}

TEST_F(TDockingFormTest, ReadoutsFollowTheOwnShipWhileVisible) {
    InstallSkins();
    TDockingForm f;
    // Set while the window is hidden. Update must leave the readout at its initial 0.0, and the
    // same heading appears as 123.4 once the window is visible.
    OwnShipState.heading1 = 123.44f;
    f.Update();
    EXPECT_EQ(f.iHdt->Text(), QStringLiteral("0.0\u00B0")) << "hidden: nothing shown";
    f.show();

    // One row per direction of movement. The speeds are signed but their texts are not: -1.26
    // reads "1.3", and the side is told by the lamps. The status bits agree with the signs: 0x4,
    // 0x10 and 0x80 go with ahead, bow to starboard and stern to port, while 0x8, 0x20 and 0x40 go
    // with the opposite three.
    struct Case {
        const char* name;
        float longitudinal, bow, stern, rate;
        std::int32_t status;
        const char* sog;
        const char* bowText;
        const char* sternText;
        std::array<bool, 6> leds;  // forward, backward, stbd bow, port bow, stbd stern, port stern
    } cases[] = {
        {"ahead, turning to starboard",
         6.04f,
         1.26f,
         -1.26f,
         30,
         0x4 | 0x10 | 0x80,
         "6.0",
         "1.3",
         "1.3",
         {true, false, true, false, false, true}},
        {"astern, turning to port",
         -2.5f,
         -0.4f,
         0.4f,
         -20,
         0x8 | 0x20 | 0x40,
         "2.5",
         "0.4",
         "0.4",
         {false, true, false, true, true, false}},
    };
    for (const Case& c : cases) {
        OwnShipState.longitudinalSpeed = c.longitudinal;
        OwnShipState.transverseSpeed = c.bow;
        OwnShipState.sternTransverseSpeed = c.stern;
        OwnShipState.rateOfTurn = c.rate;
        OwnShipState.statusWord = c.status;
        f.Update();
        EXPECT_EQ(f.iHdt->Text(), QStringLiteral("123.4\u00B0")) << c.name;
        EXPECT_EQ(f.iSog->Text(), QString::fromUtf8(c.sog)) << c.name;
        EXPECT_EQ(f.iTransBow->Text(), QString::fromUtf8(c.bowText)) << c.name;
        EXPECT_EQ(f.iTransStern->Text(), QString::fromUtf8(c.sternText)) << c.name;
        // Must keep the order of Case::leds, since the two arrays are compared by index.
        const LedArrow* leds[] = {f.iLedForward, f.iLedBackward,  f.iLedStbdBow,
                                  f.iLedPortBow, f.iLedStbdStern, f.iLedPortStern};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(leds[i]->IsActive(), c.leds[static_cast<std::size_t>(i)]) << c.name << i;
        EXPECT_DOUBLE_EQ(f.iRot->Value(), c.rate) << c.name;
        // The coloured section runs from the lower value to the higher, so zero is its start when
        // turning to starboard and its end when turning to port: 30 gives 0 to 30 in green, -20
        // gives -20 to 0 in red.
        if (c.rate > 0) {
            EXPECT_DOUBLE_EQ(f.sRot->SectionFrom(), 0) << c.name;
            EXPECT_DOUBLE_EQ(f.sRot->SectionTo(), c.rate) << c.name;
            EXPECT_EQ(f.sRot->SectionColour(), f.SkinGreen()) << c.name;
        } else {
            EXPECT_DOUBLE_EQ(f.sRot->SectionFrom(), c.rate) << c.name;
            EXPECT_DOUBLE_EQ(f.sRot->SectionTo(), 0) << c.name;
            EXPECT_EQ(f.sRot->SectionColour(), f.SkinRed()) << c.name;
        }
    }
    // Day skin: red 255, green 240, their sum the readouts' colour.
    EXPECT_EQ(f.SkinRed(), QColor(255, 0, 0));
    EXPECT_EQ(f.SkinGreen(), QColor(0, 240, 0));
    EXPECT_EQ(f.iSog->FontColour(), QColor(255, 240, 0));
    EXPECT_EQ(f.iLedForward->ActiveColour(), f.SkinGreen());
    EXPECT_EQ(f.iLedPortStern->ActiveColour(), f.SkinRed());
}

TEST_F(TDockingFormTest, WindPictureUnitsAndReference) {
    InstallSkins();
    int scheme = 0;
    // Captured by reference, so assigning to scheme later in the test changes what the form reads
    // at its next Update.
    DockingWindowHooks.colourScheme = [&] { return scheme; };
    TDockingForm f;
    f.show();
    OwnShipState.trueWindSpeed = 9.5f;
    OwnShipState.trueWindDirection = 30;
    OwnShipState.relativeWindSpeed = 12.0f;
    OwnShipState.relativeWindAngle = 90;
    // The true wind direction is taken against this course: 30 - 10 = 20 degrees off the bow,
    // drawn as 360 - 20 = 340.
    CourseUsed = 10;
    f.Update();
    EXPECT_EQ(f.WindArrowIndex(), 2) << "9.5 m/s shows picture 2";
    EXPECT_EQ(f.sArrow->Picture().size(), f.ImageList[2].size());
    EXPECT_EQ(f.iWind->Text(), QStringLiteral("9.5 m/s"));
    EXPECT_DOUBLE_EQ(f.sArrow->Angle(), 340);

    struct Step {
        const char* name;
        const char* text;
    } steps[] = {{"knots, no decimals from 10", "18 kn"}, {"Beaufort", "5.0 B"}, {"back to m/s", "9.5 m/s"}};
    // Each click moves to the next unit and rewrites the text at once, without an Update. 9.5 m/s
    // is about 18.5 knots, shown as "18" since decimals are dropped from 10 upwards, and falls in
    // Beaufort force 5.
    for (const Step& s : steps) {
        f.iWindClick();
        EXPECT_EQ(f.iWind->Text(), QString::fromUtf8(s.text)) << s.name;
    }
    EXPECT_EQ(f.Unit(), WindUnit::MetresPerSecond);

    // The arrow and the "T" label switch to the relative wind and back.
    f.sArrowClick();
    EXPECT_TRUE(f.RelativeWind());
    EXPECT_EQ(f.iLabel2->text(), QStringLiteral("R"));
    EXPECT_EQ(f.iWind->Text(), QStringLiteral("12 m/s"));
    // The relative angle is already measured from the bow, so the course plays no part: 360 - 90 =
    // 270.
    EXPECT_DOUBLE_EQ(f.sArrow->Angle(), 270);
    EXPECT_EQ(f.WindArrowIndex(), 2) << "the picture goes by the true wind";
    // The label and the arrow flip the same flag, so a click on one undoes a click on the other.
    f.iLabel2Click();
    EXPECT_FALSE(f.RelativeWind());
    EXPECT_EQ(f.iLabel2->text(), QStringLiteral("T"));

    // Dusk and night: their skin, colours and arrow group.
    struct Scheme {
        int scheme, level, arrow;
        QColor labels;
    } schemes[] = {{1, 6, 10, QColor(206, 103, 0)}, {2, 8, 18, QColor(255, 128, 64)}, {0, 10, 2, Qt::black}};
    for (const Scheme& s : schemes) {
        scheme = s.scheme;
        f.Update();
        EXPECT_EQ(f.SkinScheme(), s.scheme);
        const int red = static_cast<int>(s.level * 255 * 0.1), green = static_cast<int>(s.level * 240 * 0.1);
        EXPECT_EQ(f.SkinYellow(), QColor(red, green, 0)) << s.scheme;
        EXPECT_EQ(f.iWind->FontColour(), f.SkinYellow()) << s.scheme;
        EXPECT_EQ(f.iLabel1->palette().color(QPalette::WindowText), s.labels) << s.scheme;
        EXPECT_EQ(f.WindArrowIndex(), s.arrow) << s.scheme;
        EXPECT_FALSE(f.imgCentre->pixmap().isNull()) << s.scheme;
    }
}

TEST_F(TDockingFormTest, ShowHideAndKeys) {
    InstallSkins();
    int arranged = 0, released = 0;
    std::vector<int> forwarded;
    DockingWindowHooks.mainWindowFrame = [] { return QRect(100, 50, 1200, 900); };
    DockingWindowHooks.arrangeFloatingPanels = [&] { ++arranged; };
    DockingWindowHooks.releaseConningButton = [&] { ++released; };
    DockingWindowHooks.forwardKey = [&](QKeyEvent* e) { forwarded.push_back(e->key()); };
    TDockingForm f;
    f.show();
    // The window's bottom edge sits on the main window's: 50 + 900 - 553 = 397.
    EXPECT_EQ(f.pos(), QPoint(100, 50 + 900 - 553)) << "at the main window's bottom left";
    EXPECT_EQ(arranged, 1);

    // QDialog would close on Escape by default. Here the key goes to the forwardKey hook like any
    // key the window has no use for, and the window stays open.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&f, &escape);
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    QApplication::sendEvent(&f, &plus);
    EXPECT_TRUE(f.isVisible()) << "Escape is the main window's";
    EXPECT_EQ(forwarded, (std::vector<int>{Qt::Key_Escape, Qt::Key_Plus}));

    // F4 is handled by the window itself: it hides, releases the conning button and has the panels
    // arranged again, and the key is not forwarded, so the count stays at 2.
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(&f, &f4);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(released, 1);
    EXPECT_EQ(arranged, 2);
    EXPECT_EQ(forwarded.size(), 2u);
    // Closing keeps the shape for the next show.
    EXPECT_FALSE(f.mask().isEmpty());
}

TEST_F(TDockingFormTest, DragDrawsItsOutlineIntoTheFrameBitmap) {
    InstallSkins();
    QWidget box;
    box.setGeometry(0, 0, 800, 600);
    QImage frame(800, 600, QImage::Format_ARGB32_Premultiplied);
    // The two fills tell the pixels apart later: blue is an untouched frame, green was copied back
    // from the chart, and anything else belongs to the outline.
    frame.fill(qRgb(0, 0, 200));
    QImage chart(800, 600, QImage::Format_ARGB32_Premultiplied);
    chart.fill(qRgb(0, 150, 0));
    DockingWindowHooks.dragCanvas = [&] { return DockingDragCanvas{&box, &frame, &chart}; };

    TDockingForm f;
    f.show();
    // Moved after the show, because showing can place the window itself. The expected positions
    // below all count from (100, 20).
    f.move(100, 20);
    const QImage before = frame;
    // The outline follows the bounds of the shaped region, not the full window, so its offset
    // inside the window goes into each expected rectangle.
    const QRect shape = f.WindowRegion().boundingRect();
    ASSERT_FALSE(shape.isEmpty());

    // The local point is worked out from the global one at each call, as Qt does for real events.
    // sendEvent delivers at once, so the results can be checked on the next line.
    auto mouse = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        const QPoint local = f.imgCentre->mapFromGlobal(global);
        QMouseEvent e(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(f.imgCentre, &e);
    };
    const QPoint press = f.imgCentre->mapToGlobal(QPoint(140, 300));
    mouse(QEvent::MouseButtonPress, press, Qt::LeftButton);
    EXPECT_EQ(frame, before) << "a press alone draws nothing";

    mouse(QEvent::MouseMove, press + QPoint(40, 30), Qt::LeftButton);
    // Window position plus drag distance: (100, 20) + (40, 30) = (140, 50), then the region's own
    // offset.
    const QRect first(QPoint(140, 50) + shape.topLeft(), shape.size());
    EXPECT_EQ(f.DragOutline(), first);
    EXPECT_EQ(f.pos(), QPoint(100, 20)) << "the window moves at the release only";
    // Counts the pixels on the top edge that are no longer blue. Chart pixels copied back count
    // too, so this tells where the frame was touched, not what colour the outline has.
    auto drawn = [&](const QRect& r) {
        int n = 0;
        for (int x = r.left(); x <= r.right(); ++x) n += frame.pixel(x, r.top()) != qRgb(0, 0, 200);
        return n;
    };
    // A dashed edge: some pixels drawn, some not; nothing inside.
    EXPECT_GT(drawn(first), first.width() / 4);
    EXPECT_LT(drawn(first), first.width());
    EXPECT_EQ(frame.pixel(first.center()), qRgb(0, 0, 200));

    // The distance is measured from the press and not from the previous move, so the outline lands
    // at (160, 100).
    mouse(QEvent::MouseMove, press + QPoint(60, 80), Qt::LeftButton);
    const QRect second(QPoint(160, 100) + shape.topLeft(), shape.size());
    EXPECT_EQ(f.DragOutline(), second);
    // The first outline is gone: where it was (and the second is not) the chart shows again.
    const QPoint oldEdge(first.left() + 5, first.top());
    EXPECT_FALSE(second.adjusted(-1, -1, 1, 1).contains(oldEdge));
    // Green and not blue: the outline is erased by copying from the chart picture, not by
    // restoring what the frame held before.
    EXPECT_EQ(frame.pixel(oldEdge), qRgb(0, 150, 0));
    EXPECT_GT(drawn(second), 0);

    // The release erases the last outline and moves the window by the whole distance. The held
    // buttons are empty because the left one is already up.
    mouse(QEvent::MouseButtonRelease, press + QPoint(60, 80), Qt::NoButton);
    EXPECT_EQ(f.pos(), QPoint(160, 100));
    EXPECT_TRUE(f.DragOutline().isNull());
    for (int x = second.left(); x <= second.right(); ++x)
        ASSERT_NE(frame.pixel(x, second.top()), qRgb(0, 0, 0)) << "no outline left at x " << x;
    EXPECT_EQ(frame.pixel(second.left() + 3, second.top()), qRgb(0, 150, 0));
}

// With no dragCanvas hook there is nowhere to draw, so no outline is kept, yet the release must
// still move the window: (10, 10) + (20, 5) = (30, 15).
TEST_F(TDockingFormTest, DragWithoutAChartFrameOnlyMovesTheWindow) {
    TDockingForm f;
    f.show();
    f.move(10, 10);
    const QPoint press = f.imgCentre->mapToGlobal(QPoint(50, 50));
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(50, 50), press, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.imgCentre, &down);
    // A move event names no button that changed; the held left button in the next argument is what
    // marks it as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 55), press + QPoint(20, 5), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(f.imgCentre, &move);
    EXPECT_TRUE(f.DragOutline().isNull());
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(70, 55), press + QPoint(20, 5), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(f.imgCentre, &up);
    EXPECT_EQ(f.pos(), QPoint(30, 15));
}

}  // namespace
