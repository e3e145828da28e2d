// The maritime calculator window by object name, against GeographicLib's RhumbSolve and
// GeodSolve for the distances and bearings.
#include "routes/TMarCalc.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "frame/core/TextFormat.h"
#include "platform/geodesy/Datums.h"
#include "platform/libs/MessageBox.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WidgetApplication.h"

namespace {

// Works the calculator window through its edits and buttons and compares the results with outside
// tools, fixed texts and the geodesy functions. A fake host stands in for the ship and the chart:
// it supplies position, speed and chart centre, and records what the window asks of it. The
// fixture connects the host before showing the window, since showing it is what reads the ship's
// data. Positions pass through the window's own text form both ways, so expected values are taken
// from the text and not from the exact input.
class FakeHost : public MarCalcHost {
public:
    geodesy::LatLon OwnShipPosition() const override { return own; }
    double SpeedOverGround() const override { return sog; }
    // The optional always holds a value here, so the case of having no chart centre does not arise
    // in these tests.
    std::optional<geodesy::LatLon> ChartCentre() const override { return centre; }
    void CentreChartOn(const geodesy::LatLon& p) override { centredOn = p; }
    void CalculatorShown(bool shown) override { open = shown; }

    // Own ship lies north and west, the chart centre south and east, so the two together cover all
    // four hemisphere letters.
    geodesy::LatLon own{38.5, -76.25};
    double sog = 12.0;
    geodesy::LatLon centre{-12.5, 45.25};
    // Stays empty until the window asks for the chart to be centred, which lets a test tell no
    // call from a call with some position.
    std::optional<geodesy::LatLon> centredOn;
    bool open = false;
};

// Returns all that the command prints, or an empty string if it could not be started. The exit
// status is not passed on.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    // fgets takes at most 255 characters at a time, so a longer line comes in pieces that are
    // joined again.
    std::array<char, 256> buf{};
    while (fgets(buf.data(), buf.size(), p)) out += buf.data();
    pclose(p);
    return out;
}

class TMarCalcTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test works with a missing
        // window.
        if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "another test made a GUI-less application";
        calc_ = std::make_unique<TMarCalc>();
        // The host has to be set before show(), which fills in the From position and the speed
        // from it.
        calc_->SetHost(&host_);
        calc_->show();
    }
    template <typename W>
    W* Find(const char* name) {
        W* w = calc_->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Text(const char* name) { return Find<QLineEdit>(name)->text(); }
    void SetPositions(const geodesy::LatLon& from, const geodesy::LatLon& to) {
        // setText only fills the edits. The tests press a button afterwards to have the positions
        // worked.
        Find<QLineEdit>("edFromLat")->setText(TMarCalc::PositionText(from.lat, false));
        Find<QLineEdit>("edFromLon")->setText(TMarCalc::PositionText(from.lon, true));
        Find<QLineEdit>("edToLat")->setText(TMarCalc::PositionText(to.lat, false));
        Find<QLineEdit>("edToLon")->setText(TMarCalc::PositionText(to.lon, true));
    }
    // The position as the edits hold it (thousandths of a minute).
    static geodesy::LatLon AsTyped(const geodesy::LatLon& p) {
        // The text keeps thousandths of a minute, about 1.9 m of latitude or 0.001 NM. The
        // reference tools get this shortened position, or the lost part would use up the tolerance
        // of the comparison.
        return {*TMarCalc::PositionValue(TMarCalc::PositionText(p.lat, false), false),
                *TMarCalc::PositionValue(TMarCalc::PositionText(p.lon, true), true)};
    }

    // Declared before the window, so it is destroyed after it and the pointer held by the window
    // stays good to the end.
    FakeHost host_;
    std::unique_ptr<TMarCalc> calc_;
};

