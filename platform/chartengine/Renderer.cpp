#include "platform/chartengine/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygon>
#include <QThread>
#include <QThreadPool>

#include "platform/chartengine/ObjectDates.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/S57CellRead.h"
#include "platform/chartengine/ScaleBands.h"
#include "platform/chartengine/Simplify.h"
#include "platform/chartengine/Symbols.h"
#include "platform/chartengine/WorldChart.h"
#include "platform/win/Trace.h"

namespace chartengine {

using namespace s57;

namespace {

constexpr double kSymbolMargin = 24.0;  // pixels around the picture searched for symbols
constexpr double kThinTolerance = 0.5;  // pixels a stroked line may move when thinned
// Tide and tidal stream stations lie in hundreds along a coast: a station is left out
// within this many pixels (times the symbol size) of one already drawn, and beyond the
// scale their names are, as a chart's own objects leave the picture far below its scale.
constexpr double kTideStationSpacing = 32.0;
constexpr std::int64_t kTideStationNameScale = 300000;

// Bands: below these the threads cost more than they save.
constexpr int kMaxBandThreads = 8;
constexpr int kBandsPerThread = 3;  // more bands than threads: the busy rows are shared out
constexpr int kMinBandRows = 32;
constexpr std::size_t kSnapChunksPerThread = 16;
constexpr int kMinBandedRows = 256;         // a picture this tall and taller
constexpr std::size_t kMinBandedSets = 16;  // with this many datasets listed
// Objects a band paints between two looks at the stop flag.
constexpr std::size_t kStopCheckInterval = 64;

// Leaves out the vertices inside runs of consecutive vertices that all lie above `top`
// or all below `bottom` (window y), keeping each run's first and last. The edges that
// reach the rows between are kept as they were, so a fill, or a solid line whose
// width and joins stay within the margin the caller left, puts the same pixels there.
// Writes the points kept into `out`, which may be `points` itself; returns their count.
std::size_t KeepNearRows(const QPointF* points, std::size_t n, double top, double bottom, QPointF* out) {
    if (n < 3) {
        std::copy(points, points + n, out);
        return n;
    }
    auto side = [top, bottom](const QPointF& p) { return p.y() < top ? -1 : p.y() > bottom ? 1 : 0; };
    out[0] = points[0];
    std::size_t kept = 1;
    int previous = side(points[0]), current = side(points[1]);
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const int next = side(points[k + 1]);
        if (current == 0 || current != previous || current != next) out[kept++] = points[k];
        previous = current;
        current = next;
    }
    out[kept++] = points[n - 1];
    return kept;
}

void KeepNearRows(std::vector<QPointF>& points, double top, double bottom) {
    points.resize(KeepNearRows(points.data(), points.size(), top, bottom, points.data()));
}

// What a pass decided to paint in one layer, in drawing order: the bands paint these
// without asking the filters again.
struct Decided {
    enum Kind : std::uint8_t { Object, UpdateMark, DataBoundary };
    std::uint32_t dataset = 0;  // index into the pass's datasets
    std::uint32_t object = 0;   // object index (none for a data boundary)
    double shift = 0.0;         // the object's wrap shift (Mercator metres)
    Kind kind = Object;
};

// The parts of the objects decided for one layer in window pixels (snapped to whole
// pixels), made once on several threads and shared by the bands, each of which would
// otherwise project every object reaching its rows again.
struct SnappedLayer {
    // The parts of a run of `chunkSize` consecutive decided objects. Kept from picture
    // to picture (see Bands), so that the part vectors keep their memory.
    struct Chunk {
        std::vector<std::vector<QPointF>> parts;  // the first `used` are this layer's
        std::vector<QRectF> bounds;               // per part, as SnapToPixels gives them
        std::vector<std::uint32_t> firstPart;     // per object: its first part, then the end
        std::size_t used = 0;
    };
    std::size_t chunkSize = 1;
    std::vector<Chunk> chunks;

    // Part `part` of decided object `item` and its bounds; none when it was not made.
    const std::vector<QPointF>* Find(std::size_t item, std::size_t part, QRectF& bounds) const {
        const Chunk& c = chunks[item / chunkSize];
        const std::size_t local = item % chunkSize;
        if (local + 1 >= c.firstPart.size()) return nullptr;
        const std::size_t k = c.firstPart[local] + part;
        if (k >= c.firstPart[local + 1]) return nullptr;
        bounds = c.bounds[k];
        return &c.parts[k];
    }
};

// Work shared out to the process's thread pool and the calling thread, which takes
// a share too: a pool busy with other work only makes the caller do more of it.
class Team {
public:
    explicit Team(int threads = 1) : threads_(std::max(threads, 1)) {}
    int Threads() const { return threads_; }

    // Runs work(0 .. count - 1), each once, and returns when all are done; with one
    // thread all on the calling one. False when one answered false or failed
    // (`failed` set then).
    bool Share(int count, bool& failed, std::function<bool(int)> work) const {
        auto round = std::make_shared<Round>();
        round->count = count;
        round->work = std::move(work);
        const int helpers = std::min(threads_, count) - 1;
        for (int t = 0; t < helpers; ++t) QThreadPool::globalInstance()->start([round] { round->Work(); });
        round->Work();
        round->Wait();
        if (round->failed) failed = true;
        return !round->stopped && !round->failed;
    }

private:
    // The pieces of one share. A pool task that starts after all were taken finds
    // none left and touches nothing else (the work refers to the caller's stack).
    struct Round {
        std::atomic<int> next{0};
        int count = 0;
        std::function<bool(int)> work;
        std::mutex mutex;
        std::condition_variable finished;
        int done = 0;
        std::atomic<bool> stopped{false}, failed{false};

        void Work() {
            for (int k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
                try {
                    if (!work(k)) stopped = true;
                } catch (const std::exception& e) {
                    platform::Trace(std::string("<RenderChart> Caught in a drawing thread: ") + e.what());
                    failed = true;
                } catch (...) {
                    platform::Trace("<RenderChart> Caught in a drawing thread: unknown exception");
                    failed = true;
                }
                std::lock_guard lock(mutex);
                if (++done == count) finished.notify_all();
            }
        }
        void Wait() {
            std::unique_lock lock(mutex);
            finished.wait(lock, [this] { return done == count; });
        }
    };

    int threads_;
};

// Pieces to split `count` items into for `team`: a few per thread, so that a slow
// piece does not hold up the others.
int Pieces(const Team& team, std::size_t count) {
    return static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(team.Threads()) * kBandsPerThread));
}

struct PassDataset {
    const ChartQuery* query = nullptr;
    PreparedDatasetPtr prepared;
    CoarseGeometryPtr coarse;  // lines and rings at this scale; none: the full geometry
    QRegion region;            // window pixels this dataset claimed
    bool wholeView = false;    // region is the whole drawing rectangle: no clip needed
    bool overlapped = false;   // an earlier dataset claimed part of this one's coverage
    // Mercator metres around the region (view space, before an object's wrap shift):
    // the fills of an overlapped dataset are cut to it. Empty: not cut.
    QRectF fillCut;
};

struct Label {
    QPointF anchor;  // the object's pixel
    QPointF offset;  // of the text's baseline start from the anchor, on the preferred side
    QString text;
    ColourToken colour = CHBLK;
    bool sides = false;  // may move to another side of the anchor when the first is taken
    bool minor = false;  // placed after the others (contour depths, seabed)
};

class Pass {
public:
    Pass(QPainter& painter, const RenderRequest& request) : p_(painter), r_(request) {
        view_ = request.view;
        rect_ = request.drawRect.isEmpty() ? QRect(0, 0, view_.Width(), view_.Height()) : request.drawRect;
        symbols_.painter = &p_;
        symbols_.colours = &r_.colours;
        symbols_.scale = request.properties.symbolScale;
        symbols_.simplified = request.properties.simplifiedSymbols;
        symbols_.paperChart = request.style == PresentationStyle::PaperChart;
        symbols_.rotation = view_.Viewport().Rotation();
        dateSpan_ = request.properties.DateSpan();
        scale_ = view_.Projection().Parameters().scale;
        const QPointF origin = view_.MercatorToWindow(0.0, 0.0), east = view_.MercatorToWindow(1.0, 0.0) - origin,
                      north = view_.MercatorToWindow(0.0, 1.0) - origin;
        pixelsPerMetre_ = {std::fabs(east.x()), std::fabs(north.x()), std::fabs(east.y()), std::fabs(north.y())};
        viewMercator_ =
            MercatorAround(QRectF(rect_).adjusted(-kSymbolMargin, -kSymbolMargin, kSymbolMargin, kSymbolMargin));
        // Geometry far outside the picture is cut at this rectangle before drawing,
        // so the rasteriser never sees coordinates in the millions.
        clipRect_ = QRectF(rect_).adjusted(-256, -256, 256, 256);
        sets_ = &datasets_;
    }
    // A pass painting window rows [top, bottom) of `main`'s picture with its decisions
    // (datasets, safety contour, objects), through a painter on the same picture: it
    // clips to those rows; everything else (the rectangle the geometry is cut at, the
    // tests of whether a sign lies in the picture) stays the main pass's, so each band
    // paints exactly the pixels the whole picture has there.
    Pass(QPainter& painter, const Pass& main, int top, int bottom) : Pass(painter, main.r_) {
        sets_ = &main.datasets_;
        safetyUsed_ = main.safetyUsed_;
        banded_ = true;
        rows_ = QRect(rect_.left(), top, rect_.width(), bottom - top);
        // Lines are at most 4 pixels wide and the signs at an area's centre reach 9
        // pixels from it; a sectored light's legs reach 70 (all times the symbol size).
        const double s = r_.properties.symbolScale;
        const double geometry = 2.0 + 16.0 * s, symbols = 16.0 + 96.0 * s;
        const QRectF rows(rect_.left() - kSymbolMargin, top, rect_.width() + 2 * kSymbolMargin, bottom - top);
        bandMercator_ = MercatorAround(rows.adjusted(0, -geometry, 0, geometry));
        bandSymbolMercator_ = MercatorAround(rows.adjusted(0, -symbols, 0, symbols));
    }

