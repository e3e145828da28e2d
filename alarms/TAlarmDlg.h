#pragma once
// The window "Antigrounding alerts": the dangers and cautions found by the look-ahead
// (mode 0) or by the check of the primary (1) or secondary (2) route, one row per object
// with its class name, depth or clearance text and chart database. Selecting a row
// selects the object on the main chart and, for a caution, shows it in the object
// inspector; a route row's click moves the chart to the waypoint concerned. Filling a
// route listing marks that route's waypoints with check bits for the route painter.
//
// Rows are counted as the grid shows them: row 0 is the header, grid row r (1 and up)
// is table row r - 1. Rows 1 up to FirstRowCount - 1 are the cautions, the rest the
// dangers. GUI thread only: the lists are handed over on the GUI thread.
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "alarms/TDangerObject.h"

class QTableWidget;

// Route flag of the routes subsystem: when 0, a result in a turning area marks the
// waypoint one below the result's leg index.
extern std::uint8_t RouteWaypointOffsetFlag;

class TAlarmDlg : public QDialog {
public:
    enum Mode : int { kLookAheadMode = 0, kPrimaryRouteMode = 1, kSecondaryRouteMode = 2 };

    explicit TAlarmDlg(QWidget* parent = nullptr);

    // What the window lists; set before showing or refreshing.
    int AlertsWindowMode = kLookAheadMode;
    // Rows listed for the last check of each route (0 none): the route-danger button's picture.
    int Route1ResultRows = 0;
    int Route2ResultRows = 0;
    // The grid row at which the dangers begin; rows above it are the cautions.
    int FirstRowCount = 1;
    // Rows above the listing; always 0.
    int HeaderOffset = 0;

    // The results listed: the route checks' (replaced by a refresh) and the look-ahead's
    // (replaced at each look-ahead notice, visible or not).
    DangerList Route1Dangers, Route1Cautions;
    DangerList Route2Dangers, Route2Cautions;
    DangerList LookAheadDangers, LookAheadCautions;
    void SetLookAheadLists(const DangerList& dangers, const DangerList& cautions);

    // Fills the grid for the mode; with refresh first takes the main view's route-check
    // results into the mode's route lists.
    void FormLoad(bool refresh);
    // Acts on the selection of grid row `row`.
    void SelectRow(int row);
    void FormShow();
    // The column heads in the language in use.
    void WordColumnHeads();
    void FormHide();
    void FormResize();
    // Sets the columns to their texts and the window's width to the columns.
    void FitColumns();
    void GridKeyUp();
    // A press at (x, y) in the grid's viewport pixels.
    void GridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    // Rows as the grid counts them (header included) and one cell's text.
    int RowCount() const;
    QString Cell(int column, int row) const;
    // The object listed in grid row r; null for the header and an empty row.
    const TDangerObject* ObjectOfRow(int row) const;

    QTableWidget* Grid = nullptr;

    // The caption texts of the two listings (language texts 14 and 15 of AuxText).
    static std::string CaptionText(int number);
    // Column 0's text for a failed check.
    static std::string FailedCheckText(const TDangerObject& marker);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetRow(int row, const std::string& first, const TDangerObject& object);
    void ListRoute(int mode, int& row);
    std::vector<TDangerObject> rowObjects_;  // the object of each data row
};