TEST_F(TMarCalcTest, ShowTakesOwnShipAndSpeed) {
    EXPECT_TRUE(host_.open);
    EXPECT_EQ(Text("edFromLat"), QStringLiteral(" 38°30.000' N"));
    EXPECT_EQ(Text("edFromLon"), QStringLiteral("076°15.000' W"));
    EXPECT_EQ(Text("edSpeed"), QStringLiteral("12.0"));
    EXPECT_EQ(Find<QComboBox>("cbFromDatum")->currentText(), QStringLiteral("WGS 84"));
    EXPECT_TRUE(Find<QRadioButton>("rbRL")->isChecked());
    // Copies the chart centre into the To position; the Show button below goes the other way, from
    // the edits to the chart.
    Find<QPushButton>("btnCenterTo")->click();
    EXPECT_EQ(Text("edToLat"), QStringLiteral(" 12°30.000' S"));
    EXPECT_EQ(Text("edToLon"), QStringLiteral("045°15.000' E"));
    Find<QPushButton>("btnShowTo")->click();
    ASSERT_TRUE(host_.centredOn);
    // -12.5 is a whole number of minutes, so nothing is lost in the text and the tolerance can be
    // very small.
    EXPECT_NEAR(host_.centredOn->lat, -12.5, 1e-9);
    calc_->hide();
    EXPECT_FALSE(host_.open);
}

