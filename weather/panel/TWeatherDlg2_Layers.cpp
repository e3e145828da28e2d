// The weather panel's main page and two of its right-hand pages: forecast time, easy and
// custom layers, the legend picture and the display units.
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>

#include "frame/core/DateTexts.h"
#include "platform/weatherengine/WeatherLayerPainter.h"
#include "platform/weatherengine/WeatherLegendLayout.h"
#include "platform/win/ProgramFolder.h"
#include "weather/WeatherCatalogue.h"
#include "weather/panel/PanelPictures.h"
#include "weather/panel/PanelRoom.h"
#include "weather/panel/TWeatherDlg2.h"
#include "weather/panel/TWeatherDlg2_DataText.h"

namespace {

// Day 0 of all times the panel handles as a double: whole days count from here and the fraction is
// the time of day. 2.5 is noon on 1 January 1900.
const QDate kOleEpoch(1899, 12, 30);
// A legend pixel whose channels lie this close together is the picture's black and white
// (paper, words, scale and frame, with their grey edges); the bar's colours lie further apart.
constexpr int kLegendGreyness = 24;

// The legend list without a loaded forecast: every parameter that has a legend picture.
constexpr std::pair<const char*, int> kLegendKinds[] = {{"Pressure", 1},    {"Temperature", 3},  {"Wind", 4},
                                                        {"Current", 5},     {"Rain/Snow", 6},    {"Ice Consentr.", 7},
                                                        {"Swell Waves", 8}, {"Total Waves", 10}, {"Cloud Cover", 12},
                                                        {"Sea Temp.", 13},  {"Water Level", 14}, {"Cyclones", 17}};

// A legend list entry's name in the language in use: a loaded parameter's name (section
// "WeatherDlg", "p<kind>"), or the fixed list's name ("lg<kind>").
QString LegendItemName(int kind, bool fromData) {
    // Kind 3 is looked up as "p3" when it comes from a loaded forecast and as "lg3" in the fixed
    // list. A kind the fixed list lacks gives an empty name there.
    const std::string key = (fromData ? "p" : "lg") + std::to_string(kind);
    if (fromData) return weatherdata::PanelQText(key.c_str(), ParameterEnglishName(kind));
    for (const auto& [name, k] : kLegendKinds)
        if (k == kind) return weatherdata::PanelQText(key.c_str(), name);
    return {};
}

// The words laid over each legend picture: its title's parameter name (section
// "WeatherDlg", "lt<kind>") and the unit its scale is drawn in.
struct LegendWords {
    // Must equal the file name ShowLegend picks, as the words are found by it. A picture without
    // an entry here is shown with no words at all.
    const char* file;
    int kind;
    const char* title;
    // Null means the picture has no colour bar; WordLegendPicture then shows the symbol rows in
    // place of the note.
    const char* unit;
};
// Wind has four entries with the same title, because its scale is drawn in a separate picture for
// each unit.
constexpr LegendWords kLegendWords[] = {
    {"pressure.png", 1, "Pressure", "hPa"},
    {"temp.png", 3, "Temperature", "°C"},
    {"wind_kn.png", 4, "Wind", "kn"},
    {"wind_mph.png", 4, "Wind", "mph"},
    {"wind_ms.png", 4, "Wind", "m/s"},
    {"wind_bft.png", 4, "Wind", "Bft"},
    {"current.png", 5, "Current", "kn"},
    {"rain.png", 6, "Rain/Snow", "mm"},
    {"ice.png", 7, "Ice Concentration", "%"},
    {"swell.png", 8, "Swell Waves", "m"},
    {"waves.png", 10, "Total Waves", "m"},
    {"clouds.png", 12, "Cloud Cover", "%"},
    {"seatemp.png", 13, "Sea Temperature", "°C"},
    {"waterlevel.png", 14, "Water Level", "m"},
    {"cyclones.png", 17, "Cyclones", nullptr},
};
// The names beside the cyclone picture's symbols, top to bottom ("lc1" to "lc3").
constexpr const char* kCycloneRowNames[] = {"observed position", "forecast position", "track"};

// One of the legend's word rows: plain text in the picture's ink over its paper.
void LegendWordLabel(QLabel* picture, const char* name, Qt::Alignment align) {
    // The picture is the label's parent, so the words move and disappear with it. The object name
    // is the one link to PlaceLegendWords and WordLegendPicture, which look the label up by it; it
    // stays hidden until a known picture is worded.
    auto* label = new QLabel(picture);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setForegroundRole(QPalette::ButtonText);
    label->hide();
}

// The legend's word rows laid over the picture shown `scale` times its own size: each on
// its row, in a face shrunk with the picture.
void PlaceLegendWords(QLabel* picture, double scale) {
    namespace layout = weatherengine::legendlayout;
    const auto place = [&](const QString& name, const QRect& row, QFont font) {
        auto* label = picture->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
        if (label == nullptr) return;
        // QRect's right and bottom edges are inclusive, so they are scaled one pixel further out
        // and then pulled back. At scale 0.5 a row from 10 to 19 becomes 5 to 9, exactly half as
        // wide; scaling 19 itself would give 10.
        label->setGeometry(
            QRect(QPoint(std::lround(row.left() * scale), std::lround(row.top() * scale)),
                  QPoint(std::lround((row.right() + 1) * scale) - 1, std::lround((row.bottom() + 1) * scale) - 1)));
        // Qt does not accept a pixel size of 0, so a face shrunk very far stops at 1.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
        label->setFont(font);
    };
    place(QStringLiteral("lblLegendTitle"), layout::TitleRect(), layout::TitleFont());
    place(QStringLiteral("lblLegendNote"), layout::NoteRect(), layout::NoteFont());
    for (int row = 0; row < layout::kCycloneRows; ++row)
        place(QStringLiteral("lblLegendRow%1").arg(row + 1), layout::RowTextRect(row), layout::RowFont());
}

// The words over the legend picture loaded from `file`, in the language in use; none
// over a picture this table does not know.
void WordLegendPicture(QLabel* picture, const QString& file) {
    if (picture == nullptr) return;
    const auto words = [picture](const std::string& name) {
        return picture->findChild<QLabel*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
    };
    QLabel* title = words("lblLegendTitle");
    QLabel* note = words("lblLegendNote");
    // The picture's labels have not been built yet, so there is nothing to word.
    if (title == nullptr || note == nullptr) return;
    const LegendWords* shown = nullptr;
    for (const LegendWords& w : kLegendWords)
        if (file == QLatin1String(w.file)) shown = &w;
    // A colour bar has its note under the scale; the cyclone picture names its symbols.
    const bool bar = shown != nullptr && shown->unit != nullptr;
    if (shown != nullptr) {
        const std::string key = "lt" + std::to_string(shown->kind);
        QString text = weatherdata::PanelQText(key.c_str(), shown->title);
        // The unit goes through fromUtf8 because some, like the degree sign, are not plain ASCII.
        // The wind picture in knots is titled "Wind (kn)" in English.
        if (bar) text += QStringLiteral(" (") + QString::fromUtf8(shown->unit) + QLatin1Char(')');
        title->setText(text);
        note->setText(weatherdata::PanelQText("lf0", "values beyond the bar take its end colours"));
    }
    // Visibility is set in both directions at each call, so words from the former picture do not
    // linger over the next one.
    title->setVisible(shown != nullptr);
    note->setVisible(bar);
    for (int row = 0; row < static_cast<int>(std::size(kCycloneRowNames)); ++row) {
        QLabel* label = words("lblLegendRow" + std::to_string(row + 1));
        if (label == nullptr) continue;
        const std::string key = "lc" + std::to_string(row + 1);
        label->setText(weatherdata::PanelQText(key.c_str(), kCycloneRowNames[row]));
        label->setVisible(shown != nullptr && !bar);
    }
}

// Converts a day number to date and time. Rounding down first makes the fraction count forward
// from midnight, also before day 0: 2.75 is 1 January 1900 18:00, and -0.25 is 29 December 1899
// 18:00. The fraction is rounded to whole milliseconds, so 0.125 gives exactly 3:00.
QDateTime DateTimeFromOle(double days) {
    const double whole = std::floor(days);
    const qint64 ms = std::llround((days - whole) * 86400000.0);
    return QDateTime(kOleEpoch.addDays(static_cast<qint64>(whole)), QTime(0, 0)).addMSecs(ms);
}

QString FormatStartEnd(double days) { return DateTimeText(DateTimeFromOle(days)); }

// The arrows stand where the product's symbol font drew its glyphs: in the button's text
// colour, so that they stay seen on the dark faces of dusk and night.
QPushButton* TimeButton(QWidget* parent, const char* name, const char* hint, bool right, bool doubled) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromLatin1(hint));
    weatherpictures::SetPaintedIcon(b, QSize(28, 20), weatherpictures::StepArrow(right, doubled));
    return b;
}

