#pragma once
// Counting a cross in a frame: the pixels of a colour on the arms of a +-20 px cross.
#include <QImage>

#include "frame/core/PlaneGeometry.h"

// Pixels of `colour` on the arms of a cross of +-20 px around `centre` (the middle left
// out: the ship or a symbol may lie there).
inline int OnCross(const QImage& image, IntPoint centre, QRgb colour) {
    int hits = 0;
    for (int d = 4; d <= 18; ++d)
        for (const IntPoint p : {IntPoint{centre.x + d, centre.y}, IntPoint{centre.x - d, centre.y},
                                 IntPoint{centre.x, centre.y + d}, IntPoint{centre.x, centre.y - d}})
            hits += image.valid(p.x, p.y) && (image.pixel(p.x, p.y) & 0xFFFFFFu) == (colour & 0xFFFFFFu) ? 1 : 0;
    return hits;
}