TEST_F(TMarCalcTest, DistancesAgreeWithRhumbSolveAndGeodSolve) {
    // A machine without the tools fails here and is not skipped, so the comparison cannot drop out
    // unnoticed.
    ASSERT_EQ(std::system("command -v RhumbSolve GeodSolve > /dev/null"), 0) << "geographiclib-tools missing";
    struct Case {
        const char* name;
        geodesy::LatLon from, to;
    };
    // The last case runs from 179.5 to -178.25, which is 2.25 degrees eastward. A plain difference
    // of the longitudes would give 357.75 degrees the wrong way.
    const Case cases[] = {
        {"short, Chesapeake", {38.84075, -76.53675}, {38.78975, -76.21325}},
        {"across the equator", {10.5, -20.25}, {-15.75, -5.5}},
        {"long, Atlantic", {50.0, -5.0}, {40.5, -73.75}},
        {"across 180", {35.0, 179.5}, {37.0, -178.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPositions(c.from, c.to);
        Find<QPushButton>("btnCalcDist")->click();
        const geodesy::LatLon a = AsTyped(c.from), b = AsTyped(c.to);
        char input[128];
        std::snprintf(input, sizeof input, "%.10f %.10f %.10f %.10f", a.lat, a.lon, b.lat, b.lon);
        double rAzi1, rS12, gAzi1, gAzi2, gS12;
        // With -i the tools solve the inverse problem. RhumbSolve prints the azimuth and the
        // distance in metres, GeodSolve the azimuths at both ends and then the distance.
        std::istringstream(RunCommand("echo '" + std::string(input) + "' | RhumbSolve -i -p 6")) >> rAzi1 >> rS12;
        std::istringstream(RunCommand("echo '" + std::string(input) + "' | GeodSolve -i -p 6")) >> gAzi1 >> gAzi2 >>
            gS12;
        // The tools give azimuths from -180 to 180, the window bearings from 0 to 360: -90 becomes
        // 270.
        const auto normal = [](double a) { return a < 0 ? a + 360.0 : a; };
        // The tolerance is half a unit of the last decimal shown plus 0.001 NM. Two decimals allow
        // 0.005 + 0.001; a text that ends in its point has none and allows 0.5 + 0.001.
        EXPECT_NEAR(Text("edLoxDst").toDouble(), rS12 / 1852.0,
                    0.001 + 0.5 * std::pow(10.0, -Text("edLoxDst").split('.').last().size()));
        EXPECT_NEAR(Text("edGcDst").toDouble(), gS12 / 1852.0,
                    0.001 + 0.5 * std::pow(10.0, -Text("edGcDst").split('.').last().size()));
        // Bearings are shown to a tenth of a degree, so rounding alone may account for 0.05.
        EXPECT_NEAR(Text("edLoxBrg").toDouble(), normal(rAzi1), 0.051);
        EXPECT_NEAR(Text("edGcBrg").toDouble(), normal(gAzi1), 0.051);
        // And unrounded, through the worked values.
        EXPECT_NEAR(geodesy::RhumbInverse(calc_->FromPosition(), calc_->ToPosition()).distanceNm, rS12 / 1852.0, 0.001);
        EXPECT_NEAR(geodesy::GreatCircleInverse(calc_->FromPosition(), calc_->ToPosition()).distanceNm, gS12 / 1852.0,
                    0.001);
    }
}

TEST_F(TMarCalcTest, EdgeCasesOfTheDisplay) {
    // 150 NM rhumb line east, then in metres: 277777.8 m shown in km with a point.
    SetPositions({20.0, -40.0}, {20.0, -40.0});
    Find<QLineEdit>("edLoxDst")->setText(QStringLiteral("150"));
    Find<QLineEdit>("edLoxBrg")->setText(QStringLiteral("090.0"));
    // Works the To position from the distance and bearing typed above, where the Dist button goes
    // from two positions to a distance.
    Find<QPushButton>("btnCalcTo")->click();
    Find<QCheckBox>("ckMeter")->click();
    EXPECT_EQ(Text("edLoxDst"), QStringLiteral("278."));
    Find<QCheckBox>("ckMeter")->click();
    // Read back from the text, 278 km would give about 150.11 NM. Getting 150.00 again shows that
    // the rounded text is not what is converted.
    EXPECT_EQ(Text("edLoxDst"), QStringLiteral("150.00"));
    // The way back is the bearing turned by 180 degrees: 090.0 gives 270.0.
    EXPECT_EQ(Text("edRetBrg"), QStringLiteral("270.0"));

    // Equal positions: three decimals of nothing; distance 0 returns the From position.
    SetPositions({-33.5, 18.25}, {-33.5, 18.25});
    Find<QPushButton>("btnCalcDist")->click();
    EXPECT_EQ(Text("edLoxDst"), QStringLiteral("0.000"));
    EXPECT_EQ(Text("edGcDst"), QStringLiteral("0.000"));
    // The To latitude is moved to 10 first, so that finding it at the From latitude again must
    // come from the calculation.
    Find<QLineEdit>("edToLat")->setText(TMarCalc::PositionText(10, false));
    Find<QPushButton>("btnCalcTo")->click();
    EXPECT_EQ(Text("edToLat"), Text("edFromLat"));
    EXPECT_EQ(Text("edToLon"), Text("edFromLon"));

    // Speed 0 counts as 0.0001 kn: the passage time has no speed, the arrival is far off.
    SetPositions({0.0, 0.0}, {0.0, 1.0});
    Find<QLineEdit>("edSpeed")->setText(QStringLiteral("0"));
    Find<QPushButton>("btnCalcDist")->click();
    EXPECT_EQ(Text("edDistTime").trimmed(), QString::fromStdString(FormatDuration(60.0f, 0.0f)).trimmed());
    // One degree along the equator is about 60.1 NM. At 0.0001 kn that takes some 601,000 hours,
    // or about 68 years, so 50 leaves a margin.
    EXPECT_GT(Find<QDateEdit>("dtToD")->date().year(), Find<QDateEdit>("dtFromD")->date().year() + 50);
}

TEST_F(TMarCalcTest, DatumOfTheListIsAppliedBeforeWork) {
    // Entry 0 is WGS 72: the From position worked is the typed one moved to WGS 84.
    SetPositions({60.0, 5.0}, {60.0, 5.0});
    Find<QComboBox>("cbFromDatum")->setCurrentIndex(0);
    Find<QPushButton>("btnCalcDist")->click();
    geodesy::LatLon expected;
    // The list counts from 0 but DatumToWgs84 from 1, so entry 0 of the box is datum 1 here.
    ASSERT_TRUE(geodesy::DatumToWgs84(1, AsTyped({60.0, 5.0}), &expected));
    EXPECT_NEAR(calc_->FromPosition().lat, expected.lat, 1e-12);
    EXPECT_NEAR(calc_->FromPosition().lon, expected.lon, 1e-12);
    // Makes sure that the datum really moves the position. Otherwise the comparisons above would
    // also pass if the choice in the box were ignored.
    EXPECT_GT(std::fabs(calc_->FromPosition().lat - 60.0), 1e-6);
    // The To position goes back into its own datum (WGS 84 here).
    Find<QLineEdit>("edLoxDst")->setText(QStringLiteral("0"));
    Find<QPushButton>("btnCalcTo")->click();
    EXPECT_EQ(Text("edToLat"), TMarCalc::PositionText(expected.lat, false));
}

// Positions typed into the edits as the officer types them (blanks, no degree sign, a
// comma, a small letter, no fraction) are worked as the same position written in full;
// a text that is no position is refused with what was typed and what the edit takes,
// nothing is worked from it and the edit is ready to be typed again.
TEST_F(TMarCalcTest, TypedPositionsAreTakenInTheOfficersFormsOrRefusedWithTheReason) {
    std::vector<MessageBoxRequest> boxes;
    const MessageBoxHandler before = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return BoxAnswer::Ok;
    });
    // Replaces the text with real clicks and keys, as a user would. The last check shows that the
    // edit took each character as typed, since an input filter could drop or change some.
    const auto type = [&](const char* name, const QString& text) {
        QLineEdit* edit = Find<QLineEdit>(name);
        ASSERT_TRUE(testsupport::ClickVisible(edit));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        ASSERT_EQ(edit->text(), text);
    };
    const auto typeAndCalculate = [&](const QString& fromLat, const QString& fromLon) {
        // An ASSERT inside a lambda leaves only that lambda. This wrapper passes the failure on,
        // so that nothing is calculated from half-typed positions.
        ASSERT_NO_FATAL_FAILURE(type("edFromLat", fromLat));
        ASSERT_NO_FATAL_FAILURE(type("edFromLon", fromLon));
        ASSERT_NO_FATAL_FAILURE(type("edToLat", QStringLiteral(" 58°00.000' N")));
        ASSERT_NO_FATAL_FAILURE(type("edToLon", QStringLiteral("005°00.000' E")));
        ASSERT_TRUE(testsupport::ClickVisible(Find<QPushButton>("btnCalcDist")));
    };
    // Puts three results into one string, so that a change in any of them shows in a single
    // comparison.
    const auto shown = [&] {
        return Text("edLoxDst") + QLatin1Char(' ') + Text("edLoxBrg") + QLatin1Char(' ') + Text("edGcDst");
    };

    struct Taken {
        const char *lat, *lon;          // as typed
        // Without a letter the position counts as north or east, so "59" and "0" are 59° N and 0°
        // E. The limit itself is still accepted, as 180 W shows.
        const char *fullLat, *fullLon;  // the same position written in full
    } taken[] = {
        {"59 30.5 N", "10 15,25 e", " 59°30.500' N", "010°15.250' E"},
        {"59°30.5'S", "010° 15.250' W", " 59°30.500' S", "010°15.250' W"},
        {" 59° 30.500' s", "10 15 W", " 59°30.500' S", "010°15.000' W"},
        {"59", "0", " 59°00.000' N", "000°00.000' E"},
        {"1 2.3 N", "180 W", " 01°02.300' N", "180°00.000' W"},
    };
    for (const Taken& c : taken) {
        SCOPED_TRACE(c.lat + std::string(" ") + c.lon);
        // The full form is worked first and its results are the expected ones for the officer's
        // form.
        ASSERT_NO_FATAL_FAILURE(typeAndCalculate(QString::fromUtf8(c.fullLat), QString::fromUtf8(c.fullLon)));
        const QString expected = shown();
        ASSERT_FALSE(Text("edLoxDst").isEmpty());
        ASSERT_NO_FATAL_FAILURE(typeAndCalculate(QString::fromUtf8(c.lat), QString::fromUtf8(c.lon)));
        EXPECT_EQ(shown(), expected);
        // A refusal would leave the earlier results standing and so pass the comparison above;
        // that no box came up is what rules it out. The text after the check is read only when it
        // fails, and then the list has an entry.
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        boxes.clear();
    }

    struct Refused {
        const char *lat, *lon;
        const char* said;  // the start of the reason
        const char* edit;  // the edit left ready
    } refused[] = {
        {"59 75 N", "010 00 E", "Latitude \"59 75 N\" is not taken: type degrees up to 90 and minutes below 60",
         "edFromLat"},
        {"95 00 N", "010 00 E", "Latitude \"95 00 N\" is not taken", "edFromLat"},
        {"59 30 E", "010 00 E", "Latitude \"59 30 E\" is not taken", "edFromLat"},
        {"", "010 00 E", "Latitude \"\" is not taken", "edFromLat"},
        {"59 30 N", "181 00 E", "Longitude \"181 00 E\" is not taken: type degrees up to 180 and minutes below 60",
         "edFromLon"},
        {"59 30 N", "ten east", "Longitude \"ten east\" is not taken", "edFromLon"},
        {"59 30 N", "-10 30", "Longitude \"-10 30\" is not taken", "edFromLon"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.lat + std::string(" ") + c.lon);
        // A good position is worked first, so that there are results which a refused one could
        // wrongly change.
        ASSERT_NO_FATAL_FAILURE(typeAndCalculate(QStringLiteral(" 50°00.000' N"), QStringLiteral("001°00.000' E")));
        // Inside the loop this name hides the message box handler of the same name, which is put
        // back after the loop.
        const QString before = shown();
        ASSERT_NO_FATAL_FAILURE(typeAndCalculate(QString::fromUtf8(c.lat), QString::fromUtf8(c.lon)));
        ASSERT_EQ(boxes.size(), 1u);
        // rfind from position 0 can match only at the very start, so this asks whether the message
        // begins with the expected words.
        EXPECT_EQ(boxes.front().text.rfind(c.said, 0), 0u) << boxes.front().text;
        EXPECT_EQ(boxes.front().icon, BoxIcon::Warning);
        EXPECT_EQ(shown(), before) << "worked from a position that cannot be read";
        QLineEdit* edit = Find<QLineEdit>(c.edit);
        EXPECT_EQ(calc_->focusWidget(), edit);
        // The whole text is selected, so the next key replaces it. For the empty latitude both
        // sides are empty.
        EXPECT_EQ(edit->selectedText(), edit->text());
        boxes.clear();
    }
    // The handler refers to the local list of boxes, so it must not stay installed after the test.
    SetMessageBoxHandler(before);
}

