#pragma once
// The object information window: what is known about the stored object the navigator
// picked on the chart (PickedHeader), or about one point of the own ship's past track.
// The navigator names the object, attaches a free text and a picture file, and changes
// what belongs to its kind: the fill of lines and areas, the time of position lines and
// currents, the rate of currents, the warning before a route waypoint. Docked at the
// bottom left of the main window with an on-screen keyboard; everything edited is stored
// when the window hides (StoreObjectInfo). GUI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "chartdisplay/IMarinerStore.h"
#include "mariner/TQueryDlgHost.h"

class MarinerObjectStore;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
struct R_typ;
namespace platform {
class OnScreenKeyboard;
}

// Slots from this one on are critical points of a route.
constexpr int kQueryCriticalPointSlot = 500;

// What a pick hands the window besides PickedHeader.
struct QueryPick {
    MarinerObjectHeader header{};  // becomes PickedHeader
    // Routes: the waypoint slot (0..499) or critical point slot (501..550) of `route`;
    // a leg pick gives the slot of the leg's first waypoint. Tracks: the point index
    // (0-based). -1 none.
    int point = -1;
    // Routes: a point itself was picked (false: a leg, or nothing).
    bool pointHit = false;
    // Routes: the stored point number whose text is shown (0 the route's own text).
    int waypointNumber = 0;
    // The route buffer the slot belongs to; null: CurrentRoute.
    R_typ* route = nullptr;
};

class TQueryDlg : public QDialog {
public:
    explicit TQueryDlg(QWidget* parent = nullptr);
    ~TQueryDlg() override;

    // The controls, by their object names.
    QLineEdit* Text = nullptr;
    QPlainTextEdit* ObjInfo = nullptr;
    QPlainTextEdit* ObjData = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* QueryBtn = nullptr;  // "Query chart"
    QPushButton* FileBtn = nullptr;   // "Picture file"
    QPushButton* WpBtn = nullptr;     // "Info WP 1"
    QTimeEdit* dtTime = nullptr;
    QLineEdit* edSpd = nullptr;
    QSpinBox* udSpd = nullptr;
    QCheckBox* ckWarning = nullptr;
    QRadioButton* rbMinutes = nullptr;
    QRadioButton* rbNm = nullptr;
    QSpinBox* seMinutes = nullptr;
    QCheckBox* ckFill = nullptr;
    platform::OnScreenKeyboard* iKeyBoard1 = nullptr;  // UK English caps
    platform::OnScreenKeyboard* iKeyBoard2 = nullptr;  // Norwegian caps

    // The store the window reads and writes (null: nothing is read or stored) and the
    // main window's side. Both outlive the window or are replaced before they go.
    void SetStore(MarinerObjectStore* store) { store_ = store; }
    void SetHost(std::shared_ptr<IQueryDlgHost> host);
    IQueryDlgHost& Host() const { return *host_; }
    // The picture files' folder the file dialog opens in ("<program folder>/Info").
    QString pictureFolder;
    // Asks for a picture file (the file dialog); tests answer it. Empty: none chosen.
    std::function<QString()> choosePictureFile;

    // Shows the window on a picked stored object (fills it anew when already shown).
    void ShowPick(const QueryPick& pick);
    // Shows the window on point `index` of the own ship's past-track ring.
    void ShowPastTrackPoint(int index);

    // The past-track point shown, -1 while a stored object is shown.
    int PastTrackIndex = -1;
    // The picked route point or track point (QueryPick::point) and its kind.
    int PickedPoint = -1;
    bool PointHit = false;
    int ShownWaypoint = 0;
    R_typ* PickedRoute = nullptr;

    // The window events, also run by the language switch (FormShow) and tests.
    void FormShow();
    void FormActivate();
    void FormHide();
    void FormResize();
    void StoreObjectInfo();

    void OKBtnClick();
    void QueryBtnClick();
    void FileBtnClick();
    void WpBtnClick();
    void ckWarningClick();
    void rbMinutesClick();
    void rbNmClick();
    void seMinutesChange();
    void ckFillClick();
    void dtTimeChange();
    void udSpdChangingEx(int position);

    bool Modified() const { return modified_; }
    // Opened while a route is drawn: the window stands at its own size, without its keys,
    // where the host put it clear of the route, and takes none of the route's clicks.
    bool StandsClearOfRoute() const { return clearOfRoute_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape is "Query chart", the window's cancel button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Shows the window in front, its on-screen keys in front of it.
    void ShowRaised();
    void FillStoredObject();
    void FillPastTrackPoint();
    QString Caption() const;
    std::string ObjectDataText() const;
    std::string RouteDataText() const;
    std::string TrackDataText() const;
    // The stored record of the picked track point.
    bool ReadPickedTrackPoint(MarinerObjectPoint& p) const;
    // The route buffer that holds the picked route (null when none does).
    R_typ* RouteBuffer() const;
    // The stored point number of the picked critical point (501..549), 0 none.
    int PickedCriticalPointNumber() const;
    // The text record's sequence of what is shown.
    std::uint16_t TextSequence() const;
    void ShowWarningControls(bool checked);
    void SetWarningUnit(int unit);
    void StoreRouteWarning();
    void AddCriticalPointOnLeg();
    void ReloadRoute(R_typ& route);
    void StoreHeaderEdits();
    void StoreText();
    void StoreName();
    void TieKeyboardsTo(QWidget* target);

    MarinerObjectStore* store_ = nullptr;
    std::shared_ptr<IQueryDlgHost> host_;
    geodesy::UnitPoint clickPosition_{};
    IntPoint clickPixel_{};
    std::uint32_t dayStart_ = 0;
    bool modified_ = false;
    bool updating_ = false;
    bool textChanged_ = false;
    bool infoChanged_ = false;
    int previousKeypadMode_ = 0;
    bool keypadTaken_ = false;
    bool showing_ = false;  // inside the show event
    bool clearOfRoute_ = false;
    // The warning of a leg pick, kept here until a critical point stores it.
    int legWarningUnit_ = 0;
    int legWarningValue_ = 0;
};
