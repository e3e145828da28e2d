// The main window's "Layers" button and its S 52 / INT 1 buttons with the supplementary
// data window, on the real chart manager: the window lists the loaded "Professional+"
// database, the presentation set follows the presentation, and the choices reach
// Supplementary.ini.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QComboBox>
#include <QListWidget>
#include <QToolButton>

#include "AppTestSupport.h"
#include "ToolPagesAndDaylight.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "frame/app/AppPalette.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/win/IniFile.h"
#include "tests/support/BundledChartFolder.h"
#include "tests/support/VisibleClick.h"

namespace {

constexpr const char* kPresentationSet = "Presentation";

class SupplementaryDataButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        std::string error;
        ASSERT_TRUE(testsupport::InstallBundledChart(folder.Path(), &error)) << error;
        const auto professional = folder.Path() / "Charts" / "Professional+.db";
        ASSERT_TRUE(chartengine::BuildDemoChart(professional, &error)) << error;
        chartengine::ChartStore store;
        ASSERT_TRUE(store.Open(professional, false));
        ASSERT_TRUE(store.PutSupplementary({183, "Tide information", true}));
        ASSERT_TRUE(store.PutSupplementary({185, kPresentationSet, true}));
        store.Close();
        SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
    }
    void TearDown() override {
        form.reset();
        RestoreAppPalette();
        SetChartCoreFactory({});
        chartengine::ChartStore::PurgeCache();
        ResetAppGlobals();
    }

    // Starts with every chart set of the list loaded, in S-52 presentation.
    bool Start() {
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 211000000;
        SettingsRecord.chartset[0] = SettingsRecord.chartset[1] = 1;
        EXPECT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        return OpenAndStartMainWindow(form);
    }

    QToolButton* Button(const char* name) { return FindControl<QToolButton>(form.get(), name); }
    QListWidgetItem* SetItem(const char* text) const {
        const auto found = SupplementaryDlg->cklSuppData->findItems(QString::fromUtf8(text), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    std::string Stored(const char* key) const {
        return platform::IniFile(folder.Path() / "Supplementary.ini").ReadString("Professional+", key, "none");
    }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(SupplementaryDataButtonsTest, LayersWindowFollowsTheChartSetsAndThePresentation) {
    ASSERT_TRUE(Start());
    ASSERT_NE(SupplementaryDlg, nullptr);
    const std::vector<std::string> ticked = ChartWindowHost().TickedChartSets();
    ASSERT_NE(std::find(ticked.begin(), ticked.end(), "Professional+"), ticked.end());

    // S-52 at start: the presentation set is off and cannot be switched on.
    QToolButton* layers = Button("btnSupData");
    ASSERT_NE(layers, nullptr);
    EXPECT_FALSE(layers->isHidden()) << "a loaded database has supplementary data sets";
    layers->click();
    ASSERT_TRUE(SupplementaryDlg->isVisible());
    EXPECT_TRUE(layers->isChecked());
    EXPECT_TRUE(SupplementaryDlg->S52Mode());
    ASSERT_EQ(SupplementaryDlg->cmbDatabase->count(), 1);
    EXPECT_EQ(SupplementaryDlg->cmbDatabase->itemText(0), "Professional+");
    ASSERT_NE(SetItem("Tide information"), nullptr);
    ASSERT_NE(SetItem(kPresentationSet), nullptr);
    EXPECT_EQ(SetItem(kPresentationSet)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(SetItem(kPresentationSet)->flags().testFlag(Qt::ItemIsEnabled));

    // INT 1 closes the window (its list is of the other presentation); opened again, the
    // set can be switched and the choice is recorded.
    Button("btnInt1")->click();
    EXPECT_FALSE(SupplementaryDlg->isVisible());
    EXPECT_FALSE(layers->isChecked());
    EXPECT_FALSE(SupplementaryDlg->S52Mode());
    layers->click();
    ASSERT_NE(SetItem(kPresentationSet), nullptr);
    EXPECT_TRUE(SetItem(kPresentationSet)->flags().testFlag(Qt::ItemIsEnabled));
    DisplaySettingsDelay = 0;
    SetItem(kPresentationSet)->setCheckState(Qt::Checked);
    EXPECT_EQ(SetItem(kPresentationSet)->checkState(), Qt::Checked);
    EXPECT_EQ(Stored("185"), "1");
    EXPECT_EQ(DisplaySettingsDelay, 2);

    // S 52 switches the set off without forgetting the choice; INT 1 restores it.
    Button("btnS52")->click();
    EXPECT_FALSE(SupplementaryDlg->isVisible());
    EXPECT_EQ(Stored("185"), "1");
    layers->click();
    ASSERT_NE(SetItem(kPresentationSet), nullptr);
    EXPECT_EQ(SetItem(kPresentationSet)->checkState(), Qt::Unchecked);
    layers->click();
    Button("btnInt1")->click();
    layers->click();
    ASSERT_NE(SetItem(kPresentationSet), nullptr);
    EXPECT_EQ(SetItem(kPresentationSet)->checkState(), Qt::Checked);

    // Closing the window releases the button.
    SupplementaryDlg->close();
    EXPECT_FALSE(layers->isChecked());
}

// With Norwegian chosen in the Setup page's language box, the window opened by the Layers
// button on the Chart page is titled in Norwegian.
TEST_F(SupplementaryDataButtonsTest, TheLayersWindowIsTitledInTheLanguageChosen) {
    const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
    for (const char* name : {"english.lng", "norsk.lng"})
        std::filesystem::copy_file(assets / name, folder.Path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    ASSERT_NO_FATAL_FAILURE(OpenToolPage(*form, TForm1::kPageChart));
    ASSERT_TRUE(testsupport::ClickVisible(Button("btnSupData")));
    ASSERT_TRUE(SupplementaryDlg->isVisible());
    EXPECT_EQ(SupplementaryDlg->windowTitle().toStdString(), "Tilleggsdata");
    SupplementaryDlg->close();
}

}  // namespace