// A layer group's toggle: its picture beside its caption.
QToolButton* EasyButton(QWidget* parent, const char* name, const char* caption, weatherpictures::EasyPicture picture) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->setCheckable(true);
    b->setFixedSize(112, 42);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    weatherpictures::SetPaintedIcon(b, QSize(24, 24), weatherpictures::Easy(picture));
    return b;
}

QCheckBox* Box(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QCheckBox(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QComboBox* KindList(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Gives 0 both for an empty choice and for the "Off" item, whose data is 0, so callers need a
// single test for nothing chosen.
std::int32_t ChosenKind(const QComboBox* list) { return list->currentIndex() < 0 ? 0 : list->currentData().toInt(); }

// A disabled button counts as up even if it is checked, so a layer the forecast lacks cannot be
// switched on.
bool Down(const QToolButton* b) { return b->isEnabled() && b->isChecked(); }

struct UnitItem {
    const char* name;
    // The number handed to the manager's SetUnit; it is also the list item's data, by which
    // OpenUnitsPage finds the entry to show.
    WeatherUnit bit;
};
// Describes one list of the units page. It drives the filling of the list, the entry shown when
// the page opens and what happens when the user picks another unit.
struct UnitColumn {
    // The object name of the combo box; FindColumn ties box and entry together by it.
    const char* list;
    std::vector<UnitItem> items;
    // The unit UnitChange sets when the list has no current item.
    WeatherUnit noChoice;
    // One list can rule several kinds; this is the one whose unit is read back to choose the shown
    // entry.
    WeatherParamKind reference;
    // All of these receive the chosen unit, so that related parameters stay in the same one: the
    // temperature list sets kinds 3, 11 and 13 together.
    std::vector<WeatherParamKind> kindsSet;
    // The layers are applied again when at least one of these kinds is active. The cyclone entry
    // has none, so a change there stores the unit without applying the layers.
    std::vector<WeatherParamKind> reapplied;
};

const std::vector<UnitColumn>& UnitColumns() {
    // Built once and kept for the life of the program, so the pointers FindColumn returns stay
    // valid.
    static const std::vector<UnitColumn> columns = {
        {"WUcmbTemp", {{"Celsius", 4}, {"Fahrenheit", 8}, {"Kelvin", 16}}, 4, 3, {3, 11, 13}, {3, 13}},
        {"WUcmbSpeedCurrent", {{"Knots", 32}, {"M/s", 128}, {"Cm/s", 512}}, 32, 5, {5}, {5}},
        {"WUcmbSpeedWind", {{"Knots", 32}, {"Mph", 64}, {"M/s", 128}, {"Beaufort", 256}}, 128, 4, {4}, {4}},
        {"WUcmbCyclone", {{"Knots", 32}, {"Mph", 64}, {"M/s", 128}}, 128, 17, {17, 16}, {}},
        {"WUcmbPressure", {{"hPa", 1}, {"mmHg", 2}}, 1, 1, {1, 2}, {1}},
        {"WUcmbHeights", {{"Meters", 1024}, {"Feet", 2048}}, 1024, 10, {10, 8, 9}, {10, 8}},
        {"WUcmbRain", {{"Millimeters", 4096}, {"Inches", 8192}}, 4096, 6, {6}, {6}},
    };
    return columns;
}

// Returns null for a list without an entry. The code that builds and opens the units page uses the
// result untested, so a new list there needs its entry in UnitColumns under the same object name.
const UnitColumn* FindColumn(const QComboBox* list) {
    for (const UnitColumn& c : UnitColumns()) {
        if (list->objectName() == QLatin1String(c.list)) return &c;
    }
    return nullptr;
}

// A custom page list's item in the language in use: "Off", or the parameter's name (the
// legend list's words for it).
QString CustomItemName(int kind, const std::vector<TWParam>& params) {
    if (kind == 0) return weatherdata::PanelQText("cu0", "Off");
    // The parameter's own name serves as the fallback where the language file has no word for this
    // kind.
    std::string name;
    for (const TWParam& p : params)
        if (p.kind == kind) name = p.name;
    return weatherdata::PanelQText(("lg" + std::to_string(kind)).c_str(), name);
}

}  // namespace

// Builds the time row, slider and range labels. Each control leads to ShowCurrentTime: the arrows
// through TimeStep, the pickers through PickerChange, the slider through WtbTimeChange, and the
// Now button directly.
void TWeatherDlg2::BuildTimeControls(QWidget* parent) {
    auto* v = new QVBoxLayout(parent);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    auto* row = new QHBoxLayout;
    WbtnTimeStepPrevDay = TimeButton(parent, "WbtnTimeStepPrevDay", "Back 1 Day", false, true);
    WbtnTimeStepPrev = TimeButton(parent, "WbtnTimeStepPrev", "Back 3 Hours", false, false);
    WdtpDate = new QDateEdit(parent);
    WdtpDate->setObjectName(QStringLiteral("WdtpDate"));
    WdtpDate->setCalendarPopup(true);
    WdtpDate->setDisplayFormat(QString::fromLatin1(kDateFormat));
    // ShowNoPickerTime relies on a known minimum, because the editors show their special text just
    // when they stand at it.
    WdtpDate->setMinimumDate(kOleEpoch);
    WdtpTime = new QTimeEdit(parent);
    WdtpTime->setObjectName(QStringLiteral("WdtpTime"));
    WdtpTime->setDisplayFormat(QString::fromLatin1(kShortTimeFormat));
    ShowNoPickerTime();
    WbtnTimeNow = new QPushButton(QStringLiteral("Now"), parent);
    WbtnTimeNow->setObjectName(QStringLiteral("WbtnTimeNow"));
    WbtnTimeStepNext = TimeButton(parent, "WbtnTimeStepNext", "Forward 3 Hours", true, false);
    WbtnTimeStepNextDay = TimeButton(parent, "WbtnTimeStepNextDay", "Forwards 1 Day", true, true);
    for (QWidget* w : std::initializer_list<QWidget*>{WbtnTimeStepPrevDay, WbtnTimeStepPrev, WdtpDate, WdtpTime,
                                                      WbtnTimeNow, WbtnTimeStepNext, WbtnTimeStepNextDay}) {
        row->addWidget(w);
    }
    v->addLayout(row);
    WtbTime = new QSlider(Qt::Horizontal, parent);
    WtbTime->setObjectName(QStringLiteral("WtbTime"));
    WtbTime->setTickPosition(QSlider::NoTicks);
    // One slider position is an hour, as InitTimeControls sets the range, so a page is 6 hours.
    WtbTime->setPageStep(6);
    WtbTime->setSingleStep(1);
    v->addWidget(WtbTime);
    auto* labels = new QHBoxLayout;
    WlblStartTime = new QLabel(parent);
    WlblStartTime->setObjectName(QStringLiteral("WlblStartTime"));
    WlblEndTime = new QLabel(parent);
    WlblEndTime->setObjectName(QStringLiteral("WlblEndTime"));
    WlblEndTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* l : {WlblStartTime, WlblEndTime}) {
        l->setTextFormat(Qt::PlainText);
        labels->addWidget(l);
    }
    v->addLayout(labels);

    connect(WbtnTimeStepPrevDay, &QPushButton::clicked, this, [this] { TimeStep(-1.0); });
    // Steps are given in days: 0.125 is three hours.
    connect(WbtnTimeStepPrev, &QPushButton::clicked, this, [this] { TimeStep(-0.125); });
    connect(WbtnTimeStepNext, &QPushButton::clicked, this, [this] { TimeStep(0.125); });
    connect(WbtnTimeStepNextDay, &QPushButton::clicked, this, [this] { TimeStep(1.0); });
    connect(WbtnTimeNow, &QPushButton::clicked, this, [this] {
        if (g_WeatherManager == nullptr || !g_WeatherManager->HasData()) return;
        double t = 0.0;
        // The time read here is not used; a manager that cannot tell its current time makes the
        // button do nothing. ShowCurrentTime limits the present time to the forecast's range.
        if (FAILED(g_WeatherManager->GetCurrentTime(&t))) return;
        ShowCurrentTime(false, Now());
    });
    // User edits only: the panel sets the pickers with their signals blocked.
    connect(WdtpDate, &QDateEdit::dateChanged, this, [this] { PickerChange(); });
    connect(WdtpTime, &QTimeEdit::timeChanged, this, [this] { PickerChange(); });
    // This signal also fires when the program moves the slider, so code that does so blocks
    // signals and sets FTimeUpdating.
    connect(WtbTime, &QSlider::valueChanged, this, [this] { WtbTimeChange(); });
}

// Builds the easy and the custom page and adds both to PageControlVisibility. That control and
// PanelTimeControl must exist beforehand.
void TWeatherDlg2::BuildLayerPages() {
    TabSheetVisEasy = new QWidget;
    TabSheetVisEasy->setObjectName(QStringLiteral("TabSheetVisEasy"));
    auto* grid = new QGridLayout(TabSheetVisEasy);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    sbtEasyPres = EasyButton(TabSheetVisEasy, "sbtEasyPres", "Pressure", weatherpictures::EasyPicture::Pressure);
    sbtEasyWind = EasyButton(TabSheetVisEasy, "sbtEasyWind", "Wind", weatherpictures::EasyPicture::Wind);
    sbtEasyAlarms = EasyButton(TabSheetVisEasy, "sbtEasyAlarms", "Alarms", weatherpictures::EasyPicture::Alarms);
    sbtEasyCyclones =
        EasyButton(TabSheetVisEasy, "sbtEasyCyclones", "Cyclones", weatherpictures::EasyPicture::Cyclones);
    sbtEasyWaves = EasyButton(TabSheetVisEasy, "sbtEasyWaves", "Waves", weatherpictures::EasyPicture::Waves);
    sbtEasyTemp = EasyButton(TabSheetVisEasy, "sbtEasyTemp", "Temp.", weatherpictures::EasyPicture::Temperature);
    sbtEasyClouds = EasyButton(TabSheetVisEasy, "sbtEasyClouds", "Clouds", weatherpictures::EasyPicture::Clouds);
    sbtEasyRain = EasyButton(TabSheetVisEasy, "sbtEasyRain", "Rain/Snow", weatherpictures::EasyPicture::RainSnow);
    const QToolButton* order[] = {sbtEasyPres,  sbtEasyWind, sbtEasyAlarms, sbtEasyCyclones,
                                  sbtEasyWaves, sbtEasyTemp, sbtEasyClouds, sbtEasyRain};
    for (int i = 0; i < 8; ++i) {
        QToolButton* b = const_cast<QToolButton*>(order[i]);
        // Four buttons to a row: index 5, the temperature button, lands in row 1, column 1.
        grid->addWidget(b, i / 4, i % 4);
        // clicked arrives after the button has changed its state and is not sent for setChecked,
        // so EasyButtonClick sees the new state and can raise other buttons without being called
        // again.
        connect(b, &QToolButton::clicked, this, [this, b] { EasyButtonClick(b); });
    }
    pnlRouteTime = new QWidget(TabSheetVisEasy);
    pnlRouteTime->setObjectName(QStringLiteral("pnlRouteTime"));
    pnlRouteTime->setFixedHeight(51);
    pnlRouteTime->hide();
    grid->addWidget(pnlRouteTime, 2, 0, 1, 4);
    PageControlVisibility->addWidget(TabSheetVisEasy);

    TabSheetVisCustom = new QWidget;
    TabSheetVisCustom->setObjectName(QStringLiteral("TabSheetVisCustom"));
    QFont small = font();
    small.setPixelSize(15);
    TabSheetVisCustom->setFont(small);
    PanelTimeControl->setFont(small);
    auto* form = new QGridLayout(TabSheetVisCustom);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(1);
    auto label = [this](const char* text, const char* name) {
        auto* l = new QLabel(QString::fromLatin1(text), TabSheetVisCustom);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    cmbCustomArea = KindList(TabSheetVisCustom, "cmbCustomArea");
    cmbCustomValues = KindList(TabSheetVisCustom, "cmbCustomValues");
    cmbCustomLines1 = KindList(TabSheetVisCustom, "cmbCustomLines1");
    cmbCustomLines2 = KindList(TabSheetVisCustom, "cmbCustomLines2");
    form->addWidget(label("Area Fill", "lblCustomArea"), 0, 0);
    form->addWidget(cmbCustomArea, 0, 1);
    form->addWidget(label("Values", "lblCustomValues"), 0, 2);
    form->addWidget(cmbCustomValues, 0, 3);
    form->addWidget(label("Lines 1", "lblCustomLines1"), 1, 0);
    form->addWidget(cmbCustomLines1, 1, 1);
    form->addWidget(label("Lines 2", "lblCustomLines2"), 1, 2);
    form->addWidget(cmbCustomLines2, 1, 3);
    chbCustomWind = Box(TabSheetVisCustom, "chbCustomWind", "Wind");
    chbCustomTotalWaves = Box(TabSheetVisCustom, "chbCustomTotalWaves", "Waves");
    chbCustomSwell = Box(TabSheetVisCustom, "chbCustomSwell", "Swell");
    chbCustomAlarms = Box(TabSheetVisCustom, "chbCustomAlarms", "Alarms");
    chbCustomCyclones = Box(TabSheetVisCustom, "chbCustomCyclones", "Cyclones");
    auto* arrows = new QHBoxLayout;
    arrows->addWidget(label("Arrows:", "lblCustomArrows"));
    for (QCheckBox* b : {chbCustomWind, chbCustomTotalWaves, chbCustomSwell}) arrows->addWidget(b);
    form->addLayout(arrows, 2, 0, 1, 4);
    auto* zones = new QHBoxLayout;
    zones->addWidget(chbCustomAlarms);
    zones->addWidget(chbCustomCyclones);
    form->addLayout(zones, 3, 0, 1, 4);
    PageControlVisibility->addWidget(TabSheetVisCustom);

    for (QComboBox* c : {cmbCustomArea, cmbCustomLines1, cmbCustomLines2}) {
        // activated is sent for the user's choices and not when FillLayerControls sets an item, so
        // filling the lists applies no layers.
        connect(c, &QComboBox::activated, this, [this] {
            if (!FLayersUpdating) ApplyCustomLayers();
        });
    }
    // The values list has its own handler because its choice also decides which arrow boxes may be
    // used.
    connect(cmbCustomValues, &QComboBox::activated, this, [this] { CustomValuesChange(); });
    for (QCheckBox* b : {chbCustomWind, chbCustomTotalWaves, chbCustomSwell, chbCustomAlarms, chbCustomCyclones}) {
        connect(b, &QCheckBox::clicked, this, [this] {
            if (!FLayersUpdating) ApplyCustomLayers();
        });
    }
}

void TWeatherDlg2::BuildLegendAndUnits() {
    auto* legend = new QVBoxLayout(TabSheetLegend);
    legend->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    auto* caption = new QLabel(weatherdata::PanelQText("lg0", "Show Chart Legend for "), TabSheetLegend);
    caption->setObjectName(QStringLiteral("lblLegendFor"));
    caption->setTextFormat(Qt::PlainText);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setWordWrap(true);  // two lines, its words whole, where the page is narrow
    cmbLegend = KindList(TabSheetLegend, "cmbLegend");
    cmbLegend->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    top->addWidget(caption, 1);
    top->addWidget(cmbLegend);
    legend->addLayout(top);
    ImageLegend = new QLabel(TabSheetLegend);
    ImageLegend->setObjectName(QStringLiteral("ImageLegend"));
    // The label is given a fixed size by FitLegendPicture and the pixmap is scaled to it, so the
    // picture needs no resampling of its own.
    ImageLegend->setScaledContents(true);
    legend->addWidget(ImageLegend, 1, Qt::AlignLeft | Qt::AlignTop);
    namespace layout = weatherengine::legendlayout;
    LegendWordLabel(ImageLegend, "lblLegendTitle", Qt::AlignLeft);
    LegendWordLabel(ImageLegend, "lblLegendNote", Qt::AlignRight);
    for (int row = 0; row < layout::kCycloneRows; ++row) {
        const std::string name = "lblLegendRow" + std::to_string(row + 1);
        LegendWordLabel(ImageLegend, name.c_str(), Qt::AlignLeft);
    }
    // Comes after the word labels are made, since it also places them. The call does nothing once
    // the label has the wanted size, so labels added later would stay unplaced until the size
    // changes.
    weatherpanel::FitLegendPicture(ImageLegend, layout::kWidth);
    connect(cmbLegend, &QComboBox::activated, this, [this] { cmbLegendChange(); });

    // One column of label and list beside the main page: at the panel's face two columns
    // do not fit the 382 pixels this page has.
    QFont small = font();
    small.setPixelSize(15);
    TabSheetUnits->setFont(small);
    auto* units = new QGridLayout(TabSheetUnits);
    units->setContentsMargins(6, 2, 4, 2);
    units->setHorizontalSpacing(8);
    units->setVerticalSpacing(2);
    const std::pair<QComboBox**, const char*> lists[] = {
        {&WUcmbTemp, "Temperature"},     {&WUcmbSpeedCurrent, "Current Speed"}, {&WUcmbCyclone, "Cyclone Wind"},
        {&WUcmbSpeedWind, "Wind Speed"}, {&WUcmbPressure, "Pressure"},          {&WUcmbHeights, "Heights"},
        {&WUcmbRain, "Rain/Snow"}};
    // Must stay in the same order as the lists above: entry i gives the object name of the box
    // stored through lists[i], and through that name its units.
    static const char* names[] = {"WUcmbTemp",     "WUcmbSpeedCurrent", "WUcmbCyclone", "WUcmbSpeedWind",
                                  "WUcmbPressure", "WUcmbHeights",      "WUcmbRain"};
    for (int i = 0; i < 7; ++i) {
        auto* l = new QLabel(QString::fromLatin1(lists[i].second), TabSheetUnits);
        l->setTextFormat(Qt::PlainText);
        l->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(names[i]));
        QComboBox* c = KindList(TabSheetUnits, names[i]);
        for (const UnitItem& item : FindColumn(c)->items) c->addItem(QString::fromLatin1(item.name), item.bit);
        // A combo box selects its first item by itself when filled. No unit is shown until
        // OpenUnitsPage has read the real one.
        c->setCurrentIndex(-1);
        *lists[i].first = c;
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        units->addWidget(l, i, 0);
        units->addWidget(c, i, 1, Qt::AlignLeft);
        connect(c, &QComboBox::activated, this, [this, c] { UnitChange(c); });
    }
    WUchbWindKnots = Box(TabSheetUnits, "WUchbWindKnots", "Detailed Wind Arrows (Knots)");
    units->addWidget(WUchbWindKnots, 7, 0, 1, 2);
    units->setColumnStretch(1, 1);
    // An empty row below the check box takes the spare height, so the lists stay together at the
    // top.
    units->setRowStretch(8, 1);
    connect(WUchbWindKnots, &QCheckBox::clicked, this, [this] { WUchbWindKnotsClick(); });
}

void TWeatherDlg2::SetEasyButtonsEnabled(bool on) {
    for (QToolButton* b : {sbtEasyPres, sbtEasyWind, sbtEasyAlarms, sbtEasyCyclones, sbtEasyWaves, sbtEasyTemp,
                           sbtEasyClouds, sbtEasyRain}) {
        b->setEnabled(on);
    }
}

// Sets the controls of either page, or both, from the manager's parameter list, which it also
// reloads into FParams. Everything is first switched off and disabled, then the kinds present in
// the forecast are enabled and marked as they are drawn now.
void TWeatherDlg2::FillLayerControls(bool easy, bool custom) {
    // Holds FLayersUpdating for the whole method and clears it on each way out, the early returns
    // included, so the handlers do not apply half-filled controls.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(FLayersUpdating);

    if (easy) {
        SetEasyButtonsEnabled(false);
        for (QToolButton* b : {sbtEasyPres, sbtEasyWind, sbtEasyAlarms, sbtEasyCyclones, sbtEasyWaves, sbtEasyTemp,
                               sbtEasyClouds, sbtEasyRain}) {
            b->setChecked(false);
        }
    }
    if (custom) {
        for (QComboBox* c : {cmbCustomArea, cmbCustomValues, cmbCustomLines1, cmbCustomLines2}) {
            c->clear();
            // Item 0 is "Off" in each list. The code below takes a current index of 0 to mean that
            // nothing has been chosen yet.
            c->addItem(CustomItemName(0, FParams), 0);
            c->setCurrentIndex(0);
        }
        for (QCheckBox* b : {chbCustomWind, chbCustomTotalWaves, chbCustomSwell, chbCustomAlarms, chbCustomCyclones}) {
            b->setEnabled(false);
            b->setChecked(false);
        }
    }
    WeatherManager2* m = g_WeatherManager;
    // From here on a return leaves the controls off and disabled, which is how the page looks
    // without a forecast.
    if (m == nullptr || !m->HasData()) return;
    if (FAILED(m->GetParameterList(&FParams)) || FParams.empty()) return;

    for (const TWParam& p : FParams) {
        if (!p.present) continue;
        if (easy) {
            QToolButton* button = nullptr;
            // The form of drawing the button stands for. A parameter visible in another form
            // leaves its button up: wind drawn merely as an area fill does not press the Wind
            // button.
            bool layer = false;
            switch (p.kind) {
                case 1:
                    button = sbtEasyPres, layer = p.lines;
                    break;
                case 3:
                    button = sbtEasyTemp, layer = p.areaFill;
                    break;
                case 4:
                    button = sbtEasyWind, layer = p.pointSymbols;
                    break;
                case 6:
                    button = sbtEasyRain, layer = p.areaFill;
                    break;
                case 10:
                    button = sbtEasyWaves, layer = p.areaFill;
                    break;
                case 12:
                    button = sbtEasyClouds, layer = p.areaFill;
                    break;
                case 15:
                    button = sbtEasyAlarms, layer = p.areaFill;
                    break;
                case 17:
                    button = sbtEasyCyclones, layer = p.pointSymbols;
                    break;
                default:
                    break;
            }
            if (button != nullptr) {
                button->setEnabled(true);
                button->setChecked(p.visible && layer);
            }
        }
        if (!custom) continue;
        const QString name = CustomItemName(p.kind, FParams);
        auto append = [&](QComboBox* c, bool choose) {
            c->addItem(name, p.kind);
            if (choose) c->setCurrentIndex(c->count() - 1);
        };
        // Alarm zones are left out because they have a check box of their own. The first parameter
        // shown as a fill becomes the choice, and later ones are just added to the list.
        if (p.mayHaveAreaFill && p.kind != 15) {
            append(cmbCustomArea, cmbCustomArea->currentIndex() == 0 && p.visible && p.areaFill);
        }
        if (p.mayHaveLines && p.kind != 16) {
            const bool shown = p.visible && p.lines;
            const bool first = shown && cmbCustomLines1->currentIndex() == 0;
            const bool second = shown && !first && cmbCustomLines2->currentIndex() == 0;
            append(cmbCustomLines1, first);
            append(cmbCustomLines2, second);
        }
        if (p.mayHavePointSymbols && p.kind != 17 && p.kind != 15 && p.kind != 2) {
            // Reads back what ApplyCustomLayers writes: a kind with a choice of symbols counts as
            // values when numericValues is set, one without a choice as soon as its symbols are
            // drawn.
            append(cmbCustomValues, cmbCustomValues->currentIndex() == 0 && p.visible &&
                                        (p.numericValues || (p.pointSymbols && !p.mayHaveSymbolChoice)));
        }
        QCheckBox* arrow = p.kind == 4    ? chbCustomWind
                           : p.kind == 8  ? chbCustomSwell
                           : p.kind == 10 ? chbCustomTotalWaves
                                          : nullptr;
        if (arrow != nullptr) {
            arrow->setEnabled(true);
            // Point symbols drawn as numbers belong to the values list, so they do not mark the
            // arrows.
            arrow->setChecked(p.visible && p.pointSymbols && !p.numericValues);
        }
        if (p.kind == 15) {
            chbCustomAlarms->setEnabled(true);
            chbCustomAlarms->setChecked(p.visible && p.areaFill);
        }
        if (p.kind == 17) {
            chbCustomCyclones->setEnabled(true);
            chbCustomCyclones->setChecked(p.visible && p.pointSymbols);
        }
    }
    if (custom) {
        // A kind shown as values has no arrows of its own.
        const std::int32_t values = ChosenKind(cmbCustomValues);
        // Done after the loop, since the values list has its final choice only when all parameters
        // have been added.
        QCheckBox* arrow = values == 4    ? chbCustomWind
                           : values == 8  ? chbCustomSwell
                           : values == 10 ? chbCustomTotalWaves
                                          : nullptr;
        if (arrow != nullptr) {
            arrow->setChecked(false);
            arrow->setEnabled(false);
        }
    }
}

// Turns the pressed buttons into drawing flags and hands the list to the manager. The flags of
// each kind depend on which other buttons are down, so that fills, lines and symbols of several
// layers do not pile up.
void TWeatherDlg2::ApplyEasyLayers() {
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->HasData() || FParams.empty()) return;
    const bool pres = Down(sbtEasyPres), wind = Down(sbtEasyWind), waves = Down(sbtEasyWaves), temp = Down(sbtEasyTemp),
               clouds = Down(sbtEasyClouds), rain = Down(sbtEasyRain), alarms = Down(sbtEasyAlarms),
               cyclones = Down(sbtEasyCyclones);
    // Alarms and cyclones are not counted: pressure with alarms still counts as alone and gets its
    // area fill, pressure with wind does not.
    const bool alone = int(pres) + int(wind) + int(waves) + int(temp) + int(clouds) + int(rain) == 1;
    for (TWParam& p : FParams) {
        if (!p.present) continue;
        // All flags start off, so a present kind without a case below, such as current or swell,
        // is switched off whenever an easy button is used.
        p.visible = p.areaFill = p.lines = p.pointSymbols = p.numericValues = false;
        switch (p.kind) {
            case 1:
                p.visible = pres;
                p.lines = pres;
                p.areaFill = pres && alone;
                break;
            case 2:
                // Kind 2 has no button and follows the pressure button.
                p.visible = p.pointSymbols = pres;
                break;
            case 3:
                p.visible = p.areaFill = temp;
                // Temperature gives up its lines when pressure or waves are on and keeps its area
                // fill.
                p.lines = temp && !pres && !waves;
                break;
            case 4:
                p.visible = p.pointSymbols = wind;
                // Wind fills the area when no other fill is wanted; pressure does not count
                // against it. With wind and pressure down, wind gives the fill and symbols, and
                // pressure its lines alone.
                p.areaFill = wind && !waves && !temp && !clouds && !rain;
                break;
            case 6:
                p.visible = p.areaFill = rain;
                break;
            case 10:
                p.visible = p.areaFill = waves;
                p.lines = waves && !pres && !temp;
                // Wave symbols give way to those of the wind: with both buttons down, waves keep
                // their fill and just the wind has symbols.
                p.pointSymbols = waves && !wind;
                break;
            case 12:
                p.visible = p.areaFill = clouds;
                break;
            case 15:
                p.visible = p.areaFill = alarms;
                break;
            case 16:
                // One button rules two kinds: lines for kind 16 and point symbols for kind 17.
                p.visible = p.lines = cyclones;
                break;
            case 17:
                p.visible = p.pointSymbols = cyclones;
                break;
            default:
                break;
        }
    }
    m->ApplyParameterList(&FParams, true);
}

