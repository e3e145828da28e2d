// The weather panel's Timeline page: the meteogram of the forecast at the chart centre,
// the vessel, the chart cursor or along route 1 or 2, its days and width, its time and
// units, and the JPEG snapshot.
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartdisplay/OverlayColors.h"
#include "platform/widgets/WeatherGraph.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "weather/panel/TWeatherDlg2.h"
#include "weather/panel/TWeatherDlg2_DataText.h"

namespace {

// The series of the meteogram, in the order they are enabled and switched.
struct SeriesKey {
    // Both numbers together name one series. ShowCheckedSeries passes a grid attribute's kind and
    // quantity in these same two places, so the pairs here must match the ones used in FGraphRows.
    std::int32_t cls;
    std::int32_t attribute;
};
// ShowCheckedSeries hides exactly these pairs before it turns the ticked ones on. A series that
// the grid can show but that is absent here would stay visible after its row is unticked.
constexpr SeriesKey kGraphSeries[17] = {{1, 5},  {3, 11},  {4, 15},  {4, 14},  {5, 15}, {5, 14},
                                        {6, 18}, {10, 25}, {10, 24}, {10, 28}, {8, 25}, {8, 24},
                                        {8, 28}, {11, 11}, {12, 32}, {14, 35}, {15, 38}};

// Hours between time grid lines for 1..10 days, normal and full width.
constexpr unsigned kStepNormal[10] = {1, 2, 2, 3, 4, 4, 6, 6, 6, 6};
// Both step tables are indexed by days - 1, so they need ten entries for the range SetGraphDays
// allows. Five days read entry 4: a line every 3 hours at normal width, every 2 at full width.
// Each step divides 24, so the lines fall on the same hours every day.
constexpr unsigned kStepFull[10] = {1, 1, 2, 2, 2, 3, 3, 3, 4, 4};

// The position in this list is the value of FGraphSource: 0 to 2 are single points, 3 and 4 are
// routes. cmbGraphTypeChange and SetupGraph test these numbers, so a new order here must be
// carried through there.
const char* const kSourceNames[] = {"Map Center", "Vessel Pos", "Cursor Pos", "Route 1", "Route 2"};

// The meteogram's least width, its size on the page as designed.
constexpr int kGraphLeastWidth = 364;

}  // namespace

