/*
 * Connects the calculator's line-of-position tab to the main window, the chart view and the
 * optical bearing devices. InstallLinesOfPosition creates the host that the tab calls back for
 * pixel conversion, symbol placing and dead reckoning, and lends the tab's lines to the chart
 * frame for drawing. The host works mostly by setting shared globals such as SettingsRecord,
 * SensorFrame and OverlayRedrawPending. Bearings come in the other way, through two callbacks in
 * SurveyLinks. LinesOfPositionSecond ages the tab's data and refreshes its dead-reckoning buttons.
 */
#include "frame/app/LinesOfPositionWiring.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <ctime>

#include "chartdisplay/ChartFrame.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCore.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/TForm1.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/StaticLayerGlobals.h"
#include "routes/LopTab.h"
#include "routes/TMarCalc.h"
#include "sensors/BearingSurveyHandlers.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorCounters.h"

namespace {

// The EP symbol: code 54 in colour 4.
constexpr int kEpSymbol = 54;
constexpr int kEpColour = 4;

class LopWiring : public LopHost {
public:
    explicit LopWiring(TForm1& form) : form_(form) {}

    bool PositionToPixel(const geodesy::UnitPoint& position, IntPoint& pixel) const override {
        IChartViewForDisplay* view = MainView();
        // Without a main view the conversion returns false and leaves `pixel` untouched.
        return view != nullptr && view->PositionToPixel(position, pixel);
    }
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& position) const override {
        IChartViewForDisplay* view = MainView();
        return view != nullptr && view->PixelToPosition(pixel, position);
    }
    IntPoint OwnShipPixel() const override { return ::OwnShipPixel; }
    void StoreEpSymbol(const geodesy::UnitPoint& position) override {
        ShowNewSymbols();
        form_.AddSymbolMark({position.lon, position.lat}, kEpSymbol, kEpColour);
    }
    void ArmEpPlacing(bool armed) override {
        if (armed) {
            // Only the first arming saves the symbol bar's choice. Arming twice would otherwise
            // save the EP symbol itself, and the user's choice would be lost.
            if (!armed_) {
                savedSymbol_ = SettingsRecord.SymbolNumber;
                savedColour_ = SettingsRecord.SymbolColour;
            }
            armed_ = true;
            ShowNewSymbols();
            SettingsRecord.SymbolNumber = kEpSymbol;
            SettingsRecord.SymbolColour = kEpColour;
            SymbolDrawMode = true;
            return;
        }
        // Disarming without a previous arming must change nothing: the saved values would still be
        // 0 and would overwrite the user's symbol and colour.
        if (!armed_) return;
        // The symbol bar's own choice comes back once the EP is placed.
        armed_ = false;
        SymbolDrawMode = false;
        SettingsRecord.SymbolNumber = static_cast<std::uint8_t>(savedSymbol_);
        SettingsRecord.SymbolColour = static_cast<std::uint8_t>(savedColour_);
    }
    void ArmEpPick(bool armed) override {
        // setChecked emits toggled when the state changes, but not clicked, so handlers on clicked
        // do not run here.
        if (QToolButton* query = form_.ToolButton(QStringLiteral("QueryBtn"))) query->setChecked(armed);
    }
    void StartDeadReckoning(const geodesy::UnitPoint& position) override {
        RestoreOwnPosition(geodesy::UnitsToDegrees(position.lon), geodesy::UnitsToDegrees(position.lat));
        ChartNoticeShown = false;
        form_.ShowDrPanel();
        // The EP holds against the fixes still arriving until "DR off".
        SensorFrame.drActive = true;
        // A request to leave at the next fix that is still set from before must not end the new
        // reckoning.
        SensorFrame.drLeaveAtNextFix = false;
        PositionReceived = false;
        if (QToolButton* symbols = form_.ToolButton(QStringLiteral("SymbolBtn"))) symbols->setChecked(true);
        RouteOperations().UpdateDataCopyPanel();
        OverlayRedrawPending = true;
    }
    void StopDeadReckoning() override {
        SensorFrame.drActive = false;
        SensorFrame.drLeaveAtNextFix = false;
        if (form_.pnDR != nullptr) form_.pnDR->hide();
        form_.ArrangeFloatingPanels();
    }
    // The position sensor's last position: while dead reckoning runs, the own ship's
    // position is the reckoned one, and the fixes that still arrive wait in the
    // received-position slot.
    geodesy::UnitPoint SensorPosition() const override {
        // The longitude comes out first here, while ToUnits takes the latitude first. Without a
        // received position the result is a default-constructed point.
        double lon = 0.0, lat = 0.0;
        if (!ConvertReceivedPosition(0, lon, lat)) return {};
        return geodesy::ToUnits({lat, lon});
    }
    void ReleaseBearingTool() override {
        if (QToolButton* bearing = form_.ToolButton(QStringLiteral("BearingBtn"))) {
            bearing->setChecked(false);
            bearing->setEnabled(true);
        }
        // The bearing entry of the pick goes with it.
        if (form_.edCross != nullptr) form_.edCross->clear();
        form_.Frame().items.crossText.clear();
        if (form_.CrossPanel != nullptr) form_.CrossPanel->hide();
        OverlayRedrawPending = true;
    }
    void RedrawChart() override { OverlayRedrawPending = true; }
    void LogWritten() override { form_.dtLogDateChange(); }

private:
    // Looked up afresh on each call, so no view pointer is kept here; null while the form has no
    // chart.
    IChartViewForDisplay* MainView() const {
        return form_.Chart() != nullptr ? form_.Chart()->DisplayView(ChartViewId::Main) : nullptr;
    }
    // The object filter shows a new symbol: an after-date in the future that hides it
    // becomes now.
    static void ShowNewSymbols() {
        SettingsRecordData& s = SettingsRecord;
        // Days with a fraction, counted so that the Unix epoch is 25569.0; 43200 seconds after it
        // gives 25569.5.
        const double today = QDateTime::currentDateTime().toSecsSinceEpoch() / 86400.0 + 25569.0;
        const bool inRange = today >= s.obj_sel_from && today <= s.obj_sel_to;
        // With today at 45000.5 and an after-date of 45010, a range of 44000 to 44100 moves the
        // after-date to 45000.5; a range of 44990 to 45020 contains today and leaves it alone.
        if (s.obj_sel_after > today && !inRange) s.obj_sel_after = today;
    }