// Waves, temperature and the clouds and rain pair exclude one another, so pressing one raises the
// others before the layers are applied. Pressure, wind, alarms and cyclones raise nothing.
void TWeatherDlg2::EasyButtonClick(QToolButton* button) {
    if (FLayersUpdating) return;
    auto raise = [](std::initializer_list<QToolButton*> list) {
        for (QToolButton* b : list) b->setChecked(false);
    };
    if (button == sbtEasyWaves) {
        raise({sbtEasyTemp, sbtEasyClouds, sbtEasyRain});
    } else if (button == sbtEasyTemp) {
        raise({sbtEasyWaves, sbtEasyClouds, sbtEasyRain});
    } else if (button == sbtEasyClouds || button == sbtEasyRain) {
        // Clouds and rain may share the chart only while nothing else is drawn over them.
        const bool others = sbtEasyWind->isChecked() || sbtEasyPres->isChecked() || sbtEasyAlarms->isChecked() ||
                            sbtEasyCyclones->isChecked();
        raise({sbtEasyTemp, sbtEasyWaves});
        // With Wind down, a click on Rain/Snow raises Clouds; with clouds and rain alone, both
        // stay down.
        if (others) raise({button == sbtEasyClouds ? sbtEasyRain : sbtEasyClouds});
    }
    ApplyEasyLayers();
}

