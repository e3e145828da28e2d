#pragma once
// The place-name link library as the main window uses it: the state of the place-name
// program (waiting for a position, busy), the chart's bounds and range told to it, the
// position of a chart click handed to it and the mark it wants shown on the chart.
// Positions are signed 32-bit integers of 1/600000 degree. The functions are bound by
// name from the loaded library (C calling convention); unbound, every call does nothing
// and reads 0. GUI thread only.
#include <cstdint>

class RuntimeLibrary;

// States of the place-name program as _TGetActive answers them and _TPutActive tells them.
constexpr int kPlaceNameIdle = 0;
constexpr int kPlaceNameBusy = 1;
constexpr int kPlaceNameWaitsForPosition = 2;  // the next chart click is its position
constexpr int kPlaceNameStarting = 3;          // told before the program is started

class PlaceNameLink {
public:
    // Binds the functions of a loaded library; false (nothing bound) when the library is
    // null or one of _TPutLimit, _TPut_Cursor, _TGetMark, _TPutWPos and _TGetActive is
    // missing. _TPutActive is optional.
    bool Bind(const RuntimeLibrary* library);
    void Unbind() { *this = PlaceNameLink(); }
    bool IsBound() const { return getActive_ != nullptr; }

    int State() const { return getActive_ != nullptr ? getActive_() : kPlaceNameIdle; }
    void PutLimit(std::int32_t north, std::int32_t south, std::int32_t west, std::int32_t east,
                  std::int32_t range) const;
    void PutCursor(std::int32_t lon, std::int32_t lat) const;
    void PutWPos(int a, int b) const;
    void PutActive(int state) const;
    // The mark the program wants shown; false when it has none.
    bool GetMark(std::int32_t& lon, std::int32_t& lat) const;

private:
    using GetActive = int (*)();
    using PutLimitCall = int (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
    using PutPair = int (*)(std::int32_t, std::int32_t);
    using GetMarkCall = int (*)(std::int32_t*, std::int32_t*);
    using PutActiveCall = int (*)(int);
    GetActive getActive_ = nullptr;
    PutLimitCall putLimit_ = nullptr;
    PutPair putCursor_ = nullptr;
    PutPair putWPos_ = nullptr;
    GetMarkCall getMark_ = nullptr;
    PutActiveCall putActive_ = nullptr;
};

// The range told with the chart's bounds: 2.5 times the scale denominator, at least 50000.
std::int32_t PlaceNameRange(float scaleDenominator);

// The blink of the place-name mark, one step per display tick: while the program is
// active the mark shows for 7 ticks and hides for 4.
class PlaceNameMarkBlink {
public:
    // A new chart picture or a new mark: the cycle starts again two ticks on.
    void Restart() { ticks_ = kRestartTicks; }
    // One display tick with the program active or not; true when the mark's visibility
    // changed.
    bool Tick(bool active);
    bool Shown() const { return shown_; }

private:
    static constexpr int kRestartTicks = 9;
    static constexpr int kHiddenFrom = 7;
    int ticks_ = kRestartTicks;
    bool shown_ = false;
};
