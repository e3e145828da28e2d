#pragma once
// A route drawn as the navigator draws it: Draw on the route bar, a waypoint clicked on the
// chart where the chart is seen, OK.
#include <cstddef>
#include <functional>
#include <vector>

#include <QPoint>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include "frame/app/TForm1.h"
#include "tests/support/VisibleClick.h"

// Up to `count` pixels of the chart's upper part where the chart itself is seen (no window
// over it), row by row from the upper left, a tenth of the chart apart.
inline std::vector<QPoint> SeenChartPoints(TForm1& form, std::size_t count) {
    const QSize chart = form.MapBox->size();
    std::vector<QPoint> points;
    for (int y = 15; y <= 55 && points.size() < count; y += 10)
        for (int x = 20; x <= 80 && points.size() < count; x += 10) {
            const QPoint p(chart.width() * x / 100, chart.height() * y / 100);
            if (testsupport::SeenAt(form.MapBox, p)) points.push_back(p);
        }
    return points;
}

// Draws the current route on an open route bar: Draw, then a click at each of the chart
// pixels that `points` gives once Draw is down (Draw releases Auto: the chart stays where
// it is), each taken by a display tick, then OK.
inline void DrawRouteByClicks(TForm1& form, const std::function<std::vector<QPoint>()>& points) {
    ASSERT_TRUE(testsupport::ClickVisible(form.BarButton(QStringLiteral("btnDrawRt"))));
    for (const QPoint& p : points()) {
        ASSERT_TRUE(testsupport::ClickVisibleAt(form.MapBox, p)) << p.x() << "," << p.y();
        form.iTimers1Timer1();
    }
    ASSERT_TRUE(testsupport::ClickVisible(form.BarButton(QStringLiteral("btnRtOk"))));
    form.iTimers1Timer1();
}