// Builds the drawing flags from the custom page and applies them. The choices add up: one kind may
// be chosen as area, lines and values at once, and each test below just switches further flags on.
void TWeatherDlg2::ApplyCustomLayers() {
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->HasData() || FParams.empty()) return;
    const std::int32_t area = ChosenKind(cmbCustomArea), values = ChosenKind(cmbCustomValues),
                       lines1 = ChosenKind(cmbCustomLines1), lines2 = ChosenKind(cmbCustomLines2);
    auto on = [](const QCheckBox* b) { return b->isEnabled() && b->isChecked(); };
    for (TWParam& p : FParams) {
        if (!p.present) continue;
        p.visible = p.areaFill = p.lines = p.pointSymbols = p.numericValues = false;
        if (p.mayHaveAreaFill && area == p.kind) p.visible = p.areaFill = true;
        if (p.mayHaveLines && (lines1 == p.kind || lines2 == p.kind)) p.visible = p.lines = true;
        if (p.mayHavePointSymbols && values == p.kind) {
            p.visible = p.pointSymbols = true;
            // Kinds that can be drawn as arrows or as numbers are told to draw numbers here; the
            // arrow test further down relies on this having been set first.
            p.numericValues = p.mayHaveSymbolChoice;
        }
        const QCheckBox* arrow = p.kind == 4    ? chbCustomWind
                                 : p.kind == 8  ? chbCustomSwell
                                 : p.kind == 10 ? chbCustomTotalWaves
                                                : nullptr;
        // Kind 2 has no control on this page. It is shown when pressure, kind 1, is chosen in
        // either line list.
        if (p.kind == 2 && (lines1 == 1 || lines2 == 1)) p.visible = p.pointSymbols = true;
        if (arrow != nullptr && on(arrow) && !p.numericValues) p.visible = p.pointSymbols = true;
        if (p.kind == 15 && on(chbCustomAlarms)) p.visible = p.areaFill = true;
        // The cyclone box rules two kinds, as on the easy page: lines for 16 and symbols for 17.
        if (p.kind == 16 && on(chbCustomCyclones)) p.visible = p.lines = true;
        if (p.kind == 17 && on(chbCustomCyclones)) p.visible = p.pointSymbols = true;
    }
    m->ApplyParameterList(&FParams, true);
}

