#include "mariner/exchange/MarinerExchange.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstring>
#include <ctime>

#include "mariner/MarinerObjectStore.h"
#include "mariner/StoredRoutes.h"
#include "platform/win/TextCodec.h"

bool ImportedObjectStore::StoreImportedObject(MarinerObjectHeader& header, int idClass,
                                              const std::vector<MarinerObjectPoint>* points,
                                              std::uint16_t carriedValues) {
    lastStored_ = 0;
    if (accept && !accept(header)) return false;
    NotStored why = NotStored::None;
    bool replacedOne = false;
    const bool stored = points != nullptr ? TryStoreVersion(header, idClass, *points, carriedValues, why, replacedOne)
                                          : TryStore(header, idClass, why, replacedOne);
    if (!stored) Count(why);
    if (stored && replacedOne) ++replaced;
    return stored;
}

void ImportedObjectStore::Count(NotStored why) {
    if (why == NotStored::Present) ++alreadyPresent;
    if (why == NotStored::Refused) ++refused;
    if (why == NotStored::Failed) ++failed;
}

bool ImportedObjectStore::MayReplace(const MarinerObjectHeader& stored, const MarinerObjectHeader& header,
                                     NotStored& why) {
    if (stored.time <= header.time) return true;
    why = NotStored::Refused;
    if (noToAll_) return false;
    if (!yesToAll_) {
        const ReplaceAnswer answer = askReplace ? askReplace(stored, header) : ReplaceAnswer::NoToAll;
        if (answer == ReplaceAnswer::NoToAll) noToAll_ = true;
        if (answer == ReplaceAnswer::YesToAll) yesToAll_ = true;
        if (answer == ReplaceAnswer::No || answer == ReplaceAnswer::NoToAll) return false;
    }
    why = NotStored::None;
    return true;
}

bool ImportedObjectStore::AddImported(MarinerObjectHeader& header, int idClass, NotStored& why) {
    if (idClass > 0) {
        header.id = store_.AllocateObjectId(idClass);
        if (header.id == 0) {
            why = NotStored::Failed;
            return false;
        }
    }
    if (idClass == kObjectRoute && routeReplication && header.colour == kRouteColourOrdinary) {
        header.colour = kRouteColourChanged;
        SetTransferCountdown(30);
    }
    if (store_.AddHeader(header) != IMarinerStore::AddResult::Added) {
        why = NotStored::Failed;
        return false;
    }
    lastStored_ = header.id;
    return true;
}

bool ImportedObjectStore::TryStore(MarinerObjectHeader& header, int idClass, NotStored& why, bool& replacedOne) {
    lastStored_ = 0;
    replacedOne = false;
    ctree::KeyedFile& ids = store_.IdFile();
    MarinerObjectHeader stored{};
    if (ids.ReadByKey(kIdByStartIndex, TypeStartKey(header.type, header.startLat, header.startLon), &stored,
                      sizeof stored) == ctree::kOk) {
        // A list file gives its points after the header: start and time make the object.
        if (stored.time == header.time) {
            why = NotStored::Present;
            return false;
        }
        if (!MayReplace(stored, header, why)) return false;
        store_.DeleteObject(stored.type, stored.id);
        replacedOne = true;
    }
    return AddImported(header, idClass, why);
}

