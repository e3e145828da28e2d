#pragma once
// What a picture shows of one drawn thing: the pixels of an area that a colour test takes,
// their bounds, and the mean x of their top and bottom thirds (a leaning symbol has them
// apart). Header only.
#include <algorithm>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

namespace testsupport {

struct Blot {
    int count = 0;
    QRect bounds;
    double topX = 0.0, bottomX = 0.0;  // mean x of the top and bottom thirds
};

template <typename Match>
Blot FindBlot(const QImage& image, QRect area, Match match) {
    Blot b;
    std::vector<QPoint> found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && match(image.pixelColor(x, y))) {
                found.emplace_back(x, y);
                b.bounds = b.bounds.united(QRect(x, y, 1, 1));
            }
    b.count = static_cast<int>(found.size());
    if (found.empty()) return b;
    const int third = std::max(1, b.bounds.height() / 3);
    int top = 0, bottom = 0;
    for (const QPoint& p : found) {
        if (p.y() < b.bounds.top() + third) b.topX += p.x(), ++top;
        if (p.y() > b.bounds.bottom() - third) b.bottomX += p.x(), ++bottom;
    }
    b.topX /= std::max(top, 1);
    b.bottomX /= std::max(bottom, 1);
    return b;
}

// The pixels of exactly `colour` within `radius` of `at`.
inline Blot FindBlot(const QImage& image, QPoint at, int radius, QRgb colour) {
    const QRect area(at - QPoint(radius, radius), at + QPoint(radius, radius));
    return FindBlot(image, area, [colour](const QColor& c) { return (c.rgb() & 0xFFFFFF) == (colour & 0xFFFFFF); });
}

}  // namespace testsupport
