/*
 * Samples one day's curve through the subclass's CurveValueAt, finds and sharpens its turning
 * points, and paints the stored result. Setters only record state; RedrawDiagram needs calculator,
 * station and date, and the calculator must already be set to the same station. Times of day are
 * in the input time base, are turned into UTC for the calculator, and reach the mouse report in
 * the output time base. Painting uses the stored samples and does not predict again.
 */
#include "platform/widgets/TideDiagram.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QMouseEvent>
#include <QPainter>

#include "platform/tide/TidePredictor.h"
#include "platform/tide/TideTime.h"
#include "platform/widgets/DiagramPainting.h"

namespace {
// Minutes between samples of the day's curve.
constexpr int kSampleMinutes = 5;
}  // namespace

std::vector<DiagramExtreme> FindDiagramExtremes(std::span<const DiagramSample> samples) {
    std::vector<DiagramExtreme> out;
    // A turning point is where the slope changes sign; a flat stretch counts once, at
    // its start.
    int lastSign = 0;
    // Index of the sample where the last rise or fall ended. For values 1, 2, 2, 1 it stays at the
    // first 2 until the fall shows, and that sample is reported as the high. The first and last
    // samples are never turning points.
    std::size_t lastChange = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double d = samples[i].value - samples[i - 1].value;
        const int sign = d > 0 ? 1 : d < 0 ? -1 : 0;
        if (sign == 0) continue;
        if (lastSign != 0 && sign != lastSign) {
            const DiagramSample& s = samples[lastChange];
            out.push_back({s.hours, s.value, lastSign > 0});
        }
        lastSign = sign;
        lastChange = i;
    }
    return out;
}

// The bracket is clipped to the day. Multiplying by `sign` turns a low into a high, so one search
// serves both. With 5 minutes either side the bracket is 1/6 hour wide, loses a third on each pass
// and falls below 1e-6 hour after about 30 passes.
void RefineDiagramExtreme(DiagramExtreme& extreme, double spanHours, const std::function<double(double)>& valueAt) {
    double lo = std::max(0.0, extreme.hours - spanHours);
    double hi = std::min(24.0, extreme.hours + spanHours);
    const double sign = extreme.high ? 1.0 : -1.0;
    // Ternary search: the curve is smooth and has one turning point this close.
    for (int i = 0; i < 40 && hi - lo > 1e-6; ++i) {
        const double a = lo + (hi - lo) / 3.0;
        const double b = hi - (hi - lo) / 3.0;
        const double va = valueAt(a), vb = valueAt(b);
        // A moment without a value ends the search and leaves the sampled point as it was.
        if (!std::isfinite(va) || !std::isfinite(vb)) return;
        if (sign * va < sign * vb)
            lo = a;
        else
            hi = b;
    }
    const double hours = (lo + hi) / 2.0;
    const double value = valueAt(hours);
    // The result is taken only if it is at least as extreme as the sample it replaces.
    if (!std::isfinite(value) || sign * value < sign * extreme.value) return;
    extreme.hours = hours;
    extreme.value = value;
}

TideDiagram::TideDiagram(tide::StationKind kind, int curveEntry, QWidget* parent)
    : QWidget(parent), kind_(kind), curveEntry_(curveEntry) {
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
}

HRESULT TideDiagram::Init(std::shared_ptr<tide::TideCalculatorBase> calculator) {
    if (!calculator) return E_POINTER;
    calculator_ = std::move(calculator);
    // Time bases may be set before there is a calculator, so the stored ones are handed over here.
    calculator_->SetInputTimeGmt(inputGmt_);
    calculator_->SetOutputTimeGmt(outputGmt_);
    return S_OK;
}

HRESULT TideDiagram::InitCurrentDateTime(int year, int month, int day, double hours) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || !std::isfinite(hours) || hours < 0.0 || hours > 24.0)
        return E_INVALIDARG;
    // The round trip catches days the month does not have: 30 February comes back as a date in
    // March and is refused.
    const tide::CivilDate back = tide::CivilFromDays(tide::DaysFromCivil(year, month, day));
    if (back.year != year || back.month != month || back.day != day) return E_INVALIDARG;
    year_ = year;
    month_ = month;
    day_ = day;
    hours_ = hours;
    dateSet_ = true;
    return S_OK;
}

HRESULT TideDiagram::SetInputTimeGMTStatus(int gmt) {
    if (gmt != 0 && gmt != 1) return E_INVALIDARG;
    inputGmt_ = gmt == 1;
    if (calculator_) calculator_->SetInputTimeGmt(inputGmt_);
    return S_OK;
}

HRESULT TideDiagram::SetOutputTimeGMTStatus(int gmt) {
    if (gmt != 0 && gmt != 1) return E_INVALIDARG;
    outputGmt_ = gmt == 1;
    if (calculator_) calculator_->SetOutputTimeGmt(outputGmt_);
    return S_OK;
}

