// RadarManager3: the radar picture: captures of the chart picture, echo runs, the echo
// raster and the blend with the chart.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

#include "chartview/MapView.h"
#include "sensors/RadarManager3.h"

namespace {

constexpr QImage::Format kRadarFormat = QImage::Format_ARGB32_Premultiplied;
constexpr double kAngleUnit = 2.0 * std::numbers::pi / 8192.0;

// Copies the top-left `size` part of `from` into `to` (made anew at that size when it
// differs), converted to the bitmaps' format. A deep copy: the source may still be
// painted on.
void CopyPicture(QImage& to, const QImage& from, QSize size) {
    if (to.size() != size || to.format() != kRadarFormat) to = QImage(size, kRadarFormat);
    if (size.isEmpty()) return;
    if (from.format() != kRadarFormat) {
        const QImage converted = from.copy(QRect(QPoint(0, 0), size)).convertToFormat(kRadarFormat);
        CopyPicture(to, converted, size);
        return;
    }
    const int rows = std::min(size.height(), from.height());
    const std::size_t bytes = static_cast<std::size_t>(std::min(size.width(), from.width())) * 4;
    for (int y = 0; y < rows; ++y) std::memcpy(to.scanLine(y), from.constScanLine(y), bytes);
}

// The composed picture: where the overlay layer differs from the chart background the
// overlay pixel stays; elsewhere the echo strength blends the chart through the tables.
void BlendEchoPicture(QImage& target, const QImage& background, const QImage& overlay, const EchoRaster& raster,
                      const RadarBlendTables& colours) {
    const int w = std::min({target.width(), background.width(), overlay.width(), raster.width});
    const int h = std::min({target.height(), background.height(), overlay.height(), raster.height});
    const bool saturate = colours.transparency >= 1.0f;
    const QRgb echo = colours.echoColour | 0xFF000000u;
    const std::uint8_t* red = colours.red.data();
    const std::uint8_t* green = colours.green.data();
    const std::uint8_t* blue = colours.blue.data();
    for (int y = 0; y < h; ++y) {
        const QRgb* chart = reinterpret_cast<const QRgb*>(background.constScanLine(y));
        const QRgb* layer = reinterpret_cast<const QRgb*>(overlay.constScanLine(y));
        const std::uint8_t* strength = raster.values.data() + static_cast<std::size_t>(y) * raster.width;
        QRgb* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = chart[x];
            if (layer[x] != c) {
                out[x] = layer[x];
                continue;
            }
            const unsigned s = strength[x];
            if (s == 0) {
                out[x] = c;
            } else if (saturate && static_cast<int>(s) >= colours.saturationThreshold) {
                out[x] = echo;
            } else {
                out[x] = qRgb(red[qRed(c) * 256u + s], green[qGreen(c) * 256u + s], blue[qBlue(c) * 256u + s]);
            }
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Captures and the overlay canvas.

void RadarManager3::CaptureChartBackground(const QImage& picture) {
    // Under the drawing lock: Stop lets the projection go under it.
    std::lock_guard lock(drawingLock_);
    const IRadarProjection* projection = projection_;
    if (projection == nullptr) return;
    layerReady_ = false;
    QSize client = projection->ClientSize();
    if (client.isEmpty()) client = picture.size();
    client = client.boundedTo(picture.size());
    CopyPicture(chartBackground_, picture, client);
    backgroundFresh_ = true;
}

void RadarManager3::CaptureOverlayLayer(const QImage& front) {
    {
        std::lock_guard lock(drawingLock_);
        if (projection_ == nullptr) return;
        // Without a background of this picture the front may be one the echoes were
        // already composed into: taking it as the layer would keep those echoes for good.
        if (backgroundFresh_.exchange(false)) {
            const QSize size = chartBackground_.size();
            if (displayEnabled_) CopyPicture(cleanCopy_, front, size);
            CopyPicture(overlayLayer_, front, size);
        }
    }
    if (displayEnabled_) {
        canvasLent_ = true;
        Send(radarevent::kCanvasLent, 0, std::string());
    } else {
        layerReady_ = true;
        RequestRedraw();
    }
}

QPainter* RadarManager3::BeginOverlayCanvas() {
    std::lock_guard lock(drawingLock_);
    if (projection_ == nullptr || overlayLayer_.isNull() || cleanCopy_.isNull()) return nullptr;
    canvas_.reset();
    // The main window draws on a copy: the redraw thread reads the layer meanwhile.
    canvasImage_ = cleanCopy_.copy();
    canvas_ = std::make_unique<QPainter>(&canvasImage_);
    return canvas_.get();
}

void RadarManager3::EndOverlayCanvas() {
    {
        std::lock_guard lock(drawingLock_);
        if (canvas_) {
            canvas_->end();
            canvas_.reset();
            if (canvasImage_.size() == overlayLayer_.size()) overlayLayer_ = std::move(canvasImage_);
            canvasImage_ = QImage();
        }
        // A chart picture being drawn right now brings a layer of its own: until it is
        // captured the old layer does not fit the new background.
        layerReady_ = !backgroundFresh_;
    }
    canvasLent_ = false;
    if (repaintPending_.exchange(false) && view_ != nullptr)
        view_->Refresh();
    else
        RequestRedraw();
}

bool RadarManager3::BlitToWindow(QImage& target, QSize client) {
    std::lock_guard lock(drawingLock_);
    if (!displayEnabled_ || !layerReady_ || overlayLayer_.isNull() || client != overlayLayer_.size()) return false;
    if (target.width() < client.width() || target.height() < client.height()) return false;
    if (target.format() != kRadarFormat) return false;
    const std::size_t bytes = static_cast<std::size_t>(client.width()) * 4;
    for (int y = 0; y < client.height(); ++y) std::memcpy(target.scanLine(y), overlayLayer_.constScanLine(y), bytes);
    return true;
}

// ---------------------------------------------------------------------------------------
// Echo runs.

void RadarManager3::ClearEchoesLocked() {
    started_ = false;
    {
        std::lock_guard lock(revolutionLock_);
        queue_.Clear();
        pending_ = 0;
    }
    nearRuns_.clear();
    farRuns_.clear();
}

void RadarManager3::ClearEchoes() {
    std::lock_guard lock(echoLock_);
    ClearEchoesLocked();
}

void RadarManager3::BuildRuns(const SweepRecord& record, std::uint8_t transparentLimit) {
    const int count = std::min<int>(record.sampleCount, kSweepRecordSamples);
    if (count == 0) {
        // Nothing to draw (a gap filled from an empty slot): the geometry stays.
        lastAngleDrawn_ = record.angle;
        return;
    }
    if (record.rangeIndex != lastRangeIndex_ || count != lastSampleCount_) {
        // The range table depends on the sample count too: a change of either is a new
        // geometry.
        range_ = RadarRangeOfIndex(record.rangeIndex, count, range_);
        spacing_ = range_ / (record.samplesPerRange != 0 ? record.samplesPerRange : 496);
        halfSpacing_ = spacing_ / 2.0;
    }
    if (geometryChanged_ || record.rangeIndex != lastRangeIndex_ || count != lastSampleCount_ ||
        static_cast<int>(sampleRanges_.size()) != count) {
        geometryChanged_ = false;
        sampleRanges_.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            sampleRanges_[i] = std::max(0.0, i * spacing_ + rangeCorrection_ - halfSpacing_);
    }
    lastRangeIndex_ = record.rangeIndex;
    lastSampleCount_ = count;

    int span = lastAngleDrawn_ < 0 ? 1 : record.angle - lastAngleDrawn_ + 1;
    if (span < 0) span += kRadarAngleSteps;
    span = std::clamp(span, 1, 30);
    lastAngleDrawn_ = record.angle;
    const double bearing = record.angle * kAngleUnit + record.heading * kAngleUnit + headingCorrection_;

    bool open = false;
    TRadarEchoPoint run;
    auto close = [&] {
        if (!open) return;
        open = false;
        run.far = run.startRange > kNearLimitNm ? 1 : 0;
        (run.far ? farRuns_ : nearRuns_).push_back(run);
    };
    for (int i = 0; i < count; ++i) {
        const std::uint8_t s = record.samples[i];
        const bool counts = s > transparentLimit && sampleRanges_[i] >= 0.0;
        if (!counts) {
            close();
            continue;
        }
        if (open && s == run.strength) {
            run.length += spacing_;
            continue;
        }
        close();
        open = true;
        run.bearing = bearing;
        run.startRange = sampleRanges_[i];
        run.length = spacing_;
        run.strength = s;
        run.span = static_cast<std::uint16_t>(span);
    }
    close();
}

// ---------------------------------------------------------------------------------------
// The composition.

void RadarManager3::DrawEchoes(QImage& front) {
    std::lock_guard lock(drawingLock_);
    const IRadarProjection* projection = projection_;
    if (projection != nullptr) ComposeInto(front, *projection);
}

bool RadarManager3::ComposeInto(QImage& target, const IRadarProjection& projection) {
    const auto started = std::chrono::steady_clock::now();
    std::lock_guard drawing(drawingLock_);
    if (!attached_ || !layerReady_) return false;
    const QSize client = projection.ClientSize();
    bool echoes = false;
    {
        std::lock_guard lock(echoLock_);
        echoes = !nearRuns_.empty() || !farRuns_.empty();
    }
    if (standby_ || (pending_ == 0 && !echoes)) return BlitToWindow(target, client);
    if (client.isEmpty() || client != chartBackground_.size() || client != overlayLayer_.size()) return false;
    if (target.width() < client.width() || target.height() < client.height() || target.format() != kRadarFormat)
        return false;

    // One set of colours for the whole picture, whatever a colour change does meanwhile.
    const std::shared_ptr<const RadarBlendTables> colours = Colours();
    raster_.Reset(client.width(), client.height());

    std::lock_guard lock(echoLock_);
    if (pending_ > 0) {
        nearRuns_.clear();
        farRuns_.clear();
        std::vector<SweepRecord> records;
        {
            std::lock_guard revolution(revolutionLock_);
            SweepRecord record;
            if (queue_.Pop(&record)) {
                records.push_back(record);
                while (true) {
                    const std::optional<std::uint32_t> next = queue_.Peek();
                    if (!next || *next != records.front().revolution) break;
                    queue_.Pop(&record);
                    records.push_back(record);
                }
            }
            if (pending_ > 0) --pending_;
        }
        // The first record of a revolution is drawn as well: it is a sweep like the others.
        for (const SweepRecord& record : records) BuildRuns(record, colours->transparentLimit);
        lastRevolutionMs_ = Now();
    }
    if (Now() - lastRevolutionMs_ > kEchoTimeoutMs) {
        // The radar went quiet: its last picture is not shown for ever.
        ClearEchoesLocked();
        return BlitToWindow(target, client);
    }

    // Antenna position: the own ship when known, else the picture's centre.
    QPoint antennaPixel(client.width() / 2, client.height() / 2);
    geodesy::UnitPoint antenna{};
    if (antennaKnown_) {
        antenna = antenna_;
        if (!projection.PositionToPixel(antenna, &antennaPixel)) return false;
    } else if (!projection.PixelToPosition(antennaPixel.x(), antennaPixel.y(), &antenna)) {
        return false;
    }
    const geodesy::LatLon origin = geodesy::FromUnits(antenna);
    geodesy::UnitPoint right{};
    if (!projection.PixelToPosition(antennaPixel.x() + 100, antennaPixel.y(), &right)) return false;
    const double miles = geodesy::GreatCircleInverse(origin, geodesy::FromUnits(right)).distanceNm;
    if (!(miles > 0.0)) return false;
    const double pixelsPerMile = 100.0 / miles;
    // Where true north points in the picture (radians clockwise from up): the chart's
    // rotation, whatever its sign convention.
    QPoint northPixel;
    if (!projection.PositionToPixel(geodesy::ToUnits(geodesy::GreatCircleDirect(origin, 0.0, 100.0 / pixelsPerMile)),
                                    &northPixel))
        return false;
    const double north = std::atan2(static_cast<double>(northPixel.x() - antennaPixel.x()),
                                    static_cast<double>(antennaPixel.y() - northPixel.y()));

    const int right0 = client.width() - 1, bottom0 = client.height() - 1;
    auto draw = [&](const TRadarEchoPoint& run, QPoint a, QPoint b) {
        if (a == b || !SegmentIntersectsRect(a.x(), a.y(), b.x(), b.y(), 0, 0, right0, bottom0)) return;
        const double end = run.startRange + run.length;
        const int width = std::max(1, static_cast<int>(std::ceil(end * run.span * pixelsPerMile * kAngleUnit)));
        DrawThickEchoLine(raster_, a.x(), a.y(), b.x(), b.y(), width, run.strength);
    };
    for (const TRadarEchoPoint& run : farRuns_) {
        const double course = run.bearing * 180.0 / std::numbers::pi;
        QPoint a, b;
        if (!projection.PositionToPixel(geodesy::ToUnits(geodesy::GreatCircleDirect(origin, course, run.startRange)),
                                        &a) ||
            !projection.PositionToPixel(
                geodesy::ToUnits(geodesy::GreatCircleDirect(origin, course, run.startRange + run.length)), &b))
            continue;
        draw(run, a, b);
    }
    double lastBearing = std::nan(""), sine = 0.0, cosine = 1.0;
    for (const TRadarEchoPoint& run : nearRuns_) {
        if (run.bearing != lastBearing) {
            lastBearing = run.bearing;
            sine = std::sin(run.bearing + north);
            cosine = std::cos(run.bearing + north);
        }
        const double r0 = run.startRange * pixelsPerMile, r1 = (run.startRange + run.length) * pixelsPerMile;
        const QPoint a(antennaPixel.x() + static_cast<int>(sine * r0),
                       antennaPixel.y() - static_cast<int>(cosine * r0));
        const QPoint b(antennaPixel.x() + static_cast<int>(sine * r1),
                       antennaPixel.y() - static_cast<int>(cosine * r1));
        draw(run, a, b);
    }
    FillEchoGaps(raster_);
    BlendEchoPicture(target, chartBackground_, overlayLayer_, raster_, *colours);
    compositionMs_ = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    return true;
}
