/*
 * Builds the main chart's picture in two layers and copies it to the paint box. RenderChartPicture
 * fills the chart bitmap with the view's picture and the static layer; ComposeChartFrame puts
 * chart pixels back into the frame bitmap where the last items stood and draws the moving items
 * there again. RunDisplayTick decides which of the two steps a tick needs and lets auto-follow
 * move the view, whose new picture then arrives in a later tick. RedrawBounds, itemsRect_ and
 * wholeFrameStale_ carry from one frame to the next what must be restored and repainted, so both
 * steps have to keep them in agreement with the bitmaps.
 */
#include "chartdisplay/ChartFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <QPaintEvent>
#include <QPainter>

#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/ScaleSteps.h"
#include "chartdisplay/TargetDrawing.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr int kBearingLineLength = 1600;
// From this scale step on, the range rings and the bearing tool's circle are left out.
constexpr int kNoRingStep = 17;

// Follows a rhumb line, a line of constant course, so the result matches the RhumbInverse used to
// measure course and distance. The conversions go from chart units to the geodesy types and back.
geodesy::UnitPoint Direct(const geodesy::UnitPoint& from, double courseDeg, double distanceNm) {
    return geodesy::ToUnits(geodesy::RhumbDirect(geodesy::FromUnits(from), courseDeg, distanceNm));
}

// The angle counts clockwise from the top of the screen; y grows downwards, so the cosine part is
// subtracted. 90 degrees and length 30 give a point 30 px to the right. Callers subtract the chart
// rotation first, and need not normalize the angle.
IntPoint AlongBearing(const IntPoint& origin, double angleDeg, double length) {
    const double a = angleDeg * kDegToRad;
    return {origin.x + static_cast<std::int32_t>(std::trunc(length * std::sin(a))),
            origin.y - static_cast<std::int32_t>(std::trunc(length * std::cos(a)))};
}

// std::fmod keeps the sign of its first argument, so a negative remainder is lifted by a full
// turn: -90 becomes 270, and 380 becomes 20.
double Normalize360(double a) {
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

// Three circles of radius r shifted by (0,0), (+1,0), (0,+1): a 2-pixel ring.
void Ring(QPainter& p, const IntPoint& c, int r) {
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(c.x, c.y), r, r);
    p.drawEllipse(QPoint(c.x + 1, c.y), r, r);
    p.drawEllipse(QPoint(c.x, c.y + 1), r, r);
}

// Leaves the brush empty again, so that shapes drawn next are not filled, but the pen stays on
// `colour`.
void Disc(QPainter& p, const IntPoint& c, int r, const QColor& colour) {
    p.setPen(colour);
    p.setBrush(colour);
    p.drawEllipse(QPoint(c.x, c.y), r, r);
    p.setBrush(Qt::NoBrush);
}

// Reads the first four characters of the typed bearing or range as an integer and a
// real; a value above 360 empties the text and counts as 0.
void ReadCrossText(std::string& text, int& v, double& f) {
    // The cut comes before the parsing: "123.4" is read as "123.", which gives 123 for both
    // values, while "45.5" gives 45 and 45.5. Text that does not begin with a number gives 0.
    const std::string head = text.substr(0, 4);
    v = std::atoi(head.c_str());
    f = std::atof(head.c_str());
    if (v > 360) {
        text.clear();
        v = 0;
        f = 0.0;
    }
}

// The rectangle `r` of the chart bitmap into the same place of the frame bitmap: a block
// copy per row when both have one size and format (a painter would go through the
// blending code). Only the rows and columns of `r` are touched, so that a frame after a
// small move of the own ship reads and writes a few kilobytes, not the whole screen.
void CopyPixels(QImage& target, const QImage& source, const QRect& r) {
    // Clipping to both images keeps the row copy below inside the two buffers, even when the
    // redraw bounds reach past the edge of the screen.
    const QRect area = r.intersected(target.rect()).intersected(source.rect());
    if (area.isEmpty()) return;
    // Equal stride and format let one offset serve both buffers. If any of these differ, the
    // painter at the end converts the pixels instead.
    if (target.size() == source.size() && target.format() == source.format() &&
        target.bytesPerLine() == source.bytesPerLine()) {
        const qsizetype stride = source.bytesPerLine();
        const int depthBytes = source.depth() / 8;
        if (area == source.rect()) {
            std::memcpy(target.bits(), source.constBits(), static_cast<std::size_t>(source.sizeInBytes()));
            return;
        }
        uchar* to = target.bits();
        const uchar* from = source.constBits();
        const qsizetype offset = static_cast<qsizetype>(area.left()) * depthBytes;
        const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(depthBytes);
        // QRect::bottom() is the last row inside the rectangle, hence the `<=`.
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memcpy(to + y * stride + offset, from + y * stride + offset, rowBytes);
        return;
    }
    QPainter painter(&target);
    // Source mode replaces the target's pixels; the default mode would blend a picture that has an
    // alpha channel with the old frame.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), source, area);
}