    HRESULT Run(const std::vector<const ChartQuery*>& queries);
    // Paints the objects decided for `layer` (in a band: those reaching its rows), with
    // their parts from `snapped` where given. False when the stop flag was raised.
    bool Paint(int layer, const std::vector<Decided>& items, const SnappedLayer* snapped = nullptr);
    // Makes the parts of decided objects [from, to) in window pixels. Reads only
    // what the pass decided: safe on any thread once the layer is decided.
    void Snap(Layer layer, const std::vector<Decided>& items, std::size_t from, std::size_t to,
              SnappedLayer::Chunk& out) const;
    const QRect& Rect() const { return rect_; }

private:
    QRectF MercatorAround(const QRectF& window) const {
        const QPointF corners[4] = {view_.WindowToMercator(window.topLeft()), view_.WindowToMercator(window.topRight()),
                                    view_.WindowToMercator(window.bottomLeft()),
                                    view_.WindowToMercator(window.bottomRight())};
        double minX = corners[0].x(), maxX = minX, minY = corners[0].y(), maxY = minY;
        for (const QPointF& c : corners) {
            minX = std::min(minX, c.x()), maxX = std::max(maxX, c.x());
            minY = std::min(minY, c.y()), maxY = std::max(maxY, c.y());
        }
        return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
    }
    static bool Meets(const QRectF& b, double shift, const QRectF& r) {
        return b.right() + shift >= r.left() && b.left() + shift <= r.right() && b.bottom() >= r.top() &&
               b.top() <= r.bottom();
    }
    // Whether a decided object may put pixels on this band's rows.
    bool InBand(const Decided& item, Layer layer) const {
        if (!banded_ || item.kind == Decided::DataBoundary) return true;
        const QRectF& b = (*sets_)[item.dataset].prepared->mercatorBounds[item.object];
        return Meets(b, item.shift, layer == Layer::Symbol ? bandSymbolMercator_ : bandMercator_);
    }
    bool StopAsked() const { return r_.stop && r_.stop->load(std::memory_order_relaxed); }
    // Threads for this picture (1: none), from the request and the datasets listed.
    int Threads(std::size_t datasets) const;
    // A dataset's preparation and whether (and where) its coverage meets the picture.
    struct Examined {
        PreparedDatasetPtr prepared;
        bool inView = false;
        QRegion coverage;  // window pixels
        CoarseGeometryPtr coarse;
    };
    Examined Examine(const DatasetPtr& dataset) const;
    // Objects of `d` in `layer` that lie in view and that the pass's own settings show
    // (Eligible), in drawing order. Safe on any thread.
    struct Candidate {
        std::uint32_t object;
        double shift;
    };
    void Candidates(const PassDataset& d, int layer, std::vector<Candidate>& out) const;
    // Whether object `i` is left out of `layer` as less than a pixel that says nothing.
    bool LeftOutBelowPixel(const PassDataset& d, std::uint32_t i, Layer layer) const;
    // Whether object `i` of `layer` lies wholly outside the pixels its dataset claimed,
    // where nothing of it would show.
    bool OutsideRegion(const PassDataset& d, std::uint32_t i, double shift, Layer layer) const;
    // Decides what `layer` shows, in drawing order, and gathers the texts its objects
    // bring (names, light descriptions, contour depths, seabed natures).
    void Decide(int layer, std::vector<Decided>& out);
    // The texts object `i` brings in `layer`; false when it paints nothing there.
    bool Note(const PassDataset& d, std::uint32_t i, double shift, Layer layer);

    bool Visible(const PassDataset& d, std::uint32_t i, double& shift) const {
        const QRectF& b = d.prepared->mercatorBounds[i];
        shift = view_.WrapShiftFor(b.center().x());
        return Meets(b, shift, viewMercator_);
    }
    // Asks the filter and the category; false to skip. Sets stopped_ on a stop answer.
    bool Shown(const PassDataset& d, std::uint32_t i) { return Eligible(d, i) && Asked(d, i); }
    // What the pass's own settings show (scale, layers, category, dates). Safe on any thread.
    bool Eligible(const PassDataset& d, std::uint32_t i) const {
        const ChartObject& o = d.prepared->dataset->objects[i];
        const ObjectKeys& keys = d.prepared->keys[i];
        if (BelowMinimumScale(*d.prepared->dataset, o, keys) || !Wanted(o, keys)) return false;
        if (!ShownInCategory(d.query->Priority().get(), r_.properties, *d.prepared->dataset, o, safetyUsed_))
            return false;
        return !dateSpan_ || PresentDuring(o, *dateSpan_);
    }
    // The query's filter (on the calling thread only: filters need not be thread-safe).
    bool Asked(const PassDataset& d, std::uint32_t i) {
        const ChartObject& o = d.prepared->dataset->objects[i];
        if (QueryFilter* f = d.query->Filter()) {
            const FilterAnswer a = f->Filter(*d.prepared->dataset, o);
            if (a == FilterAnswer::Stop) {
                stopped_ = true;
                return false;
            }
            if (a == FilterAnswer::Skip) return false;
        }
        return true;
    }
    // Part `part` of object `i` as drawn at this scale (Mercator metres).
    static std::pair<const QPointF*, std::size_t> Geometry(const PassDataset& d, std::uint32_t i, std::size_t part) {
        return d.coarse ? d.coarse->Part(i, part) : d.prepared->Part(i, part);
    }
    // Part `part` of object `i` for painting in `layer`: a fill of an overlapped dataset
    // cut to the rectangle around the pixels it claimed (into `scratch`), so that the
    // larger part, which the datasets claiming those pixels paint over, is neither
    // projected nor rasterised.
    std::pair<const QPointF*, std::size_t> PaintGeometry(const PassDataset& d, std::uint32_t i, std::size_t part,
                                                         double shift, Layer layer,
                                                         std::vector<QPointF>& scratch) const {
        const auto whole = Geometry(d, i, part);
        if (layer != Layer::AreaFill || d.fillCut.isEmpty() || !FillAlone(d.prepared->dataset->objects[i]))
            return whole;
        const QRectF cut = d.fillCut.translated(-shift, 0.0);
        if (cut.contains(d.prepared->mercatorBounds[i])) return whole;
        scratch = ClipRingToRect(whole.first, whole.second, cut);
        return {scratch.data(), scratch.size()};
    }
    // Whether an area's fill is painted without an outline (an outline would follow the cut).
    static bool FillAlone(const ChartObject& o) {
        return o.classCode == DEPARE || o.classCode == LNDARE || o.classCode == BUAARE;
    }
    // Whether all of object `i` spans less than a pixel across and down the window, by
    // its stored bounds: its vertices round to at most two by two pixels.
    bool WithinPixel(const PassDataset& d, std::uint32_t i) const {
        const QRectF& b = d.prepared->mercatorBounds[i];
        const std::array<double, 4>& k = pixelsPerMetre_;
        return k[0] * b.width() + k[1] * b.height() < 1.0 && k[2] * b.width() + k[3] * b.height() < 1.0;
    }
    QPointF ToWindow(QPointF m, double shift) const { return view_.MercatorToWindow(m.x() + shift, m.y()); }
    // Window pixels of one part into buffer_ (from the shared ones when made); its bounds.
    QRectF SnapPart(const PassDataset& d, std::uint32_t i, std::size_t part, double shift);
    // Window coordinates of one part, cut to the clip rectangle when it reaches far out.
    const std::vector<QPointF>& MapPart(const PassDataset& d, std::uint32_t i, std::size_t part, double shift,
                                        bool ring);
    QColor Colour(ColourToken t) const { return QColor::fromRgb(r_.colours[t]); }
    QPen Pen(ColourToken t, double width, Qt::PenStyle style = Qt::SolidLine) const {
        // Dashed lines stay one pixel wide: the raster engine draws those without
        // stroking them into outlines first, which costs many times more.
        const double w = style == Qt::SolidLine ? width * r_.properties.symbolScale : 1.0;
        QPen pen(Colour(t), w, style, Qt::FlatCap, Qt::BevelJoin);
        return pen;
    }
    // Points of a dataset nothing overlaps lie in its coverage: no region test.
    static bool InRegion(const PassDataset& d, QPointF at) {
        return d.wholeView || !d.overlapped || d.region.contains(at.toPoint());
    }
    // Complex clip regions make every span slow; a dataset that no earlier one
    // overlaps draws only inside its own coverage anyway and needs none.
    void SetClip(const PassDataset& d) {
        if (d.wholeView || !d.overlapped)
            ClipToPicture();
        else
            p_.setClipRegion(banded_ ? d.region.intersected(rows_) : d.region);
    }
    // A band paints only its own rows of the picture.
    void ClipToPicture() { p_.setClipRect(banded_ ? rect_.intersected(rows_) : rect_); }

    void DrawAreaFill(const PassDataset& d, std::uint32_t i, double shift);
    void DrawAreaBoundary(const PassDataset& d, std::uint32_t i, double shift);
    // An area's boundary as the paper chart draws it: pecked lines in the chart's
    // magenta (black dots around dangers), restricted areas with T-marks into the area,
    // anchorages, cable and pipeline areas with their small signs along the limit.
    void DrawPaperAreaBoundary(const PassDataset& d, std::uint32_t i, double shift);
    // A pecked line of the paper chart: one pixel wide, dashes and gaps in pixels.
    QPen PeckedPen(ColourToken t, QList<qreal> pattern) const {
        QPen pen = Pen(t, 1.0, Qt::DashLine);
        pen.setDashPattern(pattern);
        return pen;
    }
    // Calls `mark` at points every `spacing` pixels along the boundary of area `i` (the
    // first half a spacing from its start) that lie in or near the picture, with the
    // boundary's direction there and the normal pointing into the area (unit vectors).
    template <typename Mark>
    void AlongBoundary(const PassDataset& d, std::uint32_t i, double shift, double spacing, Mark mark);
    void DrawLine(const PassDataset& d, std::uint32_t i, double shift);
    // A sounding of a dataset in view, in its region and shown by the pass's own
    // settings, with its window position.
    struct SoundingAt {
        std::uint32_t object;
        QPointF at;
    };
    int SoundingPixels() const;
    // The soundings of `d` that may be drawn, in drawing order. Safe on any thread.
    void SoundingsInView(const PassDataset& d, std::vector<SoundingAt>& out) const;
    // Draws those of `found` its filter shows where the declutter grid has room.
    void DrawSoundings(const PassDataset& d, const std::vector<SoundingAt>& found);
    void DrawSymbol(const PassDataset& d, std::uint32_t i, double shift);
    void DecideUpdateMarks(const PassDataset& d, std::uint32_t index, std::vector<Decided>& out);
    // The pixel an update mark stands beside: the centre of an area, else the first position.
    QPointF UpdateMarkAnchor(const PassDataset& d, std::uint32_t i, double shift) const {
        const QPointF m = d.prepared->dataset->objects[i].primitive == Primitive::Area
                              ? d.prepared->mercatorBounds[i].center()
                              : d.prepared->mercator[d.prepared->firstVertex[i]];
        return ToWindow(m, shift);
    }
    void DrawUpdateMark(const PassDataset& d, std::uint32_t i, double shift);
    void DrawTexts();
    void FillObject(const PassDataset& d, std::uint32_t i, double shift, const QBrush& brush, const QPen& outline);
    void StrokeObject(const PassDataset& d, std::uint32_t i, double shift, const QPen& pen, bool rings);
    bool IsolatedDanger(const PassDataset& d, std::uint32_t i) const;
    bool Dangerous(const ChartObject& o, const ObjectKeys& keys) const;
    bool SafetyContour(const ObjectKeys& keys) const {
        return keys.depth && std::fabs(*keys.depth - safetyUsed_) < 1e-6;
    }
    bool Wanted(const ChartObject& o, const ObjectKeys& keys) const;
    bool BelowMinimumScale(const Dataset& ds, const ChartObject& o, const ObjectKeys& keys) const;
    // Whether the view's scale is smaller than the object's own minimum scale (SCAMIN, or
    // the cell's band), whatever its class.
    bool BeyondBand(const Dataset& ds, const ObjectKeys& keys) const;
    // Whether a tide station at this pixel keeps its symbol (none drawn near it yet);
    // records it when so.
    bool TideStationRoom(QPointF at);
    void AddLabel(const ChartObject& o, QPointF anchor, QPointF offset);
    void AddText(QPointF anchor, QPointF offset, const std::string& text, ColourToken colour, bool minor = false);
    void DrawDataBoundary(const PassDataset& d);

