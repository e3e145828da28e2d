// The weather panel's forecast time controls, easy and custom layers, legend and units,
// driven through their controls with a forecast loaded through the manager.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>

#include "platform/weatherengine/WeatherTypes.h"
#include "tests/weather/panel/FakeDownloads.h"
#include "tests/weather/panel/PanelFixture.h"

using namespace paneltest;
using weatherengine::OleDateFromCalendar;

namespace {

// Loads forecasts into the manager, works the panel's buttons, lists and sliders, and checks what
// reaches the manager: current time, layer flags per kind, symbol style and unit. The other way is
// checked too, that the controls show the manager's state. A test normally calls LoadAndShow
// first, as the data decides which controls are enabled. A time set through SetNow goes to the
// manager directly, so the tests call InitTimeControls after it before they press a button.
class WeatherPanelLayers : public PanelTest {
protected:
    // Times are day counts whose fraction is the time of day, so one hour is 1.0 / 24.
    double Now() const {
        double t = 0.0;
        manager->GetCurrentTime(&t);
        return t;
    }
    void SetNow(double t) { ASSERT_EQ(manager->SetCurrentTime(&t, false), S_OK); }
    bool Enabled(const char* name) { return Find<QWidget>(name)->isEnabled(); }
    // Chooses the item of this kind in a custom list as the navigator would.
    void Choose(const char* list, int kind) {
        auto* c = Find<QComboBox>(list);
        const int index = c->findData(kind);
        ASSERT_GE(index, 0) << list << " has no kind " << kind;
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
};

// Bits that combine in one value per kind: lines with fill is 2 | 4 = 6. Comparing with a single
// flag therefore also proves that the other two are off.
constexpr WeatherLayerFlags kSymbols = 1, kLines = 2, kFill = 4;
const char* const kTimeControls[] = {"WbtnTimeStepPrevDay", "WbtnTimeStepPrev", "WbtnTimeStepNext",
                                     "WbtnTimeStepNextDay", "WdtpDate",         "WdtpTime",
                                     "WbtnTimeNow",         "WtbTime"};

// One time leaves nothing to step to, so start and end labels show the same text. The start label
// staying enabled shows that the panel as a whole is not switched off.
TEST_F(WeatherPanelLayers, ASingleForecastTimeDisablesEveryTimeControl) {
    LoadAndShow({"2t"}, {{5, 600}});
    for (const char* name : kTimeControls) EXPECT_FALSE(Enabled(name)) << name;
    EXPECT_TRUE(Enabled("WlblStartTime"));
    EXPECT_EQ(panel->WlblStartTime->text(), panel->WlblEndTime->text());
}

TEST_F(WeatherPanelLayers, StepsStopAtTheEndsOfTheForecast) {
    LoadAndShow({"2t"}, {{1, 0}, {1, 1200}, {2, 0}});
    const double start = OleDateFromCalendar(2026, 1, 1, 0, 0, 0);
    const double end = OleDateFromCalendar(2026, 1, 2, 0, 0, 0);
    // One and a half hours before the end, at 22:30. The step forward has to land on the end
    // itself, not beyond it.
    SetNow(end - 1.5 / 24);
    panel->InitTimeControls();
    Find("WbtnTimeStepNext")->click();
    EXPECT_DOUBLE_EQ(Now(), end);
    EXPECT_FALSE(Enabled("WbtnTimeStepNext"));
    EXPECT_FALSE(Enabled("WbtnTimeStepNextDay"));
    EXPECT_TRUE(Enabled("WbtnTimeStepPrev"));
    // The bar counts hours from the start, so the end of this 24-hour forecast is position 24.
    EXPECT_EQ(panel->WtbTime->value(), 24);

    // At 05:00 on the first day, a full day back would be 19 hours before the forecast, so the
    // step stops at its start.
    SetNow(start + 5.0 / 24);
    panel->InitTimeControls();
    Find("WbtnTimeStepPrevDay")->click();
    EXPECT_DOUBLE_EQ(Now(), start);
    EXPECT_FALSE(Enabled("WbtnTimeStepPrevDay"));
    EXPECT_FALSE(Enabled("WbtnTimeStepPrev"));
    EXPECT_EQ(panel->WdtpDate->date(), QDate(2026, 1, 1));
    EXPECT_EQ(panel->WdtpTime->time(), QTime(0, 0));

    // "Now" is outside this old forecast.
    EXPECT_FALSE(Enabled("WbtnTimeNow"));
}

TEST_F(WeatherPanelLayers, TheTrackBarsLastPositionIsExactlyTheEnd) {
    LoadAndShow({"2t"}, {{1, 0}, {1, 1030}});
    const double end = OleDateFromCalendar(2026, 1, 1, 10, 30, 0);
    // The forecast lasts 10.5 hours, which gives whole-hour positions 0 to 10. Position 3 is
    // 03:00, but position 10 has to mean 10:30 and not 10:00, or the last half hour could not be
    // reached from the bar.
    EXPECT_EQ(panel->WtbTime->maximum(), 10);
    panel->WtbTime->setValue(10);
    EXPECT_DOUBLE_EQ(Now(), end);
    EXPECT_FALSE(Enabled("WbtnTimeStepNext"));
    panel->WtbTime->setValue(3);
    EXPECT_DOUBLE_EQ(Now(), OleDateFromCalendar(2026, 1, 1, 3, 0, 0));
    EXPECT_EQ(panel->WdtpTime->time(), QTime(3, 0));

    // The pickers ask for a time; the panel keeps it inside the forecast.
    panel->WdtpTime->setTime(QTime(23, 0));
    EXPECT_DOUBLE_EQ(Now(), end);
    EXPECT_EQ(panel->WtbTime->value(), 10);
}

// The colour of a button's picture as shown: its first fully opaque pixel.
QColor PictureColour(const QAbstractButton* b) {
    // The icon is asked for the mode the button is in, so a disabled button gives its dimmed
    // picture.
    const QImage picture = b->icon()
                               .pixmap(QSize(24, 24), b->isEnabled() ? QIcon::Normal : QIcon::Disabled)
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
    // Partly transparent edge pixels are passed over, as their colour may be rounded by blending
    // and would not compare equal.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255) return QColor(picture.pixel(x, y));
    // A picture without an opaque pixel gives an invalid colour, which equals no palette colour,
    // so the comparison in the test fails.
    return QColor();
}

// The time arrows and the eight layer pictures are drawn in the button text colour, dimmed
// on a disabled button (so that a dark face at night shows them), and a layer caption
// stays whole beside its picture.
TEST_F(WeatherPanelLayers, PicturesTakeTheButtonTextAndLeaveTheCaptionsWhole) {
    LoadAndShow({"2t"}, {{1}, {2}});
    panel->btnMessageOkClick();
    panel->grab();  // painted once, as on the screen
    const char* const pictured[] = {"WbtnTimeStepPrevDay", "WbtnTimeStepNext", "sbtEasyPres",  "sbtEasyWind",
                                    "sbtEasyAlarms",       "sbtEasyCyclones",  "sbtEasyWaves", "sbtEasyTemp",
                                    "sbtEasyClouds",       "sbtEasyRain"};
    // One enabled and one disabled layer button are needed, so that both colour groups are really
    // compared below.
    ASSERT_TRUE(Find("sbtEasyTemp")->isEnabled()) << "the forecast's temperature";
    ASSERT_FALSE(Find("sbtEasyWind")->isEnabled()) << "no wind in the forecast";
    for (const char* name : pictured) {
        SCOPED_TRACE(name);
        const QAbstractButton* b = Find(name);
        ASSERT_FALSE(b->icon().isNull());
        const QPalette::ColorGroup group = b->isEnabled() ? QPalette::Active : QPalette::Disabled;
        EXPECT_EQ(PictureColour(b), b->palette().color(group, QPalette::ButtonText));
        // The time arrows carry no caption, so there is no width to check.
        if (b->text().isEmpty()) continue;
        const QFontMetrics fm(b->font());
        // Caption and picture together must leave 12 pixels of the button free: a button 90 wide
        // with a 24 pixel picture has 54 for its caption.
        EXPECT_LE(fm.horizontalAdvance(b->text()) + b->iconSize().width(), b->width() - 12) << "caption whole";
    }
}

TEST_F(WeatherPanelLayers, EasyButtonsChooseTheLayers) {
    LoadAndShow({"prmsl", "2t", "10u", "10v", "tcc", "prate"}, {{1}, {2}});
    for (const char* name : {"sbtEasyPres", "sbtEasyTemp", "sbtEasyWind", "sbtEasyClouds", "sbtEasyRain"}) {
        EXPECT_TRUE(Enabled(name)) << name;
    }
    EXPECT_FALSE(Enabled("sbtEasyWaves")) << "no waves in the data";
    for (auto* b :
         {panel->sbtEasyPres, panel->sbtEasyTemp, panel->sbtEasyWind, panel->sbtEasyClouds, panel->sbtEasyRain}) {
        // Some buttons may already be down after loading. They are released with click and not
        // setChecked, because setChecked emits no clicked signal for the panel to act on.
        if (b->isChecked()) b->click();
    }
    Find("sbtEasyPres")->click();
    EXPECT_EQ(Layers(1), kLines | kFill) << "pressure alone is filled";
    // Pressure loses its fill once temperature is down too: its flags go from 6 to 2 and
    // temperature takes the fill. Wind then adds symbols without disturbing either.
    Find("sbtEasyTemp")->click();
    Find("sbtEasyWind")->click();
    EXPECT_EQ(Layers(1), kLines) << "pressure lines without fill";
    EXPECT_EQ(Layers(2), kSymbols) << "H/L symbols";
    EXPECT_EQ(Layers(3), kFill) << "temperature fill without lines";
    EXPECT_EQ(Layers(4), kSymbols) << "wind arrows without fill";
    std::int32_t style = 0;
    manager->GetSymbolStyle(4, &style);
    EXPECT_EQ(style, 2) << "arrows, not numbers";
}

TEST_F(WeatherPanelLayers, CloudsAndRainShareTheChartOnlyAlone) {
    LoadAndShow({"prmsl", "10u", "10v", "tcc", "prate"}, {{1}, {2}});
    struct Case {
        const char* name;
        bool windDown;
        bool rainStays;
    };
    // Rain and clouds are both drawn as fill. With no other layer down they may stand together;
    // with wind down, pressing one releases the other.
    const Case cases[] = {{"nothing else down", false, true}, {"wind down", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->FillLayerControls(true, false);
        for (QToolButton* b : {panel->sbtEasyPres, panel->sbtEasyWind, panel->sbtEasyClouds, panel->sbtEasyRain}) {
            if (b->isChecked()) b->click();
        }
        if (c.windDown) Find("sbtEasyWind")->click();
        // Rain goes down first and clouds second, so clouds is the later choice and stays down in
        // both cases, and rain is the one that may give way.
        Find("sbtEasyRain")->click();
        Find("sbtEasyClouds")->click();
        EXPECT_TRUE(panel->sbtEasyClouds->isChecked());
        EXPECT_EQ(panel->sbtEasyRain->isChecked(), c.rainStays);
        // Kind 6 is rain and kind 12 is clouds. The flag must follow the button: rain that was
        // released may not stay on the chart.
        EXPECT_EQ(Layers(6) == kFill, c.rainStays);
        EXPECT_EQ(Layers(12), kFill);
    }
}

TEST_F(WeatherPanelLayers, CustomPageValuesListAndArrowBoxes) {
    LoadAndShow({"prmsl", "2t", "10u", "10v"}, {{1}, {2}});
    // The button names the page it leads to, so it reads "Easy" while the custom page is open.
    Find("btnViewMode")->click();
    ASSERT_EQ(panel->PageControlVisibility->currentWidget(), panel->TabSheetVisCustom);
    EXPECT_EQ(panel->btnViewMode->text(), "Easy");
    EXPECT_TRUE(Enabled("chbCustomWind"));
    EXPECT_FALSE(Enabled("chbCustomSwell")) << "no swell in the data";

    // Kind 4 is wind. Numbers and arrows are both its symbol layer and differ just in the style, 1
    // for numbers and 2 for arrows, so showing the values unticks the arrow box and locks it.
    Choose("cmbCustomValues", 4);
    EXPECT_FALSE(panel->chbCustomWind->isChecked());
    EXPECT_FALSE(Enabled("chbCustomWind"));
    EXPECT_FALSE(Enabled("chbCustomSwell")) << "only arrows of kinds in the data";
    EXPECT_EQ(Layers(4), kSymbols);
    std::int32_t style = 0;
    manager->GetSymbolStyle(4, &style);
    EXPECT_EQ(style, 1) << "wind as numbers";

    // Pressure in Lines 2 brings its H/L symbols.
    Choose("cmbCustomLines1", 3);
    Choose("cmbCustomLines2", 1);
    EXPECT_EQ(Layers(3), kLines);
    EXPECT_EQ(Layers(1), kLines);
    // Kind 2 was not chosen in any list; it comes on because kind 1 is drawn as lines.
    EXPECT_EQ(Layers(2), kSymbols);

    Find("btnViewMode")->click();
    EXPECT_EQ(panel->PageControlVisibility->currentWidget(), panel->TabSheetVisEasy);
    EXPECT_TRUE(panel->sbtEasyPres->isChecked()) << "the easy page reflects the flags";
}

TEST_F(WeatherPanelLayers, ViewModeKeepsTheDataPageHeight) {
    host.downloadReady = true;
    FakeDownloads downloads;  // the Data page opens with a download manager only
    panel->SetDownloads(&downloads);
    LoadAndShow({"2t"}, {{1}, {2}});
    // A click on a disabled button does nothing in Qt, so the button is enabled first.
    panel->sbtData->setEnabled(true);
    Find("sbtData")->click();
    ASSERT_EQ(panel->height(), 308);
    // Changing between easy and custom layers must not resize the panel while the taller page at
    // its side is open.
    Find("btnViewMode")->click();
    EXPECT_EQ(panel->height(), 308);
}

TEST_F(WeatherPanelLayers, LegendPictureFollowsKindAndUnit) {
    // A folder with one picture per file name, each a different size.
    const QString folder = QString::fromStdString(Path("legend"));
    std::filesystem::create_directories(folder.toStdString());
    const char* files[] = {"pressure.png", "wind_kn.png", "wind_mph.png", "wind_ms.png", "wind_bft.png"};
    for (const char* f : files) {
        QPixmap pm(10, 10);
        pm.fill(Qt::red);
        ASSERT_TRUE(pm.save(folder + "/" + f, "PNG"));
    }
    panel->SetLegendFolder(folder);

    // Without data: the fixed list and the pressure legend.
    panel->show();
    // Enabled by hand because no forecast is loaded yet, and a disabled button ignores click.
    panel->sbtLegend->setEnabled(true);
    Find("sbtLegend")->click();
    EXPECT_EQ(panel->cmbLegend->count(), 12);
    EXPECT_EQ(panel->LegendFile(), "pressure.png");
    // Hidden again so that LoadAndShow opens the panel anew with its data.
    panel->hide();

    LoadAndShow({"10u", "10v"}, {{1}, {2}});
    struct Case {
        const char* name;
        WeatherUnit unit;
        bool detailed;
        const char* file;
    };
    // The file follows the wind unit, except that detailed arrows take the knots picture whatever
    // the unit: 128 gives wind_kn.png with them and wind_ms.png without.
    const Case cases[] = {{"mph", 64, false, "wind_mph.png"},
                          {"beaufort", 256, false, "wind_bft.png"},
                          {"detailed arrows in knots", 128, true, "wind_kn.png"},
                          {"m/s", 128, false, "wind_ms.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unit and arrow setting are both written for each case, so nothing carries over from the
        // case before.
        manager->SetUnit(4, c.unit);
        manager->SetDetailedWindArrows(c.detailed);
        panel->cmbLegend->setCurrentIndex(panel->cmbLegend->findData(4));
        panel->cmbLegendChange();
        EXPECT_EQ(panel->LegendFile(), c.file);
    }
    // The picture that stays is the one from the last case above, m/s, so the order of the cases
    // matters here.
    panel->ShowLegend(5, 0);  // current.png is missing here: the picture stays
    EXPECT_EQ(panel->LegendFile(), "wind_ms.png");
}

// The shipped legend pictures without a forecast loaded: each shows its words in rows laid
// over it (the title with the unit of its scale, the note under a colour bar, the names
// beside the cyclone symbols), and the picture itself leaves those rows empty paper.
TEST_F(WeatherPanelLayers, ShippedLegendsShowTheirWordsOverRowsLeftEmpty) {
    panel->SetLegendFolder(QString::fromUtf8(ZAVIVU_SOURCE_ASSETS "/Weatherlegend"));
    // Unit 128 without detailed arrows selects the m/s picture and title that the wind case
    // expects.
    manager->SetUnit(4, 128);
    manager->SetDetailedWindArrows(false);
    panel->show();
    panel->sbtLegend->setEnabled(true);
    Find("sbtLegend")->click();
    struct Case {
        int kind;
        const char* file;
        std::vector<std::pair<const char*, const char*>> shown;  // row and its words
        std::vector<const char*> hidden;
    };
    const char* const note = "values beyond the bar take its end colours";
    // The degree text is split before its C because C is a hexadecimal digit: in one literal,
    // \xB0C would be read as a single escape. The hidden rows are labels that exist but have no
    // words for that kind.
    const Case cases[] = {
        {1, "pressure.png", {{"lblLegendTitle", "Pressure (hPa)"}, {"lblLegendNote", note}}, {"lblLegendRow1"}},
        {4, "wind_ms.png", {{"lblLegendTitle", "Wind (m/s)"}, {"lblLegendNote", note}}, {"lblLegendRow3"}},
        {13,
         "seatemp.png",
         {{"lblLegendTitle",
           "Sea Temperature (\xC2\xB0"
           "C)"},
          {"lblLegendNote", note}},
         {"lblLegendRow2"}},
        {17,
         "cyclones.png",
         {{"lblLegendTitle", "Cyclones"},
          {"lblLegendRow1", "observed position"},
          {"lblLegendRow2", "forecast position"},
          {"lblLegendRow3", "track"}},
         {"lblLegendNote"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Choose("cmbLegend", c.kind);
        ASSERT_EQ(panel->LegendFile(), c.file);
        // The pixmap holds the picture alone, while grab also paints the child labels over it.
        // Both are brought to one format so that their pixels can be compared directly.
        const QImage picture = panel->ImageLegend->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage seen = panel->ImageLegend->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (const auto& [name, text] : c.shown) {
            SCOPED_TRACE(name);
            auto* words = panel->ImageLegend->findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(words, nullptr);
            EXPECT_TRUE(words->isVisible());
            EXPECT_EQ(words->text().toStdString(), text);
            const QRect row = words->geometry();
            // Label positions are used as pixel positions in the picture, so a row reaching
            // outside it would make the reads below invalid.
            ASSERT_TRUE(picture.rect().contains(row));
            // The row's top left pixel serves as the paper colour for both counts.
            const QRgb paper = picture.pixel(row.topLeft());
            // marks counts pixels of the bare picture that differ from the paper, ink those of the
            // painted widget. The first has to be 0 and the second above 20, so a few stray pixels
            // do not pass for words.
            int marks = 0, ink = 0;
            for (int y = row.top(); y <= row.bottom(); ++y)
                for (int x = row.left(); x <= row.right(); ++x) {
                    marks += picture.pixel(x, y) != paper ? 1 : 0;
                    ink += seen.pixel(x, y) != paper ? 1 : 0;
                }
            EXPECT_EQ(marks, 0) << "the picture has marks of its own under the words";
            EXPECT_GT(ink, 20) << "the words are not drawn over the picture";
        }
        for (const char* name : c.hidden) {
            auto* words = panel->ImageLegend->findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(words, nullptr) << name;
            EXPECT_FALSE(words->isVisible()) << name;
        }
    }
}

TEST_F(WeatherPanelLayers, UnitsPageSetsEveryKindOfItsColumn) {
    LoadAndShow({"2t", "10u", "10v"}, {{1}, {2}});
    Find("sbtUnits")->click();
    auto* temp = Find<QComboBox>("WUcmbTemp");
    ASSERT_TRUE(temp->isEnabled());
    WeatherUnit unit = 0;
    manager->GetUnit(3, &unit);
    EXPECT_EQ(temp->currentData().toInt(), unit) << "the list shows the display unit";

    const int fahrenheit = temp->findData(8);
    temp->setCurrentIndex(fahrenheit);
    emit temp->activated(fahrenheit);
    // One list serves the whole temperature column: choosing unit 8 once has to reach kinds 3, 11
    // and 13, sea temperature being 13.
    for (WeatherParamKind kind : {3, 11, 13}) {
        manager->GetUnit(kind, &unit);
        EXPECT_EQ(unit, 8) << "kind " << kind;
    }
    auto* knots = Find<QCheckBox>("WUchbWindKnots");
    knots->click();
    // Compared with the box's own state after the click, so the test holds whichever state it
    // started in.
    EXPECT_EQ(manager->GetDetailedWindArrows(), knots->isChecked());
}

}  // namespace
