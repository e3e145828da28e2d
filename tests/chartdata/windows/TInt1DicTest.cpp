// The INT 1 dictionary window: one row per acronym under the header, refilled on every
// show from the chart manager, kept when there is nothing to show; with the demo chart
// it lists every object class of GDAL's S-57 table.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTableWidget>

#include "LegendFakeHost.h"
#include "chartdata/MapManager.h"
#include "chartdata/windows/TInt1Dic.h"
#include "frame/core/LanguageTexts.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/win/IniFile.h"
#include "platform/win/Trace.h"
#include "tests/support/TempProgramFolder.h"

namespace {

using TInt1DicTest = legendtest::HostedTest;

QString Cell(const TInt1Dic& window, int row, int column) {
    const QTableWidgetItem* item = window.Grid->item(row, column);
    return item != nullptr ? item->text() : QString();
}

TMapAcronym Acronym(int code, const char* acronym, const char* description) {
    TMapAcronym a;
    a.objectClass = code;
    a.acronym = acronym;
    a.description = description;
    return a;
}

TEST_F(TInt1DicTest, OneRowPerAcronymUnderTheHeader) {
    host->mainRect = QRect(0, 0, 1280, 1024);
    host->panelWidth = 1000;
    TInt1Dic window;
    window.show();  // no chart manager: the rows stay as they are
    EXPECT_EQ(window.windowTitle(), "INT-1 Dictionary");
    EXPECT_EQ(window.Grid->horizontalHeaderItem(0)->text(), "INT-1");
    EXPECT_EQ(window.Grid->horizontalHeaderItem(1)->text(), "Describtion");
    EXPECT_EQ(window.pos(), QPoint(1000 - window.width(), 1024 - window.height()));
    EXPECT_EQ(window.Grid->rowCount(), 0);

    window.ShowAcronyms({Acronym(1, "ADMARE", "Administration area (Named)"),
                         Acronym(2, "AIRARE", "Airport / airfield"), Acronym(42, "<b>DEPARE", "Depth area")});
    // The header row and three acronym rows; the third acronym is in the last row.
    ASSERT_EQ(window.Grid->rowCount(), 3);
    EXPECT_EQ(Cell(window, 0, 0), "ADMARE");
    EXPECT_EQ(Cell(window, 1, 1), "Airport / airfield");
    EXPECT_EQ(Cell(window, 2, 0), "<b>DEPARE");
    EXPECT_EQ(Cell(window, 2, 1), "Depth area");

    window.hide();
    window.show();
    EXPECT_EQ(window.Grid->rowCount(), 3) << "kept without a chart manager";
    EXPECT_EQ(Cell(window, 2, 0), "<b>DEPARE");
}

TEST_F(TInt1DicTest, DemoChartListsEveryObjectClassAndEveryShowRefills) {
    const std::filesystem::path classes = chartengine::S57Dictionary::GdalDataFolder() / "s57objectclasses.csv";
    ASSERT_TRUE(std::filesystem::exists(classes)) << "gdal-data's S-57 tables are needed: " << classes;
    std::set<std::string> expected;
    {
        std::ifstream in(classes);
        std::string line;
        std::getline(in, line);  // column names
        while (std::getline(in, line)) {
            const std::vector<std::string> f = chartengine::SplitCsvLine(line);
            // The dictionary's texts are cut to their buffers ("airres + catasr").
            if (f.size() >= 3 && !f[2].empty()) expected.insert(f[2].substr(0, kAcronymBufferSize - 1));
        }
    }
    ASSERT_GT(expected.size(), 100u);
    // The chart system's own tide and tidal stream stations, which its tide databases carry.
    expected.insert({"STRSTN", "TIDSTN"});

    testsupport::TempProgramFolder folder("int1dic");
    platform::SetTraceToStderr(false);
    std::filesystem::create_directories(folder.Path() / "Charts");
    ASSERT_TRUE(chartengine::BuildDemoChart(folder.Path() / "Charts" / "Demo.db"));
    MapManager manager;
    ASSERT_TRUE(manager.Init("Demo"));
    host->manager = &manager;

    TInt1Dic window;
    window.show();
    std::set<std::string> shown;
    for (int row = 0; row < window.Grid->rowCount(); ++row) {
        shown.insert(Cell(window, row, 0).toStdString());
        EXPECT_FALSE(Cell(window, row, 1).isEmpty()) << row;
    }
    std::vector<std::string> missing, extra;
    std::set_difference(expected.begin(), expected.end(), shown.begin(), shown.end(), std::back_inserter(missing));
    std::set_difference(shown.begin(), shown.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    EXPECT_TRUE(missing.empty()) << "first class not listed: " << missing.front();
    EXPECT_TRUE(extra.empty()) << "first class listed that GDAL does not know: " << extra.front();
    const int rows = window.Grid->rowCount();
    const QString first = Cell(window, 0, 0);

    // A second show fills the rows again from a fresh list.
    window.hide();
    window.ShowAcronyms({Acronym(1, "STALE", "left over")});
    window.show();
    EXPECT_EQ(window.Grid->rowCount(), rows);
    EXPECT_EQ(Cell(window, 0, 0), first);

    // In Norwegian each class is described as the language file names it; a class the
    // file does not name keeps the chart dictionary's description.
    const auto rowOf = [&](const char* acronym) {
        for (int row = 0; row < window.Grid->rowCount(); ++row)
            if (Cell(window, row, 0) == QLatin1String(acronym)) return row;
        return -1;
    };
    const int lateral = rowOf("BOYLAT");
    ASSERT_GE(lateral, 0);
    const QString english = Cell(window, lateral, 1);
    const std::filesystem::path norsk = std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "norsk.lng";
    const std::string word = platform::IniFile(norsk).ReadString("ObjectClass", "17", "");
    ASSERT_FALSE(word.empty());
    SetAlarmTextFile(norsk);
    window.hide();
    window.show();
    EXPECT_EQ(Cell(window, lateral, 1).toStdString(), word);
    EXPECT_EQ(Cell(window, lateral, 0), "BOYLAT");
    SetAlarmTextFile({});
    window.hide();
    window.show();
    EXPECT_EQ(Cell(window, lateral, 1), english);

    window.hide();
    host->manager = nullptr;
    manager.UnInit();
    platform::SetTraceToStderr(true);
}

}  // namespace
