// The bearing tool's ETA box says what its time is: the caption "ETA" from the language
// in use stands beside the time of arrival at the pointer, both in the box's own colours,
// readable by day and at night.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include "RunningWorkstation.h"
#include "ToolPagesAndDaylight.h"
#include "chartdisplay/ReadableColours.h"
#include "platform/win/IniFile.h"

namespace {

using namespace runningworkstation;

// The words inside `area` of the box as drawn: the colour of the pixel furthest from the
// box's field (the commonest colour of the whole box), and its contrast to the field.
struct Words {
    QColor colour;
    double contrast = 0.0;
};

Words WordsIn(QWidget* box, const QRect& area) {
    const QImage image = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFFu];
    const QColor field(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                           return a.second < b.second;
                       })->first);
    Words words;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!image.valid(x, y)) continue;
            const QColor pixel(image.pixel(x, y));
            const double contrast = ContrastRatio(pixel, field, kAlarmTextFlare);
            if (contrast > words.contrast) words = {pixel, contrast};
        }
    return words;
}

class BearingToolEtaCaptionTest : public RunningWorkstationFixture {};

TEST_F(BearingToolEtaCaptionTest, TheTimeOfArrivalStandsBesideItsCaptionInTheLanguageAndColoursInUse) {
    InstallLanguageFiles();
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(Fix(kStartLat, kStartLon, 90.0, 8.0));

    // The bearing tool from the tool bar, the pointer on the chart south-west of the ship.
    ASSERT_TRUE(testsupport::ClickVisible(f.ToolButton(QStringLiteral("BearingBtn"))));
    ASSERT_TRUE(f.EtaPanel->isVisible()) << "the ship makes 8 kn";
    const QPoint pointer(OwnShipPixel.x - 150, OwnShipPixel.y + 100);
    ASSERT_TRUE(testsupport::SeenAt(f.MapBox, pointer));
    auto* caption = f.EtaPanel->findChild<QLabel*>(QStringLiteral("txEtaCaption"));
    auto* time = f.EtaPanel->findChild<QLabel*>(QStringLiteral("txEtaEta"));
    ASSERT_NE(caption, nullptr) << "the box has no caption";
    ASSERT_NE(time, nullptr);
    const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d$"));
    ASSERT_TRUE(WaitFor(
        [&] {
            QTest::mouseMove(f.MapBox, pointer);
            f.iTimers1Timer1();
            return clock.match(time->text()).hasMatch();
        },
        5000))
        << time->text().toStdString();
    EXPECT_TRUE(testsupport::SeenAt(caption, caption->rect().center()));
    EXPECT_TRUE(testsupport::SeenAt(time, time->rect().center()));
    // On the same line, the caption first, neither over the other.
    const QRect c = caption->geometry(), t = time->geometry();
    EXPECT_LE(c.left() + caption->fontMetrics().horizontalAdvance(caption->text()), t.left());
    EXPECT_TRUE(c.top() < t.bottom() && t.top() < c.bottom());

    const platform::IniFile english(folder.Path() / "english.lng");
    EXPECT_EQ(caption->text().toStdString(), english.ReadString("PopUps", "eta", "(none)"));
    EXPECT_EQ(caption->text(), QStringLiteral("ETA"));
    // Written in the box's colours, as the time is: readable by day, and dimmed with the
    // time at night.
    const Words dayCaption = WordsIn(f.EtaPanel, c), dayTime = WordsIn(f.EtaPanel, t);
    EXPECT_GE(dayCaption.contrast, 3.0) << "the caption cannot be read on the box by day";
    EXPECT_EQ(dayCaption.colour.name().toStdString(), dayTime.colour.name().toStdString());
    ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(f, 2));
    const Words nightCaption = WordsIn(f.EtaPanel, c), nightTime = WordsIn(f.EtaPanel, t);
    EXPECT_EQ(nightCaption.colour.name().toStdString(), nightTime.colour.name().toStdString());
    EXPECT_NE(nightCaption.colour.name().toStdString(), dayCaption.colour.name().toStdString())
        << "the caption kept its day colour at night";
    ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(f, 0));

    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(f, "norsk"));
    const platform::IniFile norsk(folder.Path() / "norsk.lng");
    const std::string norwegian = norsk.ReadString("PopUps", "eta", "");
    ASSERT_FALSE(norwegian.empty()) << "the Norwegian file has no ETA caption";
    EXPECT_EQ(caption->text().toStdString(), norwegian);
}

}  // namespace