// Creates the page's widgets with their starting values and connects the signals last, so that
// filling the source list and setting the days run none of the handlers. The graph gets its
// properties and data later, in SetupGraph.
void TWeatherDlg2::BuildGraphPage() {
    auto* page = new QHBoxLayout(TabSheetGraph);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    PanelGraphLeft = new QWidget(TabSheetGraph);
    PanelGraphLeft->setObjectName(QStringLiteral("PanelGraphLeft"));
    PanelGraphLeft->setFixedWidth(235);
    auto* left = new QVBoxLayout(PanelGraphLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    PanelGraphLeftTop = new QWidget(PanelGraphLeft);
    PanelGraphLeftTop->setObjectName(QStringLiteral("PanelGraphLeftTop"));
    PanelGraphLeftTop->setFixedHeight(33);
    QFont small = font();
    // 14 px: the source list's longest item fits beside the other controls in 235 pixels.
    small.setPixelSize(14);
    // Set on the strip before its controls are created: they are its children and inherit this
    // font, so the widths they ask for are measured with it.
    PanelGraphLeftTop->setFont(small);
    auto* top = new QHBoxLayout(PanelGraphLeftTop);
    top->setContentsMargins(1, 1, 1, 1);
    top->setSpacing(1);
    sbtFullGraph = new QToolButton(PanelGraphLeftTop);
    sbtFullGraph->setObjectName(QStringLiteral("sbtFullGraph"));
    sbtFullGraph->setCheckable(true);
    sbtFullGraph->setArrowType(Qt::LeftArrow);
    sbtFullGraph->setToolTip(QStringLiteral("Full width"));
    auto* forLabel = new QLabel(QStringLiteral("For"), PanelGraphLeftTop);
    forLabel->setTextFormat(Qt::PlainText);
    cmbGraphType = new QComboBox(PanelGraphLeftTop);
    cmbGraphType->setObjectName(QStringLiteral("cmbGraphType"));
    for (const char* name : kSourceNames) cmbGraphType->addItem(QString::fromLatin1(name));
    cmbGraphType->setCurrentIndex(0);
    cmbGraphType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmbGraphType->setSizePolicy(QSizePolicy::Fixed, cmbGraphType->sizePolicy().verticalPolicy());
    auto* daysLabel = new QLabel(QStringLiteral("Days"), PanelGraphLeftTop);
    daysLabel->setTextFormat(Qt::PlainText);
    daysLabel->setObjectName(QStringLiteral("LabelGraphDays"));
    // Must agree with the spin box's starting value of 3, since the connection that copies the
    // number across is made only at the end of this method.
    WGedtDays = new QLineEdit(QStringLiteral("3"), PanelGraphLeftTop);
    WGedtDays->setObjectName(QStringLiteral("WGedtDays"));
    WGedtDays->setReadOnly(true);
    WGedtDays->setFixedWidth(26);
    WGudDays = new QSpinBox(PanelGraphLeftTop);
    WGudDays->setObjectName(QStringLiteral("WGudDays"));
    WGudDays->setRange(1, 10);
    WGudDays->setValue(3);
    WGudDays->setWrapping(false);
    // Only its arrows show: the read-only edit beside it carries the number.
    WGudDays->setFixedWidth(20);
    for (QWidget* w :
         std::initializer_list<QWidget*>{sbtFullGraph, forLabel, cmbGraphType, daysLabel, WGedtDays, WGudDays}) {
        top->addWidget(w);
    }
    left->addWidget(PanelGraphLeftTop);
    sgParams = new QTableWidget(PanelGraphLeft);
    sgParams->setObjectName(QStringLiteral("sgParams"));
    SetupParamGrid();
    left->addWidget(sgParams, 1);
    page->addWidget(PanelGraphLeft);

    PanelGraphClient = new QWidget(TabSheetGraph);
    PanelGraphClient->setObjectName(QStringLiteral("PanelGraphClient"));
    auto* client = new QVBoxLayout(PanelGraphClient);
    client->setContentsMargins(0, 0, 0, 0);
    KVWGraph = new WeatherGraph(PanelGraphClient);
    KVWGraph->setObjectName(QStringLiteral("KVWGraph"));
    // The curve needs the room of its axes and a few days' ticks: squeezed narrower, the
    // page showed the names alone.
    KVWGraph->setMinimumWidth(kGraphLeastWidth);
    client->addWidget(KVWGraph);
    page->addWidget(PanelGraphClient, 1);

    // The providers stay null until SetupGraph creates them; RefreshPointGraph and the route
    // branch of cmbGraphTypeChange test for that.
    FPointProvider.reset();
    FRouteProvider.reset();
    // The clicked signal comes from a press and not from setChecked, so SetupGraph can reset the
    // button without running this handler.
    connect(sbtFullGraph, &QToolButton::clicked, this, [this] { sbtFullGraphClick(); });
    // User choices only: the panel sets the index with the signal blocked.
    connect(cmbGraphType, &QComboBox::currentIndexChanged, this, [this] { cmbGraphTypeChange(); });
    // A change of days goes from the spin box to the edit's text, and the text change then calls
    // WGedtDaysChange. textChanged also fires for text set by code, which this chain relies on.
    connect(WGudDays, &QSpinBox::valueChanged, this, [this](int days) { WGedtDays->setText(QString::number(days)); });
    connect(WGedtDays, &QLineEdit::textChanged, this, [this] { WGedtDaysChange(); });
    connect(KVWGraph, &WeatherGraph::MouseAction, this, [this](double date) { KVWGraphMouseAction(date); });
}

// The null test lets this be called before BuildGraphPage has made the graph. The four colours go
// by position, so their order carries the meaning given below.
void TWeatherDlg2::ColourZoneBand() {
    if (KVWGraph == nullptr) return;
    // Grey for no code, green for nothing, red for an alarm, magenta for a cyclone.
    KVWGraph->SetZoneColours({OverlayColour(17), OverlayColour(3), OverlayColour(1), OverlayColour(5)});
}

// Callers fill a point with this first and then let the manager write the real position into it.
// They do not check the outcome, so this value stands wherever the manager leaves the point
// untouched.
geodesy::UnitPoint TWeatherDlg2::DefaultGraphPoint() {
    // The middle of the North Atlantic: open sea in every global forecast.
    return geodesy::UnitPoint{geodesy::LonToUnits(-40.0), geodesy::LatToUnits(40.0)};
}

// Applies the settings that do not depend on the forecast. SetupGraph calls it once, guarded by
// FGraphReady; units, current time and visible series are set afterwards by their own methods, on
// every opening.
void TWeatherDlg2::ConfigureGraph() {
    using V = WeatherGraph::Value;
    QFont graphFont;
    // The graph's narrow display face where installed, else the panel's condensed one.
    graphFont.setFamilies({QStringLiteral("Haettenschweiler"), QStringLiteral("DejaVu Sans Condensed")});
    graphFont.setPointSize(14);
    graphFont.setWeight(QFont::Normal);
    KVWGraph->setFont(graphFont);
    for (const SeriesKey& s : kGraphSeries) KVWGraph->set_TimeSeriesEnabled(s.cls, s.attribute, true);
    // The colour part is masked out and the top byte forced to FF, giving an opaque value: a
    // button colour of F0F0F0 becomes FFF0F0F0.
    const std::uint32_t buttonFace = 0xFF000000u | (palette().color(QPalette::Button).rgb() & 0xFFFFFFu);
    // The value's type is part of the setting, hence the explicit std::uint32_t and std::string.
    // Properties 0 and 10 are the days and grid step that SetGraphDays writes later; 3 and 2 match
    // the spin box's start and kStepNormal[2]. Property 29 starts false and is raised only inside
    // SyncGraphTime.
    const std::pair<std::int32_t, V> graphProperties[] = {
        {0, std::uint32_t{3}},
        {10, std::uint32_t{2}},
        {4, std::uint32_t{1}},
        {5, std::uint32_t{1}},
        {6, std::uint32_t{2}},
        {7, std::uint32_t{2}},
        {9, std::uint32_t{2}},
        {8, std::uint32_t{3}},
        {1, std::uint32_t{1}},
        {2, std::uint32_t{6}},
        {3, std::uint32_t{5}},
        {12, std::uint32_t{2}},
        {13, std::uint32_t{3}},
        {14, std::uint32_t{3}},
        {16, std::uint32_t{0xFF808080u}},
        // Dates in numbers as everywhere: a day's name would be English in any language.
        {21, std::string("%d.%m")},
        {15, std::uint32_t{1}},
        {19, buttonFace},
        {24, std::uint32_t{4}},
        {25, std::uint32_t{2}},
        {26, std::uint32_t{3}},
        {28, std::string("%d.%m %H:%M")},
        {27, false},
        {29, false},
    };
    for (const auto& [id, value] : graphProperties) KVWGraph->set_GraphProperty(id, value);
    for (const SeriesKey& s : std::initializer_list<SeriesKey>{
             {1, 5}, {3, 11}, {4, 15}, {5, 15}, {8, 25}, {8, 28}, {10, 25}, {10, 28}, {11, 11}, {14, 35}}) {
        KVWGraph->set_TimeSeriesProperty(s.cls, s.attribute, 4, std::uint32_t{2});
    }
    KVWGraph->set_TimeSeriesProperty(8, 25, 5, std::vector<std::uint8_t>{});
    // These series take the arrow settings. Each has a partner in the same class, attribute 15 or
    // 25, which is the one that gets a speed or height unit in SetupGraphUnits.
    const SeriesKey directions[] = {{4, 14}, {5, 14}, {8, 24}, {10, 24}};
    const std::pair<std::int32_t, std::uint32_t> arrowProperties[] = {{8, 2}, {7, 4}, {9, 10}, {10, 20}};
    for (const auto& [id, value] : arrowProperties) {
        for (const SeriesKey& s : directions) KVWGraph->set_TimeSeriesProperty(s.cls, s.attribute, id, value);
    }
    KVWGraph->set_TimeSeriesProperty(12, 32, 14, std::uint32_t{10});
    KVWGraph->set_TimeSeriesProperty(12, 32, 15, std::uint32_t{100});
}

// Opens the Timeline page, and does nothing while no forecast is loaded. The one-time setup has to
// come before the other graph calls, because they return early until FGraphReady is set and the
// point provider exists. CloseTimeline undoes the visible changes.
void TWeatherDlg2::SetupGraph() {
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->HasData()) return;
    if (host_ != nullptr) {
        // Selection mode is ended before the areas are cleared and the chart redrawn, so that a
        // half-finished choice of area does not live on behind the graph.
        if (FSelectingOnMap) SetMapAreaSelection(false);
        host_->ClearWeatherAreas();
        host_->RequestOverlayRedraw();
    }
    sbtFullGraph->setChecked(false);
    PageControlClient->setCurrentWidget(TabSheetGraph);
    // Beside the alarm list when the room there holds the names and the curve, else up
    // to the side panel, standing above the list: as wide as the chart leaves it.
    SetPanelSize(PageWidth(TabSheetGraph, 1 << 20), kTallHeight);
    // Runs on the first opening only. Later openings keep the same graph settings and provider
    // objects and just give them new data.
    if (!FGraphReady) {
        ConfigureGraph();
        FPointProvider = std::make_shared<weatherengine::TimeSeriesProvider_FixedPoint>();
        FRouteProvider = std::make_shared<weatherengine::TimeSeriesProvider_Array>();
        FGraphReady = true;
        ColourZoneBand();
    }
    geodesy::UnitPoint position = DefaultGraphPoint();
    m->GetMapCenter(&position);
    // The point source is drawn first whatever the list says; the call at the end of this method
    // then switches to the chosen source. This leaves the graph with data even if that source
    // draws nothing itself.
    RefreshPointGraph(&position, true);
    BuildParamGrid();
    FillParamGrid();
    SyncGraphTime();
    SetupGraphUnits();
    ShowCheckedSeries();
    if (routeTable_ != nullptr) routeTable_->SetWeatherDeparturesSet(true);
    pnlRouteTime->show();
    UpdateRouteTimes(true);
    FTimelineShown = true;
    if (FGraphSource < 3 && !FRoute1Points.empty()) {
        SetGraphTypeIndex(3);
    } else if (FGraphSource < 4 && !FRoute2Points.empty()) {
        SetGraphTypeIndex(4);
    }
    // Called by hand because SetGraphTypeIndex blocks the list's signal, and also because the data
    // must be refreshed when the index has not changed. FGraphSource still holds the former source
    // here, which the method needs as its way back if a route cannot be drawn.
    cmbGraphTypeChange();
}

