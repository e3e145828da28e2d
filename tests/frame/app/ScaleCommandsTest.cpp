// The main window's scale and scroll commands on recording views: the zoom buttons by
// mouse button, the presets, the scale panel and the scroll panel.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "FakeDisplayViews.h"
#include "chartdisplay/ScaleSteps.h"
#include "frame/app/MainLoop.h"
#include "platform/geodesy/Geodesy.h"

namespace {

using ScaleCommandsTest = RecordingViewsFixture;

// Each row sets a step, presses one button and reads what the main view recorded. A lower step is
// a larger scale: from 10, zooming in gives 9 and zooming out gives 11. Left and middle send the
// new scale with 0 as second value. Right sends the level's scale as second value, and only where
// RightZoomAllowed is set, though the step moves either way.
TEST_F(ScaleCommandsTest, ZoomButtonsByMouseButton) {
    constexpr std::uint32_t kLevelScale = ScaleSteps[16];  // the level's scale as second value
    constexpr std::uint32_t kNone = 0xFFFFFFFF;            // no scale set
    struct Case {
        const char* name;
        const char* button;
        Qt::MouseButton mouse;
        int step;
        bool rightAllowed;
        int wantStep;
        std::uint32_t wantScale, wantSecond;
        bool worldView;
    } cases[] = {
        {"in at step 0", "ZoomInBtn", Qt::LeftButton, 0, true, 0, kNone, 0, false},
        {"out at step 18", "ZoomOutBtn", Qt::LeftButton, 18, true, 18, kNone, 0, false},
        {"left in", "ZoomInBtn", Qt::LeftButton, 10, false, 9, ScaleSteps[9], 0, false},
        {"middle out", "ZoomOutBtn", Qt::MiddleButton, 10, false, 11, ScaleSteps[11], 0, false},
        {"right in, fit not allowing", "ZoomInBtn", Qt::RightButton, 10, false, 9, kNone, 0, false},
        {"right in", "ZoomInBtn", Qt::RightButton, 10, true, 9, ScaleSteps[9], kLevelScale, false},
        {"right out", "ZoomOutBtn", Qt::RightButton, 10, true, 11, ScaleSteps[11], kLevelScale, false},
        {"right out from 17: world view", "ZoomOutBtn", Qt::RightButton, 17, true, 18, ScaleSteps[18], 0, true},
        {"other button", "ZoomInBtn", Qt::BackButton, 10, true, 9, kNone, 0, false},
    };
    for (const Case& c : cases) {
        main.Clear();
        form->Scale.scaleStep = c.step;
        form->Scale.levelScaleStep = 16;
        form->RightZoomAllowed = c.rightAllowed;
        // The handler tells the mouse buttons apart, so a press is sent: click() would carry no
        // button.
        PressMouse(Control<QToolButton>(c.button), c.mouse);
        EXPECT_EQ(form->Scale.scaleStep, c.wantStep) << c.name;
        if (c.wantScale == kNone) {
            EXPECT_TRUE(main.scales.empty()) << c.name;
            EXPECT_EQ(main.pictures, 0) << c.name << ": nothing drawn";
        } else {
            ASSERT_EQ(main.scales.size(), 1u) << c.name;
            EXPECT_EQ(main.scales[0].first, c.wantScale) << c.name;
            EXPECT_EQ(main.scales[0].second, c.wantSecond) << c.name;
            EXPECT_EQ(main.pictures, 1) << c.name << ": one picture";
        }
        // The right press from 17 reaches the last step, 18, and shows the world: the view is
        // centred on latitude 6 and the set longitude, and the second value is 0 instead of the
        // level's scale. The other rows must leave the centre alone.
        if (c.worldView) {
            ASSERT_EQ(main.centredOn.size(), 1u) << c.name;
            EXPECT_EQ(main.centredOn[0].lat, geodesy::LatToUnits(6.0)) << c.name;
            EXPECT_EQ(main.centredOn[0].lon, geodesy::LonToUnits(form->WorldViewLongitude)) << c.name;
        } else {
            EXPECT_TRUE(main.centredOn.empty()) << c.name;
        }
    }

    // The step lowered without a picture is the one the next applied scale uses.
    main.Clear();
    form->Scale.scaleStep = 10;
    form->RightZoomAllowed = false;
    PressMouse(Control<QToolButton>("ZoomInBtn"), Qt::RightButton);
    // The list was cleared before the press, so exactly one scale here also proves that the press
    // itself sent none.
    form->ApplyChartScale(false);
    ASSERT_EQ(main.scales.size(), 1u);
    EXPECT_EQ(main.scales[0].first, ScaleSteps[9]);
}

// With Auto down and the own position known, the presets from 1:300000 to 1:3000 centre the view
// on the ship, while those from 1:20000000 to 1:1000000 leave the centre alone. PresetIndex counts
// in table order, from 0 for Wbtn to 7 for Gbtn, so the rows must keep their order.
TEST_F(ScaleCommandsTest, PresetsSetTheirStepAndOnlyTheLargerScalesComeToTheShip) {
    QToolButton* autoBtn = Control<QToolButton>("AutoBtn");
    autoBtn->setEnabled(true);
    autoBtn->setChecked(true);
    OwnPositionKnown = true;
    const geodesy::UnitPoint ship{geodesy::LonToUnits(form->DrawnPosition().lon),
                                  geodesy::LatToUnits(form->DrawnPosition().lat)};
    struct Case {
        const char* button;
        int step;
        std::uint32_t scale;
        bool recentres;
    } cases[] = {
        {"Wbtn", 17, 20000000, false}, {"Abtn", 15, 3000000, false}, {"Bbtn", 14, 1000000, false},
        {"Cbtn", 12, 300000, true},    {"Dbtn", 10, 100000, true},   {"Ebtn", 7, 30000, true},
        {"Fbtn", 4, 10000, true},      {"Gbtn", 1, 3000, true},
    };
    int preset = 0;
    for (const Case& c : cases) {
        main.Clear();
        // Set to something other than 0, so that the 0 expected after a re-centring preset shows
        // that the click reset the count.
        ViewIdleSeconds = -1;
        QToolButton* b = Control<QToolButton>(c.button);
        b->setEnabled(true);
        b->click();
        EXPECT_EQ(form->Scale.scaleStep, c.step) << c.button;
        EXPECT_EQ(form->PresetStep, c.step) << c.button;
        EXPECT_EQ(form->PresetIndex, preset) << c.button;
        ASSERT_FALSE(main.scales.empty()) << c.button;
        EXPECT_EQ(main.scales.back().first, c.scale) << c.button;
        EXPECT_EQ(main.pictures, 1) << c.button << ": one update bracket";
        if (c.recentres) {
            ASSERT_EQ(main.centredOn.size(), 1u) << c.button;
            EXPECT_EQ(main.centredOn[0].lon, ship.lon) << c.button;
            EXPECT_EQ(main.centredOn[0].lat, ship.lat) << c.button;
            EXPECT_EQ(ViewIdleSeconds.load(), 0) << c.button;
        } else {
            EXPECT_TRUE(main.centredOn.empty()) << c.button << " never re-centres";
        }
        ++preset;
    }
    // Without Auto down no preset re-centres.
    autoBtn->setChecked(false);
    // Cleared after Auto is released, so that only the click counts. Gbtn did re-centre in the
    // loop, so the missing centring here is the effect of Auto.
    main.Clear();
    Control<QToolButton>("Gbtn")->click();
    EXPECT_TRUE(main.centredOn.empty());
}

// Each button centres the view on the middle or the corner of its border. In a 640 by 480 box
// btnScrollE gives x = 640 and y = 480 / 2 = 240: the full width and height are used, not the last
// pixel 639 or 479.
TEST_F(ScaleCommandsTest, ScrollButtonsCentreOnTheBorderPixels) {
    QWidget* panel = Control<QWidget>("pnScroll");
    form->MapBox->resize(640, 480);
    struct Case {
        const char* button;
        int x, y;
    } cases[] = {
        {"btnScrollN", 320, 0},   {"btnScrollNE", 640, 0}, {"btnScrollE", 640, 240}, {"btnScrollSE", 640, 480},
        {"btnScrollS", 320, 480}, {"btnScrollSW", 0, 480}, {"btnScrollW", 0, 240},   {"btnScrollNW", 0, 0},
    };
    for (const Case& c : cases) {
        main.Clear();
        // Each click hides the panel, so it has to be shown again for isHidden() to prove anything
        // about the next button.
        panel->show();
        ViewIdleSeconds = 7;
        Control<QToolButton>(c.button)->click();
        ASSERT_EQ(main.centredOnPixel.size(), 1u) << c.button;
        EXPECT_EQ(main.centredOnPixel[0].x, c.x) << c.button;
        EXPECT_EQ(main.centredOnPixel[0].y, c.y) << c.button;
        EXPECT_EQ(main.pictures, 1) << c.button;
        EXPECT_TRUE(panel->isHidden()) << c.button;
        EXPECT_EQ(ViewIdleSeconds.load(), 0) << c.button;
    }

    // A view that cannot be centred (no chart): nothing drawn, the idle count runs on.
    main.Clear();
    // The reset of the idle count depends on a successful centring, so the 7 set below must
    // survive the click.
    main.canCentre = false;
    ViewIdleSeconds = 7;
    Control<QToolButton>("btnScrollE")->click();
    EXPECT_EQ(main.pictures, 0);
    EXPECT_EQ(ViewIdleSeconds.load(), 7);
}

TEST_F(ScaleCommandsTest, ScrollAutoFollowsTheShipOnlyWhilePositionsArrive) {
    QWidget* panel = Control<QWidget>("pnScroll");
    QToolButton* autoBtn = Control<QToolButton>("AutoBtn");
    autoBtn->setChecked(false);
    // The false round has to come first: Auto starts released and keeps its state between the
    // rounds, so after the true round it would already be down.
    for (bool receiving : {false, true}) {
        panel->show();
        PositionReceived = receiving;
        Control<QToolButton>("btnScrollOff")->click();
        EXPECT_EQ(autoBtn->isChecked(), receiving);
        EXPECT_TRUE(panel->isHidden());
    }
}

TEST_F(ScaleCommandsTest, ScalePanelShowsTheDatasetScaleAtTrueDensity) {
    form->DensityFactor = 1.5;
    PressMouse(Control<QLabel>("ZoomPanel"), Qt::LeftButton);
    EXPECT_EQ(form->DensityFactor, 1.0);
    EXPECT_EQ(main.densityResets, 1);
    EXPECT_EQ(main.datasetZooms, 1);
    EXPECT_EQ(main.pictures, 1);
    // At true density already: only the dataset scale.
    PressMouse(Control<QLabel>("ZoomPanel"), Qt::LeftButton);
    // The counters are not cleared between the presses: still one reset in all means that the
    // second press, with DensityFactor at 1.0, made none.
    EXPECT_EQ(main.densityResets, 1);
    EXPECT_EQ(main.datasetZooms, 2);
}

// The right button only swaps the picture index between 16 and 34, so two presses bring it back;
// the checked state must stay as the window started with it.
TEST_F(ScaleCommandsTest, RightButtonOnAutoSwitchesItsPicture) {
    QToolButton* autoBtn = Control<QToolButton>("AutoBtn");
    const bool down = autoBtn->isChecked();
    EXPECT_EQ(form->AutoBtnImage, 16);
    PressMouse(autoBtn, Qt::RightButton);
    EXPECT_EQ(form->AutoBtnImage, 34);
    PressMouse(autoBtn, Qt::RightButton);
    EXPECT_EQ(form->AutoBtnImage, 16);
    EXPECT_EQ(autoBtn->isChecked(), down);
}

// The pointer on the scale panel shows the scale of the chart level in use, raised; back
// on the chart the panel shows the display's scale again, sunken.
TEST_F(ScaleCommandsTest, HoveringTheScalePanelShowsTheLevelsScale) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* panel = Control<QLabel>("ZoomPanel");
    ASSERT_TRUE(panel->isVisible());
    // scaleLevel picks this entry. 90000 differs from the display's 22000, so the panel's text
    // tells which of the two scales it shows.
    form->Scale.levelScales[3] = 90000;
    form->Scale.scaleLevel = 3;
    form->Scale.scaleDenominator = 22000.0f;
    form->UpdateScalePanel(false);
    ASSERT_EQ(panel->text(), QStringLiteral("1:22000"));

    // Sent to the window and not to the label, so that Qt finds the widget under the point and
    // makes the enter and leave events itself.
    QTest::mouseMove(form->windowHandle(), panel->mapTo(form.get(), panel->rect().center()));
    EXPECT_EQ(panel->text(), QStringLiteral("1:90000"));
    EXPECT_EQ(panel->frameShadow(), QFrame::Raised);

    const QPoint onChart =
        form->MapBox->mapTo(form.get(), QPoint(form->MapBox->width() / 3, form->MapBox->height() / 2));
    QTest::mouseMove(form->windowHandle(), onChart);
    EXPECT_EQ(panel->text(), QStringLiteral("1:22000"));
    EXPECT_EQ(panel->frameShadow(), QFrame::Sunken);
}

}  // namespace