// A kind shown as values cannot also show arrows, so its box is cleared and disabled. The other
// boxes are enabled again where the forecast holds their kind, but a mark removed earlier does not
// come back.
void TWeatherDlg2::CustomValuesChange() {
    if (FLayersUpdating) return;
    const std::int32_t kind = ChosenKind(cmbCustomValues);
    const std::pair<std::int32_t, QCheckBox*> arrows[] = {
        {4, chbCustomWind}, {8, chbCustomSwell}, {10, chbCustomTotalWaves}};
    for (const auto& [arrowKind, box] : arrows) {
        if (arrowKind == kind) {
            box->setChecked(false);
            box->setEnabled(false);
            continue;
        }
        // Only arrows of kinds the forecast holds can be switched on.
        bool inData = false;
        for (const TWParam& p : FParams) inData = inData || (p.present && p.kind == arrowKind);
        box->setEnabled(inData);
    }
    ApplyCustomLayers();
}

void TWeatherDlg2::SetCustomViewCaption(const QString& text) {
    FCustomButtonCaption = text;
    ShowViewModeCaption();
}

void TWeatherDlg2::SetEasyViewCaption(const QString& text) {
    FEasyButtonCaption = text;
    ShowViewModeCaption();
}

// The caption names the page the button leads to: a language switch while the panel is
// open must not leave the former language's word on it.
void TWeatherDlg2::ShowViewModeCaption() {
    // The captions may be set before the button or the pages are built; they are stored all the
    // same.
    if (btnViewMode == nullptr || PageControlVisibility == nullptr) return;
    btnViewMode->setText(PageControlVisibility->currentWidget() == TabSheetVisCustom ? FEasyButtonCaption
                                                                                     : FCustomButtonCaption);
}

