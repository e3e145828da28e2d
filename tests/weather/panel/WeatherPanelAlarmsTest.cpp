// The weather panel's alarm condition editor: adding a set through the editor, the
// typed thresholds and their limits, check marks and the "OR: " prefixes.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

#include "platform/chartengine/Projection.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/weatherengine/ChartWeatherView.h"
#include "platform/weatherengine/WeatherLayerPainter.h"
#include "tests/weather/panel/PanelFixture.h"

using namespace paneltest;

namespace {

// Works the alarm editor through its named widgets, so the tests go through the panel's own
// handlers, and then compares the list on screen with the manager's condition sets.
class WeatherPanelAlarms : public PanelTest {
protected:
    void OpenAlarms() {
        // Enabled by hand because click() does nothing on a disabled button, and one test opens
        // the page with no data loaded.
        panel->sbtAlarms->setEnabled(true);
        Find("sbtAlarms")->click();
        ASSERT_EQ(panel->PageControlClient->currentWidget(), panel->TabSheetAlarms);
    }
    void ChooseAttribute(const char* name) {
        auto* c = Find<QComboBox>("WAcmbCondParam");
        const int index = c->findText(QString::fromLatin1(name));
        ASSERT_GE(index, 0) << name;
        c->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the
        // user, so it is emitted here for the handlers that listen to it.
        emit c->activated(index);
    }
    void ChooseUnit(const char* name) {
        auto* c = Find<QComboBox>("WAcmbCondUnit");
        const int index = c->findText(QString::fromLatin1(name));
        ASSERT_GE(index, 0) << name;
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
    // Adds a one-term set through the editor and leaves add-set mode.
    void AddSet(const char* attribute, bool above, const char* value, const char* unit) {
        // The button toggles add-set mode: this click enters it and the last one leaves it. Adding
        // a term does not close the editor, so without the last click the next AddSet would start
        // by leaving the mode. A null unit keeps the unit already selected.
        Find("WAsbtAddSet")->click();
        ChooseAttribute(attribute);
        Find(above ? "WArbtCondAbove" : "WArbtCondBelow")->click();
        Find<QLineEdit>("WAedtCondValue")->setText(QString::fromLatin1(value));
        if (unit != nullptr) ChooseUnit(unit);
        ASSERT_TRUE(panel->WAbtnCondOk->isEnabled());
        Find("WAbtnCondOk")->click();
        Find("WAsbtAddSet")->click();
    }
    // This is the manager's live object. Editing it directly does not go through the panel, so the
    // list must then be refilled.
    TWAlarmCondition& Conditions() { return manager->GetAlarmCondition(); }
    QStringList SetItems() const {
        QStringList items;
        for (int i = 0; i < panel->WAclbSets->count(); ++i) items << panel->WAclbSets->item(i)->text();
        return items;
    }
};

// Walks through the editor step by step: Add stays disabled while the term is incomplete, the
// finished set appears in both the manager and the list, and only checking it is then expected to
// yield an expression.
TEST_F(WeatherPanelAlarms, AddingASetThroughTheEditor) {
    LoadAndShow({"10u", "10v"}, {{1}, {2}});
    OpenAlarms();
    Find("WAsbtAddSet")->click();
    EXPECT_TRUE(panel->WApnlBottom->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->WAbtnCondOk->text(), "Add");
    EXPECT_FALSE(panel->WAchbCondAllParams->isChecked());
    // The two wind components are offered as two derived attributes, speed and direction, with
    // speed first.
    ASSERT_EQ(panel->WAcmbCondParam->count(), 2) << "only the attributes of the data";
    EXPECT_EQ(panel->WAcmbCondParam->itemText(0), "Wind Speed");
    ChooseAttribute("Wind Speed");
    EXPECT_TRUE(panel->WAcmbCondUnit->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->WAbtnCondOk->isEnabled()) << "no operator yet";
    Find("WArbtCondAbove")->click();
    Find<QLineEdit>("WAedtCondValue")->setText("25");
    ChooseUnit("Knots");
    ASSERT_TRUE(panel->WAbtnCondOk->isEnabled());
    Find("WAbtnCondOk")->click();
    ASSERT_EQ(Conditions().sets.size(), 1u);
    EXPECT_FALSE(Conditions().sets[0].enabled) << "a new set starts unchecked";
    EXPECT_EQ(SetItems(), QStringList{"Wind Speed above 25 kn"});
    EXPECT_EQ(panel->WAbtnCondOk->text(), "Add") << "the editor stays open for the next term";
    Find("WAsbtAddSet")->click();
    EXPECT_FALSE(panel->WApnlRight->isVisibleTo(panel.get()));

    // Checking it enables the set and reaches the alarm expression.
    panel->WAclbSets->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(Conditions().sets[0].enabled);
    EXPECT_FALSE(manager->GetAlarmExpression().empty());
}

// A checked condition is marked on the chart where it holds: with "Alarms" down, the layer
// the chart draws from the manager is red over the forecast (wind 14.1 m/s everywhere) for
// "above 5 m/s", and marks nothing for "above 20 m/s" or while no set is checked.
TEST_F(WeatherPanelAlarms, ACheckedConditionIsDrawnOnTheChartWhereItHolds) {
    // WriteForecast gives both components the value 10 at all nine points, so the speed is the
    // square root of 200, about 14.1, everywhere. That lies between the two thresholds tested
    // below.
    LoadAndShow({"10u", "10v"}, {{1}});
    if (!manager->IsOverlayShown()) manager->ShowOverlay();
    // The chart shows the alarm areas alone: "Alarms" down, the wind's own layers off.
    if (panel->sbtEasyWind->isChecked()) Find("sbtEasyWind")->click();
    ASSERT_TRUE(panel->sbtEasyAlarms->isEnabled());
    // These buttons toggle, so each is clicked only when its state is wrong; an unconditional
    // click could switch the layer off again.
    if (!panel->sbtEasyAlarms->isChecked()) Find("sbtEasyAlarms")->click();
    OpenAlarms();
    chartengine::TGeoProjectionInit init;
    // The view is centred on the middle of the 10..12 N, 0..2 E grid, which puts the measured
    // square around the centre of the 400 x 400 image.
    init.scale = 5000000;
    init.centreLat = geodesy::LatToUnits(11);
    init.centreLon = geodesy::LonToUnits(1);
    init.densityX = init.densityY = 3780;
    const chartengine::ViewTransform transform(init, 0.0, 400, 400);
    const weatherengine::ChartWeatherView view(transform);
    // The share of marked pixels over the forecast's middle square (10.5..11.5 N, 0.5..1.5 E).
    const auto marked = [&] {
        // Each call starts from a fresh white image and a new snapshot, so marks from an earlier
        // state cannot carry over. Without a snapshot the image stays white and the share is 0, so
        // a zero alone does not prove that drawing ran; the check for more than 0.9 does.
        QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        if (const auto snap = manager->TakeDrawSnapshot(); snap && snap->data) {
            QPainter painter(&image);
            weatherengine::DrawWeatherLayer(painter, view, *snap->data, snap->settings);
        }
        const QPoint a = view.ToWindow(10.5, 0.5).toPoint(), b = view.ToWindow(11.5, 1.5).toPoint();
        int red = 0, all = 0;
        // Window y grows downwards while latitude grows upwards, so the corner at 10.5 N has the
        // larger y. Taking the minimum and maximum keeps the loop from being empty.
        for (int y = std::min(a.y(), b.y()); y <= std::max(a.y(), b.y()); ++y)
            for (int x = std::min(a.x(), b.x()); x <= std::max(a.x(), b.x()); ++x, ++all) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts when red leads both green and blue by more than 40. White has a
                // lead of 0 and does not count, while a pale red such as 255, 200, 200 leads by 55
                // and does, so a translucent mark over white can still be found.
                red += c.red() > c.green() + 40 && c.red() > c.blue() + 40 ? 1 : 0;
            }
        return all > 0 ? double(red) / all : 0.0;
    };
    EXPECT_EQ(marked(), 0.0) << "no condition yet";

