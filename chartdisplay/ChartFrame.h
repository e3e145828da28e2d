#pragma once
// The main chart window's layers over the chart picture: the chart bitmap (the chart
// view's picture plus the static overlay layer) and the frame bitmap (the chart bitmap
// plus the dynamic items of the last frame), the frame composition of every display
// tick, and the copy of only the changed rectangle to the chart paint box.
//
// Both bitmaps have one pixel format (ARGB32 premultiplied) so that composing a frame
// converts nothing. Everything here runs on the GUI thread. The frame lock (when
// installed) is held while a frame is composed; the copy to the screen is an update()
// of the changed rectangle after the lock is left, painted by ChartPaintBox.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "chartdisplay/AutoFollow.h"
#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayPainter.h"
#include "frame/core/NavigationMath.h"

class SymbolBitmap;

constexpr QImage::Format kFrameFormat = QImage::Format_ARGB32_Premultiplied;

// Own-ship values the frame draws, copied from the own-ship state by the frame before
// each composition (the chart display does not read the sensors' globals itself).
struct OwnShipForDisplay {
    geodesy::UnitPoint position1;   // engine units
    float cog1 = 0.0f;              // degrees
    float sog1 = 0.0f;              // knots
    float heading1 = 0.0f;          // degrees
    std::int32_t headingFresh = 0;  // > 0 while the heading is fresh
    float rateOfTurn = 0.0f;        // degrees per minute
    float courseUsed = 0.0f;        // heading when fresh, else COG
    geodesy::UnitPoint position2;   // 0, 0 = none
    bool position2Valid = false;
    std::int32_t position2Timeout = -1;  // alive counter of position 2 (negative = lost)
    float bearingLineValue = 0.0f;       // direction-finder bearing relative to the heading
    std::int32_t bearingLineFresh = 0;
    float radarCursorBearing = 0.0f;       // degrees true
    std::int32_t radarCursorRange100 = 0;  // 0.01 NM
    geodesy::UnitPoint radarAntenna;       // engine units
};

// An EBL (value: bearing, degrees true) or VRM (value: range, NM) with its origin.
struct BearingRangeMarker {
    bool visible = false;  // its panel is shown
    bool offset = false;   // starts at `origin` instead of the own ship
    geodesy::UnitPoint origin;
    IntPoint originPixel;  // refreshed from origin by the static layer
    float value = 0.0f;
};

// Tool states and options of the main window that the frame items read.
struct FrameItemState {
    // Bearing tool.
    bool bearingBtnDown = false;
    bool bearingOriginSet = false;
    bool bearingEndFixed = false;
    geodesy::UnitPoint anchorPos;  // FAnchorPos
    IntPoint anchorPixel;          // FAnchorPixel
    geodesy::UnitPoint secondPos;  // FSecondPos
    IntPoint secondPixel;          // FSecondPixel
    geodesy::UnitPoint cursorPos;  // FCursorPos
    std::string crossText;         // edit edCross (4 characters read); emptied when above 360
    int lopPickSlot = 0;           // LopPickSlot
    // EBL 1, 2 and VRM 1, 2.
    std::array<BearingRangeMarker, 2> ebl;
    std::array<BearingRangeMarker, 2> vrm;
    // Camera control.
    bool flirChecked = false;
    IntPoint cameraAimPixel;
    // 3D view mark: the 3D viewer's cursor while the user 3D view is on; none otherwise.
    std::optional<geodesy::UnitPoint> view3DMark;
    // Place-name mark.
    bool placeNameMarkOn = false;
    IntPoint placeNameMarkPixel;
    // Own ship.
    bool ownPositionKnown = false;
    bool showBothPositions = false;  // ship_pos2_show
    bool shipOutline = false;        // ckShipoutline
    bool shipSign = false;           // ckShipsign
    bool curvedVector = false;       // ckCurvedVector
    bool radarPanelVisible = false;  // pnRadar
    float vectorTimeMinutes = 6.0f;
    float shipLengthM = 0.0f;  // the two ship-length settings added (metres)
    ShipOffsets offsets;       // outline corners from the reference position
    // Look-ahead area: shown when sog1 >= 1 kn and the look-ahead has reported.
    bool lookAheadReported = false;
    std::array<geodesy::UnitPoint, 5> lookAheadArea{};
    // Lines of position of the calculator (frame set 6..11); may be null.
    LinesOfPosition* linesOfPosition = nullptr;
    // The line being edited while one of its points is held: its points' pixels, the
    // held one at the pointer; empty otherwise.
    std::vector<IntPoint> editedLine;
    // Written by the frame.
    geodesy::UnitPoint vectorEndPos;  // FVectorEndPos
};