void TWeatherDlg2::btnViewModeClick() {
    // The Data page keeps its taller size; the other pages and the compact panel are short.
    if (!AnyPageButtonDown()) {
        // Taken before the height changes, so that PlaceBottomLeft gets the frame as it stood.
        const QRect standing = frameGeometry();
        setFixedHeight(kShortHeight);
        PlaceBottomLeft(standing);
    }
    if (PageControlVisibility->currentWidget() == TabSheetVisEasy) {
        // The page about to be shown is filled from the manager first, so it reflects what the
        // other page last applied.
        FillLayerControls(false, true);
        PageControlVisibility->setCurrentWidget(TabSheetVisCustom);
        btnViewMode->setText(FEasyButtonCaption);
    } else {
        FillLayerControls(true, false);
        PageControlVisibility->setCurrentWidget(TabSheetVisEasy);
        btnViewMode->setText(FCustomButtonCaption);
    }
}

void TWeatherDlg2::SetTimeControlsEnabled(bool steps, bool pickers, bool now, bool track, bool labels) {
    for (QWidget* w : std::initializer_list<QWidget*>{WbtnTimeStepPrevDay, WbtnTimeStepPrev, WbtnTimeStepNext,
                                                      WbtnTimeStepNextDay}) {
        w->setEnabled(steps);
    }
    WdtpDate->setEnabled(pickers);
    WdtpTime->setEnabled(pickers);
    WbtnTimeNow->setEnabled(now);
    WtbTime->setEnabled(track);
    WlblStartTime->setEnabled(labels);
    WlblEndTime->setEnabled(labels);
}

void TWeatherDlg2::SetPickers(double time) {
    const double day = std::floor(time);
    // Without the blockers each change would call PickerChange and, through it, ShowCurrentTime,
    // which calls this method again.
    const QSignalBlocker a(WdtpDate), b(WdtpTime);
    // A forecast time at midnight is a time like any other.
    WdtpDate->setSpecialValueText(QString());
    WdtpTime->setSpecialValueText(QString());
    WdtpDate->setDate(DateTimeFromOle(day == 0.0 ? 1.0 : day).date());
    // Just the fraction of the day matters here. It is placed on day 1 to make a valid date and
    // time, of which the time alone is used.
    WdtpTime->setTime(DateTimeFromOle(1.0 + (time - day)).time());
}

void TWeatherDlg2::ShowNoPickerTime() {
    // Without a forecast the pickers show no time rather than the editors' default date.
    const QSignalBlocker a(WdtpDate), b(WdtpTime);
    WdtpDate->setSpecialValueText(QStringLiteral("---"));
    WdtpTime->setSpecialValueText(QStringLiteral("---"));
    // The special text appears while an editor stands at its minimum, so both are moved there.
    // SetPickers takes the text away again before it sets a real time.
    WdtpDate->setDate(WdtpDate->minimumDate());
    WdtpTime->setTime(WdtpTime->minimumTime());
}

// The reverse of SetPickers: whole days since the epoch plus the part of the day. 1 January 1900
// 18:00 gives 2.75.
double TWeatherDlg2::PickerTime() const {
    return static_cast<double>(kOleEpoch.daysTo(WdtpDate->date())) +
           WdtpTime->time().msecsSinceStartOfDay() / 86400000.0;
}

// Sets up the time row for the loaded forecast: range labels, pickers, slider and the buttons that
// make sense at the time shown. Without data it disables and empties the row; if the manager
// cannot give the range or current time, the row stays as it was.
void TWeatherDlg2::InitTimeControls() {
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->IsInitialized() || !m->HasData()) {
        SetTimeControlsEnabled(false, false, false, false, false);
        ShowNoPickerTime();
        WlblStartTime->clear();
        WlblEndTime->clear();
        return;
    }
    double start = 0.0, end = 0.0, shown = 0.0;
    if (FAILED(m->GetForecastStart(&start)) || FAILED(m->GetForecastEnd(&end)) || FAILED(m->GetCurrentTime(&shown))) {
        return;
    }
    if (host_ != nullptr && routeTable_ != nullptr && host_->RouteButtonDown()) {
        routeTable_->GetRouteProgressAt(3, shown);
    }
    WlblStartTime->setText(FormatStartEnd(start));
    WlblEndTime->setText(FormatStartEnd(end));
    SetPickers(shown);
    {
        const QSignalBlocker block(WtbTime);
        // Signals are blocked and the flag is set because a new range or value would otherwise
        // reach WtbTimeChange and set the forecast time from a half-set slider.
        FTimeUpdating = true;
        WtbTime->setMinimum(0);
        // One position per full hour. A range of 2.55 days is 61.2 hours and gives a maximum of
        // 61; WtbTimeChange treats that last position as the exact end.
        WtbTime->setMaximum(static_cast<int>(std::floor((end - start) * 24.0)));
        WtbTime->setValue(static_cast<int>(std::floor((shown - start) * 24.0)));
        FTimeUpdating = false;
    }
    // A forecast for a single moment leaves no time to choose, so just the labels stay enabled.
    if (start == end) {
        SetTimeControlsEnabled(false, false, false, false, true);
        return;
    }
    const double now = Now();
    SetTimeControlsEnabled(true, true, !(now < start || now > end), true, true);
    // Must follow SetTimeControlsEnabled, which has just enabled all four step buttons. Comparing
    // for equality works at the limits because ShowCurrentTime sets exactly the start or the end
    // there.
    WbtnTimeStepPrevDay->setEnabled(shown != start);
    WbtnTimeStepPrev->setEnabled(shown != start);
    WbtnTimeStepNext->setEnabled(shown != end);
    WbtnTimeStepNextDay->setEnabled(shown != end);
}

