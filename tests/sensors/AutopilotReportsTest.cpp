// The autopilot's reports on its track-control port: "$--CTS" and "$PADRT" set the
// reported values and, while no panel shows, the set values too; a shown panel gets them
// instead, with the headings of that port. Reports on other ports, with a wrong
// checksum or with no number are ignored.
#include "sensors/AutopilotReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sensors/SensorTestSupport.h"

namespace {

// Ports are numbered from one and channels from zero, so COM 3 is channel 2. The slot setting
// takes the port number, while the feed calls take the channel; mixing the two would feed a port
// that is not the autopilot's.
constexpr int kAutopilotCom = 3;
constexpr int kAutopilotChannel = kAutopilotCom - 1;

// Writes every report into a single list, so one comparison checks values, order and the absence
// of extra calls. std::to_string prints six decimals, which is why 50.0 is expected as "course
// 50.000000".
class RecordingPanel : public IAutopilotPanel {
public:
    bool shown = false;
    std::vector<std::string> calls;
    bool IsPanelShown() const override { return shown; }
    void ReportedCourse(float course) override { calls.push_back("course " + std::to_string(course)); }
    void ReportedRot(float rot) override { calls.push_back("rot " + std::to_string(rot)); }
    void ReportedHeading(float heading) override { calls.push_back("heading " + std::to_string(heading)); }
};

class AutopilotReportsTest : public SensorTest {
protected:
    void SetUp() override {
        SensorTest::SetUp();
        Slot(kSlotTrackControl, kAutopilotCom);
    }
    void TearDown() override {
        // The panel is a local of the test body and is already destroyed here, so the global
        // pointer to it has to go before anything else runs.
        SetAutopilotPanel(nullptr);
        SensorTest::TearDown();
    }
};

// In the rows for ignored reports, -1 for the courses and 0 for the rates are the reset values,
// meaning that nothing was stored.
TEST_F(AutopilotReportsTest, ReportsWithoutAShownPanelSetTheValues) {
    struct Case {
        const char* name;
        std::string text;
        int channel;
        float setCourse, reportedCourse, setRot, reportedRot;
    } cases[] = {
        {"CTS sets both courses", Nmea("$IICTS,123.5"), kAutopilotChannel, 123.5f, 123.5f, 0.0f, 0.0f},
        {"any talker", Nmea("$APCTS,7.0,T"), kAutopilotChannel, 7.0f, 7.0f, 0.0f, 0.0f},
        {"no checksum is accepted", "$IICTS,10.0\r\n", kAutopilotChannel, 10.0f, 10.0f, 0.0f, 0.0f},
        {"PADRT sets both rates", Nmea("$PADRT,-12.5"), kAutopilotChannel, -1.0f, -1.0f, -12.5f, -12.5f},
        {"another port is not the autopilot", Nmea("$IICTS,123.5"), kAutopilotChannel + 1, -1.0f, -1.0f, 0.0f, 0.0f},
        {"wrong checksum", "$IICTS,123.5*00\r\n", kAutopilotChannel, -1.0f, -1.0f, 0.0f, 0.0f},
        {"course above 360", Nmea("$IICTS,361.0"), kAutopilotChannel, -1.0f, -1.0f, 0.0f, 0.0f},
        {"course no number", Nmea("$IICTS,abc"), kAutopilotChannel, -1.0f, -1.0f, 0.0f, 0.0f},
        {"rate no number", Nmea("$PADRT,nan"), kAutopilotChannel, -1.0f, -1.0f, 0.0f, 0.0f},
        {"no field", Nmea("$PADRT"), kAutopilotChannel, -1.0f, -1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this reset an ignored report would show the values of an earlier row, such as
        // the 123.5 of the first one.
        ResetAutopilotValues();
        Feed(c.text, c.channel);
        // Exact comparison works because the accepted values (123.5, 7, 10, -12.5) have exact
        // binary forms.
        EXPECT_EQ(AutopilotSetCourse, c.setCourse);
        EXPECT_EQ(AutopilotReportedCourse, c.reportedCourse);
        EXPECT_EQ(AutopilotSetRot, c.setRot);
        EXPECT_EQ(AutopilotReportedRot, c.reportedRot);
    }
}

TEST_F(AutopilotReportsTest, AShownPanelGetsTheReportsAndTheHeadingOfTheAutopilotPort) {
    RecordingPanel panel;
    SetAutopilotPanel(&panel);
    FeedBody("$IICTS,45.0", kAutopilotChannel);
    FeedBody("$IIHDT,90.0,T", kAutopilotChannel);
    EXPECT_TRUE(panel.calls.empty()) << "a hidden panel gets nothing";
    EXPECT_EQ(AutopilotSetCourse, 45.0f);

    panel.shown = true;
    FeedBody("$IICTS,50.0", kAutopilotChannel);
    FeedBody("$PADRT,3.0", kAutopilotChannel);
    FeedBody("$IIHDT,91.0,T", kAutopilotChannel);
    FeedBody("$IITHS,92.0,A", kAutopilotChannel);
    FeedBody("$HCHDT,93.0,T", kAutopilotChannel);      // magnetic compass
    FeedBody("$IIHDT,94.0,T", kAutopilotChannel + 1);  // another port
    FeedBody("$IIHDT,400.0,T", kAutopilotChannel);     // out of range
    // Six sentences went in while the panel was shown or aimed at it, and more after; only the
    // four accepted ones may appear, in the order they were fed.
    EXPECT_EQ(panel.calls,
              (std::vector<std::string>{"course 50.000000", "rot 3.000000", "heading 91.000000", "heading 92.000000"}));
    EXPECT_EQ(AutopilotReportedCourse, 50.0f);
    // The 45 was stored while the panel was still hidden; the later report of 50 moved only the
    // reported course.
    EXPECT_EQ(AutopilotSetCourse, 45.0f) << "a shown panel keeps its own set course";
    EXPECT_EQ(AutopilotReportedRot, 3.0f);
    EXPECT_EQ(AutopilotSetRot, 0.0f);
}

TEST_F(AutopilotReportsTest, NoAutopilotPortTakesNoReports) {
    // Replaces the port that SetUp configured with none. The sentences still arrive on the former
    // autopilot channel, so only the setting can make them ignored.
    Slot(kSlotTrackControl, 0);
    FeedBody("$IICTS,45.0", kAutopilotChannel);
    FeedBody("$PADRT,3.0", kAutopilotChannel);
    EXPECT_EQ(AutopilotSetCourse, -1.0f);
    EXPECT_EQ(AutopilotReportedRot, 0.0f);
}

}  // namespace
