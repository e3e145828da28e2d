#pragma once
// The small stay-on-top window "Alarm list": every listed alarm, newest first, with its
// time, text and status, coloured by class and acknowledge state. A click on an alarm
// opens what it is about: the alerts window for a danger, the object inspector for a
// caution area, the target window for a target.
//
// The grid's header row is the table's header: grid row r (1 and up) is table row r - 1
// and shows element r - 1 of the window's copy of the list. GUI thread only.
#include <vector>

#include <QDialog>
#include <QString>

#include "alarms/TAlarm.h"

class QTableWidget;
class TAlarmDlg;

class TAlarmList : public QDialog {
    Q_OBJECT
    // The status words of the language in use; the language switch sets them by name.
    Q_PROPERTY(QString ActiveText MEMBER activeText_)
    Q_PROPERTY(QString NewText MEMBER newText_)
    Q_PROPERTY(QString RectifiedText MEMBER rectifiedText_)

public:
    explicit TAlarmList(QWidget* parent = nullptr);

    // The alerts window the danger alarms open (none: they open nothing).
    TAlarmDlg* AlertsWindow = nullptr;

    // Takes a fresh copy of the alarm manager's list into the grid and sizes the window:
    // at most a quarter of the main window high, and while shown, the height (and so the
    // top edge) it was shown with; the rows scroll within.
    void RefreshGrid();
    void FormShow();
    void FormHide();
    // A press at (x, y) in the grid's viewport pixels.
    void GridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    // Rows as the grid counts them: the header row plus at least one data row.
    int RowCount() const;
    // The alarm of grid row r (1 and up); null for the header and a spare row.
    const TAlarm* AlarmOfRow(int row) const;

    QTableWidget* Grid = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitGrid();
    // Sets the columns to their texts and returns the window width they need, at least
    // `held` (the width the shown list keeps).
    int FitColumns(int held);
    std::vector<TAlarm> alarms_;
    // The height the list took when it was shown; 0 while hidden.
    int heldHeight_ = 0;
    // The widest the list has been while shown; 0 while hidden.
    int heldWidth_ = 0;
    QString activeText_ = QStringLiteral("Active");
    QString newText_ = QStringLiteral("New");
    // A condition that is over but not yet acknowledged (the ship left a restricted area).
    QString rectifiedText_ = QStringLiteral("Rectified");
};
