// The own ship and the other overlay marks in the colours this ship's monitor is to show:
// each time the navigator chooses a palette, the colour tables of the Color folder are
// read again (the monitor's automatic table first), or computed from the monitor's
// description when the folder has no table, with the calibration report written beside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>

#include "RunningWorkstation.h"
#include "ToolPagesAndDaylight.h"
#include "chartdata/ColorCalibrator.h"

namespace {

namespace fs = std::filesystem;

// A copy of `from` with the colour of `token` set to (r, g, b); the other lines as they are.
bool WriteRecoloured(const fs::path& from, const fs::path& to, const std::string& token, int r, int g, int b) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    bool done = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(token + ";", 0) == 0) {
            std::vector<std::string> fields;
            std::stringstream s(line);
            for (std::string f; std::getline(s, f, ';');) fields.push_back(f);
            if (fields.size() < 8) return false;
            line = fields[0] + ";" + fields[1] + ";" + fields[2] + ";" + fields[3] + ";" + fields[4] + ";" +
                   std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b);
            done = true;
        }
        out << line << "\r\n";
    }
    std::ofstream(to, std::ios::binary | std::ios::trunc) << out.str();
    return done;
}

class CalibratedOverlayColours : public RunningWorkstationFixture {
protected:
    fs::path Colour() const { return folder.Path() / "Color"; }
    // Pixels of `colour` on the own ship's rings (radius 6 and 12 around its position).
    int ShipPixelsIn(QRgb colour) {
        EXPECT_TRUE(CurrentPicture());
        for (int i = 0; i < 3; ++i) form->iTimers1Timer1();
        const QImage image = form->Frame().FrameBitmap();
        int n = 0;
        for (int dy = -14; dy <= 14; ++dy)
            for (int dx = -14; dx <= 14; ++dx) {
                const int x = OwnShipPixel.x + dx, y = OwnShipPixel.y + dy;
                if (image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) ++n;
            }
        return n;
    }
    // Dusk chosen with the keys, then Day again with the box's "brighter" key.
    void DuskThenDay() {
        ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(*form, 1));
        QComboBox* daylight = form->Daylight;
        daylight->setFocus();
        QTest::keyClick(daylight, '>');
        ASSERT_EQ(daylight->currentIndex(), 0);
        ASSERT_TRUE(WaitFor([&] {
            form->iTimers1Timer1();
            return DayMode == 0 && !form->PaletteRefreshPending;
        }));
    }
};

TEST_F(CalibratedOverlayColours, ThePaletteChosenTakesTheMonitorsTableOrItsComputedCalibration) {
    Start();
    ASSERT_TRUE(FirstFix(runningworkstation::kStartLat, runningworkstation::kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(fs::is_regular_file(Colour() / "S52-DAY.PAL"));

    // The setup program's monitor identification leaves an automatic table in which the
    // own ship is magenta; the next Day chosen draws the ship in it.
    constexpr QRgb kAutoShip = qRgb(250, 0, 250);
    ASSERT_EQ(ShipPixelsIn(kAutoShip), 0);
    ASSERT_TRUE(WriteRecoloured(Colour() / "S52-DAY.PAL", Colour() / "Auto_S52-DAY.PAL", "SHIPS", qRed(kAutoShip),
                                qGreen(kAutoShip), qBlue(kAutoShip)));
    ASSERT_NO_FATAL_FAILURE(DuskThenDay());
    EXPECT_GT(ShipPixelsIn(kAutoShip), 40) << "the own ship is not drawn in the monitor's table";

    // A folder with only the monitor's description and the colour file: Day computes the
    // calibration, writes its report and draws the ship in the computed colour.
    fs::remove(Colour() / "Auto_S52-DAY.PAL");
    fs::remove(Colour() / "S52-DAY.PAL");
    fs::remove(Colour() / "S52-DAY.CAL");
    ASSERT_TRUE(fs::is_regular_file(Colour() / "DAY.MON"));
    ASSERT_TRUE(fs::is_regular_file(Colour() / "S52-DAY.COL"));
    ASSERT_NO_FATAL_FAILURE(DuskThenDay());
    EXPECT_TRUE(fs::is_regular_file(Colour() / "S52-DAY.CAL")) << "no calibration report";
    std::vector<tagCALCOLOR> computed;
    ASSERT_EQ(ColorCalibrator::GetCalibratedTable(0, &computed, Colour()), 0);
    QRgb ship = 0;
    for (const tagCALCOLOR& c : computed)
        if (c.tokenIndex == S52ColourTokenPosition("SHIPS"))
            ship = qRgb(c.colour & 0xFF, (c.colour >> 8) & 0xFF, (c.colour >> 16) & 0xFF);
    EXPECT_GT(ShipPixelsIn(ship), 40) << "the own ship is not drawn in the computed colour " << std::hex << ship;
}

}  // namespace