    QPainter& p_;
    const RenderRequest& r_;
    ViewTransform view_;
    QRect rect_;
    QRectF viewMercator_;
    QRectF clipRect_;
    bool banded_ = false;
    QRect rows_;                 // the band's rows of the picture
    QRectF bandMercator_;        // the band's rows and what lines and signs reach into them
    QRectF bandSymbolMercator_;  // the same for symbols
    std::int64_t scale_ = 0;     // the view's scale denominator
    // Window pixels per Mercator metre: x per metre east and north, y per metre east
    // and north (their sizes; the view may be rotated).
    std::array<double, 4> pixelsPerMetre_{};
    SymbolContext symbols_;
    double safetyUsed_ = 0.0;
    std::optional<DaySpan> dateSpan_;  // none: date-dependent objects are not limited
    bool stopped_ = false;
    bool failed_ = false;  // a thread of the team failed
    Team team_;
    std::vector<PassDataset> datasets_;
    const std::vector<PassDataset>* sets_ = nullptr;  // datasets_, or the main pass's in a band
    std::vector<QPointF> buffer_;
    const SnappedLayer* snapped_ = nullptr;  // the parts of the layer being painted, when shared
    std::size_t item_ = 0;                   // the decided object being painted
    Layer layer_ = Layer::None;              // the layer being painted
    std::vector<QPointF> cut_;               // a fill's part cut to its dataset's region
    std::vector<std::vector<QPointF>> runs_;
    std::vector<Label> labels_;
    std::vector<std::uint8_t> soundingGrid_;
    std::unordered_map<std::int64_t, std::vector<QPointF>> tideStations_;  // drawn, by grid cell
};

QRectF Pass::SnapPart(const PassDataset& d, std::uint32_t i, std::size_t part, double shift) {
    QRectF bounds;
    if (const std::vector<QPointF>* made = snapped_ ? snapped_->Find(item_, part, bounds) : nullptr) {
        buffer_.assign(made->begin(), made->end());
        return bounds;
    }
    const auto [pts, n] = PaintGeometry(d, i, part, shift, layer_, cut_);
    return SnapToPixels(view_, pts, n, shift, buffer_);
}

const std::vector<QPointF>& Pass::MapPart(const PassDataset& d, std::uint32_t i, std::size_t part, double shift,
                                          bool ring) {
    const double top = rows_.top() - 1.0, bottom = rows_.top() + rows_.height() + 1.0;
    QRectF made;
    if (const std::vector<QPointF>* shared = snapped_ ? snapped_->Find(item_, part, made) : nullptr;
        shared && banded_ && (!ring || clipRect_.contains(made))) {
        // Only the vertices near the band's rows are copied out of the shared part.
        buffer_.resize(shared->size());
        buffer_.resize(KeepNearRows(shared->data(), shared->size(), top, bottom, buffer_.data()));
        return buffer_;
    }
    const QRectF wb = SnapPart(d, i, part, shift);
    if (ring && !clipRect_.contains(wb)) buffer_ = ClipRingToRect(buffer_.data(), buffer_.size(), clipRect_);
    // A band's rasteriser need not walk the rest of the ring (fills sample pixel centres).
    if (banded_) KeepNearRows(buffer_, top, bottom);
    return buffer_;
}

void Pass::FillObject(const PassDataset& d, std::uint32_t i, double shift, const QBrush& brush, const QPen& outline) {
    const ChartObject& o = d.prepared->dataset->objects[i];
    const std::size_t parts = std::max<std::size_t>(1, o.PartCount());
    if (WithinPixel(d, i)) {
        // A fill this small would cover a pixel at most: left out unprojected; an
        // outline still marks the object's pixel.
        if (outline.style() != Qt::NoPen) StrokeObject(d, i, shift, outline, true);
        return;
    }
    p_.setBrush(brush);
    p_.setPen(Qt::NoPen);
    if (parts == 1 && o.PartCount() <= 1) {
        const auto& pts = MapPart(d, i, 0, shift, true);
        if (pts.size() >= 3) p_.drawPolygon(pts.data(), static_cast<int>(pts.size()), Qt::OddEvenFill);
    } else {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (std::size_t k = 0; k < parts; ++k) {
            const auto& pts = MapPart(d, i, k, shift, true);
            if (pts.size() < 3) continue;
            path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
            path.closeSubpath();
        }
        p_.drawPath(path);
    }
    p_.setBrush(Qt::NoBrush);
    if (outline.style() != Qt::NoPen) StrokeObject(d, i, shift, outline, true);
}

void Pass::StrokeObject(const PassDataset& d, std::uint32_t i, double shift, const QPen& pen, bool rings) {
    const ChartObject& o = d.prepared->dataset->objects[i];
    const std::size_t parts = std::max<std::size_t>(1, o.PartCount());
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    if (WithinPixel(d, i)) {
        // The whole object is a dot: its first vertex's pixel, with no other vertex
        // projected. It is still drawn, so that a small shoal's safety contour does
        // not vanish at small scales.
        const auto [pts, n] = Geometry(d, i, 0);
        if (n == 0) return;
        const QPointF w = ToWindow(pts[0], shift);
        const QPointF at(std::floor(w.x() + 0.5), std::floor(w.y() + 0.5));
        if (clipRect_.contains(at)) p_.drawPoint(at);
        return;
    }
    // A band strokes a solid line only near its rows (bevel joins reach half the
    // width); a dashed one whole, as its dashes count from its start.
    const double reach = pen.widthF() / 2 + 2.0;
    const double top = rows_.top() - reach, bottom = rows_.top() + rows_.height() + reach;
    const bool nearRows = banded_ && pen.style() == Qt::SolidLine && pen.joinStyle() == Qt::BevelJoin;
    auto near = [&](std::vector<QPointF>& line) {
        if (nearRows) KeepNearRows(line, top, bottom);
    };
    for (std::size_t k = 0; k < parts; ++k) {
        if (Geometry(d, i, k).second == 0) continue;
        // The shared part of a line comes thinned (Snap): a band copies only what it strokes.
        QRectF made;
        const std::vector<QPointF>* shared =
            layer_ == Layer::Line && snapped_ ? snapped_->Find(item_, k, made) : nullptr;
        if (shared && shared->size() >= 2 && nearRows && clipRect_.contains(made)) {
            buffer_.resize(shared->size());
            buffer_.resize(KeepNearRows(shared->data(), shared->size(), top, bottom, buffer_.data()));
            p_.drawPolyline(buffer_.data(), static_cast<int>(buffer_.size()));
            continue;
        }
        const QRectF wb = SnapPart(d, i, k, shift);
        if (buffer_.size() < 2) {
            // The whole part lies on one pixel: still a dot (as above).
            if (clipRect_.contains(wb)) p_.drawPoint(buffer_.front());
            continue;
        }
        if (rings && buffer_.size() >= 3 && buffer_.front() != buffer_.back()) buffer_.push_back(buffer_.front());
        // Lines need not meet anything exactly: straighten the pixel staircases, which
        // the stroker otherwise draws as a separate segment per pixel.
        if (!shared) ThinPolyline(buffer_, kThinTolerance);
        if (clipRect_.contains(wb)) {
            near(buffer_);
            p_.drawPolyline(buffer_.data(), static_cast<int>(buffer_.size()));
            continue;
        }
        runs_.clear();
        ClipPolylineToRect(buffer_.data(), buffer_.size(), clipRect_, runs_);
        for (auto& run : runs_) {
            near(run);
            p_.drawPolyline(run.data(), static_cast<int>(run.size()));
        }
    }
}

void Pass::DrawAreaFill(const PassDataset& d, std::uint32_t i, double shift) {
    const ChartObject& o = d.prepared->dataset->objects[i];
    const DrawProperties& pr = r_.properties;
    switch (o.classCode) {
        case DEPARE:
        case DRGARE: {
            const ObjectKeys& keys = d.prepared->keys[i];
            const double d1 = keys.drval1.value_or(std::nan(""));
            const double d2 = keys.drval2.value_or(std::nan(""));
            const ColourToken c = DepthAreaColour(d1, d2, pr.shallowContour, safetyUsed_, pr.deepContour, pr.twoShades);
            FillObject(d, i, shift, Colour(c), o.classCode == DRGARE ? Pen(CHGRD, 1.0, Qt::DashLine) : QPen(Qt::NoPen));
            break;
        }
        case LNDARE:
            FillObject(d, i, shift, Colour(LANDA), QPen(Qt::NoPen));
            break;
        case BUAARE:
            FillObject(d, i, shift, Colour(LAND2), QPen(Qt::NoPen));
            break;
        case UNSARE:
            FillObject(d, i, shift, Colour(NODTA), Pen(CHGRD, 1.0));
            break;
        case LAKARE:
        case RIVERS:
        case CANALS:
        case DOCARE:
            FillObject(d, i, shift, Colour(DEPVS), Pen(CHGRD, 0.8));
            break;
        case SLCONS:
            FillObject(d, i, shift, Colour(CHGRF), Pen(CSTLN, 1.0));
            break;
        case BRIDGE:
            FillObject(d, i, shift, Colour(CHGRD), Pen(CHBLK, 1.0));
            break;
        default:
            FillObject(d, i, shift, Colour(CHBRN), Pen(CSTLN, 1.0));
            break;  // pontoon, hulk, causeway
    }
}

