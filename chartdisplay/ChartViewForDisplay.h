#pragma once
// What the chart display needs of a chart view (the main view and the mini-map view).
// The frame connects the real chart view at start-up; tests connect a fake.
// GUI thread only, except where a method says otherwise.
#include <cstdint>
#include <vector>

#include "frame/core/PlaneGeometry.h"
#include "platform/geodesy/Geodesy.h"

class QImage;
class QPainter;

// One colour of the chart palette, indexed like the S-52 colour tokens.
struct PaletteRgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// One scale level (usage band 0 Global .. 7 Plan) of the chart data at a position.
struct DisplayScaleLevel {
    int level = 0;
    std::uint32_t nativeScale = 0;  // scale denominator of the level's data
    bool hasData = false;
    bool worldDatabase = false;  // from the "World" or "Professional+" database
    bool rencDatabase = false;   // from the "KovireRENC" database
};

// Geographic rectangle of the client area (engine units).
struct ViewExtent {
    std::int32_t westLon = 0;
    std::int32_t southLat = 0;
    std::int32_t eastLon = 0;
    std::int32_t northLat = 0;
};

class IChartViewForDisplay {
public:
    virtual ~IChartViewForDisplay() = default;

    // The view has been initialised and can take scale and centre changes.
    virtual bool IsInitialised() const = 0;

    // Pixel of an engine position in the view; false when the view cannot convert.
    virtual bool PositionToPixel(const geodesy::UnitPoint& position, IntPoint& pixel) const = 0;
    // Engine position of a pixel; false when the view cannot convert.
    virtual bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& position) const = 0;

    // Current scale denominator, 0 when not ready.
    virtual float GetScale() const = 0;
    // Scale denominator of the picture on the screen: pixels convert with its positions
    // until the next picture is taken, whatever scale was asked for since.
    virtual float ShownScale() const { return GetScale(); }
    // Sets the scale (denominator clamped by the view to 1..500 000 000); `second` is a
    // second scale or 0. False when the view refused it.
    virtual bool SetScale(std::uint32_t denominator, std::uint32_t second) = 0;
    virtual void SetRotation(float degrees) = 0;
    // Centres on the position of a pixel; true only when the view moved.
    virtual bool CenterOnPixel(const IntPoint& pixel) = 0;
    // Bracket a group of changes; the outermost EndUpdate draws a new picture, reported
    // through the view's callback unless silent.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate(bool silent) = 0;

    // Paints the view's current chart picture (its front scene) through the painter,
    // whose device has the paint box's size.
    virtual void Paint(QPainter& painter) = 0;
    // The current picture itself, shared (no pixels copied), when it can be shown as it
    // is; false when it must be painted (the view composes something over it). The
    // picture taken or painted is the one shown: the conversions above are its own.
    virtual bool SharedPicture(QImage& /*picture*/) const { return false; }
    // A new picture as a copy of the frame's own (made off the GUI thread), taken over by
    // move, when one is waiting and the picture can be shown as it is; false otherwise
    // (taken already: the frame copies the shared picture). A view may start making the
    // copies only once asked.
    virtual bool TakePicture(QImage& /*picture*/) { return false; }
    // A buffer the frame no longer needs, for the view's next copy.
    virtual void ReturnPicture(QImage&& /*buffer*/) {}
    // Whether the current picture shows the view as it stands now (false while a change
    // of place, scale or colours waits for its drawing).
    virtual bool PictureIsCurrent() const { return true; }

    // The chart palette for index 0 day, 1 dusk, 2 night: RGB triples by S-52 token
    // number. Shorter than a token means that token is unknown (black).
    virtual std::vector<PaletteRgb> GetColourTable(int paletteIndex) const = 0;

    // Scale levels of the chart data at a position; false when the query failed.
    virtual bool GetScaleLevels(const geodesy::UnitPoint& position, std::vector<DisplayScaleLevel>& levels) const = 0;
    // 1 overscale, 0 equal or unknown, -1 display smaller than the chart's scale.
    virtual int CompareScaleWithChartAt(const geodesy::UnitPoint& position) const = 0;
    virtual int CompareScaleWithVisibleData() const = 0;

    // Client rectangle as a geographic rectangle; false when the view is not ready.
    virtual bool ScreenRectToGeo(ViewExtent& extent) const = 0;

    // Binds the view to its paint box with the given cursor number.
    virtual void AttachPaintBox(int cursorNumber) = 0;

    // --- scale and scroll commands of the main window (by default the view cannot) ----
    // Centres on a position (engine units); true only when the view moved.
    virtual bool CenterOnPosition(const geodesy::UnitPoint& /*position*/) { return false; }
    // Reference pixel density (1.0, 1.0: the scale is true on this screen); false when
    // the view refused it.
    virtual bool SetReferenceDensity(double /*x*/, double /*y*/) { return false; }
    // Sets the scale of the chart dataset at the view centre; the new scale, 0 when none.
    virtual std::uint32_t ZoomToDatasetScale() { return 0; }
};

// A view that only lends a projection: ready, converting positions to pixels as a
// subclass says, no picture, no palette, no chart data, and refusing every change. Tools,
// benchmarks and tests that draw overlays without a chart derive from it.
class ProjectionOnlyView : public IChartViewForDisplay {
public:
    bool IsInitialised() const override { return true; }
    bool PixelToPosition(const IntPoint&, geodesy::UnitPoint&) const override { return false; }
    float GetScale() const override { return 0.0f; }
    bool SetScale(std::uint32_t, std::uint32_t) override { return false; }
    void SetRotation(float) override {}
    bool CenterOnPixel(const IntPoint&) override { return false; }
    void BeginUpdate() override {}
    void EndUpdate(bool) override {}
    void Paint(QPainter&) override {}
    std::vector<PaletteRgb> GetColourTable(int) const override { return {}; }
    bool GetScaleLevels(const geodesy::UnitPoint&, std::vector<DisplayScaleLevel>&) const override { return false; }
    int CompareScaleWithChartAt(const geodesy::UnitPoint&) const override { return 0; }
    int CompareScaleWithVisibleData() const override { return 0; }
    bool ScreenRectToGeo(ViewExtent&) const override { return false; }
    void AttachPaintBox(int) override {}
};
