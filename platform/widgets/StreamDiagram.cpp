#include "platform/widgets/StreamDiagram.h"

#include <cmath>
#include <limits>

#include <QMouseEvent>
#include <QPainter>

#include "platform/tide/TidePredictor.h"
#include "platform/tide/TideTime.h"
#include "platform/widgets/DiagramPainting.h"

namespace {
constexpr int kSampleMinutes = 5;

double Signed(const tide::StreamValue& v) { return v.type == 1 ? v.speedKnots : v.type == 0 ? -v.speedKnots : 0.0; }
}  // namespace

StreamDiagram::StreamDiagram(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StreamDiagram"));
    setMouseTracking(true);
}

HRESULT StreamDiagram::StreamDiagram_Init(std::shared_ptr<tide::StreamCalculator> calculator) {
    if (!calculator) return E_POINTER;
    calculator_ = std::move(calculator);
    calculator_->SetInputTimeGmt(inputGmt_);
    calculator_->SetOutputTimeGmt(outputGmt_);
    return S_OK;
}

HRESULT StreamDiagram::StreamDiagram_InitCurrentDateTime(int year, int month, int day, double hours) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || !std::isfinite(hours) || hours < 0.0 || hours > 24.0)
        return E_INVALIDARG;
    const tide::CivilDate back = tide::CivilFromDays(tide::DaysFromCivil(year, month, day));
    if (back.year != year || back.month != month || back.day != day) return E_INVALIDARG;
    year_ = year;
    month_ = month;
    day_ = day;
    hours_ = hours;
    dateSet_ = true;
    return S_OK;
}

HRESULT StreamDiagram::StreamDiagram_SetInputTimeGMTStatus(int gmt) {
    if (gmt != 0 && gmt != 1) return E_INVALIDARG;
    inputGmt_ = gmt == 1;
    if (calculator_) calculator_->SetInputTimeGmt(inputGmt_);
    return S_OK;
}

HRESULT StreamDiagram::StreamDiagram_SetOutputTimeGMTStatus(int gmt) {
    if (gmt != 0 && gmt != 1) return E_INVALIDARG;
    outputGmt_ = gmt == 1;
    if (calculator_) calculator_->SetOutputTimeGmt(outputGmt_);
    return S_OK;
}

HRESULT StreamDiagram::StreamDiagram_SetGeoObject(const tide::TideStation* station) {
    if (!station) return E_POINTER;
    if (station->kind != tide::StationKind::Stream) return E_INVALIDARG;
    station_ = station;
    return S_OK;
}

HRESULT StreamDiagram::StreamDiagram_SetGraphRepresentationMode(int mode) {
    if (mode != 0 && mode != 1) return E_INVALIDARG;
    mode_ = mode;
    return S_OK;
}

double StreamDiagram::UtcOfHours(double hours) const {
    double utc = tide::SecondsFromCivil(year_, month_, day_, hours);
    if (!inputGmt_ && station_) utc += tide::StationTimeOffsetHours(*station_, utc) * 3600.0;
    return utc;
}

HRESULT StreamDiagram::StreamDiagram_RedrawDiagram() {
    if (!calculator_ || !station_ || !dateSet_) return OLE_E_BLANK;
    if (calculator_->Station() != station_) return E_FAIL;
    std::vector<DiagramSample> samples;
    for (int minute = 0; minute <= 24 * 60; minute += kSampleMinutes) {
        const double hours = minute / 60.0;
        tide::StreamValue value;
        if (FAILED(calculator_->StreamAt(UtcOfHours(hours), value))) return E_FAIL;
        samples.push_back({hours, mode_ == 1 ? Signed(value) : value.speedKnots});
    }
    samples_ = std::move(samples);
    extremes_.clear();
    for (const DiagramExtreme& e : FindDiagramExtremes(samples_)) {
        // Speed only: the strongest streams are its highs; signed: flood highs, ebb lows.
        if (mode_ == 1 ? (e.high ? e.value > 0 : e.value < 0) : e.high) extremes_.push_back(e);
    }
    const auto valueAt = [this](double hours) {
        tide::StreamValue value;
        if (FAILED(calculator_->StreamAt(UtcOfHours(hours), value))) return std::numeric_limits<double>::quiet_NaN();
        return mode_ == 1 ? Signed(value) : value.speedKnots;
    };
    for (DiagramExtreme& e : extremes_) RefineDiagramExtreme(e, kSampleMinutes / 60.0, valueAt);
    update();
    return S_OK;
}

HRESULT StreamDiagram::StreamDiagram_ResetDiagram() {
    station_ = nullptr;
    samples_.clear();
    extremes_.clear();
    mouseX_ = -1;
    update();
    return S_OK;
}

HRESULT StreamDiagram::SetAppearanceColours(std::span<const std::int32_t> colours) {
    if (colours.size() != pending_.size()) return E_INVALIDARG;
    for (std::size_t i = 0; i < colours.size(); ++i) pending_[i] = static_cast<std::uint32_t>(colours[i]);
    return S_OK;
}

HRESULT StreamDiagram::ApplyAppearance(int /*what*/, int /*flags*/) {
    appearance_ = pending_;
    appearanceSet_ = true;
    update();
    return S_OK;
}

double StreamDiagram::HoursAtX(int x) const { return DiagramHoursOfX(DiagramPlotRect(size()), x); }

void StreamDiagram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DiagramContent content;
    content.samples = samples_;
    content.extremes = extremes_;
    content.markerHours = dateSet_ && !samples_.empty() ? hours_ : -1.0;
    content.mouseX = mouseX_;
    content.unit = "kn";
    content.zeroLine = mode_ == 1;
    content.emptyText = QStringLiteral("---");
    DiagramColours colours = ColoursOf(appearance_, appearanceSet_, *this, 4);
    // The ebb in the tide curve's colour, so flood and ebb read apart.
    if (mode_ == 1) colours.curveBelow = appearanceSet_ ? DiagramColour(appearance_[10]) : QColor(0, 160, 0);
    PaintDiagram(painter, rect(), content, colours);
}

void StreamDiagram::mouseMoveEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    const double hours = HoursAtX(x);
    if (hours < 0.0 || samples_.empty() || !calculator_ || calculator_->Station() != station_) {
        if (mouseX_ != -1) {
            mouseX_ = -1;
            update();
        }
        return;
    }
    const double utc = UtcOfHours(hours);
    tide::StreamValue value;
    if (FAILED(calculator_->StreamAt(utc, value))) return;
    mouseX_ = x;
    update();
    double shown = utc;
    if (!outputGmt_ && station_) shown -= tide::StationTimeOffsetHours(*station_, utc) * 3600.0;
    const int type = value.type == 255 ? -1 : value.type;
    emit MouseAction(type, value.directionDeg.value_or(-1.0), value.speedKnots, tide::CivilFromSeconds(shown).hours);
}

void StreamDiagram::leaveEvent(QEvent*) {
    mouseX_ = -1;
    update();
}