void Pass::DrawAreaBoundary(const PassDataset& d, std::uint32_t i, double shift) {
    if (symbols_.paperChart) {
        DrawPaperAreaBoundary(d, i, shift);
        return;
    }
    const ChartObject& o = d.prepared->dataset->objects[i];
    const QRectF& b = d.prepared->mercatorBounds[i];
    const QPointF centre = ToWindow(b.center(), shift);
    switch (o.classCode) {
        case RESARE:
            StrokeObject(d, i, shift, Pen(CHMGD, 2.0, Qt::DashLine), true);
            if (rect_.contains(centre.toPoint())) DrawRestrictionSign(symbols_, centre);
            break;
        case CTNARE:
            StrokeObject(d, i, shift, Pen(CHMGD, 2.0, Qt::DashLine), true);
            if (rect_.contains(centre.toPoint())) DrawCautionSign(symbols_, centre);
            break;
        case FAIRWY:
            StrokeObject(d, i, shift, Pen(CHGRF, 1.5, Qt::DashLine), true);
            break;
        case TSEZNE: {
            QColor c = Colour(TRFCF);
            c.setAlpha(110);
            FillObject(d, i, shift, c, QPen(Qt::NoPen));
            break;
        }
        case TSSLPT:
            StrokeObject(d, i, shift, Pen(TRFCD, 1.0, Qt::DashLine), true);
            break;
        case WRECKS:
        case OBSTRN:
            if (r_.properties.dangerOutlines || Dangerous(o, d.prepared->keys[i]))
                StrokeObject(d, i, shift, Pen(CHBLK, 1.0, Qt::DotLine), true);
            break;
        case SBDARE:  // its nature as text only (Note)
            break;
        case ACHARE:
        case MIPARE:
        case DMPGRD:
        case PRCARE:
        case CBLARE:
        case PIPARE:
            StrokeObject(d, i, shift, Pen(CHMGD, 1.0, Qt::DashLine), true);
            break;
        default:  // the plain symbolisation of an area: a thin grey boundary
            StrokeObject(d, i, shift, Pen(CHGRD, 0.8, Qt::DashLine), true);
            break;
    }
}

template <typename Mark>
void Pass::AlongBoundary(const PassDataset& d, std::uint32_t i, double shift, double spacing, Mark mark) {
    if (spacing < 1.0 || WithinPixel(d, i)) return;
    const ChartObject& o = d.prepared->dataset->objects[i];
    const std::size_t parts = std::max<std::size_t>(1, o.PartCount());
    // Marks reaching into the picture from just outside it are drawn too.
    // A band draws only the marks that reach its own rows.
    const QRectF picture = banded_ ? QRectF(rect_.intersected(rows_)) : QRectF(rect_);
    const QRectF near = picture.adjusted(-spacing - 16, -spacing - 16, spacing + 16, spacing + 16);
    std::vector<QPointF> ring;
    for (std::size_t k = 0; k < parts; ++k) {
        if (Geometry(d, i, k).second == 0) continue;
        SnapPart(d, i, k, shift);
        ring = buffer_;
        if (ring.size() < 3) continue;
        if (ring.front() != ring.back()) ring.push_back(ring.front());
        // The ring's turn (shoelace sum) tells on which side of each edge the area lies.
        double turn = 0.0;
        for (std::size_t v = 0; v + 1 < ring.size(); ++v)
            turn += ring[v].x() * ring[v + 1].y() - ring[v + 1].x() * ring[v].y();
        const double side = turn >= 0.0 ? 1.0 : -1.0;
        double next = spacing / 2;  // distance along the ring of the next mark
        double walked = 0.0;
        for (std::size_t v = 0; v + 1 < ring.size(); ++v) {
            const QPointF a = ring[v], b = ring[v + 1];
            const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
            if (length <= 0.0) continue;
            const double end = walked + length;
            if (next < end && QRectF(a, b).normalized().adjusted(-1, -1, 1, 1).intersects(near)) {
                const QPointF along((b.x() - a.x()) / length, (b.y() - a.y()) / length);
                const QPointF inward(-along.y() * side, along.x() * side);
                // Only the stretch of the edge near the picture is walked mark by mark.
                double t0 = 0.0, t1 = length;
                auto cut = [&](double p, double q) {  // Liang-Barsky: p t <= q
                    if (p == 0.0) return q >= 0.0;
                    const double t = q / p;
                    if (p < 0.0)
                        t0 = std::max(t0, t);
                    else
                        t1 = std::min(t1, t);
                    return t0 <= t1;
                };
                const double dx = along.x(), dy = along.y();
                if (cut(-dx, a.x() - near.left()) && cut(dx, near.right() - a.x()) && cut(-dy, a.y() - near.top()) &&
                    cut(dy, near.bottom() - a.y())) {
                    double at = next - walked;
                    if (at < t0) at += std::ceil((t0 - at) / spacing) * spacing;
                    for (; at <= t1 && at < length; at += spacing) mark(a + along * at, along, inward);
                }
            }
            if (next < end) next += std::ceil((end - next) / spacing) * spacing;
            walked = end;
        }
    }
}

void Pass::DrawPaperAreaBoundary(const PassDataset& d, std::uint32_t i, double shift) {
    const ChartObject& o = d.prepared->dataset->objects[i];
    const double u = r_.properties.symbolScale;
    switch (o.classCode) {
        case RESARE:
        case MIPARE: {
            // The limit of a restricted area: a pecked line with T-marks into the area.
            StrokeObject(d, i, shift, PeckedPen(CHMGD, {8, 4}), true);
            std::vector<QLineF> ticks;
            AlongBoundary(d, i, shift, 18 * u,
                          [&](QPointF at, QPointF, QPointF inward) { ticks.emplace_back(at, at + inward * (5 * u)); });
            p_.setPen(Pen(CHMGD, 1.0));
            p_.drawLines(ticks.data(), static_cast<int>(ticks.size()));
            break;
        }
        case CTNARE:
        case PRCARE:
            StrokeObject(d, i, shift, PeckedPen(CHMGD, {8, 4}), true);
            break;
        case ACHARE: {
            // An anchorage: long pecks with small anchors inside the limit.
            StrokeObject(d, i, shift, PeckedPen(CHMGD, {12, 4}), true);
            p_.setPen(Pen(CHMGD, 1.0));
            p_.setBrush(Qt::NoBrush);
            AlongBoundary(d, i, shift, 72 * u, [&](QPointF at, QPointF, QPointF inward) {
                const QPointF c = at + inward * (9 * u);
                p_.drawLine(c + QPointF(0, -4 * u), c + QPointF(0, 4 * u));
                p_.drawLine(c + QPointF(-2.5 * u, -2 * u), c + QPointF(2.5 * u, -2 * u));
                p_.drawEllipse(c + QPointF(0, -5 * u), 1.2 * u, 1.2 * u);
                p_.drawArc(QRectF(c.x() - 4 * u, c.y() - 1 * u, 8 * u, 6 * u), 190 * 16, 160 * 16);
            });
            break;
        }
        case CBLARE: {
            // A cable area: pecks with small zigzag cables inside the limit.
            StrokeObject(d, i, shift, PeckedPen(CHMGD, {8, 4}), true);
            std::vector<QPointF> zigzag;
            p_.setPen(Pen(CHMGD, 1.0));
            AlongBoundary(d, i, shift, 36 * u, [&](QPointF at, QPointF along, QPointF inward) {
                const QPointF c = at + inward * (4 * u);
                zigzag = {c - along * (5 * u), c - along * (2.5 * u) + inward * (2 * u),
                          c + along * (2.5 * u) - inward * (2 * u), c + along * (5 * u)};
                p_.drawPolyline(zigzag.data(), static_cast<int>(zigzag.size()));
            });
            break;
        }
        case PIPARE: {
            // A pipeline area: pecks with small rings inside the limit.
            StrokeObject(d, i, shift, PeckedPen(CHMGD, {8, 4}), true);
            p_.setPen(Pen(CHMGD, 1.0));
            p_.setBrush(Qt::NoBrush);
            AlongBoundary(d, i, shift, 36 * u, [&](QPointF at, QPointF, QPointF inward) {
                p_.drawEllipse(at + inward * (4 * u), 2 * u, 2 * u);
            });
            break;
        }
        case DMPGRD:
            StrokeObject(d, i, shift, PeckedPen(CHMGD, {3, 3}), true);
            break;
        case FAIRWY:
        case TSSLPT:
            StrokeObject(d, i, shift, PeckedPen(CHMGD, {12, 4}), true);
            break;
        case TSEZNE: {
            // The separation zone in the chart's faint magenta tint.
            QColor c = Colour(CHMGF);
            c.setAlpha(150);
            FillObject(d, i, shift, c, QPen(Qt::NoPen));
            break;
        }
        case WRECKS:
        case OBSTRN:
            // The danger line: close black dots.
            if (r_.properties.dangerOutlines || Dangerous(o, d.prepared->keys[i]))
                StrokeObject(d, i, shift, PeckedPen(CHBLK, {2, 2}), true);
            break;
        case SBDARE:  // its nature as text only (Note)
            break;
        default:  // a maritime limit in general: a fine magenta pecked line
            StrokeObject(d, i, shift, PeckedPen(CHMGD, {6, 3}), true);
            break;
    }
}

void Pass::DrawLine(const PassDataset& d, std::uint32_t i, double shift) {
    const ChartObject& o = d.prepared->dataset->objects[i];
    auto dashed = [this](ColourToken t, double w, QList<qreal> pattern) {
        QPen pen = Pen(t, w, Qt::DashLine);
        pen.setDashPattern(pattern);
        return pen;
    };
    switch (o.classCode) {
        case DEPCNT: {
            const bool safety = SafetyContour(d.prepared->keys[i]);
            StrokeObject(d, i, shift, safety ? Pen(DEPSC, 2.0) : Pen(DEPCN, 0.8), false);
            break;
        }
        case COALNE:
        case SLCONS:
        case LNDARE:
            StrokeObject(d, i, shift, Pen(CSTLN, 1.0), false);
            break;
        case CBLSUB:
            StrokeObject(d, i, shift, dashed(CHMGD, 1.0, {5, 2, 1, 2}), false);
            break;
        case CBLOHD:
            StrokeObject(d, i, shift, dashed(CHGRD, 1.0, {6, 3}), false);
            break;
        case PIPSOL:
            StrokeObject(d, i, shift, dashed(CHMGD, 1.0, {3, 3}), false);
            break;
        case PIPOHD:
            StrokeObject(d, i, shift, dashed(CHGRD, 1.0, {3, 3}), false);
            break;
        case NAVLNE:
            StrokeObject(d, i, shift, dashed(CHBLK, 1.0, {8, 4}), false);
            break;
        case RECTRC:
            StrokeObject(d, i, shift, Pen(CHBLK, 1.0), false);
            break;
        case BRIDGE:
            StrokeObject(d, i, shift, Pen(CHGRD, 3.0), false);
            break;
        case TSELNE:
            StrokeObject(d, i, shift, Pen(TRFCF, 4.0), false);
            break;
        case TSSBND:
            StrokeObject(d, i, shift, dashed(TRFCD, 2.0, {6, 3}), false);
            break;
        default:
            StrokeObject(d, i, shift, dashed(CHMGD, 0.8, {2, 2}), false);
            break;  // plain line symbolisation
    }
}

