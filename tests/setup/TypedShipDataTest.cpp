// The ship data page as the installer types into it: each box takes the typed value in
// its unit or refuses it aloud and keeps the old one; stored values outside a range are
// kept as they are; a new installation starts from safe settings.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabWidget>

#include "../support/NewInstallationValues.h"
#include "../support/TempProgramFolder.h"
#include "../support/TypedKeys.h"
#include "../support/WidgetApplication.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/ShipDraught.h"
#include "platform/libs/MessageBox.h"
#include "platform/win/IniFile.h"
#include "platform/win/Trace.h"
#include "setup/SetupManager.h"
#include "setup/TForm1.h"

namespace setup {
namespace {

// The message boxes as the trace shows them ("<MessageBox> caption: text"); every box
// answered at once.
class BoxTrace {
public:
    BoxTrace() {
        platform::SetTraceToStderr(false);
        previous_ = platform::SetTraceSink([this](std::string_view line) {
            if (line.rfind("<MessageBox>", 0) != 0) return;
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
        SetMessageBoxHandler([](const MessageBoxRequest&) { return BoxAnswer::Ok; });
    }
    ~BoxTrace() {
        SetMessageBoxHandler({});
        platform::SetTraceSink(previous_);
        platform::SetTraceToStderr(true);
    }
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    platform::TraceSink previous_;
};

class TypedShipDataTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testsupport::EnsureWidgetApplication()); }

    // The form shown with its ship data page in front, as the installer opens it.
    void Open(TForm1& form) {
        ASSERT_TRUE(testsupport::ShowActive(&form));
        form.PageControl1->setCurrentWidget(form.TabSheet2);
    }

    // Types into the box found by name on the shown page and ends the entry with `end`.
    static void Type(TForm1& form, const char* name, const char* text, Qt::Key end) {
        auto* box = form.findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        ASSERT_TRUE(box->isVisible()) << name;
        box->setFocus();
        box->selectAll();
        testsupport::TypeKeys(box, QString::fromLatin1(text));
        testsupport::EndEntry(box, end);
    }

    testsupport::TempProgramFolder folder{"setup-typed"};
};

TEST_F(TypedShipDataTest, EachBoxTakesTheTypedValueOrRefusesItByName) {
    BoxTrace boxes;
    const struct Case {
        const char* box;
        const char* typed;
        Qt::Key end;
        const char* refusalNames;  // null: taken
    } cases[] = {
        {"udDepthMax", "4.5", Qt::Key_Return, nullptr},
        {"udDepthMin", "3,5", Qt::Key_Tab, nullptr},
        {"udLength", "2.5", Qt::Key_Return, "Length: \"2.5\" is not taken.\nType a value from 1 to 500 m, in whole m"},
        {"udWidth", "600", Qt::Key_Tab, "Beam: \"600\" is not taken.\nType a value from 1 to 100 m"},
        {"udGpsBow1", "abc", Qt::Key_Return, "Position sensor 1, m. from bow: \"abc\""},
        // An antenna at the bow, a transducer at the stem, a sensor at deck level: 0 is taken.
        {"udGpsBow1", "7", Qt::Key_Tab, nullptr},
        {"udGpsBow1", "0", Qt::Key_Return, nullptr},
        {"udRadarBow1", "0", Qt::Key_Tab, nullptr},
        {"udConningHeight", "0", Qt::Key_Tab, nullptr},
        {"udRadarBow2", "-1", Qt::Key_Tab,
         "Radar antenna 2, m. from bow: \"-1\" is not taken.\nType a value from 0 to 500 m"},
        {"udDepthMax", "75", Qt::Key_Return, "Draught max.: \"75\" is not taken.\nType a value from 1.0 to 50.0 m"},
        {"udDepthMax", "4.55", Qt::Key_Return, "with at most 1 decimal"},
        {"udHeight", "12", Qt::Key_Tab, nullptr},
    };
    {
        TForm1 form(SetupManager::CreateDefault());
        Open(form);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.box) + " " + c.typed);
            const SettingsRecordData before = SettingsRecord;
            const ShipDraughts draughtsBefore = ShipDraughtsDm;
            Type(form, c.box, c.typed, c.end);
            const std::vector<std::string> shown = boxes.Take();
            if (c.refusalNames == nullptr) {
                EXPECT_TRUE(shown.empty()) << shown.front();
                continue;
            }
            ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
            EXPECT_EQ(shown[0].rfind(std::string("<MessageBox> ") + kNumberRefusalCaption + ": ", 0), 0u) << shown[0];
            EXPECT_NE(shown[0].find(c.refusalNames), std::string::npos) << shown[0];
            // Nothing changed: the old value stays in the record and the box.
            EXPECT_EQ(std::memcmp(&before, &SettingsRecord, sizeof before), 0);
            EXPECT_EQ(ShipDraughtsDm.maxDm, draughtsBefore.maxDm);
        }
        EXPECT_EQ(ShipDraughtsDm.maxDm, 45);
        EXPECT_EQ(ShipDraughtsDm.minDm, 35);
        EXPECT_EQ(SettingsRecord.boat_height, 12);
        EXPECT_EQ(SettingsRecord.gps_bow1, 0);
        EXPECT_DOUBLE_EQ(form.findChild<QDoubleSpinBox*>("udDepthMax")->value(), 4.5);
        form.close();
    }
    // Saved: the exact draughts in decimetres, the record's whole metres rounded up.
    const platform::IniFile ini(folder.Path() / "Zavivu.ini");
    EXPECT_EQ(ini.ReadInteger("Setup", "draught_max_dm", -1), 45);
    EXPECT_EQ(ini.ReadInteger("Setup", "draught_min_dm", -1), 35);
    EXPECT_EQ(ini.ReadInteger("Setup", "draught_max", -1), 5);
    EXPECT_EQ(ini.ReadInteger("Setup", "draught_min", -1), 4);
    EXPECT_EQ(ini.ReadInteger("ShipData", "boat_height", -1), 12);

    // The next opening shows the draught as typed.
    TForm1 again(SetupManager::CreateDefault());
    Open(again);
    EXPECT_DOUBLE_EQ(again.findChild<QDoubleSpinBox*>("udDepthMax")->value(), 4.5);
    EXPECT_EQ(again.findChild<QDoubleSpinBox*>("udDepthMax")->text(), QStringLiteral("4.5"));
    again.close();
}