    AddSet("Wind Speed", true, "5", "Meters/Second");
    ASSERT_EQ(SetItems(), QStringList{"Wind Speed above 5 m/s"});
    EXPECT_EQ(marked(), 0.0) << "the set is not checked";
    panel->WAclbSets->item(0)->setCheckState(Qt::Checked);
    EXPECT_GT(marked(), 0.9) << "the wind exceeds 5 m/s over the whole square";

    // Checked sets are joined by OR, so the 5 m/s set must be off; otherwise it would mark the
    // whole square and hide the result of the 20 m/s set.
    panel->WAclbSets->item(0)->setCheckState(Qt::Unchecked);
    AddSet("Wind Speed", true, "20", "Meters/Second");
    ASSERT_EQ(panel->WAclbSets->count(), 2);
    panel->WAclbSets->item(1)->setCheckState(Qt::Checked);
    // Shows that the zero below comes from a condition that is active but holds nowhere, not from
    // an empty expression.
    EXPECT_FALSE(manager->GetAlarmExpression().empty());
    EXPECT_EQ(marked(), 0.0) << "nowhere above 20 m/s";
}

TEST_F(WeatherPanelAlarms, TypedThresholdsAreReadAndLimited) {
    struct Case {
        const char* name;
        const char* attribute;
        const char* typed;
        double stored;
    };
    // Directions are brought into one turn: 725 - 720 = 5, -30 + 360 = 330 and 3700 - 3600 = 100.
    // Values too many turns away are cut to the nearer end instead: 4000 becomes 359.9, not the 40
    // that wrapping would give, and -4000 becomes 0. Speeds accept either decimal sign and stop at
    // 0.
    const Case cases[] = {
        {"370 degrees", "Wind Direction", "370", 10},        {"725 degrees", "Wind Direction", "725", 5},
        {"-30 degrees", "Wind Direction", "-30", 330},       {"ten turns", "Wind Direction", "3700", 100},
        {"too many turns", "Wind Direction", "4000", 359.9}, {"too far below", "Wind Direction", "-4000", 0},
        {"decimal comma", "Wind Speed", "12,5", 12.5},       {"decimal point", "Wind Speed", "12.5", 12.5},
        {"negative speed", "Wind Speed", "-3", 0},
    };
    LoadAndShow({"10u", "10v"}, {{1}, {2}});
    OpenAlarms();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no sets, so index 0 below is the set just added. The list is
        // refilled because the sets were cleared behind the panel's back.
        Conditions().sets.clear();
        panel->FillAlarmSets();
        AddSet(c.attribute, true, c.typed, nullptr);
        ASSERT_EQ(Conditions().sets.size(), 1u);
        ASSERT_EQ(Conditions().sets[0].terms.size(), 1u);
        EXPECT_DOUBLE_EQ(Conditions().sets[0].terms[0].value, c.stored);
    }
    // Not a number: the button stays disabled.
    Find("WAsbtAddSet")->click();
    ChooseAttribute("Wind Speed");
    Find("WArbtCondBelow")->click();
    // One comma reads as a decimal sign, as in "12,5" above, but a second one makes the text no
    // number.
    Find<QLineEdit>("WAedtCondValue")->setText("12,5,1");
    EXPECT_FALSE(panel->WAbtnCondOk->isEnabled());
}

