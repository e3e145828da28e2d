/*
 * Finds the chart objects in a window rectangle, filtering by layer, bounds, display category and
 * date span before testing the exact geometry. Datasets of all queries are gathered first, because
 * one safety contour is chosen from the charted depths of them all. The search around a pixel and
 * the list of lights are built on the rectangle search, so a filter's stop answer shortens those
 * too.
 */
#include "platform/chartengine/Picking.h"

#include <algorithm>

#include "platform/chartengine/ObjectDates.h"
#include "platform/chartengine/Presentation.h"

namespace chartengine {

namespace {

// Whether the object's geometry, in window pixels, meets the rectangle.
bool Meets(const PreparedDataset& p, std::uint32_t i, const ViewTransform& view, const QRectF& rect) {
    const ChartObject& o = p.dataset->objects[i];
    // One shift, taken from the centre of the bounds, serves the whole object, so its vertices
    // move together.
    const double shift = view.WrapShiftFor(p.mercatorBounds[i].center().x());
    auto win = [&](QPointF m) { return view.MercatorToWindow(m.x() + shift, m.y()); };
    const std::size_t parts = std::max<std::size_t>(1, o.PartCount());
    std::vector<QPointF> w;
    bool insideArea = false;
    for (std::size_t k = 0; k < parts; ++k) {
        const auto [pts, n] = p.Part(i, k);
        w.resize(n);
        for (std::size_t v = 0; v < n; ++v) w[v] = win(pts[v]);
        // Vertices of a point object are tested singly; no segment joins them.
        if (o.primitive == Primitive::Point) {
            for (const QPointF& q : w)
                if (rect.contains(q)) return true;
            continue;
        }
        for (std::size_t v = 1; v < n; ++v)
            if (SegmentIntersectsRect(w[v - 1], w[v], rect)) return true;
        if (n == 1 && rect.contains(w[0])) return true;
        // Reached only when no segment of this part touches the rectangle, so the centre can speak
        // for all of it. Each ring containing the centre flips the answer: inside the outer ring
        // and also inside a hole gives false again.
        if (o.primitive == Primitive::Area && n >= 3 && PointInRing(w.data(), n, rect.center()))
            insideArea = !insideArea;
    }
    return insideArea;
}

int PickOrder(Primitive p) { return p == Primitive::Point ? 0 : p == Primitive::Line ? 1 : 2; }

}  // namespace

std::vector<VisibleObject> VisibleObjectsInRect(const std::vector<const ChartQuery*>& queries,
                                                const ViewTransform& view, const DrawProperties& properties,
                                                const QRectF& windowRect) {
    std::vector<VisibleObject> found;
    // A rectangle dragged leftwards or upwards has a negative size, while the clipping behind
    // Meets needs left <= right and top <= bottom.
    const QRectF rect = windowRect.normalized();
    const GeoRect geo = view.WindowRectToGeoRect(rect);
    std::vector<double> charted;
    std::vector<std::pair<const ChartQuery*, PreparedDatasetPtr>> sets;
    std::vector<const Dataset*> seen;
    for (const ChartQuery* q : queries) {
        if (!q) continue;
        for (const DatasetPtr& d : q->Datasets()) {
            // A dataset listed by several queries belongs to the first one, whose priorities,
            // filter and database then apply to it.
            if (!d || std::find(seen.begin(), seen.end(), d.get()) != seen.end()) continue;
            seen.push_back(d.get());
            if (!RectsIntersect(d->bounds, geo)) continue;
            sets.emplace_back(q, Prepare(d));
            charted.insert(charted.end(), sets.back().second->chartedDepths.begin(),
                           sets.back().second->chartedDepths.end());
        }
    }
    // Needs the depths of every gathered dataset: with 10 requested, 5 and 20 in one and 12 in
    // another, the contour is 12 for both.
    const double safety = SelectSafetyContour(charted, properties.safetyContour);
    const std::optional<DaySpan> dates = properties.DateSpan();
    for (const auto& [q, p] : sets) {
        const Dataset& ds = *p->dataset;
        for (std::uint32_t i = 0; i < ds.objects.size(); ++i) {
            const ChartObject& o = ds.objects[i];
            if (p->layer[i] == Layer::None || !RectsIntersect(o.bounds, geo)) continue;
            if (!ShownInCategory(q->Priority().get(), properties, ds, o, safety)) continue;
            if (dates && !PresentDuring(o, *dates)) continue;
            if (!Meets(*p, i, view, rect)) continue;
            // The filter is asked last, so it sees only objects that passed every other test.
            if (QueryFilter* f = q->Filter()) {
                const FilterAnswer a = f->Filter(ds, o);
                if (a == FilterAnswer::Stop) return found;
                if (a == FilterAnswer::Skip) continue;
            }
            found.push_back({q->Database() ? q->Database()->guid : Guid{}, p->dataset, &o});
        }
    }
    // Stability keeps query, dataset and object order among objects of the same kind.
    std::stable_sort(found.begin(), found.end(), [](const VisibleObject& a, const VisibleObject& b) {
        return PickOrder(a.object->primitive) < PickOrder(b.object->primitive);
    });
    return found;
}

std::vector<VisibleObject> VisibleObjectsAround(const std::vector<const ChartQuery*>& queries,
                                                const ViewTransform& view, const DrawProperties& properties,
                                                QPointF pixel, double radiusPixels) {
    // Without this test a negative radius would be normalised into a square of the same size and
    // find objects.
    if (radiusPixels <= 0.0) return {};
    const QRectF rect(pixel.x() - radiusPixels, pixel.y() - radiusPixels, 2 * radiusPixels, 2 * radiusPixels);
    return VisibleObjectsInRect(queries, view, properties, rect);
}

std::vector<LightInView> LightsInView(const std::vector<const ChartQuery*>& queries, const ViewTransform& view,
                                      const DrawProperties& properties, const QRectF& windowRect, std::size_t limit) {
    std::vector<LightInView> lights;
    for (VisibleObject& v : VisibleObjectsInRect(queries, view, properties, windowRect)) {
        const ChartObject& o = *v.object;
        if (o.classCode != s57::LIGHTS || o.primitive != Primitive::Point || o.vertices.empty()) continue;
        // Tested before adding, so a limit of 0 gives an empty list. Only lights count towards it,
        // and the rectangle search has already run in full.
        if (lights.size() >= limit) break;
        LightInView l;
        l.position = o.vertices.front();
        l.pixel = view.PositionToWindow(l.position);
        l.colours = AttributeList(o, s57::COLOUR);
        l.character = AttributeInt(o, s57::LITCHR);
        l.category = AttributeList(o, s57::CATLIT);
        l.sector1 = AttributeDouble(o, s57::SECTR1);
        l.sector2 = AttributeDouble(o, s57::SECTR2);
        l.signalGroup = AttributeText(o, s57::SIGGRP);
        l.period = AttributeDouble(o, s57::SIGPER);
        l.range = AttributeDouble(o, s57::VALNMR);
        l.height = AttributeDouble(o, s57::HEIGHT);
        l.name = AttributeText(o, s57::OBJNAM);
        // The light's own name comes first; otherwise the masters are asked in order until one has
        // a name. Masters not found in the dataset are passed over.
        for (std::size_t k = 0; !l.name && k < o.masters.size(); ++k)
            if (const ChartObject* m = v.dataset->FindObject(o.masters[k])) l.name = AttributeText(*m, s57::OBJNAM);
        // Moved last because the master look-up still needs v.dataset. The reference o stays
        // valid, as it refers to the object and not to v.
        l.light = std::move(v);
        lights.push_back(std::move(l));
    }
    return lights;
}

}  // namespace chartengine
