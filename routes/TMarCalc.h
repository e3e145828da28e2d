#pragma once
// The maritime calculator "Maritime calculations": rhumb-line and great-circle
// distance and bearing between a From and a To position, the position reached from
// From with a distance and bearing, the time of arrival at a speed, and positions in
// other geodetic datums. Its second tab "  LOP" holds the lines of position.
//
// Positions are typed in the datum chosen beside them and worked in WGS 84. The window
// reaches the main window only through MarCalcHost. GUI thread only.
#include <optional>

#include <QDialog>

#include "platform/geodesy/Geodesy.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class LopTab;

// What the calculator asks of the main window.
class MarCalcHost {
public:
    virtual ~MarCalcHost() = default;
    virtual geodesy::LatLon OwnShipPosition() const = 0;
    virtual double SpeedOverGround() const = 0;  // knots
    virtual std::optional<geodesy::LatLon> ChartCentre() const = 0;
    // Releases the chart's Auto mode and centres the main chart on the position.
    virtual void CentreChartOn(const geodesy::LatLon& position) = 0;
    // The calculator-open flag; on closing the main window also releases its
    // calculator and bearing buttons.
    virtual void CalculatorShown(bool shown) = 0;
};

class TMarCalc : public QDialog {
public:
    // 1 NM in metres for the metre display.
    static constexpr double kMetresPerNm = 1851.8518;
    // A speed not above 0 counts as this (knots).
    static constexpr double kLeastSpeed = 0.0001;

    explicit TMarCalc(QWidget* parent = nullptr);
    void SetHost(MarCalcHost* host) { host_ = host; }

    // The texts of the position edits (13 characters): " DD°MM.mmm' N" and
    // "DDD°MM.mmm' E"; and the value of a typed text (degrees; the forms of
    // ParseTypedPosition; none when empty or unreadable).
    static QString PositionText(double degrees, bool longitude);
    static std::optional<double> PositionValue(const QString& text, bool longitude);

    // Handlers (public for the main window and tests).
    void btnCalcDistClick();
    void btnCalcToClick();
    void rbRLClick();
    void ckMeterClick();
    void btnShowFromClick();
    void btnCenterFromClick();
    void btnShowToClick();
    void btnCenterToClick();
    void edSpeedChange();

    // Lines of position
    // The "  LOP" tab: lines of position, the automatic fix and the dead-reckoning log.
    LopTab* Lop() const { return lop_; }
    // The chart tool set the second point of the line being taken.
    void RecordLopTime();
    // An optical bearing device (number) reported a bearing (degrees true).
    void SetOpticalBearing(int device, double bearing);
    // One entry of the dead-reckoning log: event 1..4 at a position (engine units).
    void WriteDrLog(int event, std::int32_t lon, std::int32_t lat);

    // Worked positions (WGS 84) after the last reading.
    geodesy::LatLon FromPosition() const { return from_; }
    geodesy::LatLon ToPosition() const { return to_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Reads the From (and with `withTo` the To) position from the edits; false, with the
    // officer told which text cannot be read and why, when one of them is no position.
    bool ReadCalculatorPositions(bool withTo = true);
    // Datum list entry k is datum k + 1.
    static geodesy::LatLon ApplyDatumCorrection(const geodesy::LatLon& p, int listIndex, bool towardsWgs84);
    void RecomputeTime();
    void FromTimeChanged();
    void ToTimeChanged();
    double Speed() const;

    MarCalcHost* host_ = nullptr;
    geodesy::LatLon from_, to_, enteredFrom_, enteredTo_;
    double bearing_ = 0.0;
    double distance_ = 0.0;
    bool writingTimes_ = false;

    QTabWidget* tabs_ = nullptr;
    LopTab* lop_ = nullptr;
    QLineEdit *edFromLat, *edFromLon, *edToLat, *edToLon;
    QLineEdit *edLoxDst, *edLoxBrg, *edGcDst, *edGcBrg, *edRetBrg, *edSpeed, *edDistTime;
    QRadioButton *rbRL, *rbGC;
    QCheckBox* ckMeter;
    QPushButton *btnShowFrom, *btnCenterFrom, *btnShowTo, *btnCenterTo, *btnCalcTo, *btnCalcDist;
    QDateEdit *dtFromD, *dtToD;
    QTimeEdit *dtFromT, *dtToT;
    QComboBox *cbFromDatum, *cbToDatum;
};
