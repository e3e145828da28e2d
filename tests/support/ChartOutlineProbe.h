#pragma once
// How much of a dataset's boundary outline a chart picture shows: points along the four
// edges of the dataset's box, each looked for in a 5 x 5 neighbourhood of its pixel (the
// outline is drawn 2 px wide).
#include <cstdint>

#include <QImage>
#include <QPoint>

#include "chartmaint/ChartCatalogue.h"
#include "chartview/MapView.h"
#include "platform/geodesy/Geodesy.h"

namespace testsupport {

// The number (0 to 12) of edge points whose neighbourhood holds the colour.
inline int OutlinePixels(const QImage& picture, const MapView& view, const chartmaint::CatalogueDataset& box,
                         QRgb colour) {
    const auto same = [&](QRgb c) {
        return qRed(c) == qRed(colour) && qGreen(c) == qGreen(colour) && qBlue(c) == qBlue(colour);
    };
    const auto lon = [&](double f) {
        return static_cast<std::int32_t>(box.west + static_cast<std::uint32_t>((box.east - box.west) * f));
    };
    const auto lat = [&](double f) { return static_cast<std::int32_t>(box.south + (box.north - box.south) * f); };
    int found = 0;
    for (double f : {0.25, 0.5, 0.75}) {
        for (const geodesy::UnitPoint p : {geodesy::UnitPoint{lon(0), lat(f)}, geodesy::UnitPoint{lon(1), lat(f)},
                                           geodesy::UnitPoint{lon(f), lat(0)}, geodesy::UnitPoint{lon(f), lat(1)}}) {
            QPoint px;
            if (!view.PositionToPixel(p, &px)) continue;
            bool hit = false;
            for (int dy = -2; dy <= 2 && !hit; ++dy)
                for (int dx = -2; dx <= 2 && !hit; ++dx) {
                    const QPoint q = px + QPoint(dx, dy);
                    hit = picture.rect().contains(q) && same(picture.pixel(q));
                }
            found += hit;
        }
    }
    return found;
}

}  // namespace testsupport
