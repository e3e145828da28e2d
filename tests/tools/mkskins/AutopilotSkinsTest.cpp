// The autopilot panel's pictures: the mask is black exactly inside the rounded body and
// its grip, the faces are light by day and dark at night, and the tool adds the three
// entries to an archive (also the shipped one) keeping the others.
#include "tools/mkskins/AutopilotSkins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "frame/core/SkinArchive.h"
#include "routes/AutopilotLayout.h"
#include "tests/support/GuiApplication.h"

namespace {

namespace al = autopilot_layout;

TEST(AutopilotSkinsTest, MaskAndFaces) {
    testsupport::EnsureGuiApplication();
    // The mask comes first because the two faces are only probed at a few pixels, while the seven
    // points below trace the panel's outline.
    const QImage mask = mkskins::AutopilotMaskPicture();
    ASSERT_EQ(mask.size(), QSize(al::kWidth, al::kHeight));
    struct Case {
        const char* name;
        QPoint at;
        bool inside;
    } cases[] = {
        {"top left corner", {0, 0}, false},
        {"bottom right of the body", {136, 345}, false},
        {"middle", {68, 180}, true},
        {"left edge half way", {0, 180}, true},
        {"beside the grip", {10, 360}, false},
        {"the grip", {68, 360}, true},
        {"below the grip's round", {al::kGrip.x, 369}, false},
    };
    // Only exact black counts as inside, so a grey pixel from a smoothed edge reads as outside.
    // The name is streamed because the loop shares one check.
    for (const Case& c : cases) EXPECT_EQ(mask.pixel(c.at) == qRgb(0, 0, 0), c.inside) << c.name;

    const QImage day = mkskins::AutopilotSkinPicture(0);
    const QImage dark = mkskins::AutopilotSkinPicture(1);
    // The point lies near the left edge. The limits leave a gap from 80 to 120, so one picture
    // returned for both schemes cannot pass.
    EXPECT_GT(qGray(day.pixel(4, 120)), 120);
    EXPECT_LT(qGray(dark.pixel(4, 120)), 80);
    EXPECT_EQ(day.pixel(0, 0), qRgb(255, 255, 255)) << "white outside the panel";
}

TEST(AutopilotSkinsTest, AddsTheEntriesAndKeepsTheOthers) {
    testsupport::EnsureGuiApplication();
    // mkdtemp writes over the X's in place, so this must be a modifiable string; afterwards it
    // holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "zavivu-apskins-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path archive = std::filesystem::path(pattern) / "osv2.dat";
    // Four bytes that are no bitmap, so the entry survives only if the tool carries it over as raw
    // bytes.
    ASSERT_TRUE(WriteSkinArchive(archive, {{"skin3B1.bmp", {'k', 'e', 'p', 't'}}}));
    std::string error;
    ASSERT_TRUE(mkskins::AddAutopilotSkins(archive, error)) << error;
    std::vector<std::uint8_t> kept;
    EXPECT_EQ(ReadSkinEntry(archive, "skin3B1.bmp", kept), kSkinOk);
    EXPECT_EQ(kept, (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
    // The shipped archive is only read here; the tool runs on the temporary one alone.
    for (const std::filesystem::path& a : {archive, std::filesystem::path(SHIPPED_SKIN_ARCHIVE)}) {
        for (const char* name : {al::kMaskPicture, al::kDaySkin, al::kDarkSkin}) {
            QImage image;
            ASSERT_EQ(LoadSkinBitmap(&image, a, name), kSkinOk) << a << " " << name;
            EXPECT_EQ(image.size(), QSize(al::kWidth, al::kHeight)) << name;
        }
    }
    std::filesystem::remove_all(pattern);
}

}  // namespace