// The counterpart of SetupGraph: the route table's departures, the time panel and the panel size
// go back. The graph and its providers are kept for the next opening.
void TWeatherDlg2::CloseTimeline() {
    FTimelineShown = false;
    if (routeTable_ != nullptr) routeTable_->SetWeatherDeparturesSet(false);
    pnlRouteTime->hide();
    // The compact panel shows only the left pages: after the full-width graph they
    // would otherwise stay hidden and the panel empty.
    PageControlLeft->show();
    RestoreCompactSize();
    // Source 0 is the one that hands the chart a meteogram point, so the overlay needs a redraw
    // only then. FTimelineShown is already false by the time it is requested.
    if (FGraphSource == 0 && host_ != nullptr) host_->RequestOverlayRedraw();
}

void TWeatherDlg2::sbtFullGraphClick() {
    PageControlLeft->setVisible(!sbtFullGraph->isChecked());
    sbtFullGraph->setArrowType(sbtFullGraph->isChecked() ? Qt::RightArrow : Qt::LeftArrow);
    // The number of days is unchanged, but the grid step depends on the button's state and has to
    // be chosen again: with 5 days it goes from 3 hours to 2.
    SetGraphDays(static_cast<unsigned>(WGudDays->value()));
}

// Reads the spin box and not the edit's text, so there is nothing to parse. The text is set from
// valueChanged, when the box already holds the new number.
void TWeatherDlg2::WGedtDaysChange() {
    if (g_WeatherManager == nullptr || !g_WeatherManager->HasData()) return;
    SetGraphDays(static_cast<unsigned>(WGudDays->value()));
}