bool Pass::IsolatedDanger(const PassDataset& d, std::uint32_t i) const {
    const auto depth = d.prepared->keys[i].depth;
    if (!depth || *depth >= safetyUsed_) return false;
    // A danger in water deeper than the safety contour stands out as isolated; one in
    // shallow water only when the navigator asks for those too.
    if (r_.properties.shallowIsolatedDangers) return true;
    const double area = d.prepared->DepthAreaUnder(i);
    return std::isnan(area) || area >= safetyUsed_;
}

// A wreck or obstruction the ship could hit: charted shallower than the safety
// contour, or of unknown depth and not charted as harmless.
bool Pass::Dangerous(const ChartObject& o, const ObjectKeys& keys) const {
    if (keys.depth) return *keys.depth < safetyUsed_;
    if (o.classCode == WRECKS) return keys.wreckCategory.value_or(2) != 1;
    return true;
}

// The navigator's layer choices. None of them hides land, the coastline, the safety
// contour or a danger to the ship.
bool Pass::Wanted(const ChartObject& o, const ObjectKeys& keys) const {
    const DrawProperties& pr = r_.properties;
    switch (o.classCode) {
        case SOUNDG:
            return pr.soundings;
        case BOYCAR:
        case BOYINB:
        case BOYISD:
        case BOYLAT:
        case BOYSAW:
        case BOYSPP:
        case BCNCAR:
        case BCNISD:
        case BCNLAT:
        case BCNSAW:
        case BCNSPP:
        case DAYMAR:
            return pr.buoysAndBeacons;
        case DEPCNT:
            return pr.otherContours || SafetyContour(keys);
        case WRECKS:
            return pr.wrecks || Dangerous(o, keys);
        case LNDMRK:
            return pr.landmarks;
        case SBDARE:
            return pr.seabed;
        case MAGVAR:
        case LOCMAG:
            return pr.magneticVariation;
        default:
            return true;
    }
}

// Objects the cell shows only from a scale on (SCAMIN; without it, to the end of the
// display range of the next less detailed charts) are left out at smaller scales, so that
// a chart seen far below its own scale stays readable; land, the coastline, depth areas
// and the safety contour are drawn at every scale. Rocks, wrecks and obstructions keep
// their band like every other sign: a harbour's hundreds of them seen from far out only
// bury the water they lie in, and the look-ahead finds and hatches those ahead of the
// ship at any scale.
bool Pass::BelowMinimumScale(const Dataset& ds, const ChartObject& o, const ObjectKeys& keys) const {
    if (!BeyondBand(ds, keys)) return false;
    switch (o.classCode) {
        case SLCONS:  // a pier's or pile's sign does not outline the shore
            return o.primitive == Primitive::Point;
        case LNDARE:
        case COALNE:
        case DEPARE:
        case DRGARE:
        case UNSARE:
            return false;
        case DEPCNT:
            return !SafetyContour(keys);
        default:
            return true;
    }
}

bool Pass::BeyondBand(const Dataset& ds, const ObjectKeys& keys) const {
    std::int64_t minimum = keys.scamin;
    if (minimum <= 0 && !ds.scaleIndependent)
        minimum = ImpliedMinimumScale(ScaleBandOf(static_cast<int>(DatasetBandCode(ds)), ds.header.compilationScale));
    return minimum > 0 && scale_ > minimum;
}

bool Pass::TideStationRoom(QPointF at) {
    const double spacing = kTideStationSpacing * r_.properties.symbolScale;
    auto cell = [spacing](double v) { return static_cast<std::int64_t>(std::floor(v / spacing)); };
    auto key = [](std::int64_t x, std::int64_t y) { return x * 1000003 + y; };
    const std::int64_t cx = cell(at.x()), cy = cell(at.y());
    for (std::int64_t y = cy - 1; y <= cy + 1; ++y)
        for (std::int64_t x = cx - 1; x <= cx + 1; ++x) {
            const auto it = tideStations_.find(key(x, y));
            if (it == tideStations_.end()) continue;
            for (const QPointF& other : it->second) {
                const QPointF d = other - at;
                if (d.x() * d.x() + d.y() * d.y() < spacing * spacing) return false;
            }
        }
    tideStations_[key(cx, cy)].push_back(at);
    return true;
}

void Pass::AddLabel(const ChartObject& o, QPointF anchor, QPointF offset) {
    if (!r_.properties.showText) return;
    if (const auto name = AttributeText(o, OBJNAM); name && !name->empty()) AddText(anchor, offset, *name, CHBLK);
}

void Pass::AddText(QPointF anchor, QPointF offset, const std::string& text, ColourToken colour, bool minor) {
    if (text.empty() || labels_.size() >= 600) return;
    const QString t = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    // The sectors of one light share its description: one text is enough.
    for (const Label& l : labels_)
        if (l.anchor == anchor && l.text == t) return;
    labels_.push_back({anchor, offset, t, colour, offset != QPointF(), minor});
}

// The outline of a dataset's coverage, dashed, so that the navigator sees where its
// data ends.
void Pass::DrawDataBoundary(const PassDataset& d) {
    p_.setPen(Pen(CHGRD, 1.0, Qt::DashDotLine));
    p_.setBrush(Qt::NoBrush);
    for (const auto& ring : d.prepared->coverage) {
        if (ring.size() < 2) continue;
        std::vector<QPointF> w(ring.size());
        const double rs = view_.WrapShiftFor(ring.front().x());
        for (std::size_t k = 0; k < ring.size(); ++k) w[k] = ToWindow(ring[k], rs);
        if (w.front() != w.back()) w.push_back(w.front());
        runs_.clear();
        ClipPolylineToRect(w.data(), w.size(), clipRect_, runs_);
        for (const auto& run : runs_) p_.drawPolyline(run.data(), static_cast<int>(run.size()));
    }
}

void Pass::DrawSymbol(const PassDataset& d, std::uint32_t i, double shift) {
    const ChartObject& o = d.prepared->dataset->objects[i];
    const QPointF m = d.prepared->mercator[d.prepared->firstVertex[i]];
    const QPointF at = ToWindow(m, shift);
    auto look = [&o](std::uint16_t shapeAttr, bool cardinal) {
        MarkLook l;
        l.shape = AttributeInt(o, shapeAttr).value_or(0);
        l.colours = AttributeList(o, COLOUR);
        l.pattern = AttributeList(o, COLPAT).empty() ? 0 : AttributeList(o, COLPAT).front();
        l.cardinal = cardinal;
        l.category = AttributeInt(o, cardinal ? CATCAM : CATLAM).value_or(0);
        return l;
    };
    auto depthText = [&d, i]() {
        const auto v = d.prepared->keys[i].depth;
        if (!v) return std::string();
        const SoundingDigits s = FormatSounding(*v, 0);
        return s.tenths.empty() ? s.whole : s.whole + "." + s.tenths;
    };
    // Most symbols come from the symbol image cache, keyed by what they show.
    auto markKey = [](char kind, const MarkLook& l) {
        std::string k(1, kind);
        k += std::to_string(l.shape) + ':' + std::to_string(l.pattern) + ':' + std::to_string(l.category) +
             (l.cardinal ? ":c" : ":");
        for (int c : l.colours) k += ',' + std::to_string(c);
        return k;
    };
    switch (o.classCode) {
        case BOYLAT:
        case BOYCAR:
        case BOYISD:
        case BOYSAW:
        case BOYSPP:
        case BOYINB: {
            const MarkLook l = look(BOYSHP, o.classCode == BOYCAR);
            DrawCached(symbols_, at, markKey('B', l), [&l](const SymbolContext& c, QPointF p) { DrawBuoy(c, p, l); });
            break;
        }
        case BCNLAT:
        case BCNCAR:
        case BCNISD:
        case BCNSAW:
        case BCNSPP: {
            const MarkLook l = look(BCNSHP, o.classCode == BCNCAR);
            DrawCached(symbols_, at, markKey('C', l), [&l](const SymbolContext& c, QPointF p) { DrawBeacon(c, p, l); });
            break;
        }
        case LIGHTS: {
            const ColourToken c = LightColourToken(AttributeList(o, COLOUR));
            const auto s1 = AttributeDouble(o, SECTR1), s2 = AttributeDouble(o, SECTR2);
            // Without its sectors a sectored light shows the flare of an all-round one.
            if (s1 && s2 && r_.properties.lightSectors)
                DrawLightSector(symbols_, at, *s1, *s2, c);  // too large for the cache
            else
                DrawCached(symbols_, at, "F" + std::to_string(c),
                           [c](const SymbolContext& sc, QPointF p) { DrawLightFlare(sc, p, c); });
            break;
        }
        case SBDARE:  // its nature as text only (Note)
            return;
        case UWTROC:
        case WRECKS:
        case OBSTRN: {
            if (IsolatedDanger(d, i)) {
                DrawCached(symbols_, at, "I", [](const SymbolContext& c, QPointF p) { DrawIsolatedDanger(c, p); });
                break;
            }
            const std::string text = depthText();
            if (o.classCode == UWTROC) {
                const int level = AttributeInt(o, WATLEV).value_or(0);
                DrawCached(symbols_, at, "R" + std::to_string(level) + ':' + text,
                           [level, &text](const SymbolContext& c, QPointF p) { DrawRock(c, p, level, text); });
            } else if (o.classCode == WRECKS) {
                const bool dangerous = d.prepared->keys[i].wreckCategory.value_or(2) == 2;
                DrawCached(symbols_, at, std::string(dangerous ? "W1:" : "W0:") + text,
                           [dangerous, &text](const SymbolContext& c, QPointF p) { DrawWreck(c, p, dangerous, text); });
            } else {
                DrawCached(symbols_, at, "O" + text,
                           [&text](const SymbolContext& c, QPointF p) { DrawObstruction(c, p, text); });
            }
            break;
        }
        case LNDMRK:
            DrawCached(symbols_, at, "L", [](const SymbolContext& c, QPointF p) { DrawLandmark(c, p); });
            break;
        case BUISGL:
            DrawCached(symbols_, at, "H", [](const SymbolContext& c, QPointF p) { DrawBuilding(c, p); });
            break;
        case LNDARE:
        case LNDELV:
            p_.setPen(Qt::NoPen);
            p_.setBrush(Colour(CHBLK));
            p_.drawEllipse(at, 1.5, 1.5);
            p_.setBrush(Qt::NoBrush);
            break;
        default:
            if (o.classCode == kTideStationClass)
                DrawCached(symbols_, at, "T", [](const SymbolContext& c, QPointF p) { DrawTideStation(c, p); });
            else if (IsTideObjectClass(o.classCode))
                DrawCached(symbols_, at, "S", [](const SymbolContext& c, QPointF p) { DrawTidalStreamStation(c, p); });
            else
                DrawCached(symbols_, at, "P", [](const SymbolContext& c, QPointF p) { DrawFallbackPoint(c, p); });
            break;
    }
}

