/*
 * Checks that the tool puts a full set of conning pictures into a skin archive and leaves
 * unrelated entries as they were. The fixture gives each test a new temporary folder and an
 * archive path at which no file exists yet, so a test first writes the starting state it needs.
 * After the tool has run, one helper loads every expected name back and compares sizes. Other
 * tests look at pixels of pictures drawn in memory, or run the same helper on the shipped archive
 * without changing it.
 */
#include "tools/mkskins/ConningSkins.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/core/SkinArchive.h"
#include "sensors/ConningLayout.h"
#include "tests/support/GuiApplication.h"

namespace {

namespace cl = conning_layout;

std::vector<std::string> ConningNames() {
    std::vector<std::string> names{cl::kRegionPicture, cl::kDaySkin, cl::kDarkSkin};
    for (int i = 0; i < cl::kWindArrowGroups * cl::kWindArrowsPerGroup; ++i) {
        char name[32];
        // The buffer holds 31 characters and the terminator; a longer name would be cut short, not
        // overrun it.
        std::snprintf(name, sizeof name, cl::kWindArrowNameFormat, i);
        names.emplace_back(name);
    }
    return names;
}

// Every conning picture is in the archive as a bitmap of its size.
void ExpectConningPictures(const std::filesystem::path& archive) {
    for (const std::string& name : ConningNames()) {
        QImage image;
        // A fatal failure leaves only this helper, so the calling test carries on with its next
        // statement.
        ASSERT_EQ(LoadSkinBitmap(&image, archive, name), kSkinOk) << name;
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test. The prefix has to agree with kWindArrowNameFormat, or arrows would be held
        // to the panel's size.
        const bool arrow = name.rfind("windarrow", 0) == 0;
        const QSize size = arrow ? QSize(cl::kWindArrow.w, cl::kWindArrow.h) : QSize(cl::kWidth, cl::kHeight);
        EXPECT_EQ(image.size(), size) << name;
    }
}

class ConningSkinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::EnsureGuiApplication();
        std::string pattern = (std::filesystem::temp_directory_path() / "zavivu-mkskins-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        archive_ = folder_ / "osv2.dat";
    }
    void TearDown() override {
        // With an error code a failed clean-up does not throw and so cannot fail the test.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::filesystem::path folder_, archive_;
};

TEST_F(ConningSkinsTest, AddsTheConningPicturesAndKeepsTheOthers) {
    const std::vector<std::uint8_t> autopilot{'B', 'M', 1, 2, 3};
    // One foreign entry to keep and one stale day face. The three bytes of the stale one do not
    // load as a bitmap, so the check below fails unless it is replaced.
    ASSERT_TRUE(WriteSkinArchive(archive_, {{"skin3CM.bmp", autopilot}, {cl::kDaySkin, {'o', 'l', 'd'}}}));
    std::string error;
    ASSERT_TRUE(mkskins::AddConningSkins(archive_, error)) << error;
    ExpectConningPictures(archive_);
    std::vector<std::uint8_t> kept;
    ASSERT_EQ(ReadSkinEntry(archive_, "skin3CM.bmp", kept), kSkinOk);
    EXPECT_EQ(kept, autopilot);

    // Running again replaces, never adds a second entry of a name.
    std::vector<SkinArchiveEntry> entries;
    ASSERT_EQ(ReadSkinArchive(archive_, entries), kSkinOk);
    const std::size_t count = entries.size();
    // The 1 is the foreign entry; the stale day face is already among the conning names and adds
    // nothing.
    EXPECT_EQ(count, 1 + ConningNames().size());
    ASSERT_TRUE(mkskins::AddConningSkins(archive_, error)) << error;
    ASSERT_EQ(ReadSkinArchive(archive_, entries), kSkinOk);
    EXPECT_EQ(entries.size(), count);

    // A new archive is made where there is none.
    std::filesystem::remove(archive_);
    ASSERT_TRUE(mkskins::AddConningSkins(archive_, error)) << error;
    ExpectConningPictures(archive_);
}

TEST_F(ConningSkinsTest, ADamagedArchiveIsLeftAlone) {
    {
        // The inner block closes the stream, so the bytes are on disk before the tool opens the
        // file.
        std::ofstream out(archive_, std::ios::binary);
        out << "not an archive at all";
    }
    std::string error;
    EXPECT_FALSE(mkskins::AddConningSkins(archive_, error));
    EXPECT_NE(error.find("left as it is"), std::string::npos);
    // The text written above is 21 characters long, so the size shows that nothing was added or
    // cut.
    EXPECT_EQ(std::filesystem::file_size(archive_), 21u);
}

TEST_F(ConningSkinsTest, PicturesKeepTheirTransparentWhite) {
    const QImage region = mkskins::RegionPicture();
    EXPECT_EQ(region.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(region.pixel(140, cl::kHeight - 5), qRgb(255, 255, 255)) << "below the panel";
    EXPECT_EQ(region.pixel(140, 300), qRgb(0, 0, 0));
    // Only black and white: no smoothed edge that is neither.
    for (int y = 0; y < region.height(); ++y)
        for (int x = 0; x < region.width(); ++x) {
            const QRgb p = region.pixel(x, y);
            // Fatal, so the first stray pixel ends the test and does not report thousands more.
            ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
        }
    for (int scheme : {0, 1}) {
        const QImage skin = mkskins::SkinPicture(scheme);
        EXPECT_EQ(skin.pixel(0, 0), qRgb(255, 255, 255)) << scheme;
        EXPECT_NE(skin.pixel(140, 300), qRgb(255, 255, 255)) << scheme;
    }
    const QImage calm = mkskins::WindArrowPicture(0, 0), gale = mkskins::WindArrowPicture(0, 5);
    EXPECT_EQ(calm.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_NE(calm.pixel(cl::kWindArrow.w / 2, cl::kWindArrow.h / 2), qRgb(255, 255, 255)) << "the shaft";
    EXPECT_NE(calm, gale);
    // An exact colour at the centre, so this arrow's shaft must be solid there, not blended with
    // the white around it.
    EXPECT_EQ(mkskins::WindArrowPicture(1, 2).pixel(cl::kWindArrow.w / 2, cl::kWindArrow.h / 2), qRgb(206, 103, 0));
}

TEST_F(ConningSkinsTest, TheShippedArchiveHoldsEveryConningPicture) { ExpectConningPictures(SHIPPED_SKIN_ARCHIVE); }

}  // namespace