TEST_F(TypedShipDataTest, StoredValuesOutsideTheRangesStayUntilEdited) {
    BoxTrace boxes;
    {
        std::ofstream ini(folder.Path() / "Zavivu.ini");
        ini << "[ShipData]\nboat_length=20\nboat_width=5\nconn_bow=600\nboat_height=150\ngps_bow1=501\ndpt_bow=-2\n"
               "radar_bow1=900\n";
    }
    {
        TForm1 form(SetupManager::CreateDefault());
        Open(form);
        const std::pair<const char*, const char*> stored[] = {{"udConningBow", "600"},
                                                              {"udHeight", "150"},
                                                              {"udGpsBow1", "501"},
                                                              {"udDptBow", "-2"},
                                                              {"udRadarBow1", "900"}};
        for (const auto& [name, text] : stored) {
            SCOPED_TRACE(name);
            auto* box = form.findChild<TypedNumberBox*>(QString::fromLatin1(name));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QString::fromLatin1(text));  // shown as stored
            EXPECT_FALSE(box->InRange());                       // and marked
            EXPECT_FALSE(box->styleSheet().isEmpty());
            // Passed through with Tab, not edited: nothing to refuse.
            box->setFocus();
            testsupport::EndEntry(box, Qt::Key_Tab);
        }
        EXPECT_TRUE(boxes.Take().empty());
        form.close();
    }
    const platform::IniFile ini(folder.Path() / "Zavivu.ini");
    const std::pair<const char*, int> kept[] = {
        {"conn_bow", 600}, {"boat_height", 150}, {"gps_bow1", 501}, {"dpt_bow", -2}, {"radar_bow1", 900}};
    for (const auto& [key, value] : kept) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ini.ReadInteger("ShipData", key, -1), value);
    }
    EXPECT_EQ(ini.ReadInteger("ShipData", "boat_length", -1), 20);
}

TEST_F(TypedShipDataTest, ANewInstallationStartsFromSafeSettings) {
    {
        TForm1 form(SetupManager::CreateDefault());
        Open(form);
        form.close();
    }
    // What the workstation will start with is what its own new installation holds.
    testsupport::ExpectNewInstallation(testsupport::SavedInstallation(folder.Path()), "setup program");
    const platform::IniFile ini(folder.Path() / "Zavivu.ini");
    EXPECT_EQ(ini.ReadInteger("Setup", "alarm_volume", -1), kNewInstallationVolume);
    // No draught is made up: the installer gives it.
    EXPECT_EQ(ini.ReadInteger("Setup", "draught_max_dm", -1), 0);

    // A folder that was installed keeps its own settings.
    RecordLoad outcome = RecordLoad::Missing;
    ASSERT_TRUE(LoadSettingsRecord(&outcome));
    SettingsRecord.cpa_dist = 2;
    ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
    std::filesystem::remove(folder.Path() / "Zavivu.ini");
    {
        TForm1 form(SetupManager::CreateDefault());
        Open(form);
        form.close();
    }
    EXPECT_EQ(platform::IniFile(folder.Path() / "Zavivu.ini").ReadInteger("MenuSetup", "cpa_dist", -1), 2);
}

TEST_F(TypedShipDataTest, TheMmsiBoxShowsTheNumberOrNothing) {
    const struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {{"0", ""}, {"2570", "2570"}, {"211234560", "211234560"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::ofstream(folder.Path() / "Zavivu.ini") << "[ShipData]\nmmsi=" << c.stored << "\n";
        TForm1 form(SetupManager::CreateDefault());
        Open(form);
        EXPECT_EQ(form.edMmsi->displayText(), QString::fromLatin1(c.shown));
        form.close();
    }
    // Typed into the empty box of a new installation: nine digits at most, letters refused.
    std::filesystem::remove(folder.Path() / "Zavivu.ini");
    std::filesystem::remove(folder.Path() / "dta4.res");
    {
        TForm1 form(SetupManager::CreateDefault());
        Open(form);
        ASSERT_EQ(form.edMmsi->displayText(), QString());
        form.edMmsi->setFocus();
        testsupport::TypeKeys(form.edMmsi, QStringLiteral("2x11234560123"));
        EXPECT_EQ(form.edMmsi->displayText(), QStringLiteral("211234560"));
        form.close();
    }
    EXPECT_EQ(platform::IniFile(folder.Path() / "Zavivu.ini").ReadInteger("ShipData", "mmsi", -1), 211234560);
}

}  // namespace
}  // namespace setup