// The manual-update mark: a ring with a stroke in the chart-correction colour beside
// the object's first position (the centre of an area), so that corrected objects
// stand out from the official data.
void Pass::DecideUpdateMarks(const PassDataset& d, std::uint32_t index, std::vector<Decided>& out) {
    for (std::uint32_t i : d.prepared->updated) {
        double shift;
        if (!Visible(d, i, shift)) continue;
        if (!InRegion(d, UpdateMarkAnchor(d, i, shift)) || !Shown(d, i)) continue;
        out.push_back({index, i, shift, Decided::UpdateMark});
    }
}

void Pass::DrawUpdateMark(const PassDataset& d, std::uint32_t i, double shift) {
    p_.setPen(Pen(CHCOR, 2.0));
    p_.setBrush(Qt::NoBrush);
    const QPointF c = UpdateMarkAnchor(d, i, shift) + QPointF(12, -12);
    p_.drawEllipse(c, 5.0, 5.0);
    p_.drawLine(c + QPointF(-3.5, 3.5), c + QPointF(3.5, -3.5));
}

int Pass::SoundingPixels() const {
    return std::max(7, static_cast<int>(std::lround(10.0 * r_.properties.symbolScale)));
}

void Pass::SoundingsInView(const PassDataset& d, std::vector<SoundingAt>& out) const {
    out.clear();
    const int pixelSize = SoundingPixels();
    const QRectF area = QRectF(rect_).adjusted(-pixelSize, -pixelSize, pixelSize, pixelSize);
    // Shallowest first: where soundings crowd, the shallow ones stay.
    for (std::uint32_t i : d.prepared->byLayer[static_cast<int>(Layer::Sounding)]) {
        double shift;
        if (!Visible(d, i, shift)) continue;
        const QPointF at = ToWindow(d.prepared->mercator[d.prepared->firstVertex[i]], shift);
        if (!area.contains(at) || !InRegion(d, at) || !Eligible(d, i)) continue;
        out.push_back({i, at});
    }
}

void Pass::DrawSoundings(const PassDataset& d, const std::vector<SoundingAt>& found) {
    const DrawProperties& pr = r_.properties;
    const int pixelSize = SoundingPixels();
    const int cellW = pixelSize * 2, cellH = pixelSize;
    const int cols = rect_.width() / cellW + 3, rows = rect_.height() / cellH + 3;
    if (soundingGrid_.empty()) soundingGrid_.assign(static_cast<std::size_t>(cols) * rows, 0);
    const QRgb shallow = r_.colours[SNDG2], deep = r_.colours[SNDG1];
    for (const auto& [i, at] : found) {
        const ChartObject& o = d.prepared->dataset->objects[i];
        if (!Asked(d, i)) {
            if (stopped_) return;
            continue;
        }
        const int gx = static_cast<int>((at.x() - rect_.left()) / cellW) + 1;
        const int gy = static_cast<int>((at.y() - rect_.top()) / cellH) + 1;
        if (gx < 0 || gy < 0 || gx >= cols || gy >= rows) continue;
        std::uint8_t& cell = soundingGrid_[static_cast<std::size_t>(gy) * cols + gx];
        if (cell) continue;
        cell = 1;
        const double depth = std::isnan(o.depth) ? d.prepared->keys[i].depth.value_or(0.0) : o.depth;
        const SoundingDigits s = FormatSounding(depth, pr.depthUnits);
        DrawSounding(p_, at, s.whole, s.tenths, s.drying, depth < pr.safetyDepth ? shallow : deep, pixelSize);
    }
}

void Pass::DrawTexts() {
    QFont font = p_.font();
    font.setPixelSize(std::max(8, static_cast<int>(std::lround(11.0 * r_.properties.symbolScale))));
    p_.setFont(font);
    const QFontMetrics fm(font);
    std::vector<QRectF> placed;
    // Names and light descriptions first: contour depths and seabed texts take what is left.
    std::stable_partition(labels_.begin(), labels_.end(), [](const Label& l) { return !l.minor; });
    auto free = [&placed](const QRectF& box) {
        for (const QRectF& other : placed)
            if (other.intersects(box)) return false;
        return true;
    };
    for (const Label& l : labels_) {
        const double w = fm.horizontalAdvance(l.text);
        const QPointF first = l.offset == QPointF() ? l.anchor - QPointF(w / 2, 0) : l.anchor + l.offset;
        // A text beside a symbol that would cover one already drawn moves to the
        // symbol's other sides in turn; where none is free it is left out.
        const double dx = std::fabs(l.offset.x()), dy = std::max(std::fabs(l.offset.x()), 8.0);
        const QPointF candidates[] = {first, l.anchor + QPointF(-dx - w, l.offset.y()), l.anchor + QPointF(-w / 2, -dy),
                                      l.anchor + QPointF(-w / 2, dy + fm.ascent())};
        const int tries = l.sides ? 4 : 1;
        for (int k = 0; k < tries; ++k) {
            const QPointF at = candidates[k];
            const QRectF box(at.x(), at.y() - fm.ascent(), w, fm.height());
            if (!free(box)) continue;
            placed.push_back(box);
            p_.setPen(Colour(l.colour));
            p_.drawText(at, l.text);
            break;
        }
    }
}

// The rows of one picture painted on several threads. Each band has a QImage over
// the picture's memory, a painter clipped to the band's own rows and a pass of its
// own, so no two threads ever write the same pixel. The bands of a layer are shared out to the
// process's thread pool and the calling thread, which takes bands too: a pool busy
// with other work only makes the caller paint more of them.
class Bands {
public:
    // Bands for `main`'s picture on up to `threads` threads; none where the painter
    // does not draw into a QImage the bands can share, or the picture is too low.
    static std::unique_ptr<Bands> For(QPainter& painter, const Pass& main, const Team& team) {
        const int threads = team.Threads();
        if (threads < 2) return nullptr;
        QImage* target = Target(painter);
        if (!target) return nullptr;
        const int top = std::max(main.Rect().top(), 0);
        const int bottom = std::min(main.Rect().bottom() + 1, target->height());
        const int count = std::min(threads * kBandsPerThread, (bottom - top) / kMinBandRows);
        if (count < 2) return nullptr;
        auto bands = std::unique_ptr<Bands>(new Bands(team));
        for (int k = 0; k < count; ++k) {
            const int from = top + (bottom - top) * k / count, to = top + (bottom - top) * (k + 1) / count;
            auto band = std::make_unique<Band>();
            // Over the picture's own memory (constBits() does not detach the image the
            // caller's painter draws on) and as large as the picture: the raster
            // engine then dashes and cuts lines exactly as on the whole picture, and
            // the band's clip keeps it to its rows.
            uchar* bits = const_cast<uchar*>(target->constBits());
            band->image = QImage(bits, target->width(), target->height(), target->bytesPerLine(), target->format());
            band->rowsImage = QImage(bits + static_cast<qsizetype>(from) * target->bytesPerLine(), target->width(),
                                     to - from, target->bytesPerLine(), target->format());
            for (QImage* image : {&band->image, &band->rowsImage}) {
                image->setDotsPerMeterX(target->dotsPerMeterX());
                image->setDotsPerMeterY(target->dotsPerMeterY());
            }
            band->painter = std::make_unique<QPainter>(&band->image);
            band->rowsPainter = std::make_unique<QPainter>(&band->rowsImage);
            for (QPainter* p : {band->painter.get(), band->rowsPainter.get()}) {
                p->setRenderHints(painter.renderHints());
                p->setCompositionMode(painter.compositionMode());
                p->setOpacity(painter.opacity());
                p->setFont(painter.font());
            }
            band->rowsPainter->setTransform(QTransform::fromTranslate(0, -from));
            band->pass = std::make_unique<Pass>(*band->painter, main, from, to);
            band->rowsPass = std::make_unique<Pass>(*band->rowsPainter, main, from, to);
            bands->bands_.push_back(std::move(band));
        }
        return bands;
    }

    // Paints `layer` in every band and returns when all are done: first the parts of
    // the lines and areas in window pixels (once, shared out in chunks), then the
    // bands. False when a band saw the stop flag or failed (`failed` set then).
    bool Paint(const Pass& main, int layer, const std::vector<Decided>& items, bool& failed) {
        const SnappedLayer* shared = nullptr;
        if (layer <= static_cast<int>(Layer::Line) && !items.empty()) {
            // Small chunks: the parts of one dataset's areas are many times those of
            // another's, and a few large chunks left most threads waiting for one.
            const std::size_t pieces =
                std::min(items.size(), static_cast<std::size_t>(team_.Threads()) * kSnapChunksPerThread);
            snapped_.chunkSize = (items.size() + pieces - 1) / pieces;
            snapped_.chunks.resize((items.size() + snapped_.chunkSize - 1) / snapped_.chunkSize);
            const bool ok = team_.Share(static_cast<int>(snapped_.chunks.size()), failed, [&](int c) {
                const std::size_t from = static_cast<std::size_t>(c) * snapped_.chunkSize;
                main.Snap(static_cast<Layer>(layer), items, from, std::min(items.size(), from + snapped_.chunkSize),
                          snapped_.chunks[static_cast<std::size_t>(c)]);
                return true;
            });
            if (!ok) return false;
            shared = &snapped_;
        }
        // Fills through the painter on the band's own rows: its rasteriser then walks
        // no rows of other bands (aliased fills of whole-pixel vertices come out the
        // same there); lines and symbols through the one on the whole picture.
        const bool rows = layer == static_cast<int>(Layer::AreaFill);
        return team_.Share(static_cast<int>(bands_.size()), failed, [&](int k) {
            Band& b = *bands_[static_cast<std::size_t>(k)];
            return (rows ? b.rowsPass : b.pass)->Paint(layer, items, shared);
        });
    }

private:
    struct Band {
        QImage image, rowsImage;
        std::unique_ptr<QPainter> painter, rowsPainter;
        std::unique_ptr<Pass> pass, rowsPass;
    };
    // The image the painter draws into, where bands can share its memory: painted by
    // the raster engine at one device pixel per window pixel.
    static QImage* Target(QPainter& painter) {
        QPaintDevice* device = painter.device();
        if (!painter.isActive() || !device || device->devType() != QInternal::Image) return nullptr;
        if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster) return nullptr;
        if (painter.viewTransformEnabled()) return nullptr;
        auto* image = static_cast<QImage*>(device);
        if (image->isNull() || image->devicePixelRatio() != 1.0) return nullptr;
        return image;
    }

    explicit Bands(const Team& team) : team_(team) {}
    const Team& team_;
    std::vector<std::unique_ptr<Band>> bands_;
    // The calling thread's: a chart view draws picture after picture on its own thread,
    // and the parts' memory is taken again instead of being paged in anew.
    static SnappedLayer& Store() {
        thread_local SnappedLayer store;
        return store;
    }
    SnappedLayer& snapped_ = Store();
};

