#pragma once
// The position entry window "Enter position": the navigator types a position in degrees,
// minutes and thousandths of a minute instead of clicking it. One OK button walks
// through up to three steps: centre the chart on the typed position; when a chart tool
// waits for a click, click the chart there; finish the tool. The main window's position
// buttons show and hide it; the main window installs its host. GUI thread only.
#include <optional>
#include <string>

#include <QDialog>

#include "platform/geodesy/Geodesy.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class UpDownBox;
enum class UpDownDirection;

// The position the window shows or last accepted (engine units); the calculator and the
// chart read it.
extern geodesy::UnitPoint EnteredPosition;

// What the position entry asks of the main window. Every default does nothing.
class IPositionDlgHost {
public:
    virtual ~IPositionDlgHost() = default;
    // The main chart view's centre (engine units).
    virtual geodesy::UnitPoint ChartCentre() const { return {}; }
    // Releases AutoBtn (the chart follows the own ship) when it is down.
    virtual void StopFollowingShip() {}
    // Centres the main chart on the position; false when the view is not ready or the
    // position already is its centre.
    virtual bool CentreChartOn(const geodesy::UnitPoint&) { return false; }
    // The chart was moved: the seconds since re-centring count from 0.
    virtual void ChartRecentred() {}
    // The mouse pointer goes to the centre of the chart on the next display tick.
    virtual void RequestPointerRecentre() {}
    // A chart tool waits for a click: symbols placed, a picked symbol moved, a zone,
    // field, position line or current given, a route or line drawn, or a point of an
    // edited route or line held.
    virtual bool ToolWaitsForClick() const { return false; }
    // The chart cursor goes to the position and the chart is clicked there (left button,
    // no shift keys).
    virtual void ClickChartAt(const geodesy::UnitPoint&) {}
    // Finishes the waiting tool (the OK of the symbol, line or route bar).
    virtual void FinishTool() {}
    // The window was shown or hidden: the control keyboard's mode (1 numeric entry, 0
    // chart commands), the position buttons and the floating panels follow.
    virtual void WindowShown(bool) {}
    // Closes the window as the position button does.
    virtual void ClosePositionWindow() {}
    // The OK captions borrowed from other windows' language texts.
    virtual std::string CentreCaption() const { return "Chart centre"; }
    virtual std::string ClickCaption() const { return "Save"; }
    virtual std::string FinishCaption() const { return "Lukk"; }
};

class TPositionDlg : public QDialog {
public:
    explicit TPositionDlg(QWidget* parent = nullptr);

    void SetHost(IPositionDlgHost* host) { host_ = host; }

    QLineEdit *edLatDeg = nullptr, *edLatMin = nullptr, *edLatDes = nullptr;
    QLineEdit *edLonDeg = nullptr, *edLonMin = nullptr, *edLonDes = nullptr;
    QComboBox *edNS = nullptr, *edEW = nullptr;
    UpDownBox *udLatDeg = nullptr, *udLatMin = nullptr, *udLatDes = nullptr;
    UpDownBox *udLonDeg = nullptr, *udLonMin = nullptr, *udLonDes = nullptr;
    QPushButton* OKBtn = nullptr;

    // 0 nothing typed since shown, 1 a position typed, 2 centred and a tool waits for
    // the click, 3 the click was made.
    int OkState = 0;

    void OKBtnClick();
    void edLatDegChange();
    // The six up-downs' changing handlers (new position, direction).
    void udLatDegChangingEx(int newPosition, UpDownDirection direction);
    void udLatMinChangingEx(int newPosition, UpDownDirection direction);
    void udLatDesChangingEx(int newPosition, UpDownDirection direction);
    void udLonDegChangingEx(int newPosition, UpDownDirection direction);
    void udLonMinChangingEx(int newPosition, UpDownDirection direction);
    void udLonDesChangingEx(int newPosition, UpDownDirection direction);
    // The typed position (degrees up to 85 and 179, minutes up to 59), or nullopt after a message naming the field out
    // of its range.
    std::optional<geodesy::LatLon> TypedPosition() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    // One field's step: `field` and `box` the stepped pair, `larger` the up-down the
    // field carries into (null for degrees), `format` its printf format.
    void Step(QLineEdit* field, UpDownBox* box, UpDownBox* larger, int wrapAt, const char* format, int newPosition,
              UpDownDirection direction);
    void ShowValue(QLineEdit* field, UpDownBox* box, int value, const char* format);
    IPositionDlgHost& Host() const;

    IPositionDlgHost* host_ = nullptr;
};
