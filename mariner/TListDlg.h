#pragma once
// The position list: a small stay-on-top grid of the points of the line or route being
// drawn or edited (row r holds point r: its number, latitude and longitude). Typing a
// position into a row rewrites that point; typing into the empty row after the last one
// adds a point, and creates the object first when it has none yet. The object is the
// current route while it is drawn or edited (route mode 2 or more), else the line being
// edited (EditedLineId). Created once at start, hidden. GUI thread only.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class QTableWidget;
class PositionListDelegate;
struct MarinerObjectHeader;

class TListDlg : public QDialog {
public:
    explicit TListDlg(QWidget* parent = nullptr);

    QTableWidget* Grid = nullptr;

    // Opens the object information window on a new object so that it can be named.
    std::function<void(const MarinerObjectHeader&)> showObjectInformation;
    // Route replication to the other station is on: a new route waits to be sent
    // (colour code 27) and the transfer count-down (10 s ticks) is set.
    std::function<bool()> routeReplication;
    std::function<void(int ticks)> setTransferCountdown;
    // The clock (Unix seconds); unset: the system clock.
    std::function<std::uint32_t()> now;
    // What the control keyboard's keypad types (0 chart commands .. 3 positions): the list
    // takes it for its positions while shown and gives the mode it found back.
    std::function<int()> keypadMode;
    std::function<void(int mode)> setKeypadMode;
    // Tells the officer why a typed position is not taken (a warning box).
    std::function<void(const std::string& text)> refuse;

    // Fills the grid with the points of the edited line or route and leaves one empty
    // row for a new point; the current row is the last point's.
    void FillGrid();
    // Stores the row last edited when a key was typed into it (the edited flag); true
    // when a point was written.
    bool StoreEditedPosition();

    // The store id the grid lists: the current route's or the edited line's; 0 none.
    static std::uint32_t EditedObjectId();
    static bool EditingRoute();

    // Called by the cell editor: a key typed into row `row` (Enter stores at once; an
    // arrow after typing stores before the cursor moves).
    void CellKeyTyped(int row, int column);
    bool Typed() const { return typed_; }
    // The entry of a cell ended (Enter, Right after typing, the hemisphere letter): a
    // latitude moves on to the row's longitude, a longitude stores the row and moves on to
    // the next row's latitude. What cannot be taken is said.
    void EndEntry(int row, int column);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend class PositionListDelegate;
    // Makes a cell the current one: the next key typed opens it.
    void MoveTo(int row, int column);
    // Says why the row's position is not taken.
    void Refuse(const std::string& text);
    PositionListDelegate* delegate_ = nullptr;
    int editedRow_ = -1;
    int editedColumn_ = -1;
    bool typed_ = false;
    bool edited_ = false;
    bool editorOpen_ = false;
    // What the grid was filled with: refilled when the object or its points change.
    std::uint32_t filledId_ = 0;
    int filledCount_ = -1;
    int refreshTimer_ = 0;
    int keypadBefore_ = -1;  // the keypad's mode when the list was shown; -1 none taken
};