void TWeatherDlg2::SetGraphDays(unsigned days) {
    if (g_WeatherManager == nullptr || !g_WeatherManager->HasData() || !FGraphReady) return;
    // Keeps days - 1 within the ten table entries. Without it a 0 would wrap round to a huge
    // unsigned index.
    days = std::clamp(days, 1u, 10u);
    const unsigned step = sbtFullGraph->isChecked() ? kStepFull[days - 1] : kStepNormal[days - 1];
    KVWGraph->set_GraphProperty(0, std::uint32_t{days});
    KVWGraph->set_GraphProperty(10, std::uint32_t{step});
    KVWGraph->update();
}

// Moves the graph's current time to the manager's. Property 29 is on only while the time is being
// set and goes back to false, the state ConfigureGraph leaves it in.
void TWeatherDlg2::SyncGraphTime() {
    if (g_WeatherManager == nullptr || !g_WeatherManager->HasData() || !FGraphReady) return;
    KVWGraph->set_GraphProperty(29, true);
    KVWGraph->SetCurrentTime(g_WeatherManager->GetCurrentOleDate());
    KVWGraph->set_GraphProperty(29, false);
}

// Carries the manager's units over to the graph. The converter is changed as a local object, so
// nothing takes effect until it is handed back at the end.
void TWeatherDlg2::SetupGraphUnits() {
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->HasData() || !FGraphReady) return;
    WeatherUnitConvertor units = KVWGraph->get_UnitConvertor();
    auto unitOf = [m](WeatherParamKind kind) {
        WeatherUnit unit = 0;
        // A failed query counts as unit 0, which matches none of the tests below. The result is
        // then the last choice of each: mmHg, celsius, beaufort, mm and m.
        if (FAILED(m->GetUnit(kind, &unit))) unit = 0;
        return unit;
    };
    auto speedName = [](WeatherUnit unit) {
        switch (unit) {
            case 32:
                return "kt";
            case 64:
                return "mph";
            case 128:
                return "m_s";
            case 512:
                return "cm_s";
            default:
                return "beaufort";
        }
    };
    const WeatherUnit temperature = unitOf(3);
    const char* temperatureName = temperature == 16 ? "kelvin" : temperature == 8 ? "fahrenheit" : "celsius";
    const WeatherUnit dewPoint = unitOf(11);
    units.SetUnit(1, 5, unitOf(1) == 1 ? "hPa" : "mmHg");
    units.SetUnit(3, 11, temperatureName);
    units.SetUnit(11, 11, dewPoint == 16 ? "kelvin" : dewPoint == 8 ? "fahrenheit" : "celsius");
    units.SetUnit(4, 15, speedName(unitOf(4)));
    // Each speed in its own kind's unit: a current in knots beside a wind in Beaufort.
    units.SetUnit(5, 15, speedName(unitOf(5)));
    units.SetUnit(6, 18, unitOf(6) == 8192 ? "inch" : "mm");
    // Each of the two kinds is asked for its own unit, so one may be in feet while the other is in
    // metres.
    for (const std::int32_t waves : {8, 10}) units.SetUnit(waves, 25, unitOf(waves) == 2048 ? "ft" : "m");
    units.SetUnit(14, 35, unitOf(14) == 2048 ? "ft" : "m");
    KVWGraph->set_UnitConvertor(units);
}