// Right and bottom are exclusive here, so the width is plainly right minus left. Bounds turned
// inside out become an empty rectangle instead of one with a negative size.
QRect ToQRect(const RedrawRect& r) {
    return QRect(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

}  // namespace

ChartFrame::ChartFrame(QSize size) { Resize(size); }

void ChartFrame::Resize(QSize size) {
    // With both bitmaps null, RenderChartPicture and ComposeChartFrame return early until a real
    // size arrives.
    if (size.isEmpty()) {
        chartBitmap_ = QImage();
        frameBitmap_ = QImage();
        return;
    }
    // A second handle on the old pixels, which stay alive through it when chartBitmap_ gets its
    // new buffer.
    const QImage last = chartBitmap_;
    chartBitmap_ = QImage(size, kFrameFormat);
    spareChartBitmap_ = QImage();
    chartBitmap_.fill(Qt::black);
    if (!last.isNull()) {
        // The view keeps its centre in the middle of the box: the last picture, moved by
        // half the change, lies where the positions now are, and stays on the screen with
        // the ship and the targets until the picture of the new size is drawn.
        QPainter painter(&chartBitmap_);
        // Growing from 800 to 1000 px in width draws the old picture at x = 500 - 400 = 100;
        // shrinking gives a negative offset and cuts both sides.
        painter.drawImage(QPoint(size.width() / 2 - last.width() / 2, size.height() / 2 - last.height() / 2), last);
        provisionalPicture_ = true;
    }
    // A deep copy: items are drawn on the frame bitmap and must not reach the chart bitmap, from
    // which the frame is restored.
    frameBitmap_ = chartBitmap_.copy();
    clientRect = QRect(QPoint(0, 0), size);
    // The old rectangle is in pixels of the former size. The two flags take its place: the next
    // composition restores the whole frame, and RunDisplayTick composes even if no picture or ship
    // movement comes.
    itemsRect_ = QRect();
    wholeFrameStale_ = true;
    composePending_ = true;
}

// Without a view the result is a default IntPoint, so callers get a pixel in every case and cannot
// tell this one from a real position.
IntPoint ChartFrame::Pixel(const geodesy::UnitPoint& position) const {
    IntPoint pixel;
    if (view_ != nullptr) view_->PositionToPixel(position, pixel);
    return pixel;
}

void ChartFrame::RefreshOwnShipPixel() { OwnShipPixel = Pixel(ownShip.position1); }

// Built anew for each composition, so rotation, scale step and presentation mode are those of the
// frame being drawn.
OverlayContext ChartFrame::FrameContext() const {
    OverlayContext ctx;
    ctx.view = view_;
    ctx.symbols = symbols_;
    ctx.clientRect = clientRect;
    ctx.chartRotation = chartRotation;
    ctx.scaleStep = scaleStep;
    ctx.presMode = presMode;
    ctx.northUp = dispModeEntry == 0;
    ctx.onChartBitmap = false;
    ctx.now = std::time(nullptr);
    ctx.extendBounds = true;
    return ctx;
}

void ChartFrame::DrawChartOverlays(QPainter& painter) {
    // Cleared before the layer is drawn: a redraw requested while the callback runs stays pending
    // and is served by a later check instead of being lost.
    OverlayRedrawPending = false;
    if (staticLayer_) staticLayer_(painter);
}

// Prefers a picture nobody else holds, reported through `own`, because the static layer can be
// drawn on it without a copy. Otherwise it settles for one shared with the view. Returns false,
// with a null picture, when neither fits the chart bitmap's size and format, for example when the
// view still holds a picture from before a resize.
bool ChartFrame::TakeFromView(QImage& picture, bool& own) const {
    picture = QImage();
    own = false;
    if (view_ == nullptr || chartBitmap_.isNull()) return false;
    const auto fits = [this](const QImage& image) {
        return image.format() == kFrameFormat && image.size() == chartBitmap_.size();
    };
    QImage copy;
    // isDetached() is true when no other QImage shares the pixels. A picture that fails the test
    // is dropped here and the shared one is tried.
    if (view_->TakePicture(copy) && fits(copy) && copy.isDetached()) {
        picture = std::move(copy);
        own = true;
        return true;
    }
    QImage shared;
    if (view_->SharedPicture(shared) && fits(shared)) picture = std::move(shared);
    return !picture.isNull();
}

// Parks the picture and its ownership flag for the next RenderChartPicture. This fixes which
// picture that call uses, even if the view finishes a newer one in between.
bool ChartFrame::TakeChartPicture() { return TakeFromView(taken_, ownTaken_); }

// Has three sources, in order of cost: a picture of its own, a picture shared with the view, or
// painting the view directly. Each way ends with the static layer on the chart bitmap, unless
// staticLayerNeeded_ says there is nothing to draw. Returns false, changing neither bitmap, before
// startup is complete or without a size.
bool ChartFrame::RenderChartPicture() {
    // Emptied even when the call gives up below, so a parked picture is used at most once.
    QImage picture = std::move(taken_);
    taken_ = QImage();
    if (!StartupComplete || chartBitmap_.isNull()) return false;
    bool own = ownTaken_;
    // A picture parked before a resize no longer fits; the view is then asked again.
    if (picture.isNull() || picture.size() != chartBitmap_.size()) TakeFromView(picture, own);
    // At most one of the two receives the picture. When both stay null, the view is painted
    // directly in the last branch.
    QImage taken, shared;
    (own ? taken : shared) = std::move(picture);
    if (!taken.isNull()) {
        // A new picture, copied for the frame by the view's drawing thread: the static layer
        // goes on it as it is, and the display tick copies no pixel. The buffer it replaces
        // goes back to the view for a later copy.
        QImage last = std::move(chartBitmap_);
        chartBitmap_ = std::move(taken);
        // The old buffer goes back only if nobody else holds it and its size is still right;
        // otherwise it is simply released.
        if (last.isDetached() && last.size() == chartBitmap_.size()) view_->ReturnPicture(std::move(last));
        if (!staticLayerNeeded_ || staticLayerNeeded_()) {
            QPainter painter(&chartBitmap_);
            DrawChartOverlays(painter);
        } else {
            // There is no layer to draw, yet the request counts as served. Left set, it would make
            // RunDisplayTick render again at the end of the tick.
            OverlayRedrawPending = false;
        }
    } else if (!shared.isNull()) {
        if (!staticLayerNeeded_ || staticLayerNeeded_()) {
            // The static layer goes on a copy, so the view's scene is never drawn on. The
            // copy goes into the frame's own buffer: a fresh full-screen image for each
            // picture has its memory handed out page by page, and that took longer than
            // the copy itself.
            OwnChartBuffer(shared.size());
            // The whole rectangle is overwritten, so the buffer's earlier content does not matter.
            CopyPixels(chartBitmap_, shared, chartBitmap_.rect());
            QPainter painter(&chartBitmap_);
            DrawChartOverlays(painter);
        } else {
            // The view's picture itself, no copy; the own buffer is kept for later.
            if (chartBitmap_.isDetached()) spareChartBitmap_ = std::move(chartBitmap_);
            // From here the chart bitmap shares its pixels with the view. OwnChartBuffer notices
            // this by isDetached() and supplies another buffer before anything is drawn on it.
            chartBitmap_ = std::move(shared);
            OverlayRedrawPending = false;
        }
    } else {
        // Painted over at once: a new buffer needs no pixels but the black of a view that
        // paints nothing. The last picture kept over a resize already carries a static
        // layer: it gets a fresh buffer, so that the layer is not drawn on it twice.
        if (provisionalPicture_) {
            chartBitmap_ = QImage(frameBitmap_.size(), kFrameFormat);
            chartBitmap_.fill(Qt::black);
        } else if (OwnChartBuffer(frameBitmap_.size())) {
            // Reached only for newly allocated memory, whose pixels are undefined. A reused buffer
            // keeps its old picture under the painting.
            chartBitmap_.fill(Qt::black);
        }
        QPainter painter(&chartBitmap_);
        if (view_ != nullptr) view_->Paint(painter);
        DrawChartOverlays(painter);
    }
    provisionalPicture_ = false;
    ChartPaintSuspended = false;
    // The next composition takes these bounds as the previous ones, so the whole paint box is
    // repainted and not just the surroundings of the moving items.
    RedrawBounds = {0, 0, chartBitmap_.width(), chartBitmap_.height()};
    wholeFrameStale_ = true;
    return true;
}

// Makes chartBitmap_ a buffer that may be drawn on: the present one if nobody shares it, else the
// spare, else a new one. True means newly allocated, with undefined pixels the caller must fill;
// after false the buffer still holds an older picture.
bool ChartFrame::OwnChartBuffer(const QSize& size) {
    const auto fits = [&](const QImage& image) {
        return image.isDetached() && image.size() == size && image.format() == kFrameFormat;
    };
    if (fits(chartBitmap_)) return false;
    if (fits(spareChartBitmap_)) {
        chartBitmap_ = std::move(spareChartBitmap_);
        spareChartBitmap_ = QImage();
        return false;
    }
    chartBitmap_ = QImage(size, kFrameFormat);
    return true;
}

// Returns the part of the frame handed to the paint box, or an empty rectangle when nothing was
// composed. With newData the redraw bounds are measured afresh from the ship's place; without it
// the bounds of the last frame stay in force.
QRect ChartFrame::ComposeChartFrame(bool newData) {
    if (!StartupComplete || scaleDenominator == 0.0f || frameBitmap_.isNull()) return QRect();
    RedrawRect combined;
    {
        // The lock object stays empty when no mutex is set. Otherwise it is held until the new
        // bounds are merged, covering both the drawing and the change of RedrawBounds.
        std::unique_lock<std::recursive_mutex> lock;
        if (frameLock_ != nullptr) lock = std::unique_lock<std::recursive_mutex>(*frameLock_);
        // Saved before drawing, since RedrawBounds is about to be restarted. It holds the last
        // frame's bounds, or the whole bitmap after RenderChartPicture.
        const RedrawRect previous = RedrawBounds;
        {
            // Outside the items of the last frame the frame bitmap still shows the chart
            // bitmap: only that rectangle (and what the previous bounds ask for) is put
            // back. A new chart picture or a resize puts back the whole frame.
            const QRect restore = wholeFrameStale_ ? frameBitmap_.rect() : (itemsRect_ | ToQRect(previous));
            wholeFrameStale_ = false;
            composePending_ = false;
            // Must come before the items are drawn: it wipes those of the last frame, which would
            // otherwise leave trails.
            CopyPixels(frameBitmap_, chartBitmap_, restore);
            QPainter painter(&frameBitmap_);
            if (newData) {
                RedrawBoundsOpen = true;
                // In this orientation the whole client area counts as changed. In the others the
                // bounds start as a small box at the ship, and each item drawn widens them.
                if (dispModeEntry == 2)
                    RedrawBounds = {0, 0, clientRect.width(), clientRect.height()};
                else
                    RedrawBounds = {OwnShipPixel.x - 20, OwnShipPixel.y - 20, OwnShipPixel.x + 40, OwnShipPixel.y + 20};
            } else {
                RedrawBoundsOpen = false;
            }
            DrawDynamicItems(painter, newData);
        }
        // Remembered for the next call, which restores the chart under exactly this area. An item
        // drawn outside its reported bounds would therefore stay on the frame.
        itemsRect_ = ToQRect(RedrawBounds).intersected(frameBitmap_.rect());
        // The union of old and new: the old area must be repainted to erase the items, the new one
        // to show them. Bounds from x = 100 to 200 followed by 150 to 260 repaint 100 to 260.
        combined = {std::min(previous.left, RedrawBounds.left), std::min(previous.top, RedrawBounds.top),
                    std::max(previous.right, RedrawBounds.right), std::max(previous.bottom, RedrawBounds.bottom)};
    }
    lastCopyRect = combined;
    const QRect copy = ToQRect(combined).intersected(frameBitmap_.rect());
    // update() only schedules the painting; Qt calls paintEvent later from the event loop and may
    // merge several requests.
    if (paintBox_ != nullptr && !copy.isEmpty()) paintBox_->update(copy);
    return copy;
}

// Walks the FrameItem values in numeric order, which is also the stacking order: later items cover
// earlier ones. Some items prepare data for others, so reordering the enumeration can break more
// than the looks; the vector end worked out in OwnVectorEnd, for instance, is read when the own
// ship is drawn.
void ChartFrame::DrawDynamicItems(QPainter& painter, bool newData) {
    OverlayContext ctx = FrameContext();
    OverlayPainter op(painter, ctx);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (newData && hooks_ != nullptr) hooks_->PastTrackStep(op);

    const QColor c26 = OverlayColour(26);
    // Where the bearing tool's line starts and ends this frame: worked out first, drawn later.
    IntPoint bearingOrigin, bearingEnd;
    int bearingRadius = 0;

    for (int n = 0; n < kFrameItemCount; ++n) {
        const auto item = static_cast<FrameItem>(n);
        // The items from the live past track to the picked object's label need the own
        // position; the weather values at the pointer after them are drawn without it.
        if (!items.ownPositionKnown && item >= kFirstItemNeedingOwnPosition && item <= FrameItem::PickedObjectLabel)
            continue;
        switch (item) {
            case FrameItem::BearingToolGeometry: {
                if (items.bearingBtnDown) {
                    if (items.bearingOriginSet) {
                        // With an origin set, the line starts at the anchor and ends at the ship
                        // or at the pointer; without one, it starts at the ship. A typed number
                        // above 0 then overrides the end.
                        bearingOrigin = items.anchorPixel;
                        if (items.bearingEndFixed) {
                            bearingEnd = OwnShipPixel;
                        } else {
                            items.secondPos = items.cursorPos;
                            bearingEnd = CursorPixel;
                        }
                        int v = 0;
                        double f = 0.0;
                        ReadCrossText(items.crossText, v, f);
                        if (f > 0) {
                            const geodesy::Inverse inv = geodesy::RhumbInverse(geodesy::FromUnits(items.anchorPos),
                                                                               geodesy::FromUnits(items.cursorPos));
                            // For these slots the typed number is a distance in nautical miles,
                            // laid off on the course from the anchor to the pointer.
                            if (items.lopPickSlot >= 10) {
                                items.secondPos = Direct(items.anchorPos, inv.courseDeg, f);
                            } else {
                                // Otherwise the number is a bearing towards the anchor, so the
                                // line leaves the anchor in the opposite direction: 45 becomes
                                // 225, and 270 becomes 450 and then 90. The length is the distance
                                // from anchor to pointer.
                                int bearing = v + 180;
                                if (bearing > 360) bearing -= 360;
                                items.secondPos = Direct(items.anchorPos, bearing, inv.distanceNm);
                            }
                            bearingEnd = Pixel(items.secondPos);
                        }
                    } else {
                        bearingOrigin = OwnShipPixel;
                        bearingEnd = items.bearingEndFixed ? items.secondPixel : CursorPixel;
                    }
                    // Measured in screen pixels, so that the circle passes through the line's end:
                    // offsets of 30 and 40 px give a radius of 50.
                    bearingRadius = static_cast<int>(
                        std::lround(std::hypot(bearingEnd.x - bearingOrigin.x, bearingEnd.y - bearingOrigin.y)));
                    ExtendRedrawBoundsAround(bearingOrigin, bearingRadius + 1);
                }
                break;
            }
            case FrameItem::BearingReadout: {
                if (hooks_ != nullptr) hooks_->BearingReadout();
                break;
            }
            case FrameItem::OwnVectorEnd: {
                // Knots times minutes over 60: 6 minutes at 10 knots give 1 NM.
                const double vectorNm = items.vectorTimeMinutes * ownShip.sog1 / 60.0;
                // A ship without speed gets a vector of no length, ending at its own position.
                items.vectorEndPos =
                    ownShip.sog1 > 0 ? Direct(ownShip.position1, ownShip.cog1, vectorNm) : ownShip.position1;
                if (newData) ExtendRedrawBoundsAround(Pixel(items.vectorEndPos), 10);
                break;
            }
            case FrameItem::BearingTool: {
                if (items.bearingBtnDown) {
                    if (items.bearingOriginSet) Disc(painter, bearingOrigin, 4, c26);
                    op.DrawStyledLine(c26, kLineDashDot, bearingEnd.x, bearingEnd.y, bearingOrigin.x, bearingOrigin.y,
                                      2);
                    if (scaleStep < kNoRingStep) {
                        SetStyledPen(painter, c26, kLineDashDot, 1);
                        Ring(painter, bearingOrigin, bearingRadius);
                        painter.setPen(QPen(c26, 1));
                    }
                }
                break;
            }
            case FrameItem::DirectionFinderLine: {
                if (ownShip.bearingLineFresh > 0) {
                    // The value is relative to the bow: adding the heading makes it a bearing, and
                    // subtracting the chart rotation makes it a screen angle. Heading 350, value
                    // 30 and rotation 0 give 380, normalized to 20.
                    double a = ownShip.heading1 + ownShip.bearingLineValue - chartRotation;
                    IntPoint origin = OwnShipPixel;
                    // While one of these slots is being picked, the line runs back from the
                    // anchor, hence the half turn.
                    if (items.lopPickSlot >= 7 && items.lopPickSlot <= 9) {
                        a += 180;
                        origin = items.anchorPixel;
                    }
                    a = Normalize360(a);
                    const IntPoint end = AlongBearing(origin, a, kBearingLineLength);
                    op.DrawStyledLine(OverlayColour(1), kLineDashDotDot, end.x, end.y, origin.x, origin.y, 2);
                    ExtendRedrawBoundsAround(end, 2);
                }
                break;
            }
            case FrameItem::CameraLine: {
                if (items.flirChecked) {
                    const IntPoint aim = items.cameraAimPixel;
                    op.DrawStyledLine(c26, kLineDashDot, aim.x, aim.y, OwnShipPixel.x, OwnShipPixel.y, 2);
                    const QString flir = QStringLiteral("FLIR");
                    int w = 0;
                    // The label switches to the larger form while the pointer is within 12 px of
                    // the aim point on both axes.
                    if (std::abs(CursorPixel.x - aim.x) <= 12 && std::abs(CursorPixel.y - aim.y) <= 12)
                        w = op.DrawLabel(aim.x - 20, c26, flir, OverlayPainter::LabelBoxColour(), aim.y - 12);
                    else
                        w = op.DrawSmallLabel(aim.x - 13, c26, flir, OverlayPainter::LabelBoxColour(), aim.y - 7);
                    ExtendRedrawBounds(aim.x - 20, aim.y - 16, aim.x + w + 13, aim.y + 30);
                }
                break;
            }
            case FrameItem::BearingLines: {
                for (int i = 0; i < 2; ++i) {
                    BearingRangeMarker& ebl = items.ebl[static_cast<std::size_t>(i)];
                    if (!ebl.visible) continue;
                    painter.setPen(QPen(c26, 1));
                    IntPoint origin = OwnShipPixel;
                    if (ebl.offset) {
                        origin = ebl.originPixel;
                        Disc(painter, origin, 4, c26);
                        ExtendRedrawBoundsAround(origin, 6);
                    }
                    // Subtracting the chart rotation keeps the line on its bearing when the chart
                    // is turned.
                    const IntPoint end = AlongBearing(origin, ebl.value - chartRotation, kBearingLineLength);
                    ExtendRedrawBoundsAround(end, 2);
                    op.DrawStyledLine(c26, i == 0 ? kLineDot : kLineDash, end.x, end.y, origin.x, origin.y, 2);
                }
                break;
            }
            case FrameItem::RangeRings: {
                for (int i = 0; i < 2; ++i) {
                    BearingRangeMarker& vrm = items.vrm[static_cast<std::size_t>(i)];
                    if (!vrm.visible || scaleStep >= kNoRingStep) continue;
                    IntPoint origin = OwnShipPixel;
                    if (vrm.offset) {
                        origin = vrm.originPixel;
                        Disc(painter, origin, 4, c26);
                        ExtendRedrawBoundsAround(origin, 6);
                    }
                    SetStyledPen(painter, c26, i == 0 ? kLineDot : kLineDash, 1);
                    // Nautical miles to pixels: 2.5 NM at 40 px per mile give a radius of 100.
                    const int r = static_cast<int>(std::trunc(vrm.value * PixelsPerMile));
                    Ring(painter, origin, r);
                    // Two pixels more than the radius, because Ring shifts two of its circles by
                    // one pixel.
                    ExtendRedrawBoundsAround(origin, r + 2);
                    painter.setPen(QPen(c26, 1));
                }
                break;
            }
            case FrameItem::LinesOfPosition: {
                if (items.linesOfPosition != nullptr) op.DrawLinesOfPosition(6, *items.linesOfPosition);
                break;
            }
            case FrameItem::EditingTools: {
                if (hooks_ != nullptr) hooks_->EditingItems(op, newData);
                break;
            }
            case FrameItem::View3DMark: {
                if (items.view3DMark) {
                    const IntPoint m = Pixel(*items.view3DMark);
                    painter.setPen(QPen(OverlayColour(1), 1));
                    painter.drawLine(m.x - 20, m.y, m.x + 20, m.y);
                    painter.drawLine(m.x, m.y - 20, m.x, m.y + 20);
                    ExtendRedrawBoundsAround(m, 22);
                }
                break;
            }
            case FrameItem::PlaceNameMark: {
                if (items.placeNameMarkOn) {
                    const IntPoint m = items.placeNameMarkPixel;
                    painter.setPen(QPen(OverlayColour(1), 4));
                    painter.drawLine(m.x - 10, m.y - 10, m.x + 10, m.y + 10);
                    painter.drawLine(m.x + 10, m.y - 10, m.x - 10, m.y + 10);
                    ExtendRedrawBoundsAround(m, 14);
                }
                break;
            }
            case FrameItem::LivePastTrack: {
                if (hooks_ != nullptr) hooks_->LivePastTrack(op, newData);
                break;
            }
            case FrameItem::SurveyLines: {
                if (hooks_ != nullptr) hooks_->SurveyItems(op, newData);
                break;
            }
            case FrameItem::Lights: {
                if (hooks_ != nullptr) hooks_->LightItems(op, newData);
                break;
            }
            case FrameItem::Targets: {
                if (hooks_ != nullptr) hooks_->Targets(op, newData);
                break;
            }
            case FrameItem::LookAheadArea: {
                if (ownShip.sog1 >= 1.0f && items.lookAheadReported) {
                    SetStyledPen(painter, OverlayColour(29), kLineDot, 1);
                    QPolygon polygon;
                    for (const geodesy::UnitPoint& corner : items.lookAheadArea) {
                        const IntPoint p = Pixel(corner);
                        polygon << QPoint(p.x, p.y);
                        ExtendRedrawBoundsAround(p, 2);
                    }
                    // An open polyline: the outline closes only if the area repeats its first
                    // corner at the end.
                    painter.drawPolyline(polygon);
                    painter.setPen(QPen(OverlayColour(29), 1));
                }
                break;
            }
            case FrameItem::OwnShip: {
                DrawOwnShip(op, painter, newData);
                break;
            }
            case FrameItem::RadarCursor: {
                if (ownShip.radarCursorRange100 > 0) {
                    // The range is kept in hundredths of a mile, so 250 means 2.5 NM. It is laid
                    // off from the antenna's position, not from the ship's reference point.
                    const IntPoint p = Pixel(
                        Direct(ownShip.radarAntenna, ownShip.radarCursorBearing, ownShip.radarCursorRange100 * 0.01));
                    // No cross is drawn while the cursor lies within 15 px of the ship on both
                    // axes.
                    if (std::abs(p.x - OwnShipPixel.x) > 15 || std::abs(p.y - OwnShipPixel.y) > 15) {
                        painter.setPen(QPen(OverlayColour(25), 2));
                        painter.drawLine(p.x - 20, p.y, p.x + 20, p.y);
                        painter.drawLine(p.x, p.y - 20, p.x, p.y + 20);
                    }
                    if (newData) ExtendRedrawBoundsAround(p, 22);
                }
                break;
            }
            case FrameItem::PickedObjectLabel: {
                if (hooks_ != nullptr && newData) hooks_->PickedObjectLabel(op, newData);
                break;
            }
            case FrameItem::WeatherValues: {
                if (hooks_ != nullptr) hooks_->WeatherValues(op);
                break;
            }
        }
    }
}

// Draws, from bottom to top, the second position, the hull outline or the two circles, the course
// vector, and then the beam and heading lines. The heading geometry needs a fresh heading; without
// one, the circles stand in for the ship unless the outline is drawn.
void ChartFrame::DrawOwnShip(OverlayPainter& op, QPainter& painter, bool /*newData*/) {
    painter.setBrush(Qt::NoBrush);
    const bool headingFresh = ownShip.headingFresh > 0;
    // The second position.
    if (ownShip.position2.lon != 0 && ownShip.position2.lat != 0 && items.showBothPositions && ownShip.position2Valid &&
        ownShip.position2Timeout >= 0) {
        painter.setPen(QPen(OverlayColour(24), 3));
        if (items.shipSign || !headingFresh) {
            const IntPoint p = Pixel(ownShip.position2);
            painter.drawEllipse(QPoint(p.x, p.y), 6, 6);
            painter.drawEllipse(QPoint(p.x, p.y), 12, 12);
            ExtendRedrawBoundsAround(p, 16);
        }
    }
    // The own ship.
    const QColor c22 = OverlayColour(22);
    painter.setPen(QPen(c22, 3));
    const double L = static_cast<double>(items.shipLengthM) * PixelsPerMile;  // metres x px/NM
    const bool longHeading = items.shipOutline && scaleStep < 16;
    // L over 1852 is the ship's length in pixels, and 44448 is 24 times 1852, so the outline
    // appears once the ship is longer than 24 px. A 100 m ship at 500 px per mile gives 50000,
    // about 27 px, and is outlined.
    if (longHeading && L > 44448.0) {
        const ShipOffsets& o = items.offsets;
        const std::array<std::pair<float, float>, 5> corners = {{{o.bowNm, o.bowAngle},
                                                                 {o.starboardShoulderNm, o.starboardShoulderAngle},
                                                                 {o.starboardQuarterNm, o.starboardQuarterAngle},
                                                                 {o.portQuarterNm, o.portQuarterAngle},
                                                                 {o.portShoulderNm, o.portShoulderAngle}}};
        QPolygon outline;
        for (const auto& [distance, angle] : corners) {
            // The corner angles are in radians, so dividing by kDegToRad turns them into degrees
            // before the course is added. Each corner is a geographic position, so the outline
            // follows scale and rotation by itself.
            const IntPoint p = Pixel(Direct(ownShip.position1, ownShip.courseUsed + angle / kDegToRad, distance));
            outline << QPoint(p.x, p.y);
            ExtendRedrawBoundsAround(p, 2);
        }
        // drawPolyline does not close a shape, so the first corner is repeated.
        outline << outline.front();
        painter.drawPolyline(outline);
        if (items.radarPanelVisible) {
            const IntPoint r = Pixel(ownShip.radarAntenna);
            painter.setPen(QPen(OverlayColour(3), 1));
            painter.drawLine(r.x - 5, r.y, r.x + 6, r.y);
            painter.drawLine(r.x, r.y - 5, r.x, r.y + 6);
            painter.setPen(QPen(c22, 3));
        }
    } else if (items.shipSign || !headingFresh) {
        painter.drawEllipse(QPoint(OwnShipPixel.x, OwnShipPixel.y), 6, 6);
        painter.drawEllipse(QPoint(OwnShipPixel.x, OwnShipPixel.y), 12, 12);
        ExtendRedrawBoundsAround(OwnShipPixel, 16);
    }
    IntPoint headingEnd, beam1, beam2;
    if (headingFresh) {
        const double a = ownShip.heading1 - chartRotation;
        headingEnd = AlongBearing(OwnShipPixel, a, longHeading ? 1400 : 260);
        ExtendRedrawBoundsAround(headingEnd, 2);
        // Half the length of the beam line in pixels: 30 for a small ship, its length plus 5 once
        // it exceeds 24 px. A 27 px ship gets about 32.
        const double c = L / 1852.0 > 24 ? L / 1852.0 + 5 : 30;
        beam1 = AlongBearing(OwnShipPixel, a + 90, c);
        beam2 = AlongBearing(OwnShipPixel, a - 90, c);
        ExtendRedrawBoundsAround(beam1, 2);
        ExtendRedrawBoundsAround(beam2, 2);
    }
    // Drawn before the heading and beam lines so that these lie on top. It may end and restart the
    // painter, so no pen or brush set above can be relied on afterwards.
    DrawOwnCourseVector(op, painter);
    if (headingFresh) {
        op.DrawStyledLine(c22, kLineSolid, beam1.x, beam1.y, beam2.x, beam2.y, 1);
        if (longHeading)
            op.DrawStyledLine(OverlayColour(3), kLineSolid, headingEnd.x, headingEnd.y, OwnShipPixel.x, OwnShipPixel.y,
                              2);
        else
            op.DrawStyledLine(c22, kLineSolid, headingEnd.x, headingEnd.y, OwnShipPixel.x, OwnShipPixel.y, 1);
    }
}

// Draws a dashed arc while the ship is turning and a straight dashed line otherwise. Both start at
// the own position.
void ChartFrame::DrawOwnCourseVector(OverlayPainter& op, QPainter& painter) {
    const QColor colour = OverlayColour(22);
    const IntPoint start = Pixel(ownShip.position1);
    const IntPoint end = Pixel(items.vectorEndPos);
    // Half the received rate of turn bends the vector; a local copy, the shared own-ship
    // state is never written by drawing.
    const double rate = ownShip.rateOfTurn * 0.5;
    if (items.curvedVector && std::fabs(rate) > 0.1 && ownShip.sog1 > 0) {
        // The angle turned through over the vector time: 6 minutes at 10 degrees per minute give
        // 60. Beyond 359 either way it is set to a full turn; the two arc ends then normalize to
        // the same angle, which DrawArcOnScanlines takes as the whole circle.
        double q = items.vectorTimeMinutes * rate;
        if (q > 359) q = 360;
        if (q < -359) q = -360;
        // Pixels run per minute over radians turned per minute: 12 knots at 100 px per mile are 20
        // px, and 10 degrees are 0.1745, giving about 114 px. The sign follows the turn and is
        // removed before drawing.
        const double radius = (ownShip.sog1 / 60.0 * PixelsPerMile) / (rate * kDegToRad);
        const double h = ownShip.heading1 - chartRotation;
        double a1 = 0, a2 = 0;
        // In a turn to starboard a2 is the ship's end of the arc and a1 the far end; to port it is
        // the reverse. DrawArcOnScanlines relies on this to place the circle's centre abeam of the
        // ship.
        if (rate > 0) {
            a1 = h + q - 90;
            a2 = h - 90;
        } else {
            a1 = h + 90;
            a2 = h + q + 90;
        }
        a1 = Normalize360(a1);
        a2 = Normalize360(a2);
        // The arc is written straight into the bitmap's memory, so the painter is closed
        // meanwhile. begin() resets it to default settings, losing the pen, brush and hints set
        // before.
        painter.end();
        DrawArcOnScanlines(frameBitmap_, start.x, start.y, rate < 0, 2, colour.rgba(), a1, a2,
                           static_cast<int>(std::trunc(std::fabs(radius))));
        painter.begin(&frameBitmap_);
        // Sized from the straight vector's end: if that lies 50 px across and 30 px up, the bounds
        // grow by 100 px around the ship.
        const int grow = 2 * std::max(std::abs(end.x - start.x), std::abs(end.y - start.y));
        ExtendRedrawBoundsAround(start, grow);
        return;
    }
    op.DrawStyledLine(colour, kLineDash, start.x, start.y, end.x, end.y, 3);
    ExtendRedrawBoundsAround(end, 10);
}

// One pass of the display timer, with the steps in fixed order: take over a finished picture,
// serve a repaint request, handle the ship's movement, then catch up on a pending static layer or
// composition. The result counts the pictures and frames made and tells whether the view was
// moved.
DisplayTickResult ChartFrame::RunDisplayTick(bool ownShipMoved, const std::function<void()>& takeOverPicture) {
    DisplayTickResult result;
    const auto renderAndCompose = [&] {
        if (RenderChartPicture()) ++result.picturesRendered;
        if (!ComposeChartFrame(true).isNull()) ++result.framesComposed;
        if (paintBox_ != nullptr) paintBox_->update();
    };
    if (ChartPictureReady && StartupComplete) {
        ChartPictureReady = false;
        if (takeOverPicture) takeOverPicture();
        RefreshOwnShipPixel();
        // The new picture was drawn with the rotation auto-follow requested, so the overlays adopt
        // it only now; earlier they would not match the picture still shown. Clearing the pending
        // flag lets auto-follow move the view again.
        chartRotation = autoFollow.requestedRotation;
        autoFollow.viewChangePending = false;
        renderAndCompose();
    }
    if (ChartRepaintRequested && StartupComplete) {
        ChartRepaintRequested = false;
        // A picture taken over in this tick was rendered with the static layer as it
        // stands: a second render would only take a newer picture under the values worked
        // out for this one.
        if (result.picturesRendered == 0) renderAndCompose();
    }
    if (ownShipMoved) {
        RefreshOwnShipPixel();
        // A copy, in which the values that change with the ship and the view are overwritten. The
        // remaining settings, such as the Auto button and the two track bars, come from
        // autoFollowInputs.
        AutoFollowInputs in = autoFollowInputs;
        in.ownShipPixel = OwnShipPixel;
        in.centre = {clientRect.width() / 2, clientRect.height() / 2};
        in.width = clientRect.width();
        in.height = clientRect.height();
        in.cog1 = ownShip.cog1;
        in.sog1 = ownShip.sog1;
        in.courseUsed = ownShip.courseUsed;
        in.scaleStep = scaleStep;
        in.chartRotation = chartRotation;
        in.dispModeEntry = dispModeEntry;
        in.radarRotationLetter = radarRotationLetter;
        const bool force = AutoFollowForce(dispModeEntry, radarRotationLetter);
        // After a move there is no composition here: the items are drawn again when the picture of
        // the new view arrives.
        if (view_ != nullptr && AutoFollowOwnShip(*view_, in, autoFollow, force))
            result.viewMoved = true;
        else if (!ComposeChartFrame(true).isNull())
            ++result.framesComposed;
    }
    // Usually cleared by a render earlier in this tick; if it is still set, the static layer has
    // changed without a new picture.
    if (OverlayRedrawPending) renderAndCompose();
    // After a resize nothing above may have come: the items go onto the kept picture now.
    if (composePending_) {
        RefreshOwnShipPixel();
        if (!ComposeChartFrame(true).isNull()) ++result.framesComposed;
    }
    return result;
}

ChartPaintBox::ChartPaintBox(const ChartFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    // Tells Qt that paintEvent covers the whole area itself, so the background is not erased first
    // and the chart does not flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("MapBox"));
}

void ChartPaintBox::paintEvent(QPaintEvent* event) {
    if (ChartPaintSuspended || frame_.FrameBitmap().isNull()) return;
    QPainter painter(this);
    const QRect r = event->rect();
    // Copies just the exposed part, which keeps the small updates requested by ComposeChartFrame
    // cheap.
    painter.drawImage(r.topLeft(), frame_.FrameBitmap(), r);
}

// Walks a whole circle pixel by pixel and plots the points that lie between the two angles and
// inside a dash. (x, y) is the ship's end of the arc, not the centre, which is worked out from it.
// A null image or a radius below 1 draws nothing.
void DrawArcOnScanlines(QImage& image, int x, int y, bool counterClockwise, int width, QRgb colour, double a1,
                        double a2, int radius) {
    if (image.isNull() || radius <= 0) return;
    // Both are angles in degrees, and dividing by the radius keeps the dashes equally long on the
    // screen for every arc: a repeat of about 55 px, of which about 14 px are gap.
    const double period = 3158.273408348595 / radius;
    const double gap = 789.5683520871487 / radius;
    // plot measures angles clockwise from the left of the centre, hence the quarter turn. Heading
    // up and turning 60 degrees to starboard gives a1 = 330 and a2 = 270, so the range is 0 to 60:
    // from the ship, left of the centre, towards the top.
    double lower = a2 + 90, upper = a1 + 90;
    if (lower >= 360) lower -= 360;
    if (upper >= 360) upper -= 360;
    const double m = (counterClockwise ? a1 : a2) - 90;
    const int cx = static_cast<int>(std::trunc(x - std::cos(m * kDegToRad) * radius));
    const int cy = static_cast<int>(std::trunc(y - std::sin(m * kDegToRad) * radius));
    // Set one gap before the ship's end, so that the distance along the arc equals `gap` there and
    // the first dash begins right at the ship.
    const double dashStart = counterClockwise ? upper + gap : lower - gap;
    const int w = image.width(), h = image.height();
    // Thickness: one pixel, a 2 x 2 block to the lower right, or a 3 x 3 block around it.
    const int size = width < 2 ? 1 : width == 2 ? 2 : 3;
    const int first = width >= 3 ? -1 : 0;
    const QImage::Format format = image.format();
    const TColor value = RgbToTColor(qRed(colour), qGreen(colour), qBlue(colour));
    const auto plot = [&](int px, int py) {
        double theta = std::atan2(static_cast<double>(py - cy), static_cast<double>(px - cx)) / kDegToRad + 180.0;
        if (theta >= 360) theta -= 360;
        // When upper is not above lower, the range runs through 0: from 300 to 20 it accepts 310
        // and 10. Equal ends accept every angle.
        const bool inRange = upper <= lower ? (theta >= lower || theta <= upper) : (lower <= theta && theta <= upper);
        if (!inRange) return;
        const double along = Normalize360(counterClockwise ? dashStart - theta : theta - dashStart);
        if (std::fmod(along, period) < gap) return;
        for (int dy = first; dy < first + size; ++dy) {
            const int yy = py + dy;
            // Clipping is per pixel, so the circle's centre and most of its outline may lie
            // outside the image.
            if (yy < 0 || yy >= h) continue;
            // Through the pixel writer: rows of other depths than 24 and 32 bits are left
            // alone rather than overrun.
            uchar* row = image.scanLine(yy);
            for (int dx = first; dx < first + size; ++dx) {
                const int xx = px + dx;
                if (xx >= 0 && xx < w) PutScanlinePixel(format, row, xx, value);
            }
        }
    };
    // The midpoint circle method: one eighth of the circle is stepped and mirrored into the other
    // seven. The sign of `d` tells whether the next point still lies inside the circle, in which
    // case py stays; otherwise py moves in by one.
    int px = 0, py = radius, d = 1 - radius;
    while (px <= py) {
        plot(cx + px, cy + py);
        plot(cx + px, cy - py);
        // On the axes and the diagonals mirrored points coincide; this test and the ones below
        // keep each from being plotted twice.
        if (px != 0) {
            plot(cx - px, cy + py);
            plot(cx - px, cy - py);
        }
        if (px != py) {
            plot(cx + py, cy + px);
            plot(cx - py, cy + px);
            if (px != 0) {
                plot(cx + py, cy - px);
                plot(cx - py, cy - px);
            }
        }
        ++px;
        if (d < 0) {
            d += 2 * px + 1;
        } else {
            --py;
            d += 2 * (px - py) + 1;
        }
    }
}
