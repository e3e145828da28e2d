#pragma once
// The route table window "WpDlg": *CurrentRoute as a table of one row per waypoint
// (row r shows waypoint r - 1), where the navigator edits positions, speeds, lanes, turn
// radii, rates of turn, stop times, texts, leg types and a required arrival time, and
// the route's default speed, lane and turn radius. Every edit goes into the route record
// and, through IRouteStoreAccess, into the stored route; the table's rows and caption
// are the route calculation's (RouteTableCalculation()). The main window creates it once
// and installs its host and store access. GUI thread only.
#include <QDialog>
#include <QIcon>
#include <QString>

#include <array>
#include <cstdint>
#include <utility>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class RouteCalculation;
class IRouteStoreAccess;
class IWpDlgHost;
class UpDownBox;
enum class UpDownDirection;
namespace platform {
class OnScreenKeyboard;
}

// The 16 leg-type icons of column 1, in four groups of four (check invalid, danger,
// caution, plain), each by rhumb line, great circle, great circle of a complete route,
// other.
const std::array<QIcon, 16>& LegTypeIcons();
// The icon index of a row code (RouteTableRow::code).
int LegTypeIconIndex(int rowCode);

// Cell texts parsed back into route values; false for a text that holds no value.
// Latitude and longitude "dd° mm.ttt' H" / "ddd° mm.ttt' H" in engine units.
bool ParseTableLatitude(const QString& text, bool longitude, std::int32_t& units);
// The leading number of a cell ("12.5 kn" gives 12.5).
bool ParseTableNumber(const QString& text, double& value);

class TWpDlg : public QDialog {
public:
    explicit TWpDlg(QWidget* parent = nullptr);
    ~TWpDlg() override;

    // The main window's host and store access (not owned; null: none, the defaults).
    void SetHost(IWpDlgHost* host);
    void SetStoreAccess(IRouteStoreAccess* access) { store_ = access; }

    // --- controls ---------------------------------------------------------------------
    QTableWidget* Grid = nullptr;
    QGroupBox* gbDefault = nullptr;
    QLineEdit *edSpd = nullptr, *edIdx = nullptr, *edTurn = nullptr, *edEta = nullptr;
    UpDownBox *udSpd = nullptr, *udIdx = nullptr, *udTurn = nullptr, *udEta = nullptr;
    QLabel* txZone = nullptr;
    QCheckBox *ckEditWp = nullptr, *ckShowLanes = nullptr, *ckShowInfo = nullptr;
    QPushButton *btnKbd = nullptr, *btnX = nullptr;
    platform::OnScreenKeyboard* iKeyBoard1 = nullptr;  // UK English caps
    platform::OnScreenKeyboard* iKeyBoard2 = nullptr;  // Norwegian caps

    // --- window state -------------------------------------------------------------------
    bool EditPending = false;  // a cell was edited and not yet stored
    bool Typing = false;       // a key was typed into the cell being edited
    bool Shown = false;        // set at the end of showing: the default editors act only then
    bool DefaultsChanged = false;
    int EditColumn = -1, EditRow = -1;  // the last edited cell
    QString EditText;
    int SelectedColumn = 10, SelectedRow = 1;
    // 2 after the chart inserted a waypoint into the monitored route; route activation
    // makes 2 into 1 and anything else 0; the edit route command resets it. While it is
    // not 0 the table's edits are not written to the store.
    int TemporaryChange = 0;

    // --- operations -----------------------------------------------------------------------
    // Stores the pending cell edit into the route record and the stored route, then
    // recalculates the route.
    void CommitCellEdit();
    // Shows the calculation's rows and caption (after every recalculation).
    void FillGrid();
    // Selects a row (1-based) keeping the column: the chart shows the table the waypoint
    // it works on.
    void SelectRow(int row);
    // True when the cell may be edited now (columns, " Edit wayp.", a complete route
    // loaded with great-circle legs).
    bool CellEditable(int row, int column) const;
    // The edit mask of a column ("" for none).
    static QString EditMask(int column);

    // --- handlers ---------------------------------------------------------------------------
    void GridKeyDown(int key);
    // A key typed into the cell editor: marks typing; a hemisphere letter ends the entry.
    // True when the key ends the entry.
    bool GridKeyPress(int column, const QString& text);
    // Enter in a cell editor (after its text was taken): store, centre, move on.
    void GridEnterPressed();
    void GridMouseDown(int row, int column);
    void GridMouseUp(int row, int column);
    void GridMouseWheel(bool up);
    void GridSelectCell(int row, int column);
    void udSpdChangingEx(int newPosition, UpDownDirection direction);
    void udIdxChangingEx(int newPosition, UpDownDirection direction);
    void udTurnChangingEx(int newPosition, UpDownDirection direction);
    void udEtaChangingEx(int newPosition, UpDownDirection direction);
    void edSpdKeyUp();
    void edIdxKeyUp();
    void edTurnKeyUp();
    void edEtaKeyUp();
    void btnKbdClick();
    void btnXClick();
    void FormResize();
    // Where the chart has no free room for the shown keys, they stand over the table's own
    // rows below the one being edited: the table grows upwards (its bottom stays) until its
    // strip, its column captions and that row lie above the keys. Closing the keys gives
    // the table its height back.
    void KeysOverRows();
    bool KeysOverRowsShown() const { return keysOverRows_; }
    void ckEditWpClick();
    void ckEditWpMouseUp();
    void ckShowInfoClick();
    void ckShowLanesClick();
    // The stored point number of waypoint w of *CurrentRoute.
    static int StoredPointNumber(int w);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FormShow();
    void FormHide();
    void LoadDefaultEditors();
    void DefaultChanging(UpDownBox* box, QLineEdit* edit, int newPosition, int decimals, double unit,
                         std::int16_t& routeValue, std::int16_t* setting, bool checkPending);
    void StoreEditedDefaults();
    void StoreCellValue(int w, int column, const QString& text);
    // Says that a cell's entry is not taken (the column's name and what it takes).
    static void RefuseCellEntry(int column, const QString& text);
    void WriteStoredPoint(int w);
    void InsertWaypoint(int w);
    void DeleteWaypoint(int w);
    void ToggleLegType(int w);
    void CentreOnWaypoint(int w);
    void SelectCell(int row, int column);
    // The keypad types what the selected column takes.
    void TakeKeypadFor(int column);
    void PaintRow(int row);
    void PlaceKeys();
    // The strip's height at the window's width (its controls wrap to more rows when the
    // window is narrow), the table below it, and the window's least height.
    int StripHeight() const;
    void LayOutStrip();
    void KeysBesideRows();
    IWpDlgHost& Host() const;
    RouteCalculation& Calc() const;
    // The grid is being filled by the window itself: its cell signals are no edits, and
    // the route calculation recalculates nothing meanwhile.
    void SetFilling(bool on);

    IWpDlgHost* host_ = nullptr;
    IRouteStoreAccess* store_ = nullptr;
    class CellDelegate;
    CellDelegate* delegate_ = nullptr;
    bool filling_ = false;
    bool editorOpen_ = false;
    bool keysOverRows_ = false;
    int heightBeforeKeys_ = 0;           // the table's height before the keys made it grow; 0: not grown
    bool enterPressed_ = false;          // the open editor was left with Enter
    std::pair<int, int> pressedCell_{};  // row and column of the last left press
};
