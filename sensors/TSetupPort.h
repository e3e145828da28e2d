#pragma once
// The sensor status window "Nmea data inputs": for the first 15 sensor slots the port
// and sentence feeding the slot, its description and whether data arrives; the choice
// of the primary position and whether both positions are drawn. A stay-on-top window
// created once at start, shown and hidden by the main window's "Nmea input status"
// button; while visible the one-second supervision calls Update. GUI thread only. What
// it needs of the main window comes through SensorStatusHooks.
#include <functional>
#include <string>

#include <QDialog>
#include <QRect>

class QCheckBox;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTableWidget;

// Set by the main window at start; unset entries do nothing.
struct SensorStatusLinks {
    // The main window's frame (global coordinates) and the width of its map panel; false
    // when there is none (the window then stays where it is).
    std::function<bool(QRect& mainWindow, int& mapPanelWidth)> mainWindowFrame;
    // The window was hidden: the main window's "Nmea input status" button goes up.
    std::function<void()> windowHidden;
    // A key other than Escape, for the main window's key handler; returns true when the
    // main window consumed it.
    std::function<bool(QKeyEvent* event)> passKey;
    // "ship_pos2_show" changed: the chart's own-ship display follows it.
    std::function<void()> bothPositionsChanged;
};
extern SensorStatusLinks SensorStatusHooks;

// The "port" text of a sensor slot's port value: " ---" for 0, "COM n" for 1..12,
// "IP n" for the network inputs 13..16 (n = port - 12); "" for anything else.
std::string SensorPortText(int port);
// The "id" text of grid row `row` (1..15) for the sentence code of its slot: the
// sentence name of the code for the position, course, heading, speed-log and depth
// rows ("" for a code that is not one of that kind), the fixed name of the others.
std::string SensorSentenceText(int row, int code);
// The "status" text of an alive counter: "OK !" when 1 or more, else "no data".
std::string SensorStatusText(int counter);

class TSetupPort : public QDialog {
public:
    explicit TSetupPort(QWidget* parent = nullptr);

    static constexpr int kRows = 15;  // sensor slots 0..14, grid rows 1..15
    enum Column { kColSensor, kColPort, kColId, kColDescription, kColStatus };

    // The status column from the alive counters, and whether the position choice is
    // open (both position counters 0 or more).
    void Update();
    void cbPosChange();
    void ckBothClick();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormShow();
    // The primary position choice, greyed while a position has no data, reads in the
    // colour scheme in use.
    void ColourPositionChoice();
    // Escape hides; any other key goes to the main window. True when consumed.
    bool FormKeyDown(QKeyEvent* event);

    QFrame* Panel1 = nullptr;
    QTableWidget* SensorGrid = nullptr;
    QLabel* tx1 = nullptr;
    QComboBox* cbPos = nullptr;
    QLabel* tx2 = nullptr;
    QCheckBox* ckBoth = nullptr;
    QPushButton* Button1 = nullptr;
    bool filling_ = false;
    bool colouring_ = false;
};