namespace {

bool SameName(const MarinerObjectHeader& a, const MarinerObjectHeader& b) {
    const std::size_t n = strnlen(a.name, sizeof a.name);
    return n == strnlen(b.name, sizeof b.name) && std::memcmp(a.name, b.name, n) == 0;
}

bool SamePosition(const MarinerObjectPoint& a, const MarinerObjectPoint& b) { return a.lat == b.lat && a.lon == b.lon; }

bool SamePointAndValues(MarinerObjectPoint a, MarinerObjectPoint b) {
    a.id = b.id = 0;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether `received` carries nothing `stored` lacks: the same point at the same place,
// its time none or the same, and each value the file carries the same.
bool CarriesNoMore(const MarinerObjectPoint& stored, const MarinerObjectPoint& received, std::uint16_t carried) {
    if (stored.number != received.number || !SamePosition(stored, received)) return false;
    if (received.time != 0 && received.time != stored.time) return false;
    for (int k = 0; k < 9; ++k)
        if ((carried & (1u << k)) != 0 && received.values[k] != stored.values[k]) return false;
    return true;
}

// Whether the shorter of two point lists is the beginning of the longer one.
template <typename Alike>
bool OneBeginsTheOther(const std::vector<MarinerObjectPoint>& a, const std::vector<MarinerObjectPoint>& b,
                       Alike alike) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (!alike(a[i], b[i])) return false;
    return true;
}

}  // namespace

bool ImportedObjectStore::TryStoreVersion(MarinerObjectHeader& header, int idClass,
                                          const std::vector<MarinerObjectPoint>& points, std::uint16_t carriedValues,
                                          NotStored& why, bool& replacedOne) {
    lastStored_ = 0;
    replacedOne = false;
    ctree::KeyedFile& ids = store_.IdFile();
    // The stored version of this object, if any: at its start or, when another object met
    // it there, moved north beside it (as every object that meets another at its start).
    // A name makes the object: two routes leaving one harbour under their own names are two
    // routes, whatever their days; a route of the same name from the same start is another
    // version of it. Unnamed objects are the same only when one's points begin the other's.
    MarinerObjectHeader stored{};
    std::vector<MarinerObjectPoint> storedPoints;
    bool found = false, free = false;
    std::int32_t freeLat = header.startLat;  // the first free start met on the way north
    for (int k = 0; k < kStartNudgeTries && !found; ++k) {
        if (ids.ReadByKey(kIdByStartIndex, TypeStartKey(header.type, header.startLat + k, header.startLon), &stored,
                          sizeof stored) != ctree::kOk) {
            free = true;
            freeLat = header.startLat + k;
            break;
        }
        const bool named = stored.name[0] != 0 || header.name[0] != 0;
        if (named && !SameName(stored, header)) continue;
        storedPoints = store_.ReadPoints(stored.id);
        found = named || OneBeginsTheOther(storedPoints, points, SamePosition);
    }
    if (found) {
        const bool samePoints =
            storedPoints.size() == points.size() && OneBeginsTheOther(storedPoints, points, SamePointAndValues);
        // The stored one of the same time holding all the received points and more (a track
        // recorded on since it was written) holds the received copy already.
        const bool holdsIt = stored.time == header.time && storedPoints.size() > points.size() &&
                             OneBeginsTheOther(storedPoints, points, SamePointAndValues);
        // A version from a file that has no place for some values (a GPX route has no leg
        // speeds) would drop the stored ones; with the same points it adds nothing.
        const bool carriesLess = storedPoints.size() == points.size() &&
                                 OneBeginsTheOther(storedPoints, points, [carriedValues](const auto& a, const auto& b) {
                                     return CarriesNoMore(a, b, carriedValues);
                                 });
        if (samePoints || holdsIt || carriesLess) {
            why = NotStored::Present;
            return false;
        }
        if (!MayReplace(stored, header, why)) return false;
        store_.DeleteObject(stored.type, stored.id);
        replacedOne = true;
        // The new version takes the place of the old one.
        header.startLat = stored.startLat;
    } else if (free) {
        // Another object at its start: stored beside it, as every object that meets one.
        header.startLat = freeLat;
    } else {
        why = NotStored::Failed;
        return false;
    }
    return AddImported(header, idClass, why);
}

