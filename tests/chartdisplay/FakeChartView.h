/*
 * Lets display code run without a chart engine: a test sets the public fields, the overrides
 * answer from them, and requests to change the view are recorded but not acted on. SetScale
 * therefore leaves GetScale as it was, and CenterOnPixel does not move `centre`. A test that needs
 * the view to follow has to set the fields itself, or override the projection in a subclass.
 */
#pragma once
// A chart view for tests: a plain linear projection (engine units per pixel) around a
// centre, a uniform grey picture, and counters of the calls that change the view.
#include <QPainter>

#include "chartdisplay/ChartViewForDisplay.h"

class FakeChartView : public IChartViewForDisplay {
public:
    geodesy::UnitPoint centre{0, 0};
    IntPoint centrePixel{400, 300};
    double unitsPerPixel = 1000.0;
    bool initialised = true;
    float scale = 50000.0f;
    float shownScale = 0.0f;  // the picture on the screen's scale; 0: the view's own
    // What SetScale answers; false plays a view that refuses the scale.
    bool acceptScale = true;
    std::uint32_t lastScale = 0, lastSecondScale = 0;
    int setScaleCalls = 0;
    int centerCalls = 0;
    IntPoint lastCentredPixel;
    // Stays -1 until SetRotation is called, so a rotation to 0 can be told from no call at all.
    float lastRotation = -1.0f;
    int paintCalls = 0;
    int attachedCursor = -1;
    std::vector<PaletteRgb> colours;
    std::vector<DisplayScaleLevel> levels;
    ViewExtent extent;

    bool IsInitialised() const override { return initialised; }
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        // The difference is taken in double because two 32-bit positions can lie further apart
        // than an int32 holds. The result is cut towards zero: 2500 units east at 1000 units per
        // pixel is 2 px, so x = 402.
        pixel.x = centrePixel.x + static_cast<std::int32_t>((static_cast<double>(p.lon) - centre.lon) / unitsPerPixel);
        // Pixel rows count downwards and latitudes upwards, hence the minus.
        pixel.y = centrePixel.y - static_cast<std::int32_t>((static_cast<double>(p.lat) - centre.lat) / unitsPerPixel);
        return true;
    }
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        // Reverses PositionToPixel only to the pixel: x = 402 gives 2000 units, not the 2500 it
        // may have come from.
        p.lon = centre.lon + static_cast<std::int32_t>((pixel.x - centrePixel.x) * unitsPerPixel);
        p.lat = centre.lat - static_cast<std::int32_t>((pixel.y - centrePixel.y) * unitsPerPixel);
        return true;
    }
    float GetScale() const override { return scale; }
    float ShownScale() const override { return shownScale > 0.0f ? shownScale : scale; }
    bool SetScale(std::uint32_t d, std::uint32_t second) override {
        // Counted and stored even when acceptScale is false, so a refused request can be checked
        // too.
        ++setScaleCalls;
        lastScale = d;
        lastSecondScale = second;
        return acceptScale;
    }
    void SetRotation(float degrees) override { lastRotation = degrees; }
    bool CenterOnPixel(const IntPoint& pixel) override {
        ++centerCalls;
        lastCentredPixel = pixel;
        return true;
    }
    void BeginUpdate() override {}
    void EndUpdate(bool) override {}
    void Paint(QPainter& painter) override {
        ++paintCalls;
        // A device without width gets an empty rectangle, which paints nothing.
        painter.fillRect(painter.device()->width() > 0
                             ? QRect(0, 0, painter.device()->width(), painter.device()->height())
                             : QRect(),
                         QColor(200, 200, 200));
    }
    // The argument is ignored: each scheme gets the same table, so a test that changes the scheme
    // has to change `colours` as well.
    std::vector<PaletteRgb> GetColourTable(int) const override { return colours; }
    bool GetScaleLevels(const geodesy::UnitPoint&, std::vector<DisplayScaleLevel>& out) const override {
        out = levels;
        return true;
    }
    int CompareScaleWithChartAt(const geodesy::UnitPoint&) const override { return 0; }
    int CompareScaleWithVisibleData() const override { return 0; }
    bool ScreenRectToGeo(ViewExtent& e) const override {
        e = extent;
        return true;
    }
    void AttachPaintBox(int cursor) override { attachedCursor = cursor; }
};