// Makes the visible curves match the ticked grid rows by hiding all series first and then showing
// those wanted. A row with no attributes adds nothing.
void TWeatherDlg2::ShowCheckedSeries() {
    if (g_WeatherManager == nullptr || !g_WeatherManager->HasData() || !FGraphReady) return;
    for (const SeriesKey& s : kGraphSeries) KVWGraph->set_TimeSeriesProperty(s.cls, s.attribute, 0, false);
    // The switch for wave periods is recognised by its caption and only as the last row. With
    // another row added after it, or another caption, the periods would stay hidden.
    const bool periods = !FGraphRows.empty() && FGraphRows.back().caption == "(Periods)" && FGraphRows.back().shown;
    for (const TWGraphParam& row : FGraphRows) {
        if (!row.shown || row.count <= 0) continue;
        for (int k = 0; k < std::min(row.count, 3); ++k) {
            const TWAttribute& a = row.attributes[static_cast<std::size_t>(k)];
            // The third attribute of kinds 8 and 10 is the period. With such a row ticked but
            // "(Periods)" unticked, attributes 0 and 1 are shown and 2 is skipped.
            const bool period = k == 2 && (a.kind == 8 || a.kind == 10);
            if (period && !periods) continue;
            KVWGraph->set_TimeSeriesProperty(a.kind, a.quantity, 0, true);
        }
    }
    KVWGraph->update();
}

