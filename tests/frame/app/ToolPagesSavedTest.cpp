// The tool pages' values as the settings files keep them: the navigator sets them on the
// pages, the program saves at exit, and an outside reader (Python's struct, as the setup
// program and older tools read the files) finds each value at its documented offset.
#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "alarms/AlarmManager.h"
#include "frame/app/TUpDown.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/SettingsRecord.h"

namespace {

class ToolPagesSavedTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        ResetAppGlobals();
    }

    template <typename T>
    T* Find(const char* name) {
        return FindControl<T>(form.get(), name);
    }
    void Click(const char* name) { ClickControl(form.get(), name); }
    // As the navigator picks an entry: the index changes and the box reports the choice.
    void Choose(const char* name, int index) {
        if (auto* box = Find<QComboBox>(name)) {
            box->setCurrentIndex(index);
            emit box->activated(index);
        }
    }
    // One step of an up-down onto `position`.
    void StepTo(const char* name, int position) {
        if (auto* upDown = Find<TUpDown>(name)) {
            upDown->SetPosition(position - 1);
            upDown->Step(1);
        }
    }

    // Reads `fields` ("offset:format" with a struct format letter) of a file with Python's
    // struct module, little-endian; the values in order.
    static std::vector<double> ReadWithStruct(const std::filesystem::path& file,
                                              const std::vector<std::string>& fields) {
        std::string script = "import struct,sys\ndata=open(sys.argv[1],'rb').read()\n";
        for (const std::string& f : fields) {
            const auto colon = f.find(':');
            script +=
                "print(struct.unpack_from('<" + f.substr(colon + 1) + "', data, " + f.substr(0, colon) + ")[0])\n";
        }
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromStdString(script), QString::fromStdString(file.string())});
        if (!python.waitForFinished(60000) || python.exitCode() != 0) return {};
        std::vector<double> values;
        for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty()) values.push_back(line.trimmed().toDouble());
        }
        return values;
    }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    FakeChartCore::Script script;
    std::unique_ptr<TForm1> form;
};

TEST_F(ToolPagesSavedTest, PageValuesLieAtTheirOffsetsOfBothSettingsFiles) {
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "python3 is not installed";
    SettingsRecord = SettingsRecordData{};
    SettingsRecord.mmsi = 211000000;
    SettingsRecord.chartset[0] = 1;
    ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
    TForm1& f = OpenMainWindow(form);
    ASSERT_TRUE(RunStartup(f));

    // Setup page.
    Click("ckHints");
    StepTo("udDraught", 30);  // 3.0 m: the up-down counts decimetres
    if (auto* volume = Find<QSlider>("tbAlarmVolume"))
        volume->setValue(20000);  // within the sound card's 10000 .. 50000
    // Chart page: user set 2, item 0 ticked in it, symbol size 1.1.
    Click("rbFull2");
    if (auto* layers = Find<QListWidget>("cklChart")) {
        QListWidgetItem* first = layers->item(0);
        first->setCheckState(first->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    const bool firstItemTicked = Find<QListWidget>("cklChart")->item(0)->checkState() == Qt::Checked;
    StepTo("udXfact", 11);
    // Boat, Safe and Ais pages.
    Choose("cbBoatVector", 4);    // " 5 min."
    Choose("cbSafety", 8);        // 10 m
    Choose("cmbSafeHazards", 2);  // auto on + off
    Choose("cbSector", 8);        // ± 35 °
    Choose("cmbAisRange", 2);     // 12 NM
    Choose("cmbAisTrack", 12);    // 24 h, a point every 12 minutes
    Choose("cmbAisLost", 4);      // 5 NM
    Click("ckCautionAlarm");
    Click("ckRouteLane");
    Click("ckNoAisHdg");
    // Data page: folder C active, folder B shown beside it, mode Out.
    Click("ckDbC");
    Click("ckDbxB");
    Click("rbDataOut");
    // 2D/3D page.
    Choose("cmb3Ddata", 2);
    Click("rb3DDot20");

    f.ExitExecute(nullptr);
    ASSERT_EQ(std::filesystem::file_size(folder.Path() / "dta4.res"), SettingsRecordSize);

    const struct {
        const char* field;
        double expected;
    } settings[] = {
        {"12577:B", 1},                            // hints
        {"12638:B", firstItemTicked ? 1.0 : 0.0},  // layer set 2, item 0
        {"12718:h", 4},                            // course vector entry
        {"12720:h", 5},                            // its minutes
        {"12724:h", 12},                           // AIS range, NM
        {"12726:h", 2},                            // its entry
        {"12728:h", 120},                          // trail points
        {"12730:h", 12},                           // trail entry
        {"12732:h", 11},                           // points skipped
        {"12738:h", 10},                           // safety contour, m
        {"12756:h", 8},                            // sector entry
        {"12758:h", 35},                           // its degrees
        {"12772:B", 1},                            // caution areas audible
        {"12778:i", 0},                            // data copy mode Out
        {"13148:h", 3},                            // draught, m
        {"13154:i", 20000},                        // alarm volume
        {"13910:B", 2},                            // presentation bits: user set 2, S-52
        {"13911:B", 11},                           // symbol size factor x 10
        {"13912:B", 8},                            // safety entry
        {"13918:h", 5},                            // lost-target range, NM
        {"13920:h", 4},                            // its entry
        {"14140:B", 2},                            // safe hazards automation
    };
    std::vector<std::string> fields;
    for (const auto& s : settings) fields.emplace_back(s.field);
    const std::vector<double> read = ReadWithStruct(folder.Path() / "dta4.res", fields);
    ASSERT_EQ(read.size(), fields.size()) << "python3 could not read dta4.res";
    for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(read[i], settings[i].expected) << settings[i].field;

    const struct {
        const char* field;
        double expected;
    } display[] = {
        {"14412:h", 2},   // 3D clip source: both
        {"14444:B", 20},  // dotted-line depth
        {"14446:i", 4},   // active data folder C
        {"14450:i", 2},   // folder B shown
        {"14473:B", 1},   // route lanes
        {"14475:B", 1},   // AIS heading vectors hidden
    };
    fields.clear();
    for (const auto& d : display) fields.emplace_back(d.field);
    const std::vector<double> readDisplay = ReadWithStruct(folder.Path() / "dta42.res", fields);
    ASSERT_EQ(readDisplay.size(), fields.size()) << "python3 could not read dta42.res";
    for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(readDisplay[i], display[i].expected) << display[i].field;
}

}  // namespace
