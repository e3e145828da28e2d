// MapView: the lights in and around the visible area, coded for the main window's
// light animation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "chartview/MapView.h"
#include "chartview/MapViewSearches.h"
#include "chartview/TMapLightDisplay.h"
#include "platform/chartengine/Picking.h"
#include "platform/chartengine/S57Dictionary.h"

using namespace chartengine;
using geodesy::UnitPoint;

namespace {

// Searches the view for light objects and turns each into the byte-coded record the animation
// reads. FindLightsIn works on a copy of the view state: it may widen the window rectangle towards
// the own ship, gathers TMapLightSector values from the objects found there, and hands them to
// CodeLightDisplay once the search is over. GetLights runs this on request for the view as it
// stands. SearchPassLights runs it for a picture being drawn, provided SearchLightsWithPictures
// has set a positive area factor, and PictureLights hands out the shown set under the front lock.
constexpr std::uint16_t kLightsClass = 75;
// Attribute codes. kColour has the same number as kLightsClass, but the two never meet: one is
// compared with an object's class code, the others select attributes of an object.
constexpr std::uint16_t kColour = 75, kLitchr = 107, kCatlit = 37, kSectr1 = 136, kSectr2 = 137, kSiggrp = 141,
                        kSigper = 142, kValnmr = 178, kHeight = 95, kObjnam = 116;

// An exact comparison, so the marker must arrive here without any arithmetic done on it.
bool Absent(double v) { return v == TMapLightSector::kAbsent; }
bool Absent(std::int32_t v) { return v == TMapLightSector::kAbsent; }

// Rhythm class from the period; 9 for absent, below 1 s or 15 s and above.
int RhythmClass(double p) {
    if (Absent(p) || p < 1.0) return 9;
    // Each limit belongs to the class above it: 2.5 s gives 0, 2.6 s gives 1 and 5.0 s gives 3.
    if (p < 2.6) return 0;
    if (p < 3.6) return 1;
    if (p < 4.6) return 2;
    if (p < 5.6) return 3;
    if (p < 7.0) return 4;
    if (p < 9.0) return 5;
    if (p < 11.0) return 6;
    if (p < 15.0) return 7;
    return 9;
}

// Sector limit in tenths of a degree as seen from the light (turned by 180 degrees).
std::int32_t SectorTenths(double degrees) {
    // An absent limit gives the same 1800 as a charted 0 degrees, so a light without sector limits
    // ends up with equal start and end.
    if (Absent(degrees) || !std::isfinite(degrees)) return 1800;
    std::int32_t v = static_cast<std::int32_t>(std::trunc(degrees * 10.0)) + 1800;
    // 270 degrees gives 2700 + 1800 = 4500 and wraps to 900. 180 degrees gives exactly 3600 and
    // stays there, as only values above a full circle are reduced.
    if (v > 3600) v -= 3600;
    return v;
}

}  // namespace

// The range check guards the table: a code outside 0 to 11 gives 0, the value CodeLightDisplay
// also uses for an absent colour. Code 0 is inside the table and gives 4.
std::uint8_t LightColourCode(std::int32_t c) {
    static constexpr std::uint8_t kTable[12] = {4, 4, 1, 1, 3, 3, 4, 4, 4, 4, 7, 7};
    return c >= 0 && c < 12 ? kTable[c] : 0;
}

// Accepts a single digit between two other characters: "(2)" gives 2, while "(12)", "(2+1)" and
// "()" give 0. The outer characters are not checked. The caller takes 0 as no group and leaves the
// field absent.
std::int32_t SignalGroupNumber(std::string_view text) {
    if (text.size() != 3 || text[1] < '0' || text[1] > '9') return 0;
    return text[1] - '0';
}

