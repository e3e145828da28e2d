#pragma once
// The tidal stream of one stream station for one day: the stream's speed over the
// day's 24 hours with the moment shown marked. Graph representation mode 1 draws the
// stream signed (flood above the zero line, ebb below), mode 0 its speed whatever the
// direction. The values come from a borrowed StreamCalculator; the diagram sets the
// calculator's time bases, the window around it sets its station and moment.
// Every operation answers a result code; a failed one leaves the diagram as it was.
// GUI thread only.
#include <memory>

#include "platform/widgets/TideDiagram.h"

class StreamDiagram : public TideDiagram {
    Q_OBJECT

public:
    explicit StreamDiagram(QWidget* parent = nullptr);

    // The calculator the streams come from; E_POINTER for none. The time bases set
    // before are applied to it.
    HRESULT StreamDiagram_Init(std::shared_ptr<tide::StreamCalculator> calculator) { return Init(calculator); }
    // The day drawn and the moment marked (month 1..12, hours 0..24) in the input time
    // base. E_INVALIDARG for an impossible date or time.
    HRESULT StreamDiagram_InitCurrentDateTime(int year, int month, int day, double hours) {
        return InitCurrentDateTime(year, month, day, hours);
    }
    // Time bases: 1 GMT, 0 the station's local time. E_INVALIDARG for other values.
    HRESULT StreamDiagram_SetInputTimeGMTStatus(int gmt) { return SetInputTimeGMTStatus(gmt); }
    HRESULT StreamDiagram_SetOutputTimeGMTStatus(int gmt) { return SetOutputTimeGMTStatus(gmt); }
    // The station drawn; E_POINTER for none, E_INVALIDARG for a tide station.
    HRESULT StreamDiagram_SetGeoObject(const tide::TideStation* station) { return SetGeoObject(station); }
    // 0 speed only, 1 flood and ebb signed; E_INVALIDARG for other values.
    HRESULT StreamDiagram_SetGraphRepresentationMode(int mode);
    // Computes the curve again and repaints. OLE_E_BLANK without calculator, station or
    // moment; E_FAIL when the calculator has another station or cannot predict the day.
    HRESULT StreamDiagram_RedrawDiagram() { return RedrawDiagram(); }
    // Forgets the station and the curve; the calculator, time bases and mode stay.
    HRESULT StreamDiagram_ResetDiagram() { return ResetDiagram(); }

    int GraphRepresentationMode() const { return mode_; }

signals:
    // The mouse over the curve: type 0 ebb, 1 flood, -1 none; direction in degrees (-1
    // when the station gives none); speed in knots; time of day in hours.
    void MouseAction(int type, double directionDeg, double speedKnots, double hours);

protected:
    bool CurveValueAt(double utc, double& value) const override;
    bool Labelled(const DiagramExtreme& extreme) const override;
    bool ReportMouse(double utc, double hours) override;
    void Decorate(DiagramContent& content, DiagramColours& colours) const override;

private:
    tide::StreamCalculator& Streams() const { return static_cast<tide::StreamCalculator&>(*Calculator()); }

    int mode_ = 1;
};
