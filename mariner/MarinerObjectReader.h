#pragma once
// Reading walks over the mariner object store that the danger test and the track to
// route conversion need: every header of one type in ascending id order (index 1 from
// (type, 0)) and every point of one object in ascending point number (index 5 from
// (id, 0)). The store's owner installs the real reader; until then a null reader
// answers "nothing stored", so the danger test finds nothing. Tests install fakes.
// GUI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "chartdisplay/IMarinerStore.h"

class IMarinerObjectReader {
public:
    virtual ~IMarinerObjectReader() = default;
    // Headers of `type` (MarinerObjectType) in ascending id order. A read failure ends
    // the walk: the headers read before it are returned.
    virtual std::vector<MarinerObjectHeader> HeadersOfType(int type) = 0;
    // Points of object `id` in ascending point number; empty when it has none.
    virtual std::vector<MarinerObjectPoint> PointsOf(std::uint32_t id) = 0;
};

class NullMarinerObjectReader : public IMarinerObjectReader {
public:
    std::vector<MarinerObjectHeader> HeadersOfType(int) override { return {}; }
    std::vector<MarinerObjectPoint> PointsOf(std::uint32_t) override { return {}; }
};

// The installed reader; the null reader when none is installed. Never null.
IMarinerObjectReader& MarinerObjectReader();
// Installs a reader (null: back to the null reader); returns the one it replaces.
std::unique_ptr<IMarinerObjectReader> SetMarinerObjectReader(std::unique_ptr<IMarinerObjectReader> reader);
