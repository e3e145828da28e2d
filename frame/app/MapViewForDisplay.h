#pragma once
// The chart view as the chart display sees it: conversions, scale, painting and scale
// levels of a MapView, forwarded. GUI thread only (as the chart display is).
#include <functional>

#include <QCursor>

#include "chartdisplay/ChartViewForDisplay.h"

class MapView;

class MapViewForDisplay : public IChartViewForDisplay {
public:
    // `cursorOf` gives the cursor of a chart cursor number (the main window's table).
    MapViewForDisplay(MapView& view, const std::function<QCursor(int)>& cursorOf) : view_(view), cursorOf_(cursorOf) {}

    bool IsInitialised() const override;
    bool PositionToPixel(const geodesy::UnitPoint& position, IntPoint& pixel) const override;
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& position) const override;
    float GetScale() const override;
    float ShownScale() const override;
    bool SetScale(std::uint32_t denominator, std::uint32_t second) override;
    void SetRotation(float degrees) override;
    bool CenterOnPixel(const IntPoint& pixel) override;
    void BeginUpdate() override;
    void EndUpdate(bool silent) override;
    void Paint(QPainter& painter) override;
    bool SharedPicture(QImage& picture) const override;
    bool TakePicture(QImage& picture) override;
    void ReturnPicture(QImage&& buffer) override;
    bool PictureIsCurrent() const override;
    std::vector<PaletteRgb> GetColourTable(int paletteIndex) const override;
    bool GetScaleLevels(const geodesy::UnitPoint& position, std::vector<DisplayScaleLevel>& levels) const override;
    int CompareScaleWithChartAt(const geodesy::UnitPoint& position) const override;
    int CompareScaleWithVisibleData() const override;
    bool ScreenRectToGeo(ViewExtent& extent) const override;
    void AttachPaintBox(int cursorNumber) override;
    bool CenterOnPosition(const geodesy::UnitPoint& position) override;
    bool SetReferenceDensity(double x, double y) override;
    std::uint32_t ZoomToDatasetScale() override;

private:
    // Whether the picture can be shown as it is (see SharedPicture).
    bool PictureShownAsItIs() const;
    MapView& view_;
    const std::function<QCursor(int)>& cursorOf_;
};