// The items of each frame, in drawing order: each later item covers the earlier ones.
// The frame draws them in the order of this enumeration.
enum class FrameItem {
    BearingToolGeometry,  // where the bearing tool's line runs (nothing drawn yet)
    BearingReadout,       // the bearing and distance readouts (nothing drawn)
    OwnVectorEnd,         // the end of the own vector (nothing drawn)
    BearingTool,
    DirectionFinderLine,
    CameraLine,
    BearingLines,     // EBL 1 dotted, EBL 2 dashed
    RangeRings,       // VRM 1 dotted, VRM 2 dashed
    LinesOfPosition,  // those of the calculator
    EditingTools,     // route, line, shape and symbol editing; the route-draft restriction
    View3DMark,
    PlaceNameMark,
    // From here up to the picked object's label an item needs a known own position.
    LivePastTrack,
    SurveyLines,  // the survey system's lines and polygons
    Lights,       // light flashes, then the label of the light under the pointer
    Targets,      // with CPA evaluation and target alarms
    LookAheadArea,
    OwnShip,  // the second position, then the own ship
    RadarCursor,
    PickedObjectLabel,  // the name of the stored object under the pointer
    WeatherValues,      // the forecast values at the pointer
};
inline constexpr int kFrameItemCount = static_cast<int>(FrameItem::WeatherValues) + 1;
inline constexpr FrameItem kFirstItemNeedingOwnPosition = FrameItem::LivePastTrack;

// Frame items that belong to other subsystems (targets, stored objects, weather,
// lights, route editing, past track). Each is called at its place in the drawing order
// and grows the redraw bounds itself. Default: nothing drawn.
class IFrameItemHooks {
public:
    virtual ~IFrameItemHooks() = default;
    virtual void PastTrackStep(OverlayPainter&) {}                        // with new data, before the items
    virtual void BearingReadout() {}                                      // FrameItem::BearingReadout
    virtual void EditingItems(OverlayPainter&, bool /*newData*/) {}       // FrameItem::EditingTools
    virtual void LivePastTrack(OverlayPainter&, bool /*newData*/) {}      // FrameItem::LivePastTrack
    virtual void SurveyItems(OverlayPainter&, bool /*newData*/) {}        // FrameItem::SurveyLines
    virtual void LightItems(OverlayPainter&, bool /*newData*/) {}         // FrameItem::Lights
    virtual void Targets(OverlayPainter&, bool /*newData*/) {}            // FrameItem::Targets
    virtual void PickedObjectLabel(OverlayPainter&, bool /*newData*/) {}  // FrameItem::PickedObjectLabel
    virtual void WeatherValues(OverlayPainter&) {}                        // FrameItem::WeatherValues
};

// What one display tick did (for the caller's bookkeeping and for tests).
struct DisplayTickResult {
    int picturesRendered = 0;
    int framesComposed = 0;
    bool viewMoved = false;
};

class ChartFrame {
public:
    explicit ChartFrame(QSize size = QSize());

    // Both bitmaps get the paint box's size; the chart picture must be taken again. Until
    // it is, the last one is shown where it still lies, and the next display tick draws
    // the items on it.
    void Resize(QSize size);
    QSize Size() const { return chartBitmap_.size(); }
    const QImage& ChartBitmap() const { return chartBitmap_; }
    const QImage& FrameBitmap() const { return frameBitmap_; }
    // Drawing on the chart bitmap changes what the next frame must put back everywhere.
    QImage& ChartBitmapForDrawing() {
        wholeFrameStale_ = true;
        return chartBitmap_;
    }
    // Drawing straight onto the frame between two frames (the flashing lights): what is
    // drawn stays until a frame puts the chart bitmap back there.
    QImage& FrameBitmapForDrawing() { return frameBitmap_; }

    // Connections made by the frame at start-up (tests connect fakes).
    void SetMainView(IChartViewForDisplay* view) {
        if (view != view_) taken_ = QImage();
        view_ = view;
    }
    IChartViewForDisplay* MainView() const { return view_; }
    void SetSymbolBitmap(const SymbolBitmap* symbols) { symbols_ = symbols; }
    // The static overlay layer, drawn on the chart bitmap after each chart picture.
    // `needed`, when given, says whether the layer has anything to draw: without it the
    // chart bitmap stays the view's shared picture and no pixels are copied.
    void SetStaticLayer(std::function<void(QPainter&)> layer, std::function<bool()> needed = {}) {
        staticLayer_ = std::move(layer);
        staticLayerNeeded_ = std::move(needed);
    }
    void SetHooks(IFrameItemHooks* hooks) { hooks_ = hooks; }
    // The widget the changed rectangles are copied to; may be null.
    void SetPaintBox(QWidget* box) { paintBox_ = box; }
    // The frame lock shared with the chart views' teardown; may be null.
    void SetFrameLock(std::recursive_mutex* lock) { frameLock_ = lock; }

