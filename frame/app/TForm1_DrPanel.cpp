// The main window's dead-reckoning panel and the cursor readouts: the values come from
// routes/CursorReadouts, the labels are written here.
#include <ctime>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/ReadableColours.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TForm1.h"
#include "frame/core/TextFormat.h"
#include "platform/win/Trace.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorCounters.h"

namespace {

// Chart and sensor texts go in as they stand, never as markup.
void SetPlain(QLabel* label, const std::string& text) {
    if (label == nullptr) return;
    const QString value = QString::fromStdString(text);
    if (label->textFormat() != Qt::PlainText) label->setTextFormat(Qt::PlainText);
    if (label->text() != value) label->setText(value);
}

bool Shown(const QWidget* w) { return w != nullptr && !w->isHidden(); }

}  // namespace

void TForm1::ShowDrPanel() {
    EnterDeadReckoning();
    ColourDrPanel();
    // Course and speed by hand while the heading (log) is silent, else the sensor's value
    // with a correction that starts at nothing.
    SetDrCourseSource(SensorTimeouts[kCounterHeading1] <= 0 ? 'X' : 'D');
    if (DrCourseSource == 'D') edDRcrs->setText(QStringLiteral("+0.0"));
    SetDrSpeedSource(SensorTimeouts[kCounterWaterSpeed] <= 0 ? 'X' : 'D');
    if (DrSpeedSource == 'D') edDRspd->setText(QStringLiteral("+0.0"));
    pnDR->show();
    pnDR->raise();
    ArrangeFloatingPanels();
    edDRcrs->resize(edDRcrs->width(), 25);
    edDRspd->resize(edDRspd->width(), 25);
    OwnPositionKnown = true;
    txGPS->setText(QStringLiteral("D.R."));
    txSats->clear();
    gnssStatusWord_ = -1;
    platform::Trace("<TForm1::ShowDrPanel> Dead reckoning");
}

void TForm1::ColourDrPanel() {
    if (pnDR == nullptr) return;
    // The panel's orange of the scheme in use, its words readable on it: at night a dark
    // field with dim words, by day the bright one.
    const ReadablePair shown =
        ReadableInScheme(OverlayColour(7), QApplication::palette().color(QPalette::WindowText), AppliedOverlayScheme());
    QPalette palette = pnDR->palette();
    palette.setColor(QPalette::Window, shown.field);
    palette.setColor(QPalette::WindowText, shown.text);
    pnDR->setPalette(palette);
}

void TForm1::ShowCursorPosition(std::int32_t lon, std::int32_t lat) {
    const std::int32_t lonText = PositionTextUnits(lon);
    const int moved = cursorLonShift_.Update(lonText);
    if (moved != 0 && txCursLon != nullptr) txCursLon->move(txCursLon->x() + moved, txCursLon->y());
    const bool sidePanel = Shown(MainPanel);
    const std::string longitude = FormatLatLon(lonText, true);
    SetPlain(txCursLon, longitude);
    SetPlain(txCursLonX, longitude);
    if (!sidePanel) SetPlain(txCursLon2, longitude);
    const std::string latitude = FormatLatLon(PositionTextUnits(lat), false);
    SetPlain(sidePanel ? txCursLat : txCursLat2, latitude);
    SetPlain(txCursLatX, latitude);
}

QLabel* TForm1::EtaReadout() {
    if (EtaPanel == nullptr) return nullptr;
    auto* label = EtaPanel->findChild<QLabel*>(QStringLiteral("txEtaEta"));
    if (label == nullptr) {
        label = new QLabel(EtaPanel);
        label->setObjectName(QStringLiteral("txEtaEta"));
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(4, 4, EtaPanel->width() - 8, 24);
        label->setText(QStringLiteral("---"));
        label->show();
    }
    return label;
}

QLabel* TForm1::CalculatorValuePanel(int n) {
    if (MarCalc == nullptr || n < 1 || n > 6) return nullptr;
    const QString name = QStringLiteral("pnVal%1").arg(n);
    auto* label = MarCalc->findChild<QLabel*>(name);
    if (label == nullptr) {
        // One value panel a line of position, under one another.
        label = new QLabel(MarCalc);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setGeometry(8, 8 + (n - 1) * 28, 96, 24);
        label->show();
    }
    return label;
}

void TForm1::ShowBearingDistance(const geodesy::UnitPoint& origin, const geodesy::UnitPoint& target) {
    // 0 N 0 E is no position: before the pointer has been on the chart there is nothing
    // to measure, and a bearing to it would mislead.
    const auto unknown = [](const geodesy::UnitPoint& p) { return p.lat == 0 && p.lon == 0; };
    if (unknown(target)) {
        const std::string none = "---";
        SetPlain(Shown(MainPanel) ? txCursEBL : txCursEBL2, none);
        SetPlain(txCursEBLX, none);
        SetPlain(Shown(MainPanel) ? txCursVRM : txCursVRM2, none);
        SetPlain(txCursVRMX, none);
        return;
    }
    BearingReadoutInput in;
    in.origin = origin;
    in.target = target;
    in.relative = BearingRelative;
    in.headingDeg = OwnShipState.heading1;
    in.metric = DistanceMetric;
    in.sogKn = OwnShipState.sog1;
    in.etaPanelShown = Shown(EtaPanel);
    in.now = std::time(nullptr);
    in.calculatorShown = MarCalc != nullptr && MarCalc->isVisible();
    in.lopPickMode = LopPickSlot;
    const BearingReadout out = ComputeBearingReadout(in);

    const bool sidePanel = Shown(MainPanel);
    SetPlain(sidePanel ? txCursEBL : txCursEBL2, out.bearingText);
    SetPlain(txCursEBLX, out.bearingText);
    if (btnBearNm != nullptr && btnBearNm->text().toStdString() != out.unit) {
        for (QToolButton* b : {btnBearNm, btnBearNm2, btnBearNmX})
            if (b != nullptr) b->setText(QString::fromStdString(out.unit));
        // The unit beside the distance follows it too, or a short distance in metres
        // read "NM" beside it.
        if (txXTEXnm != nullptr) txXTEXnm->setText(QString::fromStdString(out.unit));
    }
    SetPlain(sidePanel ? txCursVRM : txCursVRM2, out.distanceText);
    SetPlain(txCursVRMX, out.distanceText);
    if (out.etaText) SetPlain(EtaReadout(), *out.etaText);
    if (out.calculatorPanel != 0) SetPlain(CalculatorValuePanel(out.calculatorPanel), out.calculatorText);
}

void TForm1::UpdateBearingReadout() {
    if (!chartFrame_) return;
    const FrameItemState& items = chartFrame_->items;
    const QToolButton* bearing = ToolButton(QStringLiteral("BearingBtn"));
    BearingEndsInput in;
    in.bearingToolDown = bearing != nullptr && bearing->isChecked();
    in.originOffset = FBearingOriginSet;
    in.targetFixed = FBearingEndFixed;
    in.lopPickMode = LopPickSlot;
    in.bearingOrigin = items.anchorPos;
    in.bearingTarget = items.secondPos;
    in.cursor = items.cursorPos;
    in.ownShip = OwnPositionUnits();
    in.pointsPlaced = EditPointCount;
    in.lineType = LineKind;
    in.drawingLine = LineEditState == kLineDrawing;
    in.movingSymbol = SymbolMoveMode && MovingSymbolId != 0;
    const BearingEnds ends = ChooseBearingEnds(in);
    ShowBearingDistance(ends.origin, ends.target);
}
