#pragma once
// What the officer must see stays in sight: the alarm windows (the alarm list and the
// anti-grounding alerts window) above every other window of the program, and no window
// of the program over them, over the side panel, the alarm banner or the monitoring box;
// the alerts window stands on the alarm list when both are shown.
// A window shown, moved or grown over one of them gives way: it moves beside them (to
// their left) or above them, or, when there is no room for it there, it shrinks to the
// room left; one lifted over the own ship goes where the chart leaves the ship in sight,
// where it has such a place. An alarm window or a side control that appears or grows
// makes the shown windows give way in turn. The route table, the NAVTEX window and the weather panel
// stand on each other at the chart's left edge (BottomLeftStack.h); the windows that open
// over the chart with no place of their own (the tracks, the symbols, the legend, the route
// table's keys) stand where they cover no other window when the chart has room for them;
// one whose rows or controls scroll (the tracks, the legend) takes the largest free room
// when the chart has none for its whole size, and the others lie over no other window's
// controls where the chart has such a place. GUI thread only.
#include <optional>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QWidget;

// The top-left corner at which a frame of `size` lies inside `room`, clear of every
// rectangle of `kept` and over as little of `others` as the room allows, the nearest to
// `wanted` among equals (all in screen pixels); none when no place inside the room keeps
// clear of `kept`.
std::optional<QPoint> FreePlace(QSize size, const QRect& room, const std::vector<QRect>& kept,
                                const std::vector<QRect>& others, QPoint wanted);

// The largest rectangle inside `room` that lies clear of every rectangle of `kept` and
// `others` and is at least `least` in size; none when the room has no such place.
std::optional<QRect> FreeRoom(QSize least, const QRect& room, const std::vector<QRect>& kept,
                              const std::vector<QRect>& others);

class WindowsInSight : public QObject {
public:
    // Watches every window of the application; `mainWindow` is the one whose side panel,
    // banner and monitoring box are kept in sight.
    explicit WindowsInSight(QWidget* mainWindow);
    ~WindowsInSight() override;

    // Makes every shown window give way where it covers a protected place.
    void KeepAllClear();
    // Makes `window` give way; true when it lies clear of every protected place afterwards.
    bool KeepClear(QWidget* window);

    // The places no window may cover (screen pixels): the shown alarm windows' frames,
    // the side panel, the banner and the monitoring box.
    std::vector<QRect> ProtectedPlaces() const;
    // The bars at the chart's left edge (route, symbols, lines) while shown: a window gives
    // way to their right.
    std::vector<QRect> LeftBars() const;
    // The alarm windows that stay above all others.
    static std::vector<QWidget*> AlarmWindows();
    // Brings `mainWindow` to the front with the program's shown windows above it in the
    // order they stand among themselves (the one in use stays on top of them), the alarm
    // windows on top: with no window manager to keep them above their owner, raising the
    // main window alone would hide them behind it.
    static void BringForward(QWidget* mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool GivesWay(const QWidget* window) const;
    // Moves a window that opens in the chart's middle off the other shown windows and the
    // own ship; the pointer inside it goes with it.
    void StandClearOfOthers(QWidget* window);
    void PlaceClearOfOthers(QWidget* window);
    bool IsProtectedControl(const QObject* object) const;
    // Where a window put at `frame` over the own ship stands instead, clear of `kept` and
    // the ship, in the chart; none when it leaves the ship in sight or the chart has no
    // such place.
    std::optional<QPoint> AwayFromOwnShip(const QWidget* w, const QRect& frame, const std::vector<QRect>& kept) const;
    // Moves the weather panel, where it lies over the own ship, the monitored leg ahead or
    // another open window, to where the chart leaves them in sight, clear of `kept`: over
    // no other window where the chart has such a place, else over as little of them as it
    // can, clear of the ship.
    void PlaceWeatherPanel(QWidget* w, const std::vector<QRect>& kept);
    // A window at the chart's foot over the own ship gives up height (its foot stays), no
    // lower than its least, so that the ship stays in sight above it.
    void ShortenOffOwnShip(QWidget* w);
    // The anti-grounding alerts window stands on the alarm list while both are shown: the
    // list keeps the chart's bottom right corner, and neither hides the other's rows. One
    // that left the chart, or grew over the ship or the leg ahead, is placed anew.
    void StackAlarmWindows();

    QPointer<QWidget> main_;
    bool busy_ = false;
    bool alertsResized_ = false;  // the alerts window's own size changed: it is placed anew
};
