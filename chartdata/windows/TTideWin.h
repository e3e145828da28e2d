#pragma once
// The tide and tidal stream window of one station for a chosen day: the day's tidal
// curve or stream diagram, the time and value of the moment shown and, for tides, the
// next high and low water. Times are GMT or the station's local time.
//
// The calculators are the chart manager's (borrowed while the window shows); the main
// view's UTC date, the main window's buttons and panels are reached through the chart
// window host. While the window shows, the tide data set (183) of the tide-capable
// product is switched on; hiding switches it back when it was off before.
// GUI thread only.
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <QColor>
#include <QDate>
#include <QDialog>

#include "chartdata/TMapTidePort.h"
#include "platform/tide/TideCalculator.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class StreamDiagram;
class TidalDiagram;

// The next high and the next low water at or after `nowDays` (days since 1899-12-30,
// the entries' time base) among the entries of a list; null when there is none ahead.
struct NextHighLowWater {
    const tide::HighLowWater* high = nullptr;
    const tide::HighLowWater* low = nullptr;
};
NextHighLowWater FindNextHighLowWater(std::span<const tide::HighLowWater> entries, double nowDays);

class TTideWin : public QDialog {
    Q_OBJECT

public:
    explicit TTideWin(QWidget* parent = nullptr);
    ~TTideWin() override;

    // Shows the window for a tide station (class 53362) or a tidal stream station
    // (53360, 53361, 53363). Nothing happens for no object, another class, a station
    // without its time offset (attribute 54017) or one the calculators do not know.
    void ShowTideInfo(const TMapGeoObject& object);
    // Refreshes diagram and read-outs for the current moment (the main window's 1 s
    // timer calls it while the window shows).
    void UpdateTides();
    // Puts the current values back into the read-outs after the mouse showed others.
    void UpdateReadouts();
    // The colours of the day, dusk or night scheme: the diagrams' frame (a), background
    // (b), the read-outs' highlight, the stream curve, the tide curve (c), the moment
    // marker (d), the text (e) and the plotting area (f).
    void SetAppearance(QColor a, QColor b, QColor highlight, QColor stream, QColor c, QColor d, QColor e, QColor f);
    // At program exit: a shown window is closed, so the tide data set it switched on is
    // switched back and Supplementary.ini keeps the navigator's choice.
    void ReleaseForExit();

    // Event handlers, by control and event.
    void FormShow();
    void FormHide();
    void m_btnCloseClick();
    void m_dtpDateChange();
    void m_dtpDate2Change();
    void m_btnNextDateClick();
    void m_btnPrevDateClick();
    void m_rbTimeGMTClick();
    void m_rbTimeLocalClick();
    void m_rbTimeGMT2Click();
    void m_rbTimeLocal2Click();
    void m_btnFloodEbbClick();
    void m_axTideMouseAction(double heightMetres, double hours);
    void m_axStreamMouseAction(int type, double directionDeg, double speedKnots, double hours);
    void TideMouseMove();

    // State shown.
    QDate ChosenDate() const { return chosenDate_; }
    double TimeOfDay() const { return timeOfDay_; }
    double StationTimeOffset() const { return stationOffset_; }
    bool GmtMode() const { return gmtMode_; }
    bool ReadoutsCurrent() const { return readoutsCurrent_; }
    QColor HighlightColour() const { return highlight_; }
    const std::string& StationName() const { return stationName_; }

    // Controls (objectName = member name without the trailing underscore).
    QTabWidget* PageControl = nullptr;
    QWidget* TabSheetTide = nullptr;
    QWidget* TabSheetStream = nullptr;
    TidalDiagram* m_axTide = nullptr;
    StreamDiagram* m_axStream = nullptr;
    QLabel* m_lblDate = nullptr;
    QLabel* m_lblMaxTide = nullptr;
    QLabel* m_lblMinTide = nullptr;
    QLabel* m_lblTime = nullptr;
    QLabel* m_lblTide = nullptr;
    QLabel* m_pnlMaxTide = nullptr;
    QLabel* m_pnlMinTide = nullptr;
    QLabel* m_pnlCurTime = nullptr;
    QLabel* m_pnlCurTide = nullptr;
    QDateEdit* m_dtpDate = nullptr;
    QPushButton* m_btnPrevDate = nullptr;
    QPushButton* m_btnNextDate = nullptr;
    QPushButton* m_btnClose = nullptr;
    QRadioButton* m_rbTimeLocal = nullptr;
    QRadioButton* m_rbTimeGMT = nullptr;
    QLabel* m_lblDate2 = nullptr;
    QLabel* m_lblFloodEbb = nullptr;
    QLabel* m_lblTime2 = nullptr;
    QLabel* m_lblStreamDirection = nullptr;
    QLabel* m_lblStreamSpeed = nullptr;
    QPushButton* m_btnFloodEbb = nullptr;
    QLabel* m_pnlCurTime2 = nullptr;
    QLabel* m_pnlStreamDirection = nullptr;
    QLabel* m_pnlStreamSpeed = nullptr;
    QDateEdit* m_dtpDate2 = nullptr;
    QPushButton* m_btnPrevDate2 = nullptr;
    QPushButton* m_btnNextDate2 = nullptr;
    QPushButton* m_btnClose2 = nullptr;
    QRadioButton* m_rbTimeGMT2 = nullptr;
    QRadioButton* m_rbTimeLocal2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTidePage();
    void BuildStreamPage();
    // The main view's UTC moment (OLE date), in local time when Local is selected.
    double CurrentMoment() const;
    void UpdateCaption();
    void SetPickers(const QDate& date);
    void PaintReadouts(const QColor& colour);
    QColor WindowTextColour() const;
    // Time and value read-outs of the page shown, for the calculators' moment.
    void ShowTideReadouts();
    void ShowStreamReadouts();
    void ShowNextHighLowWaters();
    void TakeCalculators();
    void RefreshMainView();
    bool TidePageActive() const;
    bool StreamPageActive() const;

    std::shared_ptr<tide::TidalHLWCalculator> tidalCalculator_;
    std::shared_ptr<tide::StreamCalculator> streamCalculator_;
    std::string stationName_;
    QDate chosenDate_;
    double timeOfDay_ = 0.0;       // hours
    double stationOffset_ = 0.0;   // hours; local time plus this gives GMT
    double lastMoment_ = 0.0;      // OLE date of the last refresh; 0 = none
    bool readoutsCurrent_ = true;  // false while the read-outs show values under the mouse
    bool gmtMode_ = true;
    QColor highlight_ = QColor(0, 255, 0);
    // Whether the tide data set of each product (first "KovireRENC", then
    // "Professional+") was on before the window switched it on.
    std::array<bool, 2> tideSetWasOn_{true, true};
    bool foundInFirstProduct_ = false;
    bool formShown_ = false;
};
