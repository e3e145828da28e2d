// The own ship and the other overlay marks in the colours this ship's monitor is to show:
// each time the navigator chooses a palette, the colour tables of the Color folder are
// read again (the monitor's automatic table first), or computed from the monitor's
// description when the folder has no table, with the calibration report written beside.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include "ColourTableFiles.h"
#include "RunningWorkstation.h"
#include "ToolPagesAndDaylight.h"
#include "chartdata/ColorCalibrator.h"

namespace {

namespace fs = std::filesystem;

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
        ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(*form, 0));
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
    fs::copy_file(Colour() / "S52-DAY.PAL", Colour() / "Auto_S52-DAY.PAL");
    ASSERT_TRUE(Recolour(Colour() / "Auto_S52-DAY.PAL", "SHIPS", qRed(kAutoShip), qGreen(kAutoShip), qBlue(kAutoShip)));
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
