// The display tick's automatic first selection in the chart object inspector after an
// alarm list filled it: made on the inspector itself with the next overlay redraw.
#include <gtest/gtest.h>

#include <QTableWidget>

#include "FakeDisplayViews.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainAlarmWindowHost.h"

namespace {

class InspectorClickTest : public RecordingViewsFixture {
protected:
    void TearDown() override {
        InspectorClickPending = false;
        RecordingViewsFixture::TearDown();
    }
};

}  // namespace

TEST_F(InspectorClickTest, OverlayRedrawSelectsTheFirstObjectOnceAndClearsTheFlag) {
    ASSERT_NE(KV93Inspector, nullptr);
    widgets::ObjectInspector* inspector = KV93Inspector->XObjectInspector1;
    inspector->SetObjects(
        {{"{first}", "Buoy, lateral", "BOYLAT", {{"COLOUR", "Colour", "green"}}}, {"{second}", "Light", "LIGHTS", {}}});
    QStringList reported;
    QObject::connect(inspector, &widgets::ObjectInspector::SelectObject,
                     [&reported](const QString& identity) { reported << identity; });

    // The flag waits for a tick that redraws the overlay.
    InspectorClickPending = true;
    OverlayRedrawPending = false;
    form->iTimers1Timer1();
    EXPECT_TRUE(InspectorClickPending);
    EXPECT_TRUE(reported.isEmpty());

    OverlayRedrawPending = true;
    form->iTimers1Timer1();
    EXPECT_FALSE(InspectorClickPending);
    EXPECT_EQ(reported, QStringList{"{first}"});
    EXPECT_EQ(inspector->SelectedIndex(), 0);
    EXPECT_EQ(inspector->AttributeTable()->rowCount(), 1);

    // Once only: later redraws leave the navigator's choice alone.
    inspector->SelectObjectAt(1);
    OverlayRedrawPending = true;
    form->iTimers1Timer1();
    EXPECT_EQ(inspector->SelectedIndex(), 1);
    EXPECT_EQ(reported, (QStringList{"{first}", "{second}"}));
}

// An alarm list showing an object in the inspector through the main window asks for
// that selection: the next display tick selects the first object.
TEST_F(InspectorClickTest, AlarmListsShowingTheInspectorAskForTheFirstSelection) {
    ASSERT_NE(KV93Inspector, nullptr);
    widgets::ObjectInspector* inspector = KV93Inspector->XObjectInspector1;
    inspector->SetObjects({{"{wreck}", "Wreck", "WRECKS", {}}, {"{rock}", "Underwater rock", "UWTROC", {}}});
    OverlayRedrawPending = false;
    MainAlarmWindowHost host(*form);
    host.ShowInspector(TMapObjectInfo{});
    EXPECT_TRUE(KV93Inspector->isVisible());
    EXPECT_TRUE(InspectorClickPending);
    form->iTimers1Timer1();
    EXPECT_FALSE(InspectorClickPending);
    EXPECT_EQ(inspector->SelectedIndex(), 0);
}