// Draws the forecast at one position, given in engine units. Snapshot and point are both set
// before the graph receives the provider, so it gets one that is ready to read. Without a database
// the graph keeps its former data.
void TWeatherDlg2::RefreshPointGraph(const geodesy::UnitPoint* position, bool sendAlarmExpression) {
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->HasData() || !FPointProvider || position == nullptr) return;
    if (sendAlarmExpression) FPointProvider->SetAlarmExpression(m->GetAlarmExpression());
    // The manager's published snapshot: a load in progress never shows half a forecast.
    if (weatherengine::WeatherDatabase* db = m->Database()) {
        FPointProvider->SetDataSource(db->Snapshot());
        // Latitude goes first here, in degrees, whereas UnitPoint is initialised with longitude
        // first and SetMeteogramPoint also takes longitude first.
        FPointProvider->SetPoint(geodesy::UnitsToDegrees(position->lat), geodesy::UnitsToDegrees(position->lon));
        KVWGraph->set_DataProvider(std::shared_ptr<const weatherengine::TimeSeriesProvider_FixedPoint>(FPointProvider));
    }
    KVWGraph->update();
}

// The blocker holds until the method returns, so the list changes without running
// cmbGraphTypeChange. Callers that want the graph to follow must call that themselves.
void TWeatherDlg2::SetGraphTypeIndex(int index) {
    const QSignalBlocker block(cmbGraphType);
    cmbGraphType->setCurrentIndex(index);
}

// Gives the graph the data of the source chosen in the list. Point sources go through
// RefreshPointGraph; routes collect their series into FRouteProvider, and on any failure there the
// list falls back to a point source.
void TWeatherDlg2::cmbGraphTypeChange() {
    const int previous = FGraphSource;
    // currentIndex is -1 when nothing is selected, which is taken as source 0. The new source is
    // stored even if no forecast is loaded and the method returns below.
    FGraphSource = std::max(0, cmbGraphType->currentIndex());
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->HasData()) return;
    // Both entering and leaving source 0 change what the chart has to show, hence the test of the
    // old and the new value.
    if ((FGraphSource == 0 || previous == 0) && host_ != nullptr) host_->RequestOverlayRedraw();
    switch (FGraphSource) {
        case 0: {
            geodesy::UnitPoint centre = DefaultGraphPoint();
            m->GetMapCenter(&centre);
            RefreshPointGraph(&centre, true);
            FMeteogramPoint = centre;
            if (host_ != nullptr) host_->SetMeteogramPoint(centre.lon, centre.lat);
            return;
        }
        case 1: {
            geodesy::UnitPoint vessel = DefaultGraphPoint();
            m->GetVesselPosition(&vessel);
            RefreshPointGraph(&vessel, true);
            return;
        }
        // Nothing is drawn here for the cursor; the graph keeps the data it has.
        case 2:
            return;
        default:
            break;
    }
    // A reference, not a copy: RefreshRouteAlarms may fill the member after this line, and the
    // second empty test must see the result.
    std::vector<TWRoutePoint>& points = FGraphSource == 3 ? FRoute1Points : FRoute2Points;
    auto routeGraph = [&]() -> bool {
        if (!FRouteProvider) return false;
        // Without this, series left from the route drawn before would remain beside the new ones
        // wherever the new route has none of that kind.
        FRouteProvider->Clear();
        if (points.empty()) RefreshRouteAlarms();
        if (points.empty()) return false;
        std::vector<TWAttribute> attributes;
        std::vector<std::vector<weatherengine::s_TimeSeriesPoint>> series;
        if (FAILED(m->GetRouteSeries(&points, &attributes, &series, FRelativeDirections))) return false;
        // Attribute i describes series i. Testing both sizes keeps the index valid if the two
        // lists differ in length.
        for (std::size_t i = 0; i < attributes.size() && i < series.size(); ++i) {
            if (series[i].empty()) continue;
            const HRESULT hr = FRouteProvider->SetSeries(
                weatherengine::TimeSeriesId(attributes[i].kind, attributes[i].quantity), series[i]);
            if (FAILED(hr)) return false;
        }
        std::vector<weatherengine::s_TimeSeriesPoint> zones;
        zones.reserve(points.size());
        // Each route point's result becomes the value of series 15, 38 at that point's time, so
        // the band follows the route's own times.
        for (const TWRoutePoint& p : points) zones.push_back({p.time, static_cast<double>(p.result)});
        FRouteProvider->SetSeries(weatherengine::TimeSeriesId(15, 38), zones);  // a failure here is not fatal
        if (FAILED(KVWGraph->set_DataProvider(
                std::shared_ptr<const weatherengine::TimeSeriesProvider_Array>(FRouteProvider)))) {
            return false;
        }
        KVWGraph->update();
        return true;
    };
    if (routeGraph()) return;
    // Back to the point source used before, or the map centre after the other route.
    SetGraphTypeIndex(previous >= 0 && previous <= 2 ? previous : 0);
    // Runs once more at most, since the index is now 0 to 2 and those cases return before the
    // route code. If route 2 fails after the vessel, index 1 is restored and the vessel drawn;
    // after route 1, index 0 is used.
    cmbGraphTypeChange();
}

