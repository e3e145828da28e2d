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
#include <memory>

#include "platform/widgets/TideDiagram.h"

class TidalDiagram : public TideDiagram {
    Q_OBJECT

public:
    explicit TidalDiagram(QWidget* parent = nullptr);

    // The calculator the heights come from; E_POINTER for none. The time bases set
    // before are applied to it.
    HRESULT TidalDiagram_Init(std::shared_ptr<tide::TidalHLWCalculator> calculator) { return Init(calculator); }
    // The day drawn and the moment marked (month 1..12, hours 0..24) in the input time
    // base. E_INVALIDARG for an impossible date or time.
    HRESULT TidalDiagram_InitCurrentDateTime(int year, int month, int day, double hours) {
        return InitCurrentDateTime(year, month, day, hours);
    }
    // Time bases: 1 GMT, 0 the station's local time. E_INVALIDARG for other values.
    HRESULT TidalDiagram_SetInputTimeGMTStatus(int gmt) { return SetInputTimeGMTStatus(gmt); }
    HRESULT TidalDiagram_SetOutputTimeGMTStatus(int gmt) { return SetOutputTimeGMTStatus(gmt); }
    // The station drawn; E_POINTER for none, E_INVALIDARG for a stream station.
    HRESULT TidalDiagram_SetGeoObject(const tide::TideStation* station) { return SetGeoObject(station); }
    // Computes the curve again and repaints. OLE_E_BLANK without calculator, station or
    // moment; E_FAIL when the calculator has another station or cannot predict the day.
    HRESULT TidalDiagram_RedrawDiagram() { return RedrawDiagram(); }
    // Forgets the station and the curve; the calculator and the time bases stay.
    HRESULT TidalDiagram_ResetDiagram() { return ResetDiagram(); }

signals:
    // The mouse over the curve: the height there (metres) and its time of day (hours).
    void MouseAction(double heightMetres, double hours);

protected:
    bool CurveValueAt(double utc, double& value) const override;
    bool ReportMouse(double utc, double hours) override;
    void Decorate(DiagramContent& content, DiagramColours& colours) const override;

private:
    tide::TidalHLWCalculator& Heights() const { return static_cast<tide::TidalHLWCalculator&>(*Calculator()); }
};
