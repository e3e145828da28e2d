#pragma once
// The AIS data window "Ais data": browses the AIS station file by name, MMSI, IMO number
// or call sign, and starts a replay of the day on which the shown station was last
// stored, so that the navigator sees where it was. Created once at start, shown and
// hidden by the main window's "Query ais database" button; GUI thread only. What it
// needs of the main window and the replay comes through AisDataWindowHooks, so the
// window can be tested alone.
#include <cstdint>
#include <functional>

#include <QDateTime>
#include <QDialog>
#include <QRect>

#include "sensors/AisStationFile.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Set by the main window (and later by the replay window); unset entries do nothing.
struct AisDataWindowLinks {
    // The main window's frame in screen coordinates and the width of its main panel; false
    // when there is none (the window then opens where it is).
    std::function<bool(QRect& mainWindow, int& mainPanelWidth)> mainWindowFrame;
    // The window was hidden: the main window releases its AIS data button.
    std::function<void()> windowHidden;
    // A station was found: the replay centres the chart on it when it finds it.
    std::function<void(std::int32_t mmsi)> stationForReplay;
    // The navigator asked for the replay of the shown station: replay mode, the replay
    // window's date and time set to `time` (local), the replay started looking for `mmsi`.
    std::function<void(const QDateTime& time, std::int32_t mmsi)> startReplay;
    // ClockSeconds; unset: the system clock.
    std::function<std::int32_t()> now;
};
extern AisDataWindowLinks AisDataWindowHooks;

// The caption of a stored station's time: "dd.MM.yyyy  HH:mm", whatever the system's
// locale.
QString StoredTimeCaption(const QDateTime& time);

class TAisDbDlg : public QDialog {
public:
    explicit TAisDbDlg(QWidget* parent = nullptr);

    static constexpr int kClientWidth = 218;
    static constexpr int kClientHeight = 156;

    // Search up (towards higher keys) or down in the current index.
    void udSeekChangingEx(bool up);
    // Enter, Up, Down, Left and Right of the window; false for any other key.
    bool FormKeyDown(int key);
    void btnShowClick();
    void edNameClick();
    void edMmsiClick();
    void edImoClick();
    void edCallClick();
    // The navigator typed in a field: the next search starts from what the current
    // field holds.
    void edNameKeyDown();
    void edMmsiKeyDown();
    void edImoKeyDown();
    void edCallKeyDown();

    // The index searched (kAisNameIndex .. kAisCallSignIndex) and its field.
    int SearchIndex() const { return searchIndex_; }
    QLineEdit* SearchField() const;
    bool Typed() const { return typed_; }
    // The station shown, 0 none (nothing found yet, or the last search found nothing).
    std::int32_t ShownMmsi() const { return shownMmsi_; }
    const QDateTime& ShownTime() const { return shownTime_; }

    QLineEdit* edName;
    QLineEdit* edMmsi;
    QLineEdit* edImo;
    QLineEdit* edCall;
    QLabel* lbMmsi;
    QLabel* lbImo;
    QLabel* lbCall;
    QPushButton* btnShow;
    QSpinBox* udSeek;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormHide();
    void SetSearchIndex(int index);
    void ShowStation(const AisStaticRecord& record);
    void ShowNotFound();

    AisStationFile stations_;
    int searchIndex_;
    bool typed_ = false;
    std::int32_t shownMmsi_ = 0;
    QDateTime shownTime_;
    int seekPosition_ = 0;   // udSeek's value, to tell its direction of change
    bool stepping_ = false;  // udSeek moved by the Up key: no second search
};