TEST_F(WeatherPanelAlarms, OtherLimitsOfTheThreshold) {
    struct Case {
        std::int32_t quantity;
        double typed, stored;
    };
    const Case cases[] = {{32, 120, 100}, {21, -5, 0}, {25, -1, 0}, {11, -5, -5}, {35, -0.5, -0.5}};
    for (const Case& c : cases) {
        // LimitAlarmValue is static, so it is checked directly without the editor. The table
        // covers an upper limit (120 to 100), lower limits at 0, and quantities for which a
        // negative threshold is kept as typed.
        EXPECT_DOUBLE_EQ(TWeatherDlg2::LimitAlarmValue(c.quantity, c.typed), c.stored) << "quantity " << c.quantity;
    }
}

// The first checked set carries no prefix and the other rows do, even an unchecked row above it,
// as the second list shows. With nothing checked, no row has one.
TEST_F(WeatherPanelAlarms, OrPrefixesFollowTheCheckMarks) {
    LoadAndShow({"10u", "10v"}, {{1}, {2}});
    OpenAlarms();
    AddSet("Wind Speed", true, "25", "Knots");
    AddSet("Wind Speed", false, "2", "Knots");
    ASSERT_EQ(panel->WAclbSets->count(), 2);
    panel->WAclbSets->item(0)->setCheckState(Qt::Checked);
    panel->WAclbSets->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(SetItems(), (QStringList{"Wind Speed above 25 kn", "OR: Wind Speed below 2 kn"}));
    panel->WAclbSets->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(SetItems(), (QStringList{"OR: Wind Speed above 25 kn", "Wind Speed below 2 kn"}));

    // Deleting the only checked set leaves no prefix and refreshes the expression.
    panel->WAclbSets->setCurrentRow(1);
    // setCurrentRow selects the row without a mouse click, so the click handler is called by hand
    // before the delete button is used.
    panel->WAclbSetsClick();
    Find("WAbtnDeleteSet")->click();
    EXPECT_EQ(SetItems(), QStringList{"Wind Speed above 25 kn"});
    EXPECT_TRUE(manager->GetAlarmExpression().empty());

    // Closing the page writes the sets.
    Find("sbtAlarms")->click();
    // Loads into a separate object, so the count comes from what was written and not from the
    // manager's memory. The set left over is unchecked, which shows that unchecked sets are saved
    // too.
    TWAlarmCondition reread;
    ASSERT_EQ(reread.Load(), S_OK);
    EXPECT_EQ(reread.sets.size(), 1u);
}