    // Takes the main view's newest picture for the next RenderChartPicture (the copy made
    // for the frame, else the view's shared picture), so that the view's conversions are
    // this picture's while the take-over works out the extent, scale and lights: a newer
    // picture finished meanwhile waits for the next take-over. False when there is none
    // to take (the picture is painted then).
    bool TakeChartPicture();
    // Takes the main view's picture into the chart bitmap (the one TakeChartPicture took,
    // else shared with the view when it can be shown as it is, else painted) and draws the
    // static layer; false (nothing done) before start-up has completed.
    bool RenderChartPicture();
    // The static layer (clears OverlayRedrawPending first).
    void DrawChartOverlays(QPainter& painter);
    // Composes one frame and copies the changed rectangle to the paint box; returns that
    // rectangle (empty when nothing was composed).
    QRect ComposeChartFrame(bool newData);

    // The display tick's picture and overlay steps, in their order. `ownShipMoved`: new
    // own-ship data has been taken in. `takeOverPicture` refreshes the view-dependent
    // values of the frame (client rectangle, scale, pixels) when a picture arrives.
    DisplayTickResult RunDisplayTick(bool ownShipMoved, const std::function<void()>& takeOverPicture = {});

    // OwnShipPixel from own position 1.
    void RefreshOwnShipPixel();

    // Fields of the main window used by the composition.
    OwnShipForDisplay ownShip;
    FrameItemState items;
    AutoFollowState autoFollow;
    AutoFollowInputs autoFollowInputs;  // the frame keeps the settings part up to date
    float scaleDenominator = 0.0f;      // FScaleDenominator
    int scaleStep = 16;                 // FScaleStep
    float chartRotation = 0.0f;         // FChartRotation
    int dispModeEntry = 0;              // chart orientation box
    char radarRotationLetter = 'N';
    int presMode = 0;
    QRect clientRect;  // FClientRect

    RedrawRect lastCopyRect;  // the rectangle copied by the last frame

private:
    OverlayContext FrameContext() const;
    void DrawDynamicItems(QPainter& painter, bool newData);
    void DrawOwnShip(OverlayPainter& op, QPainter& painter, bool newData);
    void DrawOwnCourseVector(OverlayPainter& op, QPainter& painter);
    IntPoint Pixel(const geodesy::UnitPoint& position) const;
    // Makes the chart bitmap a buffer of the frame's own of `size` (the last one or the
    // spare when either fits); true when it is a new one.
    bool OwnChartBuffer(const QSize& size);
    // The view's newest picture of the chart bitmap's size and format: its copy for the
    // frame (`own`), else its shared picture; false when it has none to give.
    bool TakeFromView(QImage& picture, bool& own) const;

    QImage chartBitmap_;
    // The frame's own chart buffer while the chart bitmap is the view's picture itself:
    // a new picture that needs the static layer is copied into it, not into fresh memory.
    QImage spareChartBitmap_;
    QImage frameBitmap_;
    // The picture TakeChartPicture took, until RenderChartPicture shows it; `ownTaken_`:
    // a copy for the frame alone (else the view's shared picture).
    QImage taken_;
    bool ownTaken_ = false;
    IChartViewForDisplay* view_ = nullptr;
    const SymbolBitmap* symbols_ = nullptr;
    std::function<void(QPainter&)> staticLayer_;
    std::function<bool()> staticLayerNeeded_;
    IFrameItemHooks* hooks_ = nullptr;
    QWidget* paintBox_ = nullptr;
    std::recursive_mutex* frameLock_ = nullptr;
    // Where the last frame drew its items (frame bitmap pixels); the next frame copies the
    // chart bitmap back only there. wholeFrameStale_: the chart bitmap changed since the
    // last frame (new picture, resize, drawn on), so the next frame copies all of it.
    QRect itemsRect_;
    bool wholeFrameStale_ = true;
    // The chart bitmap holds the last picture (with its static layer) moved over a resize.
    bool provisionalPicture_ = false;
    // A resize left the frame without its items.
    bool composePending_ = false;
};

// The chart paint box: paints the frame bitmap's damaged part; nothing while
// ChartPaintSuspended.
class ChartPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit ChartPaintBox(const ChartFrame& frame, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ChartFrame& frame_;
};

// A dashed arc written straight into the pixel rows of `image`: the curved own-ship
// vector. (x, y) is where travel starts; clockwise for a turn to starboard; a1, a2 the
// arc's bounds (degrees); radius in pixels.
void DrawArcOnScanlines(QImage& image, int x, int y, bool counterClockwise, int width, QRgb colour, double a1,
                        double a2, int radius);
