#pragma once
// The "  LOP" tab of the maritime calculator: up to three bearing lines and three range
// circles taken on the chart (or a bearing from an optical bearing device), the
// automatic fix of an estimated position (EP) from them, the EP symbol, dead reckoning
// started from an EP and its end, each written into the day's dead-reckoning log.
//
// The chart tool picks the points (LopPickSlot, the two point sets of Lines()); the tab
// reaches the main window through LopHost. GUI thread only.
#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include <QWidget>

#include "chartdisplay/OverlayPainter.h"  // LinesOfPosition
#include "routes/DrLog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class LopHost {
public:
    virtual ~LopHost() = default;
    // Main chart conversions; false when the view is not ready.
    virtual bool PositionToPixel(const geodesy::UnitPoint& /*position*/, IntPoint& /*pixel*/) const { return false; }
    virtual bool PixelToPosition(const IntPoint& /*pixel*/, geodesy::UnitPoint& /*position*/) const { return false; }
    virtual IntPoint OwnShipPixel() const { return {}; }
    // Stores the EP symbol (code 54, colour 4) at the position, after making the object
    // filter show it.
    virtual void StoreEpSymbol(const geodesy::UnitPoint& /*position*/) {}
    // Arms or disarms the chart's symbol placing with the EP symbol (Mark EP).
    virtual void ArmEpPlacing(bool /*armed*/) {}
    // Presses the query tool so that the navigator picks an EP symbol (Select EP for DR).
    virtual void ArmEpPick(bool /*armed*/) {}
    // Dead reckoning on from `position` (the DR panel shown, the simulation and fix flags
    // cleared, the symbol tool pressed, the data-copy list refreshed), or off.
    virtual void StartDeadReckoning(const geodesy::UnitPoint& /*position*/) {}
    virtual void StopDeadReckoning() {}
    // The position last received from the position sensor (engine units).
    virtual geodesy::UnitPoint SensorPosition() const { return {}; }
    // Releases and enables the bearing tool and hides the cross read-out.
    virtual void ReleaseBearingTool() {}
    virtual void RedrawChart() {}
    // A log entry was written: the log page's file indicators follow.
    virtual void LogWritten() {}
    // The working folder the log lies in.
    virtual std::filesystem::path WorkingFolder() const;
};

class LopTab : public QWidget {
public:
    explicit LopTab(QWidget* parent = nullptr);
    void SetHost(LopHost* host) { host_ = host; }

    // The lines as the chart tool and the painters use them: entries 0..5 the slots'
    // lines, 6..11 the line being taken.
    LinesOfPosition& Lines() { return lines_; }

    // The chart tool set the second point of the slot being taken (pick mode 7..12).
    void RecordLopTime();
    // An optical bearing device (number) reported `bearing` (degrees true).
    void SetOpticalBearing(int device, double bearing);
    // Writes one entry of the dead-reckoning log; false when nothing was written.
    bool WriteDrLog(DrLogEvent event, const geodesy::UnitPoint& position);
    // The EP symbol was placed by the chart click (Mark EP): logs it.
    void EpPlaced(const geodesy::UnitPoint& position);
    // An EP symbol was picked (Select EP for DR): DR from it, logged.
    void EpPicked(const geodesy::UnitPoint& position);
    bool MarkEpDown() const;
    bool SelectEpDown() const;

    // The automatic fix; with `byProgram` the bearing pixels are first recomputed.
    bool AutoDr(bool byProgram);
    // Once a second: the age of every slot with both points counts up.
    void AgeOneSecond();
    // Once a second while the calculator is shown: Auto DR with two ticks, DR off while
    // dead reckoning with a position source alive.
    void UpdateDrButtons(bool drPanelVisible, bool positionSourceAlive);
    // The calculator opens or closes.
    void CalculatorShown(bool shown);

    // Handlers (public for the main window and tests).
    void btnLopClick(int slot);  // slot 1..6
    void edTimeChange(int slot);
    // The entry ended: a time beyond the clock is refused with a message.
    void edTimeFinished(int slot);
    void btnAutoLopClick(bool byNavigator);
    void btnMarkEPClick();
    void btnSetDRClick();
    void btnDrOffClick();
    void btnClearLopClick(bool byNavigator);

    int Age(int slot) const { return ages_[static_cast<std::size_t>(slot - 1)]; }
    // Seconds between the clock and a typed " HH:MM" (wrapped into the last day).
    static std::optional<int> AgeFromTimeText(const QString& text, int nowSeconds);

private:
    QToolButton* SlotButton(int slot) const { return btnLop_[static_cast<std::size_t>(slot - 1)]; }
    void ResetEmptySlots();
    void AbandonUnfinishedPick();

    LopHost* host_ = nullptr;
    LinesOfPosition lines_;
    std::array<int, 6> ages_{};
    std::array<QToolButton*, 6> btnLop_{};
    std::array<QCheckBox*, 6> ckLop_{};
    std::array<QLabel*, 6> pnVal_{};
    std::array<QLineEdit*, 6> edTime_{};
    std::array<QLabel*, 6> pnAge_{};
    std::array<QLineEdit*, 6> edText_{};
    QToolButton *btnAutoLop = nullptr, *btnMarkEP = nullptr, *btnSetDR = nullptr;
    QCheckBox* ckAutoDr = nullptr;
    QPushButton *btnAutoDR = nullptr, *btnDrOff = nullptr, *btnClearLop = nullptr;
};