// The common path for each change of forecast time. It limits the time to the forecast's range,
// sets the step buttons, passes the time to the manager, and then brings the route table, graph,
// pickers and slider into line.
void TWeatherDlg2::ShowCurrentTime(bool fromTrackBar, double time) {
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->HasData()) return;
    double start = 0.0, end = 0.0, shown = 0.0;
    if (FAILED(m->GetForecastStart(&start)) || FAILED(m->GetForecastEnd(&end)) || FAILED(m->GetCurrentTime(&shown))) {
        return;
    }
    const bool atStart = time <= start;
    // A time outside the range is moved to its nearer end: a step of one day, taken half a day
    // before the end, lands on the end.
    if (atStart) time = start;
    WbtnTimeStepPrevDay->setEnabled(!atStart);
    WbtnTimeStepPrev->setEnabled(!atStart);
    const bool atEnd = time >= end;
    if (atEnd) time = end;
    WbtnTimeStepNext->setEnabled(!atEnd);
    WbtnTimeStepNextDay->setEnabled(!atEnd);
    if (FAILED(m->SetCurrentTime(&time, true))) return;
    if (host_ != nullptr && routeTable_ != nullptr && host_->RouteButtonDown())
        routeTable_->GetRouteProgressAt(3, time);
    SyncGraphTime();
    SetPickers(time);
    // When the slider itself made the change it is left where the user has it; otherwise it is
    // moved to the full hour at or before the time.
    if (!fromTrackBar) {
        const QSignalBlocker block(WtbTime);
        FTimeUpdating = true;
        WtbTime->setValue(static_cast<int>(std::floor((time - start) * 24.0)));
        FTimeUpdating = false;
    }
}

void TWeatherDlg2::TimeStep(double days) {
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->HasData()) return;
    double shown = 0.0;
    if (FAILED(m->GetCurrentTime(&shown))) return;
    // A step past either end needs no test here, as ShowCurrentTime limits the time.
    ShowCurrentTime(false, shown + days);
}

void TWeatherDlg2::PickerChange() {
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->HasData()) return;
    double shown = 0.0;
    // The value read is not used; the call just makes sure that the manager has a current time
    // before it is replaced.
    if (FAILED(m->GetCurrentTime(&shown))) return;
    ShowCurrentTime(false, PickerTime());
}

void TWeatherDlg2::WtbTimeChange() {
    // Set while the program itself moves the slider, which must not change the forecast time.
    if (FTimeUpdating) return;
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->HasData()) return;
    double start = 0.0, end = 0.0, shown = 0.0;
    if (FAILED(m->GetForecastStart(&start)) || FAILED(m->GetForecastEnd(&end)) || FAILED(m->GetCurrentTime(&shown))) {
        return;
    }
    // Positions are hours after the start: 6 is start plus a quarter of a day.
    const int position = WtbTime->value();
    // The last position is exactly the end, also when the range is no whole number of hours.
    const double time = position == 0 ? start : position == WtbTime->maximum() ? end : start + position / 24.0;
    // The flag keeps ShowCurrentTime from moving the slider under the user's hand.
    ShowCurrentTime(true, time);
}

void TWeatherDlg2::OpenLegendPage() {
    cmbLegend->clear();
    LeaveOtherPages();
    PageControlClient->setCurrentWidget(TabSheetLegend);
    SetPanelSize(PageWidth(TabSheetLegend, kLegendWidth), kShortHeight);
    WeatherManager2* m = g_WeatherManager;
    if (m != nullptr && m->HasData() && !FParams.empty()) {
        for (const TWParam& p : FParams) {
            // Kinds 2 and 16 are left out because they share the pictures of 1 and 17; for 9, 11
            // and 15 ShowLegend has no picture.
            if (!p.present || p.kind == 2 || p.kind == 9 || p.kind == 11 || p.kind == 15 || p.kind == 16) continue;
            cmbLegend->addItem(LegendItemName(p.kind, true), p.kind);
        }
        // Remembered for WordShownTexts, which must take the names from the same set of keys when
        // the language changes.
        legendFromData_ = true;
        if (cmbLegend->count() == 0) return;
        cmbLegend->setCurrentIndex(0);
        // Unit 0 matters for wind alone, where ShowLegend takes it as knots. A later choice in the
        // list passes the unit in use.
        ShowLegend(cmbLegend->itemData(0).toInt(), 0);
        return;
    }
    legendFromData_ = false;
    for (const auto& [name, kind] : kLegendKinds) cmbLegend->addItem(LegendItemName(kind, false), kind);
    cmbLegend->setCurrentIndex(0);
    // Kind 1 is pressure, the first entry of the fixed list and so the item just selected.
    ShowLegend(1, 0);
}

// Rewords texts already on screen after a change of language. Items are renamed in place by the
// kind stored in their data, so the choices stay as they are and no layer is applied again.
void TWeatherDlg2::WordShownTexts() {
    if (cmbLegend == nullptr || WAbtnCondOk == nullptr || WAsbtEditTerm == nullptr) return;
    for (int i = 0; i < cmbLegend->count(); ++i)
        cmbLegend->setItemText(i, LegendItemName(cmbLegend->itemData(i).toInt(), legendFromData_));
    for (QComboBox* c : {cmbCustomArea, cmbCustomValues, cmbCustomLines1, cmbCustomLines2}) {
        if (c == nullptr) continue;
        for (int i = 0; i < c->count(); ++i) c->setItemText(i, CustomItemName(c->itemData(i).toInt(), FParams));
    }
    WordParamGrid();
    // The words are labels over the picture, so the picture does not need to be loaded again for
    // another language.
    WordLegendPicture(ImageLegend, legendFile_);
    // The editor's button changes a term while one is edited, else adds one.
    WAbtnCondOk->setText(WAsbtEditTerm->isChecked() ? weatherdata::PanelQText("al8", "Set")
                                                    : weatherdata::PanelQText("al2", "Add"));
}

void TWeatherDlg2::cmbLegendChange() {
    if (cmbLegend->currentIndex() < 0) return;
    const WeatherParamKind kind = cmbLegend->currentData().toInt();
    // Stays 0 when no manager is ready or it cannot give a unit; ShowLegend then falls back to the
    // knots picture for wind.
    WeatherUnit unit = 0;
    if (g_WeatherManager != nullptr && g_WeatherManager->IsInitialized()) {
        WeatherUnit u = 0;
        if (SUCCEEDED(g_WeatherManager->GetUnit(kind, &u))) unit = u;
    }
    ShowLegend(kind, unit);
}