int Pass::Threads(std::size_t datasets) const {
    int threads = r_.threads;
    if (threads == 0)
        threads = rect_.height() >= kMinBandedRows && datasets >= kMinBandedSets ? QThread::idealThreadCount() : 1;
    return std::clamp(threads, 1, kMaxBandThreads);
}

Pass::Examined Pass::Examine(const DatasetPtr& dataset) const {
    Examined e;
    e.prepared = Prepare(dataset);
    const QRectF& cb = e.prepared->coverageBounds;
    const double shift = view_.WrapShiftFor(cb.center().x());
    if (!Meets(cb, shift, viewMercator_)) return e;
    e.inView = true;
    for (const auto& ring : e.prepared->coverage) {
        std::vector<QPointF> w(ring.size());
        const double rs = view_.WrapShiftFor(ring.front().x());
        for (std::size_t k = 0; k < ring.size(); ++k) w[k] = ToWindow(ring[k], rs);
        w = ClipRingToRect(w.data(), w.size(), QRectF(rect_).adjusted(-2, -2, 2, 2));
        if (w.size() < 3) continue;
        QPolygon poly;
        poly.reserve(static_cast<int>(w.size()));
        for (const QPointF& pt : w) poly << pt.toPoint();
        e.coverage = e.coverage.xored(QRegion(poly, Qt::OddEvenFill));
    }
    // A grid of half a pixel or less: together with the rounding to whole
    // pixels a vertex moves by at most three quarters of a pixel.
    e.coarse = e.prepared->Coarse(0.5 / view_.Projection().PixelsPerMetre());
    return e;
}

void Pass::Candidates(const PassDataset& d, int layer, std::vector<Candidate>& out) const {
    out.clear();
    for (std::uint32_t i : d.prepared->byLayer[layer]) {
        double shift;
        if (Visible(d, i, shift) && Eligible(d, i) && !LeftOutBelowPixel(d, i, static_cast<Layer>(layer)) &&
            !OutsideRegion(d, i, shift, static_cast<Layer>(layer)))
            out.push_back({i, shift});
    }
}

bool Pass::OutsideRegion(const PassDataset& d, std::uint32_t i, double shift, Layer layer) const {
    if (d.wholeView || !d.overlapped || layer > Layer::Line) return false;
    // Lines and boundaries are clipped to the region; fills outside it are painted over
    // by the datasets that claimed those pixels, whose areas cover their coverage.
    const QRectF& b = d.prepared->mercatorBounds[i];
    const std::array<QPointF, 4> corners = {ToWindow(b.topLeft(), shift), ToWindow(b.topRight(), shift),
                                            ToWindow(b.bottomLeft(), shift), ToWindow(b.bottomRight(), shift)};
    double left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
    for (const QPointF& c : corners) {
        left = std::min(left, c.x()), right = std::max(right, c.x());
        top = std::min(top, c.y()), bottom = std::max(bottom, c.y());
    }
    // The widest pen's half and the rounding to pixels, with room to spare.
    const double margin = 4.0 + 4.0 * r_.properties.symbolScale;
    const QRectF reach(QPointF(left - margin, top - margin), QPointF(right + margin, bottom + margin));
    return !d.region.intersects(reach.toAlignedRect());
}

bool Pass::LeftOutBelowPixel(const PassDataset& d, std::uint32_t i, Layer layer) const {
    if ((layer != Layer::Line && layer != Layer::AreaBoundary) || !WithinPixel(d, i)) return false;
    // A line or boundary within a pixel would be one dot of its colour, most of them
    // noise at small scales. The dots that still say something stay: land (an islet or
    // a rock awash), the safety contour around a small shoal, wrecks and obstructions.
    switch (d.prepared->dataset->objects[i].classCode) {
        case COALNE:
        case SLCONS:
        case LNDARE:
        case WRECKS:
        case OBSTRN:
            return false;
        case DEPCNT:
            return !SafetyContour(d.prepared->keys[i]);
        default:
            return true;
    }
}

void Pass::Decide(int layer, std::vector<Decided>& out) {
    out.clear();
    const Layer kind = static_cast<Layer>(layer);
    const std::size_t n = datasets_.size();
    // The calling thread's, kept from picture to picture like the shared parts.
    // (Named through a reference: in the team's work a thread-local name would be the
    // helper thread's own.)
    thread_local std::vector<std::vector<Candidate>> store;
    std::vector<std::vector<Candidate>>& candidates = store;
    if (candidates.size() < n) candidates.resize(n);
    // With a team the candidates of all datasets are found first, on its threads; the
    // filters and the texts stay on this thread, in drawing order.
    const bool ahead = team_.Threads() > 1;
    if (ahead) {
        const int pieces = Pieces(team_, n);
        const bool ok = team_.Share(pieces, failed_, [&](int piece) {
            const std::size_t from = n * static_cast<std::size_t>(piece) / static_cast<std::size_t>(pieces);
            const std::size_t to = n * static_cast<std::size_t>(piece + 1) / static_cast<std::size_t>(pieces);
            for (std::size_t k = from; k < to; ++k) Candidates(datasets_[k], layer, candidates[k]);
            return true;
        });
        if (!ok) {
            stopped_ = true;
            return;
        }
    }
    for (std::size_t k = 0; k < n && !stopped_; ++k) {
        // Fills go least detailed first without clipping: every dataset covers its
        // coverage with its own areas, so a more detailed one paints over the
        // coarser fills, which is far cheaper than clipping them.
        const auto index = static_cast<std::uint32_t>(kind == Layer::AreaFill ? n - 1 - k : k);
        const PassDataset& d = datasets_[index];
        if (!ahead) Candidates(d, layer, candidates[index]);
        for (const Candidate& c : candidates[index]) {
            if (!Asked(d, c.object)) {
                if (stopped_) break;
                continue;
            }
            if (Note(d, c.object, c.shift, kind)) out.push_back({index, c.object, c.shift, Decided::Object});
        }
        if (kind == Layer::Symbol && !stopped_) DecideUpdateMarks(d, index, out);
        // The World shorelines' tiles are no charts of their own: their edges are no boundary.
        if (kind == Layer::Line && r_.properties.dataBoundaries && !d.prepared->dataset->scaleIndependent &&
            d.prepared->dataset->supplementarySet == 0 && !IsWorldTile(d.prepared->dataset->header.cellName))
            out.push_back({index, 0, 0.0, Decided::DataBoundary});
    }
}

bool Pass::Note(const PassDataset& d, std::uint32_t i, double shift, Layer layer) {
    const ChartObject& o = d.prepared->dataset->objects[i];
    const DrawProperties& pr = r_.properties;
    switch (layer) {
        case Layer::AreaBoundary: {
            if (o.classCode != SBDARE) return true;
            const QPointF centre = ToWindow(d.prepared->mercatorBounds[i].center(), shift);
            if (rect_.contains(centre.toPoint()))
                AddText(centre, QPointF(), SeabedText(o, pr.chart1Extras), CHBLK, true);
            return false;
        }
        case Layer::Line: {
            const auto v = d.prepared->keys[i].depth;
            if (o.classCode != DEPCNT || !pr.contourLabels || !v) return true;
            // The safety contour stays at every scale; its depths keep the band.
            if (BeyondBand(*d.prepared->dataset, d.prepared->keys[i])) return true;
            // The depth halfway along the middle segment of the contour's first part.
            const auto [pts, n] = Geometry(d, i, 0);
            if (n < 2) return true;
            const std::size_t k = (n - 1) / 2;
            const QPointF at = ToWindow((pts[k] + pts[k + 1]) / 2.0, shift);
            if (rect_.contains(at.toPoint())) {
                const SoundingDigits digits = FormatSounding(*v, pr.depthUnits);
                AddText(at, QPointF(), digits.tenths.empty() ? digits.whole : digits.whole + "." + digits.tenths,
                        SafetyContour(d.prepared->keys[i]) ? DEPSC : DEPCN, true);
            }
            return true;
        }
        case Layer::Symbol: {
            const QPointF at = ToWindow(d.prepared->mercator[d.prepared->firstVertex[i]], shift);
            if (!InRegion(d, at)) return false;
            if (o.classCode == SBDARE) {
                AddText(at, QPointF(), SeabedText(o, pr.chart1Extras), CHBLK, true);
                return false;
            }
            if (IsTideObjectClass(o.classCode)) {
                if (!TideStationRoom(at)) return false;
                if (scale_ > kTideStationNameScale) return true;
            }
            if (o.classCode == LIGHTS && pr.lightDescriptions && pr.showText)
                AddText(at, QPointF(14 * symbols_.scale, 4), LightDescription(o), CHBLK);
            AddLabel(o, at, QPointF(10 * symbols_.scale, 4));
            return true;
        }
        default:
            return true;
    }
}

bool Pass::Paint(int layer, const std::vector<Decided>& items, const SnappedLayer* snapped) {
    snapped_ = snapped;
    const Layer kind = static_cast<Layer>(layer);
    layer_ = kind;
    // Smoothing only for symbols and text: areas and long lines cost several times
    // more with it and gain little.
    p_.setRenderHint(QPainter::Antialiasing, kind >= Layer::Symbol);
    const bool wholeClip = kind == Layer::AreaFill || kind == Layer::Symbol;
    if (wholeClip) ClipToPicture();
    constexpr std::uint32_t kNoClip = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t clipped = kNoClip;  // the dataset whose clip is set
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k % kStopCheckInterval == 0 && StopAsked()) return false;
        const Decided& item = items[k];
        if (!InBand(item, kind)) continue;
        item_ = k;
        const PassDataset& d = (*sets_)[item.dataset];
        if (!wholeClip && item.dataset != clipped) {
            SetClip(d);
            clipped = item.dataset;
        }
        switch (item.kind) {
            case Decided::DataBoundary:
                ClipToPicture();
                clipped = kNoClip;
                DrawDataBoundary(d);
                break;
            case Decided::UpdateMark:
                DrawUpdateMark(d, item.object, item.shift);
                break;
            case Decided::Object:
                switch (kind) {
                    case Layer::AreaFill:
                        DrawAreaFill(d, item.object, item.shift);
                        break;
                    case Layer::AreaBoundary:
                        DrawAreaBoundary(d, item.object, item.shift);
                        break;
                    case Layer::Line:
                        DrawLine(d, item.object, item.shift);
                        break;
                    case Layer::Symbol:
                        DrawSymbol(d, item.object, item.shift);
                        break;
                    default:
                        break;
                }
                break;
        }
    }
    snapped_ = nullptr;
    return true;
}

