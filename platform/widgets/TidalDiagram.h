#pragma once
// The tidal curve of one tide station for one day: heights over the day's 24 hours
// with the moment shown marked and the high and low waters labelled. The heights come
// from a borrowed TidalHLWCalculator; the diagram sets the calculator's time bases, the
// window around it sets the calculator's station and moment.
//
// Call order as the tide window uses it: the time bases and the moment, Init with the
// calculator, ResetDiagram, SetGeoObject (the calculator's station), RedrawDiagram.
// Every operation answers a result code; a failed one leaves the diagram as it was.
// GUI thread only.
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

class TidalDiagram : public QWidget {
    Q_OBJECT

public:
    explicit TidalDiagram(QWidget* parent = nullptr);

    // The calculator the heights come from; E_POINTER for none. The time bases set
    // before are applied to it.
    HRESULT TidalDiagram_Init(std::shared_ptr<tide::TidalHLWCalculator> calculator);
    // The day drawn and the moment marked (month 1..12, hours 0..24) in the input time
    // base. E_INVALIDARG for an impossible date or time.
    HRESULT TidalDiagram_InitCurrentDateTime(int year, int month, int day, double hours);
    // Time bases: 1 GMT, 0 the station's local time. E_INVALIDARG for other values.
    HRESULT TidalDiagram_SetInputTimeGMTStatus(int gmt);
    HRESULT TidalDiagram_SetOutputTimeGMTStatus(int gmt);
    // The station drawn; E_POINTER for none, E_INVALIDARG for a stream station.
    HRESULT TidalDiagram_SetGeoObject(const tide::TideStation* station);
    // Computes the curve again and repaints. OLE_E_BLANK without calculator, station or
    // moment; E_FAIL when the calculator has another station or cannot predict the day.
    HRESULT TidalDiagram_RedrawDiagram();
    // Forgets the station and the curve; the calculator and the time bases stay.
    HRESULT TidalDiagram_ResetDiagram();

    // The appearance: exactly 20 colours (else E_INVALIDARG), used after ApplyAppearance.
    HRESULT SetAppearanceColours(std::span<const std::int32_t> colours);
    HRESULT ApplyAppearance(int what, int flags);

    const std::vector<DiagramSample>& Samples() const { return samples_; }
    const std::vector<DiagramExtreme>& Extremes() const { return extremes_; }
    bool InputTimeGmt() const { return inputGmt_; }
    bool OutputTimeGmt() const { return outputGmt_; }

    // The time of day (hours) under a widget x coordinate; negative outside the plot.
    double HoursAtX(int x) const;

signals:
    // The mouse over the curve: the height there (metres) and its time of day (hours).
    void MouseAction(double heightMetres, double hours);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect PlotRect() const;
    // UTC seconds of a time of day of the day drawn.
    double UtcOfHours(double hours) const;

    std::shared_ptr<tide::TidalHLWCalculator> calculator_;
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