// Writes the graph to a JPEG under a name proposed from the current time. It does nothing while
// the Timeline is closed, and cancelling leaves no trace.
void TWeatherDlg2::SaveGraphImage() {
    if (!FTimelineShown) return;
    const QString folder = QString::fromStdString((platform::ProgramFolder() / "Screens").string());
    const double now = Now();
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(now)));
    // The small addition keeps a rounding error from losing a minute: 784.9999999 becomes 785,
    // which the name shows as 1305. The whole part of the value is the day, counted from 30
    // December 1899.
    const int minutes = static_cast<int>(std::floor((now - std::floor(now)) * 1440.0 + 1e-6));
    const QString proposed = QString::asprintf("Weather Graph %02d%02d%02d-%02d%02d.jpg", date.year() - 2000,
                                               date.month(), date.day(), minutes / 60, minutes % 60);
    const QString title = QStringLiteral("Save Weather Graph Image");
    const QString filter = QStringLiteral("JPEG Image (*.jpg)");
    QString file;
    // When set, this function takes the place of the Qt dialog and receives the same title,
    // folder, name and filter. An empty result means cancelled in both cases.
    if (saveDialog_) {
        file = saveDialog_(title, folder, proposed, filter);
    } else {
        QFileDialog dialog(this, title, folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("jpg"));
        dialog.selectFile(proposed);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = dialog.selectedFiles().constFirst();
    }
    if (file.isEmpty()) return;
    // The dialog's default suffix helps only when none was typed, and saveDialog_ may return
    // anything. "graph.png" becomes "graph.png.jpg", while "graph.JPG" is left alone.
    if (!file.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) file += QStringLiteral(".jpg");
    // The graph as it stands on the screen, written as the screen shots are; drawn
    // exactly, as speed does not count here.
    KVWGraph->SetExactDrawing(true);
    const QPixmap shot = KVWGraph->grab();
    // Switched back before the result is tested, so that a failed save does not leave the slower
    // drawing on.
    KVWGraph->SetExactDrawing(false);
    if (shot.isNull() || !shot.save(file, "JPG")) {
        platform::Trace("<TWeatherDlg2::SaveGraphImage> Cannot write " + file.toStdString());
        ShowMessage(
            weatherdata::PanelText("m62", "The weather graph image could not be saved:|%1", {file.toStdString()}));
        return;
    }
    // Reached only after a successful write, so a cancelled or failed save keeps the path of the
    // last good image.
    lastGraphImage_ = file;
}

// Returns true when the key was used. Only the Ctrl bit is tested, so Ctrl+Shift+S counts too, and
// the key is used up even when the Timeline is closed and nothing is saved.
bool TWeatherDlg2::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    if (key != Qt::Key_S || !(shift & Qt::ControlModifier)) return false;
    SaveGraphImage();
    return true;
}

void TWeatherDlg2::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    // Other keys must still reach QDialog, which handles Escape and Enter.
    QDialog::keyPressEvent(event);
}
