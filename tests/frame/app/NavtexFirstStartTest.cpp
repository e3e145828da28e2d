// A first start on a folder seeded as the demo's (Zavivu.ini only, no settings record):
// the settings file switches NAVTEX on, so the station list is read and the 490 and
// 518 kHz stations are there to receive from.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <QToolButton>

#include "DemoChartWindowTest.h"
#include "frame/core/Navtex.h"
#include "frame/core/SettingsRecord.h"

namespace {

class NavtexFirstStartTest : public DemoChartWindowTest {};

TEST_F(NavtexFirstStartTest, TheSettingsFilesNavtexReadsTheStationListOnTheFirstStart) {
    std::filesystem::copy_file(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "NavtexStations.txt",
                               folder.Path() / "NavtexStations.txt");
    std::ofstream(folder.Path() / "Zavivu.ini") << "[MenuSetup]\nchartset_1=1\n[Setup]\nshow_navtex=1\n";
    ASSERT_FALSE(std::filesystem::exists(folder.Path() / "dta4.res"));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    EXPECT_EQ(SettingsRecord.show_navtex, 1);
    EXPECT_FALSE(boxes.Saw("Missing Navtext station data"));
    bool portsmouth = false;
    for (const NavtexStation& s : NavtexStations) {
        if (std::strncmp(s.name, "Portsmouth", 10) == 0 && s.idLetter2 == 'N') portsmouth = true;
    }
    EXPECT_TRUE(portsmouth) << "the 518 kHz station N of the list";
    QToolButton* navtex = form->ToolButton(QStringLiteral("NavtexBtn"));
    ASSERT_NE(navtex, nullptr);
    EXPECT_TRUE(form->ToolBarItemShown(navtex));
}

}  // namespace