TEST(TMarCalcText, PositionTextsReadBack) {
    struct Case {
        double degrees;
        bool longitude;
        const char* text;
    };
    // Minutes are cut off and not rounded: 12.5083333 degrees is 30.499998', shown as 30.499. That
    // also keeps 179.9999999 at 59.999' where rounding would give 60.000'.
    const Case cases[] = {
        {38.84075, false, " 38°50.445' N"}, {-76.53675, true, "076°32.205' W"},   {-12.5083333, false, " 12°30.499' S"},
        {0.0, true, "000°00.000' E"},       {179.9999999, true, "179°59.999' E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TMarCalc::PositionText(c.degrees, c.longitude), QString::fromUtf8(c.text));
        // Cutting loses less than a thousandth of a minute, which in degrees is 0.001 / 60.
        EXPECT_NEAR(*TMarCalc::PositionValue(QString::fromUtf8(c.text), c.longitude), c.degrees, 0.001 / 60);
    }
    // These return no value at all: a letter among the digits, a latitude beyond 90 and a word
    // that is no position.
    EXPECT_FALSE(TMarCalc::PositionValue(QStringLiteral(" 9x°00.000' N"), false));
    EXPECT_FALSE(TMarCalc::PositionValue(QStringLiteral(" 95°00.000' N"), false));
    EXPECT_FALSE(TMarCalc::PositionValue(QStringLiteral("short"), false));
}

}  // namespace
