#pragma once
// A test of the main window over the chart the workstation ships (US4MD81M) through the
// real chart core, with a program folder of its own and the traces and message boxes
// recorded. Start() opens and starts the window with the program's timers stopped, so
// that the test runs the ticks; ShowChartAt() puts the main view on a place and waits
// for its picture.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QToolButton>

#include "AppTestSupport.h"
#include "alarms/AlarmManager.h"
#include "alarms/TAlarmList.h"
#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TForm1.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/OwnShipState.h"
#include "tests/support/BundledChartFolder.h"
#include "tests/support/VisibleClick.h"

class BundledChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetOwnShipState();
        std::string error;
        ASSERT_TRUE(testsupport::InstallBundledChart(folder.Path(), &error)) << error;
        SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        chartengine::ChartStore::PurgeCache();
        ResetAppGlobals();
    }

    // The main window started on the shipped chart (chart set 1, no own MMSI), with the
    // settings `adjust` changes.
    TForm1& Start(const std::function<void(SettingsRecordData&)>& adjust = {}) {
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 0;
        SettingsRecord.chartset[0] = 1;
        if (adjust) adjust(SettingsRecord);
        EXPECT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        EXPECT_TRUE(OpenAndStartMainWindow(form));
        for (int n = 1; n <= 5; ++n) form->MessageTimer(n)->stop();
        for (int n = 1; n <= 2; ++n) form->ThreadTimer(n)->stop();
        return *form;
    }

    // The own ship's symbol on the screen, after a display tick.
    QRect ShipOnScreen() {
        form->iTimers1Timer1();
        return QRect(form->MapBox->mapToGlobal(QPoint(OwnShipPixel.x, OwnShipPixel.y)) - QPoint(20, 20), QSize(41, 41));
    }

    // A fix off Annapolis with the chart following the ship (Auto down by its button): the
    // follow's picture is drawn and shown before a window opens beside the ship.
    void FollowTheShip() {
        ASSERT_TRUE(TakeFix(38.930, -76.420, 45.0f, 10.0f));
        QToolButton* autoBtn = form->ToolButton(QStringLiteral("AutoBtn"));
        if (!autoBtn->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(autoBtn));
        IChartViewForDisplay* display = form->Chart()->DisplayView(ChartViewId::Main);
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(WaitFor([&] {
            const QRect at = ShipOnScreen();
            const QRect box(form->MapBox->mapToGlobal(QPoint(0, 0)), form->MapBox->size());
            return !form->FollowRecentrePending && !form->Frame().autoFollow.viewChangePending &&
                   display->PictureIsCurrent() && !ChartPictureReady && box.contains(at);
        })) << "the ship is not in view";
    }

    // The alarm list opened with its button, a lost position listed.
    void OpenAlarmListWithALostPosition() {
        ASSERT_NE(TheAlarmManager, nullptr);
        TheAlarmManager->RaiseAlarm(1263, 263, "Position 1 lost");
        ASSERT_TRUE(testsupport::ClickVisible(form->btnAlert));
        ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
    }

    // Centres the main view on (latitude, longitude) at 1:`scale` and takes its picture
    // there. False when no picture came.
    bool ShowChartAt(double latitude, double longitude, std::uint32_t scale) {
        IChartViewForDisplay* display = form->Chart()->DisplayView(ChartViewId::Main);
        if (display == nullptr) return false;
        const geodesy::UnitPoint centre = geodesy::ToUnits({latitude, longitude});
        MainPictureReported = false;
        display->BeginUpdate();
        form->Chart()->CentreOn(ChartViewId::Main, centre.lon, centre.lat);
        display->SetScale(scale, 0);
        display->EndUpdate(false);
        return TakeCurrentPicture();
    }

    // Waits for the main view's picture of what it shows now (a pass already drawing may
    // report its older one first) and lets the display ticks take it. False when none came.
    bool TakeCurrentPicture() {
        IChartViewForDisplay* display = form->Chart()->DisplayView(ChartViewId::Main);
        if (display == nullptr) return false;
        if (!WaitFor([display] { return MainPictureReported.load() && display->PictureIsCurrent(); })) return false;
        // The display ticks take it into the chart bitmap, blank (opaque black) until then.
        return WaitFor([&] {
            form->iTimers1Timer1();
            const QImage& chart = form->Frame().ChartBitmap();
            const QPoint centre = chart.rect().center();
            return chart.valid(centre) && chart.pixel(centre) != qRgb(0, 0, 0);
        });
    }

    // A fix with this course and speed, taken by display ticks (the chart follows it).
    bool TakeFix(double latitude, double longitude, float cog, float sog) {
        OwnShipState.cog1 = cog;
        OwnShipState.sog1 = sog;
        return ::TakeFix(*form, latitude, longitude);
    }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};