    TForm1& form_;
    bool armed_ = false;
    int savedSymbol_ = 0;
    int savedColour_ = 0;
};

}  // namespace

void InstallLinesOfPosition(TMarCalc* calculator, QWidget* mainWindow) {
    auto* form = qobject_cast<TForm1*>(mainWindow);
    if (calculator == nullptr || form == nullptr) return;
    // One host exists at a time and is owned here; a repeated call replaces it. A call that fails
    // the check above keeps the earlier one.
    static LopWiring* wiring = nullptr;
    delete wiring;
    wiring = new LopWiring(*form);
    calculator->Lop()->SetHost(wiring);
    // The frame keeps a pointer to the tab's own lines, not a copy, so the tab has to outlive its
    // use by the frame.
    form->Frame().items.linesOfPosition = &calculator->Lop()->Lines();
    // An optical bearing device's bearing goes to the slot waiting for its second point.
    SurveyLinks.opticalBearingWanted = [] {
        // MarCalc is read at each call rather than captured, so a calculator that is null or
        // hidden simply wants no bearing. Slot 8 qualifies, slots 6 and 10 do not.
        return MarCalc != nullptr && MarCalc->isVisible() && LopPickSlot >= 7 && LopPickSlot <= 9;
    };
    SurveyLinks.setOpticalBearing = [](int device, const std::string&, float bearing) {
        if (MarCalc == nullptr) return;
        if (auto* tabs = MarCalc->findChild<QTabWidget*>(QStringLiteral("pcCalc")))
            tabs->setCurrentWidget(MarCalc->Lop());
        MarCalc->SetOpticalBearing(device, bearing);
    };
}

void LinesOfPositionSecond() {
    if (MarCalc == nullptr || Form1 == nullptr) return;
    // Ageing comes before the visibility test so that it goes on while the calculator is hidden;
    // only the button update is skipped then.
    MarCalc->Lop()->AgeOneSecond();
    if (!MarCalc->isVisible()) return;
    const bool drShown = Form1->pnDR != nullptr && Form1->pnDR->isVisible();
    // One running position counter is enough: 0 and 4 count as alive, 0 and 0 do not.
    const bool alive = SensorTimeouts[kCounterPosition1] > 0 || SensorTimeouts[kCounterPosition2] > 0;
    MarCalc->Lop()->UpdateDrButtons(drShown, alive);
}
