#pragma once
// A chart view for the frame benchmarks: a linear projection centred on a 1920 x 1080
// paint box (engine units per pixel given) and a picture to paint.
#include <QImage>
#include <QPainter>

#include "chartdisplay/ChartViewForDisplay.h"

class LinearBenchView : public ProjectionOnlyView {
public:
    explicit LinearBenchView(int unitsPerPixel) : unitsPerPixel_(unitsPerPixel) {}

    QImage picture;
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel = {960 + p.lon / unitsPerPixel_, 540 - p.lat / unitsPerPixel_};
        return true;
    }
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        p = {(pixel.x - 960) * unitsPerPixel_, (540 - pixel.y) * unitsPerPixel_};
        return true;
    }
    float GetScale() const override { return 30000.0f; }
    bool SetScale(std::uint32_t, std::uint32_t) override { return true; }
    void Paint(QPainter& painter) override { painter.drawImage(0, 0, picture); }

private:
    int unitsPerPixel_;
};
