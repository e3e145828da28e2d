#pragma once
// The "Docking conning" window: a skinned, borderless instrument panel for manoeuvring
// in harbour (heading, rate of turn, speed ahead or astern, transverse speeds at bow and
// stern with direction arrows, wind). Its shape is the opaque part of the region picture
// of the skin archive; it floats over the chart, always on top, shown and hidden by the
// main window's Conning button. The values it shows are computed by the display tick
// (ConningComputations.h) whether it shows or not. Created once at start; GUI thread
// only. What it needs of the main window comes through DockingWindowHooks, so the window
// can be tested alone.
#include <array>
#include <filesystem>
#include <functional>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include "sensors/ConningComputations.h"
#include "sensors/OutlineDrag.h"

class AngularGauge;
class LedArrow;
class QLabel;
class ValueDisplay;
class WindArrow;

// Set by the main window at start; unset entries do nothing (or give the default said).
struct DockingWindowLinks {
    // The main window's frame in screen pixels; the window shows at its bottom left.
    std::function<QRect()> mainWindowFrame;
    std::function<void()> arrangeFloatingPanels;
    // The window was hidden: the Conning button is released.
    std::function<void()> releaseConningButton;
    // A key the window does not handle goes to the main window's key handler.
    std::function<void(QKeyEvent*)> forwardKey;
    // The station's colour scheme: 0 day, 1 dusk, 2 night (unset: day).
    std::function<int()> colourScheme;
    std::function<DockingDragCanvas()> dragCanvas;
    // The colour scheme's inactive-caption colour (the arrows while off) and caption-text
    // colour (the gauge's ticks); unset: the window palette's nearest roles.
    std::function<QColor()> inactiveCaptionColour;
    std::function<QColor()> captionTextColour;
};
extern DockingWindowLinks DockingWindowHooks;

// The skin archive of the program folder.
std::filesystem::path ConningSkinArchive();

// The region of every pixel of `bitmap` whose colour is not within `tolerance` of
// `transparent` in each channel, built row by row from runs of such pixels.
QRegion RegionFromBitmap(const QImage& bitmap, QRgb transparent, int tolerance);

class TDockingForm : public QDialog {
public:
    explicit TDockingForm(QWidget* parent = nullptr);

    // The display part of the conning update, only while the window is visible: the
    // readouts, arrows, gauge and wind from the own-ship state.
    void Update();

    void sArrowClick();
    void iLabel2Click();
    void iWindClick();

    // The skin picture and colours for the station's colour scheme.
    void LoadSkin();
    // Red, green and yellow from the level (0..10); colours of readouts, arrows and ticks.
    void SetSkinColours(int level);
    // Colour of the labels and of the gauge's captions.
    void SetLabelColour(const QColor& colour);
    // The wind arrow picture of the current strength index and colour scheme.
    void LoadWindArrowPicture();
    // The window's shape from a region picture of the archive; false (the shape left as
    // it was) when the picture is missing or unreadable.
    bool BuildWindowRegion(const std::filesystem::path& archive, const char* pictureName);

    // State, for the main window and tests.
    int WindArrowIndex() const { return windArrowIndex_; }
    bool RelativeWind() const { return relativeWind_; }
    WindUnit Unit() const { return windUnit_; }
    const QColor& SkinRed() const { return red_; }
    const QColor& SkinGreen() const { return green_; }
    const QColor& SkinYellow() const { return yellow_; }
    const QRegion& WindowRegion() const { return region_; }
    // The scheme whose skin is loaded, -1 none yet.
    int SkinScheme() const { return skinScheme_; }
    // The outline a drag last drew, in chart paint box pixels (null when none shows).
    const QRect& DragOutline() const { return drag_.Outline(); }

    QLabel* imgCentre;
    ValueDisplay* iHdt;
    ValueDisplay* iRot;
    AngularGauge* sRot;
    ValueDisplay* iSog;
    ValueDisplay* iTransBow;
    ValueDisplay* iTransStern;
    LedArrow* iLedForward;
    LedArrow* iLedBackward;
    LedArrow* iLedStbdBow;
    LedArrow* iLedPortBow;
    LedArrow* iLedStbdStern;
    LedArrow* iLedPortStern;
    WindArrow* sArrow;
    ValueDisplay* iWind;
    QLabel* iLabel1;
    QLabel* iLabel2;
    // The group captions beside the speed and the bow and stern thrust readouts, worded
    // by the language file.
    QLabel* lbSpeed;
    QLabel* lbBow;
    QLabel* lbStern;
    // The wind arrow pictures: day from 0, dusk from 8, night from 16 (null where the
    // archive has none).
    std::vector<QImage> ImageList;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void imgCentreMouseDown(const QPoint& global);
    void imgCentreMouseMove(const QPoint& global);
    void imgCentreMouseUp(const QPoint& global);
    // Puts back the chart under the outline last drawn and clears it.
    void EraseDragOutline(const DockingDragCanvas& canvas);
    int CurrentScheme() const;
    void LoadImageList(const std::filesystem::path& archive);
    void ShowWindUnit();

    int windArrowIndex_ = -1;
    bool relativeWind_ = false;
    WindUnit windUnit_ = WindUnit::MetresPerSecond;
    QColor red_, green_, yellow_;
    int skinLevel_ = 10;
    bool built_ = false;  // every control exists
    QRegion region_;
    bool regionBuilt_ = false;
    int skinScheme_ = -1;

    OutlineDrag drag_{
        [] { return DockingWindowHooks.dragCanvas ? DockingWindowHooks.dragCanvas() : DockingDragCanvas{}; }};
};
