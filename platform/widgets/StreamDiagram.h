#pragma once
// The tidal stream of one stream station for one day: the stream's speed over the
// day's 24 hours with the moment shown marked. Graph representation mode 1 draws the
// stream signed (flood above the zero line, ebb below), mode 0 its speed whatever the
// direction. The values come from a borrowed StreamCalculator; the diagram sets the
// calculator's time bases, the window around it sets its station and moment.
// Every operation answers a result code; a failed one leaves the diagram as it was.
// GUI thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QWidget>

#include "platform/tide/TideCalculator.h"
#include "platform/widgets/TidalDiagram.h"
#include "platform/win/ResultCodes.h"

class StreamDiagram : public QWidget {
    Q_OBJECT

public:
    explicit StreamDiagram(QWidget* parent = nullptr);

    // The calculator the streams come from; E_POINTER for none. The time bases set
    // before are applied to it.
    HRESULT StreamDiagram_Init(std::shared_ptr<tide::StreamCalculator> calculator);
    // The day drawn and the moment marked (month 1..12, hours 0..24) in the input time
    // base. E_INVALIDARG for an impossible date or time.
    HRESULT StreamDiagram_InitCurrentDateTime(int year, int month, int day, double hours);
    // Time bases: 1 GMT, 0 the station's local time. E_INVALIDARG for other values.
    HRESULT StreamDiagram_SetInputTimeGMTStatus(int gmt);
    HRESULT StreamDiagram_SetOutputTimeGMTStatus(int gmt);
    // The station drawn; E_POINTER for none, E_INVALIDARG for a tide station.
    HRESULT StreamDiagram_SetGeoObject(const tide::TideStation* station);
    // 0 speed only, 1 flood and ebb signed; E_INVALIDARG for other values.
    HRESULT StreamDiagram_SetGraphRepresentationMode(int mode);
    // Computes the curve again and repaints. OLE_E_BLANK without calculator, station or
    // moment; E_FAIL when the calculator has another station or cannot predict the day.
    HRESULT StreamDiagram_RedrawDiagram();
    // Forgets the station and the curve; the calculator, time bases and mode stay.
    HRESULT StreamDiagram_ResetDiagram();

    // The appearance: exactly 20 colours (else E_INVALIDARG), used after ApplyAppearance.
    HRESULT SetAppearanceColours(std::span<const std::int32_t> colours);
    HRESULT ApplyAppearance(int what, int flags);

    int GraphRepresentationMode() const { return mode_; }
    const std::vector<DiagramSample>& Samples() const { return samples_; }
    double HoursAtX(int x) const;

signals:
    // The mouse over the curve: type 0 ebb, 1 flood, -1 none; direction in degrees (-1
    // when the station gives none); speed in knots; time of day in hours.
    void MouseAction(int type, double directionDeg, double speedKnots, double hours);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double UtcOfHours(double hours) const;

    std::shared_ptr<tide::StreamCalculator> calculator_;
    const tide::TideStation* station_ = nullptr;
    bool inputGmt_ = true;
    bool outputGmt_ = true;
    int mode_ = 1;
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
