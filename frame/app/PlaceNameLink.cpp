/*
 * Looks up the library's functions by name, keeps their addresses and passes calls on to them,
 * skipping a call whose address is null. The range calculation and the blink counter stand apart
 * from the library and work unbound too.
 */
#include "frame/app/PlaceNameLink.h"

#include <algorithm>
#include <cmath>

#include "frame/app/RuntimeLibraries.h"

bool PlaceNameLink::Bind(const RuntimeLibrary* library) {
    Unbind();
    if (library == nullptr) return false;
    // Filled as a separate object and copied over only when complete, so a missing required
    // function leaves this one unbound.
    PlaceNameLink bound;
    bound.getActive_ = reinterpret_cast<GetActive>(library->Function("_TGetActive"));
    bound.putLimit_ = reinterpret_cast<PutLimitCall>(library->Function("_TPutLimit"));
    bound.putCursor_ = reinterpret_cast<PutPair>(library->Function("_TPut_Cursor"));
    bound.putWPos_ = reinterpret_cast<PutPair>(library->Function("_TPutWPos"));
    bound.getMark_ = reinterpret_cast<GetMarkCall>(library->Function("_TGetMark"));
    bound.putActive_ = reinterpret_cast<PutActiveCall>(library->Function("_TPutActive"));
    if (bound.getActive_ == nullptr || bound.putLimit_ == nullptr || bound.putCursor_ == nullptr ||
        bound.putWPos_ == nullptr || bound.getMark_ == nullptr) {
        return false;
    }
    *this = bound;
    return true;
}

void PlaceNameLink::PutLimit(std::int32_t north, std::int32_t south, std::int32_t west, std::int32_t east,
                             std::int32_t range) const {
    if (putLimit_ != nullptr) putLimit_(north, south, west, east, range);
}

void PlaceNameLink::PutCursor(std::int32_t lon, std::int32_t lat) const {
    if (putCursor_ != nullptr) putCursor_(lon, lat);
}

void PlaceNameLink::PutWPos(int a, int b) const {
    if (putWPos_ != nullptr) putWPos_(a, b);
}

void PlaceNameLink::PutActive(int state) const {
    if (putActive_ != nullptr) putActive_(state);
}

bool PlaceNameLink::GetMark(std::int32_t& lon, std::int32_t& lat) const {
    if (getMark_ == nullptr) return false;
    // Locals take the answer, so the caller's values stay unchanged when there is no mark.
    std::int32_t x = 0, y = 0;
    if (getMark_(&x, &y) == 0) return false;
    lon = x;
    lat = y;
    return true;
}

std::int32_t PlaceNameRange(float scaleDenominator) {
    // Scale 100000 gives 250000; 10000 gives 25000, raised to 50000.
    const double range = std::trunc(static_cast<double>(scaleDenominator) * 2.5);
    if (!std::isfinite(range)) return 50000;
    return static_cast<std::int32_t>(std::clamp(range, 50000.0, 2147483647.0));
}

bool PlaceNameMarkBlink::Tick(bool active) {
    const bool before = shown_;
    if (!active) {
        shown_ = false;
        return before;
    }
    // After a restart the count is 9: the first tick makes it 10, the second sets it to 0 and
    // shows the mark. It hides at 7.
    if (ticks_++ > kRestartTicks) {
        ticks_ = 0;
        shown_ = true;
    }
    if (ticks_ == kHiddenFrom) shown_ = false;
    return shown_ != before;
}