bool ImportedObjectStore::StoreMovingAside(MarinerObjectHeader& header, int idClass, int retries) {
    lastStored_ = 0;
    if (accept && !accept(header)) return false;
    // Only the first refusal counts: the others are at places the object was moved to.
    NotStored why = NotStored::None, first = NotStored::None;
    bool replacedOne = false;
    if (TryStore(header, idClass, first, replacedOne)) {
        if (replacedOne) ++replaced;
        return true;
    }
    for (int i = 0; i < retries; ++i) {
        ++header.startLat;
        if (TryStore(header, idClass, why, replacedOne)) {
            if (replacedOne) ++replaced;
            return true;
        }
    }
    Count(first);
    return false;
}

std::string HeaderName(const MarinerObjectHeader& header) {
    return platform::ReadSlot(header.name, sizeof header.name);
}

std::int64_t LocalTimeSeconds1(int year, int month, int day, int hour, int minute) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59) return -1;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = 1;
    t.tm_isdst = -1;
    const std::time_t value = std::mktime(&t);
    // mktime moves a day that does not exist (31 April) into the next month.
    if (value == static_cast<std::time_t>(-1) || t.tm_mday != day || t.tm_mon != month - 1) return -1;
    return static_cast<std::int64_t>(value);
}

std::uint32_t FileTimeToMinute(const std::filesystem::path& path) {
    std::time_t seconds = std::time(nullptr);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) seconds = info.st_mtime;
    // Zones differ from UTC by whole minutes: the local minute starts where UTC's does.
    return static_cast<std::uint32_t>(seconds - seconds % 60 + 1);
}

bool KindTaken(const ExchangeKinds& kinds, std::uint16_t type) {
    switch (type) {
        case kObjectTrack:
            return kinds.tracks;
        case kObjectRoute:
            return kinds.routes;
        case kObjectSymbol:
            return kinds.symbols;
        case kObjectLine:
        case kObjectZone:
        case kObjectField:
        case kObjectPositionLine:
        case kObjectPredictedCurrent:
        case kObjectActualCurrent:
            return kinds.lines;
        default:
            return false;
    }
}

std::vector<ExchangeObject> ReadExchangeObjects(MarinerObjectStore& store, const ExchangeKinds& kinds,
                                                std::uint32_t since) {
    std::vector<MarinerObjectHeader> headers;
    ctree::KeyedFile& ids = store.IdFile();
    MarinerObjectHeader h{};
    for (int rc = ids.First(kIdByTypeIndex, &h, sizeof h); rc == ctree::kOk;
         rc = ids.Next(kIdByTypeIndex, &h, sizeof h)) {
        if (KindTaken(kinds, h.type) && h.time >= since) headers.push_back(h);
    }
    std::vector<ExchangeObject> objects;
    objects.reserve(headers.size());
    for (const MarinerObjectHeader& header : headers) {
        ExchangeObject o;
        o.header = header;
        if (header.type == kObjectTrack || header.type == kObjectRoute || header.type == kObjectLine) {
            o.points = store.ReadPoints(header.id);
            for (const MarinerObjectPoint& p : o.points) {
                std::string t = store.ReadText(header.id, p.number);
                if (!t.empty()) o.pointTexts[p.number] = std::move(t);
            }
        }
        o.text = store.ReadText(header.id, 0);
        objects.push_back(std::move(o));
    }
    return objects;
}