// Character and group choose the flash mask. The rhythm class starts from the period and is then
// kept, capped or replaced, depending on the character. The other fields are scaled and clamped
// into their narrow types, with a fixed substitute where the chart gives nothing.
TMapLightDisplay CodeLightDisplay(const TMapLightSector& l) {
    TMapLightDisplay d;
    const bool periodAbsent = Absent(l.period);
    int cls = RhythmClass(l.period);
    int mask = 0;
    // Absent becomes 0 only for the choice below, where it means no group or falls to the default
    // case. The output fields further down test the original values again.
    const int g = Absent(l.group) ? 0 : l.group;
    const int character = Absent(l.character) ? 0 : l.character;
    switch (character) {
        case 2:
        case 3:  // Fl, LFl
            mask = g == 2 ? 32 : g == 3 ? 64 : g == 4 ? 128 : 16;
            // RhythmClass yields 0 to 7 or 9. A group of 3 with a period of 10 s gives mask 64 and
            // class 6; a group of 5 keeps mask 16 but gets class 9.
            if (periodAbsent || g > 4 || cls > 7) cls = 9;
            break;
        case 4:  // Q
            if (g == 2) {
                mask = 32;
                // Periods from 11 s to below 15 s share class 6 here, so 12 s is coded like 10 s.
                cls = periodAbsent ? 9 : (cls == 7 ? 6 : cls);
            } else if (g == 3) {
                mask = 64;
                // Unlike groups 2 and 4, a group of 3 without a period still gets a usable class,
                // 6, instead of 9.
                cls = periodAbsent ? 6 : (cls == 7 ? 6 : cls);
            } else if (g == 4) {
                mask = 128;
                cls = periodAbsent ? 9 : (cls == 6 ? 5 : cls);
            } else {
                mask = g == 9 ? 128 : 2;
                // The period is not consulted here: class 8 holds for continuous light and for a
                // group of 9, and the mask alone tells them apart.
                cls = 8;
            }
            break;
        case 5:
        case 6:  // VQ, UQ
            if (g == 2) {
                mask = 32;
                cls = periodAbsent ? 9 : (cls == 7 ? 6 : cls);
            } else if (g == 3) {
                mask = 64;
                // Differs from the quick light above only in the class for a missing period: 3
                // instead of 6.
                cls = periodAbsent ? 3 : (cls == 7 ? 6 : cls);
            } else if (g == 4) {
                mask = 128;
                cls = periodAbsent ? 9 : (cls == 6 ? 5 : cls);
            } else {
                mask = 1;
                // Here the class, not the mask, separates a group of 9 from the remaining cases.
                cls = g == 9 ? 6 : 8;
            }
            break;
        case 7:  // Iso
            mask = 1;
            // The cap also catches the 9 that RhythmClass returns for a period outside its table:
            // 20 s gives 9 and ends as 5. Only a missing period keeps 9.
            cls = periodAbsent ? 9 : std::min(cls, 5);
            break;
        case 8:  // Oc
            mask = g == 2 ? 4 : g == 3 ? 8 : 2;
            if (periodAbsent || g > 3) cls = 9;
            break;
        case 9:  // IQ
            mask = 4;
            cls = 8;
            break;
        case 10:
        case 11:  // IVQ, IUQ
            mask = 8;
            cls = 8;
            break;
        case 12:  // Mo
            // A missing period changes the mask here, not the class.
            mask = periodAbsent ? 32 : 16;
            cls = 8;
            break;
        case 25:
            mask = 64;
            cls = 8;
            break;
        case 26:
        case 27:
            mask = 128;
            cls = 6;
            break;
        // Also reached by an absent character, which was turned into 0 above.
        default:
            mask = 0;
            cls = 9;
            break;
    }
    d.rhythmClass = static_cast<std::uint8_t>(cls);
    d.flashMask = static_cast<std::uint8_t>(mask);
    d.colour = Absent(l.colour) ? 0 : LightColourCode(l.colour);
    // Byte fields are clamped: a range of 25.6 NM or more must not wrap to a short one.
    d.range = Absent(l.range) ? 20 : static_cast<std::uint8_t>(std::clamp(std::trunc(l.range * 10.0), 0.0, 255.0));
    // 255 is kept for an absent period, so a real one stops at 254. The tenths below do the same
    // with 65535 and 65534. A period of 2.5 s gives 2 here and 25 there.
    d.period = periodAbsent ? 255 : static_cast<std::uint8_t>(std::clamp(std::trunc(l.period), 0.0, 254.0));
    // The whole seconds drive the flashing; the label gives the period as charted (2.5 s, not 2 s).
    d.periodTenths =
        periodAbsent ? 0xFFFF : static_cast<std::uint16_t>(std::clamp(std::round(l.period * 10.0), 0.0, 65534.0));
    // Again 255 means absent and real values stop at 254; the group follows the same rule.
    d.character = Absent(l.character) ? 255 : static_cast<std::uint8_t>(std::clamp(l.character, 0, 254));
    d.group = Absent(l.group) ? 255 : static_cast<std::uint8_t>(std::clamp(l.group, 0, 254));
    // An absent height gives 30, the same as a charted 3.0, so a reader of the record cannot tell
    // them apart. The absent range above works likewise, with 20 for 2.0.
    d.height =
        Absent(l.height) ? 30 : static_cast<std::int16_t>(std::clamp(std::trunc(l.height * 10.0), -32768.0, 32767.0));
    d.sectorStart = SectorTenths(l.sector1);
    d.sectorEnd = SectorTenths(l.sector2);
    d.pixelX = l.pixelX;
    d.pixelY = l.pixelY;
    d.lon = l.lon;
    d.lat = l.lat;
    return d;
}

