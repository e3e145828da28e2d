#pragma once
// What the tidal curve and the stream diagram share: a borrowed tide calculator whose
// time bases the diagram sets, the day drawn and the moment marked, the station, the
// day's curve sampled every few minutes with its turning points, the 20 appearance
// colours and the mouse cursor. Each diagram says what its curve's value is, which
// turning points it labels and what the mouse reports. GUI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <QWidget>

#include "platform/tide/TideCalculator.h"
#include "platform/win/ResultCodes.h"

// The 20 appearance colours of the diagrams, as 0x00BBGGRR values (red in the low
// byte). Entries the diagrams use: 0 text and axis labels, 4 the stream curve, 7 the
// background, 9 the marker of the moment shown, 10 the tide curve, 15 the plotting
// area, 17 the grid and frame. An entry 0 is black.
using DiagramAppearance = std::array<std::uint32_t, 20>;

// One sampled point of a diagram's day.
struct DiagramSample {
    double hours = 0.0;  // time of day in the diagram's time base
    double value = 0.0;  // metres (tide), knots signed positive flood (stream)
};

// The turning points of a sampled curve (highs and lows, in time order).
struct DiagramExtreme {
    double hours = 0.0;
    double value = 0.0;
    bool high = false;
};
std::vector<DiagramExtreme> FindDiagramExtremes(std::span<const DiagramSample> samples);
// Moves a turning point found on the samples to the curve's true high or low within
// `spanHours` either side (the samples are minutes apart; the labels give the minute).
// `valueAt` answers the curve at a time of day, NaN where it cannot.
void RefineDiagramExtreme(DiagramExtreme& extreme, double spanHours, const std::function<double(double)>& valueAt);

// 0x00BBGGRR as a colour.
QColor DiagramColour(std::uint32_t bgr);

struct DiagramColours;
struct DiagramContent;

class TideDiagram : public QWidget {
public:
    // The appearance: exactly 20 colours (else E_INVALIDARG), used after ApplyAppearance.
    HRESULT SetAppearanceColours(std::span<const std::int32_t> colours);
    HRESULT ApplyAppearance(int what, int flags);

    const std::vector<DiagramSample>& Samples() const { return samples_; }
    const std::vector<DiagramExtreme>& Extremes() const { return extremes_; }
    bool InputTimeGmt() const { return inputGmt_; }
    bool OutputTimeGmt() const { return outputGmt_; }

    // The time of day (hours) under a widget x coordinate; negative outside the plot.
    double HoursAtX(int x) const;

protected:
    // `kind`: the stations this diagram draws; `curveEntry`: the appearance entry of its
    // curve.
    TideDiagram(tide::StationKind kind, int curveEntry, QWidget* parent);

    // The operations behind the diagrams' named ones (see TidalDiagram.h).
    HRESULT Init(std::shared_ptr<tide::TideCalculatorBase> calculator);
    HRESULT InitCurrentDateTime(int year, int month, int day, double hours);
    HRESULT SetInputTimeGMTStatus(int gmt);
    HRESULT SetOutputTimeGMTStatus(int gmt);
    HRESULT SetGeoObject(const tide::TideStation* station);
    HRESULT RedrawDiagram();
    HRESULT ResetDiagram();

    // The curve's value at a UTC moment (seconds); false where the calculator has none.
    virtual bool CurveValueAt(double utc, double& value) const = 0;
    // Whether a turning point of the curve is labelled.
    virtual bool Labelled(const DiagramExtreme& /*extreme*/) const { return true; }
    // The mouse over the curve at a UTC moment shown as `hours` of the output time base;
    // false when there is no value there.
    virtual bool ReportMouse(double utc, double hours) = 0;
    // The diagram's own touches to what is painted (unit, zero line, colours).
    virtual void Decorate(DiagramContent& content, DiagramColours& colours) const = 0;

    // The calculator given to Init (of the diagram's own calculator type).
    tide::TideCalculatorBase* Calculator() const { return calculator_.get(); }
    bool AppearanceApplied() const { return appearanceSet_; }
    const DiagramAppearance& Appearance() const { return appearance_; }

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // UTC seconds of a time of day of the day drawn.
    double UtcOfHours(double hours) const;

    const tide::StationKind kind_;
    const int curveEntry_;
    std::shared_ptr<tide::TideCalculatorBase> calculator_;
    const tide::TideStation* station_ = nullptr;
    bool inputGmt_ = true;
    bool outputGmt_ = true;
    int year_ = 0, month_ = 0, day_ = 0;
    double hours_ = 0.0;
    bool dateSet_ = false;
    std::vector<DiagramSample> samples_;
    std::vector<DiagramExtreme> extremes_;
    DiagramAppearance pending_{};
    DiagramAppearance appearance_{};
    bool appearanceSet_ = false;
    int mouseX_ = -1;
};