bool StoreExchangeObject(ImportedObjectStore& store, ExchangeObject& object, int idClass) {
    MarinerObjectHeader& h = object.header;
    if (!object.points.empty()) {
        h.startLat = object.points.front().lat;
        h.startLon = object.points.front().lon;
        h.endLat = object.points.back().lat;
        h.endLon = object.points.back().lon;
        h.count = static_cast<std::uint16_t>(std::min<std::size_t>(object.points.size(), 65535));
    }
    MarinerObjectStore& s = store.Store();
    // The object goes in whole or not at all: a process stopped half-way leaves no cut
    // copy that a later import would take for it.
    ctree::KeyedFile& file = s.IdFile();
    if (file.Begin() != ctree::kOk) return false;
    // A stored version counts as replaced only once the new one is in.
    const int replacedBefore = store.replaced;
    bool whole = store.StoreImportedObject(h, idClass, &object.points, object.carriedValues);
    if (whole) {
        for (MarinerObjectPoint& p : object.points) {
            p.id = h.id;
            whole = whole && s.WritePoint(p);
        }
        if (!object.text.empty())
            whole = whole && s.WriteText(h.id, 0, platform::TruncateUtf8(object.text, kInfoTextBytes)) == ctree::kOk;
        for (const auto& [number, text] : object.pointTexts)
            if (!text.empty())
                whole = whole && s.WriteText(h.id, number, platform::TruncateUtf8(text, kInfoTextBytes)) == ctree::kOk;
    }
    if (!whole) {
        file.Rollback();
        store.replaced = replacedBefore;
        return false;
    }
    if (file.Commit() == ctree::kOk) return true;
    store.replaced = replacedBefore;
    ++store.failed;
    return false;
}

std::vector<ExchangeObject> SplitExchangeObject(ExchangeObject object, ExchangeCounts& counts) {
    const bool route = object.header.type == kObjectRoute;
    const std::size_t most = route ? kMaxRoutePoints : kMaxObjectPoints;
    std::vector<ExchangeObject> parts;
    if (object.points.size() <= most) {
        parts.push_back(std::move(object));
        return parts;
    }
    const std::string name(object.header.name, strnlen(object.header.name, sizeof object.header.name));
    // Each part after the first repeats the last point of the one before: most - 1 new
    // points a part.
    const std::size_t total = object.points.size();
    std::size_t partsNeeded = 0;
    for (std::size_t first = 0; first + 1 < total; first += most - 1) ++partsNeeded;
    std::size_t first = 0;
    for (std::size_t k = 1; k <= partsNeeded; ++k) {
        const std::size_t last = std::min(first + most, total);  // one past
        ExchangeObject part;
        part.header = object.header;
        part.carriedValues = object.carriedValues;
        // The name gives way to the suffix: parts that cannot be told apart are no use.
        const std::string suffix = " " + std::to_string(k) + "/" + std::to_string(partsNeeded);
        const std::size_t room = sizeof part.header.name - 1 - std::min(suffix.size(), sizeof part.header.name - 1);
        platform::CopyToSlot(part.header.name, sizeof part.header.name, platform::TruncateUtf8(name, room) + suffix);
        if (k == 1) part.text = object.text;
        for (std::size_t i = first; i < last; ++i) {
            MarinerObjectPoint p = object.points[i];
            const std::uint16_t number = p.number;
            p.number = static_cast<std::uint16_t>(i - first + 1);
            if (route && i == first && k > 1) {
                // The part's first waypoint carries the route's defaults, as the first one did.
                const MarinerObjectPoint& head = object.points.front();
                p.values[kRouteDefaultLane] = head.values[kRouteDefaultLane];
                p.values[kRouteTurnRadius] = head.values[kRouteTurnRadius];
                p.values[kRouteDefaultSpeed] = head.values[kRouteDefaultSpeed];
            }
            const auto text = object.pointTexts.find(number);
            if (text != object.pointTexts.end()) part.pointTexts[p.number] = text->second;
            part.points.push_back(p);
        }
        parts.push_back(std::move(part));
        first = last - 1;
    }
    counts.notes.push_back((route                                ? "route "
                            : object.header.type == kObjectTrack ? "track "
                                                                 : "line ") +
                           name + ": " + std::to_string(total) + (route ? " waypoints" : " points") + " stored in " +
                           std::to_string(partsNeeded) + " parts");
    return parts;
}

void CountObject(ExchangeCounts& counts, std::uint16_t type) {
    switch (type) {
        case kObjectTrack:
            ++counts.tracks;
            break;
        case kObjectRoute:
            ++counts.routes;
            break;
        case kObjectSymbol:
            ++counts.symbols;
            break;
        default:
            ++counts.lines;
            break;
    }
}