// An empty optional means that no search was possible. A FoundLights without lights means that the
// search ran and found none, or so many that they were dropped.
std::optional<FoundLights> FindLightsIn(const MapViewState& viewState, float areaFactor) {
    if (!viewState.canvas.windowed || !viewState.symbolized || !viewState.canvas.projected) return std::nullopt;
    // The navigator asked for the lights: they are found in every display category, the
    // viewing groups still apply.
    MapViewState state = viewState;
    state.displaySetting.reset();
    const ViewTransform transform = state.canvas.Transform();
    const int w = transform.Width(), h = transform.Height();
    if (w <= 0 || h <= 0) return std::nullopt;
    FoundLights result;
    std::vector<UnitPoint>& namePositions = result.namePositions;
    // Filled to full length so that positions can be written by index; cut to the names actually
    // counted at the end.
    namePositions.assign(kMaxLightRecords, UnitPoint{});
    int nameCount = 0;
    UnitPoint lastName{0, 0};
    QRectF search(0, 0, w, h);
    geodesy::GeoRect testArea;
    bool testing = false;
    // Without a visible area to test against, each point light counts as inside.
    if (areaFactor != 1.0f && state.canvas.VisibleGeoRect(&testArea)) testing = true;

    if (areaFactor != 1.0f && state.ownShipKnown) {
        // Stretch the window diagonal that points across the ship's side of the picture
        // searched (the view may already stand elsewhere).
        const UnitPoint centre{state.canvas.parameters.centreLon, state.canvas.parameters.centreLat};
        const double bearing =
            geodesy::GreatCircleInverse(geodesy::FromUnits(centre), geodesy::FromUnits(state.ownShip)).courseDeg;
        // Window y grows downwards, so a ship to the north-east or south-west calls for the
        // diagonal from bottom left to top right. A bearing of 45 degrees takes (0, h) and (w, 0).
        const bool rising = (bearing >= 0 && bearing < 90) || (bearing >= 180 && bearing < 270);
        const QPointF a = rising ? QPointF(0, h) : QPointF(w, h);
        const QPointF b = rising ? QPointF(w, 0) : QPointF(0, 0);
        const geodesy::LatLon p1 = geodesy::FromUnits(transform.WindowToPosition(a));
        const geodesy::LatLon p2 = geodesy::FromUnits(transform.WindowToPosition(b));
        const geodesy::Inverse forward = geodesy::GreatCircleInverse(p1, p2);
        const geodesy::Inverse backward = geodesy::GreatCircleInverse(p2, p1);
        // The extra length is shared by both ends: a 10 NM diagonal with factor 1.5 grows by 2.5
        // NM at each end.
        const double e = (forward.distanceNm * areaFactor - forward.distanceNm) / 2.0;
        // Each end moves away from the other: the course from p2 to p1, laid off at p1, leads
        // outwards.
        const QPointF q1 =
            transform.PositionToWindow(geodesy::ToUnits(geodesy::GreatCircleDirect(p1, backward.courseDeg, e)));
        const QPointF q2 =
            transform.PositionToWindow(geodesy::ToUnits(geodesy::GreatCircleDirect(p2, forward.courseDeg, e)));
        // The corners come in the order of the diagonal, so width or height can be negative until
        // the rectangle is normalized.
        search = QRectF(q1, q2).normalized();
    }

    // Logical coordinates have their origin in the window centre and y upwards. A whole window of
    // 800 by 600 becomes -400 to 400 and -300 to 300.
    const QRect logical(QPoint(static_cast<int>(search.left()) - w / 2, h / 2 - static_cast<int>(search.bottom())),
                        QPoint(static_cast<int>(search.right()) - w / 2, h / 2 - static_cast<int>(search.top())));
    GeoProjection projection;
    projection.SetParameters(state.canvas.parameters);
    MapViewStateFilter filter(state);
    TMapViewQueries list;
    CreateStateQueries(state, list, logical, projection, 3, &filter, nullptr);
    DrawProperties properties = PassProperties(state, false);
    // Must follow PassProperties, as it replaces the category set there.
    properties.category = DisplayCategory::Other;
    std::vector<TMapLightSector> found;
    int examined = 0;
    bool full = false;
    ForEachSymbolizedQueries(
        list, state.symbolizations, true, [&](const TMapViewSymb&, const std::vector<const ChartQuery*>& queries) {
            const std::vector<VisibleObject> objects = VisibleObjectsInRect(queries, transform, properties, search);
            for (const VisibleObject& v : objects) {
                // Counts objects of each class, not just lights, and runs on across the groups of
                // queries, which bounds the work in a dense area.
                if (++examined > kMaxLightObjectsExamined) break;
                // The size is checked only at whole blocks of kMaxLightRecords: there the search
                // either ends for good through full or reserves room for the next block.
                if (!found.empty() && found.size() % kMaxLightRecords == 0) {
                    if (found.size() >= kMaxLightsCollected) {
                        full = true;
                        break;
                    }
                    found.reserve(found.size() + kMaxLightRecords);
                }
                const ChartObject& o = *v.object;
                if (o.classCode != kLightsClass) continue;
                TMapLightSector l;
                if (o.primitive == Primitive::Point && !o.vertices.empty()) {
                    const UnitPoint p = o.vertices.front();
                    l.lon = p.lon;
                    l.lat = p.lat;
                    l.inArea = testing ? (testArea.Contains(p) ? 1 : 0) : 1;
                    QPoint pixel;
                    if (state.canvas.PositionToPixel(p, &pixel)) {
                        l.pixelX = pixel.x();
                        l.pixelY = pixel.y();
                    }
                }
                // Both coordinates must differ from those of the last named light, so the sectors
                // of one light that follow each other at one position give a single name.
                if (nameCount < kMaxLightRecords && l.lon != lastName.lon && l.lat != lastName.lat) {
                    std::optional<std::string> name = AttributeText(o, kObjnam);
                    // The light's own name wins; otherwise the first master object that has one
                    // supplies it.
                    for (std::size_t k = 0; !name && k < o.masters.size(); ++k)
                        if (const ChartObject* m = v.dataset->FindObject(o.masters[k]))
                            name = AttributeText(*m, kObjnam);
                    if (name) {
                        lastName = {l.lon, l.lat};
                        namePositions[static_cast<std::size_t>(nameCount)] = lastName;
                        // For a light outside the area the slot just written is not counted, so
                        // the next name overwrites it. Its position still serves as the last one,
                        // which spares its other sectors the lookup.
                        if (l.inArea) {
                            result.names.push_back(*name);
                            ++nameCount;
                        }
                    }
                }
                const std::vector<int> colours = AttributeList(o, kColour);
                // Read from the back, so the last non-zero colour counts: {1, 3, 0} gives 3.
                for (auto it = colours.rbegin(); it != colours.rend(); ++it)
                    if (*it != 0) {
                        l.colour = *it;
                        break;
                    }
                if (const auto c = AttributeInt(o, kLitchr)) l.character = *c;
                const std::vector<int> category = AttributeList(o, kCatlit);
                // Must come after the character is read, because it replaces it with the marker by
                // which these lights are left out below.
                if (!category.empty() && category.front() == 8) l.character = kFloodlightCharacter;
                if (const auto x = AttributeDouble(o, kSectr1)) l.sector1 = *x;
                if (const auto x = AttributeDouble(o, kSectr2)) l.sector2 = *x;
                if (const auto x = AttributeDouble(o, kSigper)) l.period = *x;
                if (const auto x = AttributeDouble(o, kValnmr)) l.range = *x;
                if (const auto x = AttributeDouble(o, kHeight)) l.height = *x;
                if (const auto t = AttributeText(o, kSiggrp)) {
                    const std::int32_t g = SignalGroupNumber(*t);
                    if (g != 0) l.group = g;
                }
                // The first kMaxLightRecords sectors are kept wherever they lie; after that, only
                // those in the area.
                if (static_cast<int>(found.size()) < kMaxLightRecords || l.inArea) found.push_back(l);
            }
            return !full;
        });
    // The sectors hold their own values, so the queries can go before the coding.
    list.ReleaseAll();

    // Once the limit is reached, lights outside the area give way to those inside.
    const bool crowded = static_cast<int>(found.size()) >= kMaxLightRecords;
    for (const TMapLightSector& l : found) {
        // Stopping exactly at the limit is what the test after the loop recognizes as too many.
        if (static_cast<int>(result.lights.size()) >= kMaxLightRecords) break;
        if (crowded && !l.inArea) continue;
        if (l.character == kFloodlightCharacter) continue;
        result.lights.push_back(CodeLightDisplay(l));
    }
    // Too many lights: no animation rather than an arbitrary part of them.
    if (static_cast<int>(result.lights.size()) >= kMaxLightRecords) result.lights.clear();
    if (nameCount >= kMaxLightRecords) {
        nameCount = 0;
        result.names.clear();
    }
    // Keeps positions and names the same length, with equal indexes belonging together.
    namePositions.resize(static_cast<std::size_t>(nameCount));
    return result;
}

