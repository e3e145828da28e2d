/*
 * Lets the calculator read the own ship and the chart centre, and carries its requests back to the
 * main chart view and the tool buttons. InstallMarCalcHost ties one such host to the main window
 * and hands it to the calculator; the chart and each button are looked up again at every call, and
 * a missing one is passed over.
 */
#include "frame/app/MarCalcWiring.h"

#include <QToolButton>

#include "frame/app/ChartCore.h"
#include "frame/app/TForm1.h"
#include "frame/core/OwnShipState.h"
#include "routes/TMarCalc.h"

namespace {

class MarCalcWiring : public MarCalcHost {
public:
    explicit MarCalcWiring(TForm1& form) : form_(form) {}

    geodesy::LatLon OwnShipPosition() const override { return {OwnShipState.position1Lat, OwnShipState.position1Lon}; }
    double SpeedOverGround() const override { return OwnShipState.sog1; }
    std::optional<geodesy::LatLon> ChartCentre() const override {
        std::int32_t lon = 0, lat = 0;
        if (form_.Chart() == nullptr || !form_.Chart()->ViewCentre(ChartViewId::Main, lon, lat)) return std::nullopt;
        return geodesy::FromUnits({lon, lat});
    }
    void CentreChartOn(const geodesy::LatLon& position) override {
        if (form_.Chart() == nullptr) return;
        // Released through its own handler, so that the chart stops following the ship.
        if (QToolButton* autoBtn = form_.ToolButton(QStringLiteral("AutoBtn")); autoBtn && autoBtn->isChecked())
            autoBtn->click();
        const geodesy::UnitPoint u = geodesy::ToUnits(position);
        form_.Chart()->CentreOn(ChartViewId::Main, u.lon, u.lat);
    }
    void CalculatorShown(bool shown) override {
        // setChecked does not emit clicked, so a handler on that signal does not run here, unlike
        // the click() in CentreChartOn.
        if (QToolButton* calc = form_.ToolButton(QStringLiteral("CalcBtn"))) calc->setChecked(shown);
        if (shown) return;
        // Only hiding the calculator releases and enables the bearing button; showing it leaves
        // that button as it is.
        if (QToolButton* bearing = form_.ToolButton(QStringLiteral("BearingBtn"))) {
            bearing->setChecked(false);
            bearing->setEnabled(true);
        }
    }

private:
    TForm1& form_;
};

}  // namespace

void InstallMarCalcHost(TMarCalc* calculator, QWidget* mainWindow) {
    // The cast gives null for a null pointer as well as for another kind of widget; either way the
    // host set earlier stays.
    auto* form = qobject_cast<TForm1*>(mainWindow);
    if (calculator == nullptr || form == nullptr) return;
    static MarCalcWiring* wiring = nullptr;
    delete wiring;
    wiring = new MarCalcWiring(*form);
    calculator->SetHost(wiring);
}