void Pass::Snap(Layer layer, const std::vector<Decided>& items, std::size_t from, std::size_t to,
                SnappedLayer::Chunk& out) const {
    thread_local std::vector<QPointF> cut;
    out.used = 0;
    out.bounds.clear();
    out.firstPart.clear();
    for (std::size_t k = from; k < to; ++k) {
        out.firstPart.push_back(static_cast<std::uint32_t>(out.used));
        const Decided& item = items[k];
        if (item.kind != Decided::Object) continue;
        const PassDataset& d = (*sets_)[item.dataset];
        // Objects within a pixel are drawn as a dot from their first vertex.
        if (WithinPixel(d, item.object)) continue;
        const std::size_t parts = std::max<std::size_t>(1, d.prepared->dataset->objects[item.object].PartCount());
        for (std::size_t p = 0; p < parts; ++p) {
            const auto [pts, n] = PaintGeometry(d, item.object, p, item.shift, layer, cut);
            if (out.used == out.parts.size()) out.parts.emplace_back();
            std::vector<QPointF>& part = out.parts[out.used++];
            QRectF bounds = SnapToPixels(view_, pts, n, item.shift, part);
            // Thinned once for all bands (StrokeObject).
            if (layer == Layer::Line && part.size() >= 2) ThinPolyline(part, kThinTolerance);
            if (layer == Layer::AreaFill && FillAlone(d.prepared->dataset->objects[item.object]) &&
                !clipRect_.contains(bounds)) {
                // Cut here once rather than in every band (as MapPart would).
                part = ClipRingToRect(part.data(), part.size(), clipRect_);
                bounds = part.empty() ? QRectF() : clipRect_;
            }
            out.bounds.push_back(bounds);
        }
    }
    out.firstPart.push_back(static_cast<std::uint32_t>(out.used));
}

HRESULT Pass::Run(const std::vector<const ChartQuery*>& queries) {
    if (view_.Width() <= 0 || view_.Height() <= 0 || rect_.isEmpty()) return E_INVALIDARG;
    p_.save();
    p_.resetTransform();
    p_.setClipping(false);
    if (r_.fillNoData) FillNoData(p_, rect_, r_.colours);

    // Datasets in claiming order; a dataset reached through two queries counts once.
    std::vector<std::pair<const ChartQuery*, DatasetPtr>> listed;
    std::vector<const Dataset*> seen;
    for (const ChartQuery* q : queries) {
        if (!q) continue;
        for (const DatasetPtr& ds : q->Datasets()) {
            if (!ds || std::find(seen.begin(), seen.end(), ds.get()) != seen.end()) continue;
            seen.push_back(ds.get());
            listed.emplace_back(q, ds);
        }
    }
    team_ = Team(Threads(listed.size()));
    // Each dataset examined on the team (the first picture of a view prepares many);
    // the claims follow in order.
    std::vector<Examined> examined(listed.size());
    const int pieces = Pieces(team_, listed.size());
    team_.Share(pieces, failed_, [&](int piece) {
        const std::size_t from = listed.size() * static_cast<std::size_t>(piece) / static_cast<std::size_t>(pieces);
        const std::size_t to = listed.size() * static_cast<std::size_t>(piece + 1) / static_cast<std::size_t>(pieces);
        for (std::size_t k = from; k < to; ++k) examined[k] = Examine(listed[k].second);
        return true;
    });
    if (failed_) {
        p_.restore();
        return E_FAIL;
    }
    QRegion claimed;
    const QRegion whole(rect_);
    std::vector<double> charted;
    for (std::size_t k = 0; k < listed.size(); ++k) {
        Examined& e = examined[k];
        if (!e.inView) continue;
        const Dataset& ds = *listed[k].second;
        PassDataset pd;
        pd.query = listed[k].first;
        pd.prepared = std::move(e.prepared);
        // The navigator's scale-independent objects and the supplementary data sets
        // lie over every chart: they claim nothing and nothing hides them.
        const bool overCharts = ds.scaleIndependent || ds.supplementarySet != 0;
        const QRegion inView = overCharts ? whole : e.coverage.intersected(whole);
        pd.region = overCharts ? whole : inView.subtracted(claimed);
        if (pd.region.isEmpty()) continue;
        pd.coarse = std::move(e.coarse);
        pd.overlapped = pd.region != inView;
        if (!overCharts) claimed = claimed.united(pd.region);
        pd.wholeView = pd.region == whole;
        if (pd.overlapped && !pd.wholeView) {
            // A pixel's margin beyond the region for the rounding; the cut's own edges
            // then lie where other datasets paint.
            constexpr double kCutMargin = 4.0;
            pd.fillCut = MercatorAround(
                QRectF(pd.region.boundingRect()).adjusted(-kCutMargin, -kCutMargin, kCutMargin, kCutMargin));
        }
        charted.insert(charted.end(), pd.prepared->chartedDepths.begin(), pd.prepared->chartedDepths.end());
        datasets_.push_back(std::move(pd));
    }
    safetyUsed_ = SelectSafetyContour(charted, r_.properties.safetyContour);
    if (r_.scene) {
        if (!charted.empty()) r_.scene->SetSafetyContourUsed(safetyUsed_);
        for (const PassDataset& d : datasets_) {
            const Dataset& ds = *d.prepared->dataset;
            r_.scene->AddDataset({d.query->Database() ? d.query->Database()->guid : Guid{}, ds.guid, ds.header.cellName,
                                  ds.header.compilationScale, d.region});
        }
    }
    if (datasets_.empty()) {
        p_.restore();
        return S_FALSE;
    }

    // Fills, area boundaries, lines and symbols are painted from the objects decided
    // here, in bands on several threads where that pays; soundings and texts, placed by
    // what is already placed, are drawn here over the whole picture.
    std::unique_ptr<Bands> bands = Bands::For(p_, *this, team_);
    std::vector<Decided> decided;
    for (int layer = 0; layer < kLayerCount && !stopped_; ++layer) {
        if (r_.onDrawLevel) r_.onDrawLevel(0, kLayerDrawLevel[layer]);
        // Smoothing only for symbols and text: areas and long lines cost several times
        // more with it and gain little.
        p_.setRenderHint(QPainter::Antialiasing, layer >= static_cast<int>(Layer::Symbol));
        if (layer == static_cast<int>(Layer::Text)) {
            p_.setClipRect(rect_);
            if (r_.properties.showText) {
                for (const PassDataset& d : datasets_) {
                    for (std::uint32_t i : d.prepared->byLayer[layer]) {
                        double shift;
                        if (!Visible(d, i, shift)) continue;
                        const ChartObject& o = d.prepared->dataset->objects[i];
                        const QPointF at = ToWindow(d.prepared->mercatorBounds[i].center(), shift);
                        if (!InRegion(d, at)) continue;
                        if (!Shown(d, i)) {
                            if (stopped_) break;
                            continue;
                        }
                        AddLabel(o, at, QPointF());
                    }
                }
            }
            DrawTexts();
            continue;
        }
        if (layer == static_cast<int>(Layer::Sounding)) {
            // The soundings' declutter grid keeps the first sounding of each cell: one
            // pass over the whole picture, in dataset order.
            // Which soundings lie in view and in their dataset's region is found
            // first, on the team where there is one; the filters stay on this thread.
            thread_local std::vector<std::vector<SoundingAt>> store;
            std::vector<std::vector<SoundingAt>>& found = store;
            const std::size_t n = datasets_.size();
            if (found.size() < n) found.resize(n);
            const int pieces = Pieces(team_, n);
            team_.Share(pieces, failed_, [&](int piece) {
                const std::size_t from = n * static_cast<std::size_t>(piece) / static_cast<std::size_t>(pieces);
                const std::size_t to = n * static_cast<std::size_t>(piece + 1) / static_cast<std::size_t>(pieces);
                for (std::size_t k = from; k < to; ++k) SoundingsInView(datasets_[k], found[k]);
                return true;
            });
            if (failed_) break;
            for (std::size_t k = 0; k < n; ++k) {
                if (stopped_) break;
                SetClip(datasets_[k]);
                DrawSoundings(datasets_[k], found[k]);
            }
            continue;
        }
        Decide(layer, decided);
        if (stopped_) break;
        if (!(bands ? bands->Paint(*this, layer, decided, failed_) : Paint(layer, decided))) stopped_ = true;
    }
    bands.reset();
    p_.restore();
    if (failed_) return E_FAIL;
    return stopped_ ? E_ABORT : S_OK;
}

}  // namespace

HRESULT RenderChart(QPainter& painter, const std::vector<const ChartQuery*>& queries, const RenderRequest& request) {
    std::vector<const ChartQuery*> charts, callbacks;
    for (const ChartQuery* q : queries) (q && q->IsCallbackQuery() ? callbacks : charts).push_back(q);
    HRESULT hr = S_FALSE;
    if (!charts.empty() || callbacks.empty()) {
        Pass pass(painter, request);
        hr = pass.Run(charts);
        if (FAILED(hr)) return hr;
    }
    if (callbacks.empty()) return hr;
    if (request.view.Width() <= 0 || request.view.Height() <= 0) return E_INVALIDARG;
    if (request.onDrawLevel) request.onDrawLevel(0, kCallbackDrawLevel);
    for (const ChartQuery* q : callbacks) {
        if (request.stop && request.stop->load()) return E_ABORT;
        painter.save();
        painter.resetTransform();
        const QRect rect =
            request.drawRect.isEmpty() ? QRect(0, 0, request.view.Width(), request.view.Height()) : request.drawRect;
        painter.setClipRect(rect);
        const bool finished = q->DrawCallback()(painter, request.view, request.stop);
        painter.restore();
        if (!finished) return E_ABORT;
    }
    return S_OK;
}

void FillNoData(QPainter& painter, const QRect& rect, const ColourTable& colours) {
    painter.fillRect(rect, QColor::fromRgb(colours[NODTA]));
}

}  // namespace chartengine
