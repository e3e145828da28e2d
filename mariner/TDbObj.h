#pragma once
// The object selection window "Select by name/id": lists the stored tracks, routes or
// lines by name (or id) and length, and makes the one chosen the highlighted track, the
// current route (forward with OK, reversed with Retour) or the important line. The kind
// comes from StoreSelectKind when the window shows (1 tracks, 2 routes, 3 lines); once
// the list is filled it reads 101..103, and 0 after the window hid. The store's own
// operations stay with MarinerObjectStore: this window only lists, filters and selects.
// Created once at start, hidden. GUI thread only.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class MarinerObjectStore;
class QComboBox;
class QPushButton;
struct MarinerObjectHeader;

class TDbObj : public QDialog {
public:
    explicit TDbObj(QWidget* parent = nullptr);

    QComboBox* lbListObj = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Retour = nullptr;

    // The store listed and selected in; null lists nothing.
    MarinerObjectStore* store = nullptr;
    // The main window's part: the floating panels laid out again, the route tool buttons
    // (pick, add, delete) released, the current route recalculated into the route table.
    std::function<void()> arrangePanels;
    std::function<void()> releaseRouteButtons;
    std::function<void()> recalculateRoute;

    // The list line of a stored object: "%-30s%7.1f NM #%7d" with a name, else
    // "#%9d                    %7.1f NM". The length is the header's in 0.1 NM, or whole
    // NM for a route of colour code 30.
    static QString ListLine(const MarinerObjectHeader& header);
    // Fills the list with the stored objects of the window's kind, sorted; the kind then
    // reads 100 + kind.
    void FillList();

    // Opens the window for a kind (1 tracks, 2 routes, 3 lines) as the openers do: the
    // store's list kind and the chart pick that go with it; Retour only for routes and
    // only when `retourAllowed`.
    void Open(int kind, bool retourAllowed = true);

    // OK (withSender) and Retour (without): takes the chosen line, or with none restores
    // the route from before the selection.
    void OKClick(bool withSender = true);
    void RetourClick() { OKClick(false); }

    // The kind the window was opened for: 1 tracks, 2 routes, 3 lines; 0 none.
    int Kind() const { return kind_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lbListObjChange();
    int kind_ = 0;
};