bool MapView::GetLights(std::vector<TMapLightDisplay>* lights, int* count, std::vector<std::string>* names,
                        std::vector<UnitPoint>* namePositions, int* nameCount, float areaFactor) {
    if (!lights || !count || !names || !namePositions || !nameCount) return false;
    auto clear = [&] {
        lights->clear();
        names->clear();
        namePositions->clear();
        *count = 0;
        *nameCount = 0;
    };
    try {
        const MapViewState state = TakeState();
        // Returns before the clearing, so the caller's lists keep their former contents in this
        // case.
        if (!state.canvas.windowed) return false;
        clear();
        // If no search is possible, the positions stay at this full length while nameCount is 0,
        // so callers must go by the count.
        namePositions->assign(kMaxLightRecords, UnitPoint{});
        std::optional<FoundLights> found = FindLightsIn(state, areaFactor);
        if (!found) return false;
        *lights = std::move(found->lights);
        *names = std::move(found->names);
        *namePositions = std::move(found->namePositions);
        *count = static_cast<int>(lights->size());
        *nameCount = static_cast<int>(names->size());
        return true;
    } catch (const std::exception& e) {
        // Called by the host: nothing the search throws leaves here.
        Log(std::string("<MapView->GetLights> Exception: ") + e.what());
        // Drops whatever was already moved into the caller's lists, so a failure never leaves a
        // partial result.
        clear();
        return false;
    } catch (...) {
        Log("<MapView->GetLights> Exception");
        clear();
        return false;
    }
}