void TWeatherDlg2::ShowLegend(WeatherParamKind kind, WeatherUnit unit) {
    QString file;
    switch (kind) {
        case 1:
        case 2:
            file = QStringLiteral("pressure.png");
            break;
        case 3:
            file = QStringLiteral("temp.png");
            break;
        case 4:
            // Detailed wind arrows are in knots, so their legend is too, whatever unit is set for
            // wind. The same picture serves when there is no manager to ask.
            if (g_WeatherManager == nullptr || g_WeatherManager->GetDetailedWindArrows()) {
                file = QStringLiteral("wind_kn.png");
            } else if (unit == 0 || unit == 32) {
                file = QStringLiteral("wind_kn.png");
            } else if (unit == 64) {
                file = QStringLiteral("wind_mph.png");
            } else if (unit == 128) {
                file = QStringLiteral("wind_ms.png");
            } else if (unit == 256) {
                file = QStringLiteral("wind_bft.png");
            }
            break;
        case 5:
            file = QStringLiteral("current.png");
            break;
        case 6:
            file = QStringLiteral("rain.png");
            break;
        case 7:
            file = QStringLiteral("ice.png");
            break;
        case 8:
            file = QStringLiteral("swell.png");
            break;
        case 10:
            file = QStringLiteral("waves.png");
            break;
        case 12:
            file = QStringLiteral("clouds.png");
            break;
        case 13:
            file = QStringLiteral("seatemp.png");
            break;
        case 14:
            file = QStringLiteral("waterlevel.png");
            break;
        case 16:
        case 17:
            file = QStringLiteral("cyclones.png");
            break;
        default:
            break;
    }
    // A kind without a picture, or a wind unit none of the branches knows, leaves the former
    // legend in place.
    if (file.isEmpty()) return;
    // A folder set in legendFolder_ is used as it is. Otherwise the program's own folder is tried
    // first and the assets folder just when that one does not exist.
    QString folder = legendFolder_;
    if (folder.isEmpty()) {
        folder = QString::fromStdString((platform::ProgramFolder() / "Weatherlegend").string());
        if (!QFileInfo::exists(folder)) {
            if (auto assets = platform::AssetsFolder()) {
                folder = QString::fromStdString((*assets / "Weatherlegend").string());
            }
        }
    }
    QPixmap picture;
    // A missing or unreadable picture leaves the image as it was.
    if (!picture.load(folder + QLatin1Char('/') + file, "PNG")) return;
    // Picture and file name are stored together after the load has succeeded, so the words match
    // the picture on display. The untouched picture is kept because ShowLegendPicture recolours
    // from it each time.
    legendPicture_ = picture;
    legendFile_ = file;
    WordLegendPicture(ImageLegend, legendFile_);
    ShowLegendPicture();
}

int weatherpanel::LegendPageWidth(const QWidget* page) {
    // A page without a layout counts as having no margins.
    const QMargins m = page->layout() != nullptr ? page->layout()->contentsMargins() : QMargins();
    return weatherengine::legendlayout::kWidth + m.left() + m.right();
}

// Fits the picture label to the width available, and its words with it. The scale stays between
// 0.1 and 1, so the picture is not enlarged and does not vanish when room is 0; rounding down
// keeps a picture within that range from exceeding the room.
void weatherpanel::FitLegendPicture(QLabel* picture, int room) {
    if (picture == nullptr) return;
    namespace layout = weatherengine::legendlayout;
    const double scale = std::clamp(static_cast<double>(room) / layout::kWidth, 0.1, 1.0);
    const QSize size(static_cast<int>(std::floor(layout::kWidth * scale)),
                     static_cast<int>(std::floor(layout::kHeight * scale)));
    // The minimum size is compared too, since setFixedSize sets it: a label that merely happens to
    // have the right size is still to be fixed and its words placed.
    if (picture->size() == size && picture->minimumSize() == size) return;
    picture->setFixedSize(size);
    PlaceLegendWords(picture, scale);
}

void TWeatherDlg2::ShowLegendPicture() {
    if (ImageLegend == nullptr || legendPicture_.isNull()) return;
    const QPalette& colours = palette();
    const QColor field = colours.color(QPalette::Button);
    // On a light scheme the picture fits as it is and is shown unchanged.
    if (field.lightness() >= 128) {
        ImageLegend->setPixmap(legendPicture_);
        return;
    }
    // On a dark scheme the picture's paper takes the page's field and its black words,
    // scale and frame the page's text colour, grey edges lying between the two. The
    // coloured bar keeps its colours, dimmed as the weather layer on the chart is.
    const QColor text = colours.color(QPalette::ButtonText);
    const double dimming =
        g_WeatherManager != nullptr ? weatherengine::LayerDimming(g_WeatherManager->ChartColours()) : 1.0;
    // Grey 255 gives the paper colour and grey 0 the ink. With paper 40 and ink 200, a grey of 51
    // gives 200 - 160 * 51 / 255 = 168.
    const auto mix = [](int paper, int ink, int grey) { return ink + (paper - ink) * grey / 255; };
    // Fixes the format to 32 bits a pixel without premultiplied alpha, which the access through
    // QRgb below depends on.
    QImage image = legendPicture_.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            // The pixel 120, 110, 100 has a spread of 20, counts as grey and is mixed at 110; 200,
            // 170, 100 has a spread of 100 and is dimmed as part of the colour bar.
            if (std::max({r, g, b}) - std::min({r, g, b}) <= kLegendGreyness) {
                const int grey = (r + g + b) / 3;
                line[x] = qRgba(mix(field.red(), text.red(), grey), mix(field.green(), text.green(), grey),
                                mix(field.blue(), text.blue(), grey), qAlpha(c));
            } else {
                line[x] = weatherengine::DimmedLayerColour(QColor::fromRgba(c), dimming).rgba();
            }
        }
    }
    ImageLegend->setPixmap(QPixmap::fromImage(image));
}

void TWeatherDlg2::OpenUnitsPage() {
    PageControlClient->setCurrentWidget(TabSheetUnits);
    LeaveOtherPages();
    SetPanelSize(PageWidth(TabSheetUnits, kUnitsWidth), kShortHeight);
    WeatherManager2* m = g_WeatherManager;
    QList<QWidget*> controls;
    for (QComboBox* c :
         {WUcmbTemp, WUcmbSpeedCurrent, WUcmbCyclone, WUcmbSpeedWind, WUcmbPressure, WUcmbHeights, WUcmbRain}) {
        controls << c;
        // The labels were named "lbl" plus the list's name when the page was built, so each is
        // greyed out along with its list.
        if (auto* l = TabSheetUnits->findChild<QLabel*>(QStringLiteral("lbl") + c->objectName())) controls << l;
    }
    controls << WUchbWindKnots;
    if (m == nullptr || !m->IsInitialized()) {
        for (QWidget* w : controls) {
            // No unit can be read without a manager, so the lists show none.
            if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(-1);
            w->setEnabled(false);
        }
        return;
    }
    // The controls are enabled and disabled together, so one list tells the state of them all.
    if (!WUcmbTemp->isEnabled()) {
        for (QWidget* w : controls) w->setEnabled(true);
    }
    WUchbWindKnots->setChecked(m->GetDetailedWindArrows());
    for (QComboBox* c :
         {WUcmbTemp, WUcmbSpeedCurrent, WUcmbCyclone, WUcmbSpeedWind, WUcmbPressure, WUcmbHeights, WUcmbRain}) {
        WeatherUnit unit = 0;
        if (FAILED(m->GetUnit(FindColumn(c)->reference, &unit))) continue;
        const int index = c->findData(unit);
        // A unit the list does not offer leaves its present choice. Setting the index does not
        // send activated, so showing the units does not set them again.
        if (index >= 0) c->setCurrentIndex(index);
    }
}

// Stores the unit for all kinds the list rules and, with a forecast loaded, reloads the parameters
// and applies the layers again when a kind that depends on it is active.
void TWeatherDlg2::UnitChange(QComboBox* list) {
    WeatherManager2* m = g_WeatherManager;
    const UnitColumn* column = FindColumn(list);
    if (m == nullptr || !m->IsInitialized() || column == nullptr) return;
    const WeatherUnit unit = list->currentIndex() < 0 ? column->noChoice : list->currentData().toInt();
    for (WeatherParamKind kind : column->kindsSet) m->SetUnit(kind, unit);
    if (!m->HasData()) return;
    // Reloaded after the units are set and before the list is handed back, so FParams is not
    // applied from a state read earlier.
    m->GetParameterList(&FParams);
    bool visible = false;
    for (WeatherParamKind kind : column->reapplied) visible = visible || m->GetActive(kind) != 0;
    if (visible) m->ApplyParameterList(&FParams, true);
}

void TWeatherDlg2::WUchbWindKnotsClick() {
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr) return;
    m->SetDetailedWindArrows(WUchbWindKnots->isChecked());
    // Wind is kind 4; while it is not active, the new arrow style is just stored.
    if (m->HasData() && m->GetActive(4) != 0) m->ApplyParameterList(&FParams, true);
}