// The panel is shown without LoadAndShow, so the manager holds no forecast. The box for all
// attributes is then checked and locked, and the choice covers the whole catalogue.
TEST_F(WeatherPanelAlarms, WithoutDataEveryAttributeIsOfferedAndMarkedMissing) {
    panel->show();
    OpenAlarms();
    Find("WAsbtAddSet")->click();
    EXPECT_TRUE(panel->WAchbCondAllParams->isChecked());
    EXPECT_FALSE(panel->WAchbCondAllParams->isEnabled());
    EXPECT_EQ(panel->WAcmbCondParam->count(), static_cast<int>(Conditions().catalogue.size()));
    ChooseAttribute("Cloud Cover");
    // Cloud cover has no choice of unit, so a fixed label takes the place of the unit box.
    EXPECT_FALSE(panel->WAcmbCondUnit->isVisibleTo(panel.get()));
    EXPECT_TRUE(panel->WAlblCondUnit->isVisibleTo(panel.get()));
    Find("WArbtCondAbove")->click();
    Find<QLineEdit>("WAedtCondValue")->setText("120");
    Find("WAbtnCondOk")->click();
    ASSERT_EQ(Conditions().sets.size(), 1u);
    // The typed 120 is cut to this attribute's upper limit of 100 when the term is added.
    EXPECT_DOUBLE_EQ(Conditions().sets[0].terms[0].value, 100);
    // value(0) gives an empty string if the list has no rows, so the check fails cleanly instead
    // of reading past the end.
    EXPECT_TRUE(SetItems().value(0).contains("(MISSING)"));
    // Without this flag the user cannot tick the row, so a set whose data is missing cannot be
    // switched on from the list.
    EXPECT_FALSE(panel->WAclbSets->item(0)->flags() & Qt::ItemIsUserCheckable) << "greyed";
}

}  // namespace