void MapView::SearchLightsWithPictures(float areaFactor, std::uint32_t maxScale) {
    pictureLightsMaxScale_ = maxScale;
    // NaN, infinite, zero and negative factors are all stored as 0, which SearchPassLights takes
    // as switched off.
    pictureLightsArea_ = std::isfinite(areaFactor) && areaFactor > 0.0f ? areaFactor : 0.0f;
}

std::shared_ptr<const FoundLights> MapView::PictureLights() const {
    // The lock covers only the copying of the pointer. The set is const and lives as long as the
    // caller holds it, even if another one is shown meanwhile.
    std::lock_guard lock(drawer_.frontLock);
    return shownLights_;
}

std::shared_ptr<const FoundLights> MapView::SearchPassLights(const MapDrawContext& context, const SceneKey& key) const {
    // Read once, so the test and the search use the same factor.
    const float areaFactor = pictureLightsArea_;
    if (areaFactor <= 0.0f || key.scale > pictureLightsMaxScale_ || !context.projection) return nullptr;
    try {
        // The view as this picture shows it, not as it stands now: the pass's projection,
        // rotation and size.
        MapViewState state = TakePassState();
        // FindLightsIn refuses a state that is not projected; the pass brings its own projection,
        // so the flag is set along with its parameters.
        state.canvas.projected = true;
        state.canvas.parameters = context.projection->Projection().Parameters();
        state.canvas.rotation = context.viewport ? context.viewport->Viewport().Rotation() : 0.0;
        state.canvas.client = QSize(key.width, key.height);
        // The centre is held twice in the state, and both must agree with the pass.
        state.projection.centreLon = state.canvas.parameters.centreLon;
        state.projection.centreLat = state.canvas.parameters.centreLat;
        std::optional<FoundLights> found = FindLightsIn(state, areaFactor);
        // A picture whose lights cannot be searched has none, as GetLights answers.
        return std::make_shared<const FoundLights>(found ? std::move(*found) : FoundLights{});
    } catch (const std::exception& e) {
        Log(std::string("<MapView->SearchPassLights> Exception: ") + e.what());
    } catch (...) {
        Log("<MapView->SearchPassLights> Exception");
    }
    // The host searches them itself.
    return nullptr;
}
