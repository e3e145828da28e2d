#pragma once
// The NAVTEX window: the received messages of the ring, newest first, filtered by
// message type, frequency, station and read state; a clicked message opens in the text
// box, where it can be kept listed or the chart moved to its position. Created once at
// start and shown or hidden by the main window's NAVTEX button; GUI thread only. What
// it needs of the main window comes through NavtexWindowHooks.
#include <functional>
#include <string>

#include <QColor>
#include <QDialog>
#include <QRect>

#include "platform/geodesy/Geodesy.h"

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// Set by the main window at start; unset entries do nothing.
struct NavtexWindowLinks {
    // The overlays are to be redrawn (the chart shows the listed messages).
    std::function<void()> redraw;
    std::function<void()> arrangeFloatingPanels;
    // The window was hidden: the main window's NAVTEX button goes up.
    std::function<void()> windowHidden;
    // Where the window is placed on showing: its bottom edge, left edge and width are
    // those of the returned rectangle (global coordinates). False: left where it is.
    std::function<bool(QRect& area)> placement;
    // "Chart": the Auto button goes up and the main chart is centred on the position.
    std::function<void(const geodesy::UnitPoint& position)> centreChartOn;
    // Text colour of kept messages (overlay colour 2).
    std::function<QColor()> keptColour;
};
extern NavtexWindowLinks NavtexWindowHooks;

class TNavtexDlg : public QDialog {
public:
    explicit TNavtexDlg(QWidget* parent = nullptr);
    ~TNavtexDlg() override;

    // Grid columns; the last one is hidden and holds the ring index of the row.
    enum Column { kColId, kColCode, kColCountry, kColStation, kColTime, kColFreq, kColMessage, kColRingIndex };

    // Selects the stations and fills the grid from the ring.
    void RebuildList();
    // A click on grid row `row` (0 = newest listed message): opens its message, or
    // closes it when it is the open one.
    void GridMouseDown(int row);
    void Memo1Click();
    void cklSelTypeClickCheck();
    void cklSelXmClickCheck();
    void ckAllClick();
    void btnKeepClick();
    void btnChartClick();
    // The chart's NAVTEX marker click: opens the listed message with this code; false
    // when the list has no such row.
    bool OpenMessageByCode(const std::string& code);

    // Ring index of the open message, -1 none.
    int OpenIndex() const { return openIndex_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormShow();
    void FormHide();
    void CloseMessage();
    void LayOut();
    void Redraw();
    int RingIndexOfRow(int row) const;
    static std::int32_t CheckedBits(const QListWidget* list);
    static void SetCheckedBits(QListWidget* list, std::int32_t bits);

    QTableWidget* Grid = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QListWidget* cklSelType = nullptr;
    QListWidget* cklSelXm = nullptr;
    QCheckBox* ckAll = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnKeep = nullptr;
    QPushButton* btnChart = nullptr;
    int openIndex_ = -1;
    bool filling_ = false;  // the filter lists are set by the program, not clicked
};

// The grid's "Time" text: the receive time (days since 30 December 1899) less
// `timeZone` x 10 minutes, "dd/mm hh:nn"; empty for 0.
std::string NavtexTimeText(double receiveTime, int timeZone);