HRESULT TideDiagram::SetGeoObject(const tide::TideStation* station) {
    if (!station) return E_POINTER;
    if (station->kind != kind_) return E_INVALIDARG;
    // Only the pointer is kept, so the station must outlive its use here, until it is replaced or
    // reset.
    station_ = station;
    return S_OK;
}

double TideDiagram::UtcOfHours(double hours) const {
    double utc = tide::SecondsFromCivil(year_, month_, day_, hours);
    // The offset is what is added to local time to reach UTC: with -1 hour, 12:00 local is 11:00
    // UTC.
    if (!inputGmt_ && station_) utc += tide::StationTimeOffsetHours(*station_, utc) * 3600.0;
    return utc;
}

HRESULT TideDiagram::RedrawDiagram() {
    if (!calculator_ || !station_ || !dateSet_) return OLE_E_BLANK;
    // Stations are compared by address, so an equal copy does not count as the same station.
    if (calculator_->Station() != station_) return E_FAIL;
    // Collected in a local vector so that a failure midway keeps the old curve. Both ends of the
    // day are included, which makes 289 samples.
    std::vector<DiagramSample> samples;
    for (int minute = 0; minute <= 24 * 60; minute += kSampleMinutes) {
        const double hours = minute / 60.0;
        double value = 0.0;
        if (!CurveValueAt(UtcOfHours(hours), value)) return E_FAIL;
        samples.push_back({hours, value});
    }
    samples_ = std::move(samples);
    extremes_.clear();
    for (const DiagramExtreme& e : FindDiagramExtremes(samples_))
        if (Labelled(e)) extremes_.push_back(e);
    // Turns a failed prediction into NaN, the sign on which RefineDiagramExtreme gives up.
    const auto valueAt = [this](double hours) {
        double value = 0.0;
        return CurveValueAt(UtcOfHours(hours), value) ? value : std::numeric_limits<double>::quiet_NaN();
    };
    for (DiagramExtreme& e : extremes_) RefineDiagramExtreme(e, kSampleMinutes / 60.0, valueAt);
    update();
    return S_OK;
}

HRESULT TideDiagram::ResetDiagram() {
    station_ = nullptr;
    samples_.clear();
    extremes_.clear();
    mouseX_ = -1;
    update();
    return S_OK;
}

HRESULT TideDiagram::SetAppearanceColours(std::span<const std::int32_t> colours) {
    if (colours.size() != pending_.size()) return E_INVALIDARG;
    // The cast keeps the bit pattern. The colours wait in `pending_`, so the painted ones do not
    // change until ApplyAppearance.
    for (std::size_t i = 0; i < colours.size(); ++i) pending_[i] = static_cast<std::uint32_t>(colours[i]);
    return S_OK;
}

HRESULT TideDiagram::ApplyAppearance(int /*what*/, int /*flags*/) {
    appearance_ = pending_;
    appearanceSet_ = true;
    update();
    return S_OK;
}

double TideDiagram::HoursAtX(int x) const { return DiagramHoursOfX(DiagramPlotRect(size()), x); }

void TideDiagram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DiagramContent content;
    content.samples = samples_;
    content.extremes = extremes_;
    content.markerHours = dateSet_ && !samples_.empty() ? hours_ : -1.0;
    content.mouseX = mouseX_;
    content.emptyText = QStringLiteral("---");
    DiagramColours colours = ColoursOf(appearance_, appearanceSet_, *this, curveEntry_);
    // Comes after the common content and colours are filled in, so the subclass can override them.
    Decorate(content, colours);
    PaintDiagram(painter, rect(), content, colours);
}

void TideDiagram::mouseMoveEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    const double hours = HoursAtX(x);
    // The window may have moved the calculator to another station since the last redraw; its
    // values would then not belong to the curve shown, so the cursor is removed instead.
    if (hours < 0.0 || samples_.empty() || !calculator_ || calculator_->Station() != station_) {
        if (mouseX_ != -1) {
            mouseX_ = -1;
            update();
        }
        return;
    }
    const double utc = UtcOfHours(hours);
    // The time in the output time base.
    double shown = utc;
    // The reverse of the step in UtcOfHours: with an offset of -1 hour, 12:00 UTC is reported as
    // 13:00.
    if (!outputGmt_ && station_) shown -= tide::StationTimeOffsetHours(*station_, utc) * 3600.0;
    // Without a value the cursor line stays at its last position.
    if (!ReportMouse(utc, tide::CivilFromSeconds(shown).hours)) return;
    mouseX_ = x;
    update();
}

void TideDiagram::leaveEvent(QEvent*) {
    mouseX_ = -1;
    update();
}
