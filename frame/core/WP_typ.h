#pragma once
// The waypoint slot of a route record (92 bytes in memory). A slot of R_typ is either a
// waypoint (slots 0..499), the spare slot 500, or a critical point (slots 501..550).
// Positions are engine units (2^30 = 90 degrees). GUI thread only.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The waypoint's free text: a heap string owned by the slot, one pointer wide so that
// the slot keeps its size. Copying a slot copies the text.
class SlotText {
public:
    SlotText() = default;
    SlotText(const SlotText& other) { Assign(other.View()); }
    SlotText& operator=(const SlotText& other) {
        if (this != &other) Assign(other.View());
        return *this;
    }
    ~SlotText() { Clear(); }

    void Assign(std::string_view text);
    void Clear();
    std::string_view View() const {
        const char* data = Data();
        return data ? std::string_view(data) : std::string_view();
    }
    std::string Str() const { return std::string(View()); }
    bool Empty() const {
        const char* data = Data();
        return data == nullptr || data[0] == '\0';
    }

private:
    // The pointer is kept as bytes so that the class has alignment 1: the slot lies
    // unaligned inside packed records, where a member call on a pointer-aligned type is
    // undefined behaviour.
    char* Data() const {
        char* data;
        std::memcpy(&data, bytes_, sizeof data);
        return data;
    }
    void SetData(char* data) { std::memcpy(bytes_, &data, sizeof data); }

    unsigned char bytes_[sizeof(char*)] = {};
};

#pragma pack(push, 1)

struct WP_typ {
    std::int32_t lon;  // position; both 0 = no waypoint
    std::int32_t lat;
    std::int32_t screenX;  // pixel in the main chart view, refreshed when the route is drawn
    std::int32_t screenY;
    std::int32_t turnStartLon;  // wheel-over point on the incoming leg
    std::int32_t turnStartLat;
    std::int32_t turnEndLon;  // end of the turn on the outgoing leg
    std::int32_t turnEndLat;
    std::int32_t arcCentreLon;
    std::int32_t arcCentreLat;
    float legDistance;            // NM to the next waypoint
    float legCourse;              // degrees true to the next waypoint
    std::int32_t etaOffset;       // seconds from departure
    std::uint16_t speed;          // 0.1 kn; 0 = route default
    std::uint16_t lane;           // 0.01 NM; 0 = route default (critical point: distance from its waypoint)
    std::uint16_t turnRadius;     // 0.01 NM; 0 = route default
    std::int16_t stopTime;        // minutes
    std::int16_t cpUnit;          // critical-point warning unit: 1 minutes, else NM
    std::int16_t cpValue;         // critical-point warning distance
    std::uint8_t legType;         // 0 rhumb line, 1 great circle, 2 inserted great-circle point
    std::uint8_t checkBits;       // route-check results
    std::uint8_t beforeWaypoint;  // critical point lies on the arriving leg
    std::uint8_t positionPending;
    std::uint8_t cpAcknowledged;  // warning given and acknowledged, or point passed
    std::uint8_t invalidTurn;     // no turn arc possible at this waypoint
    std::int32_t rateOfTurn;      // 0.1 degree per minute; 10000 or more = no meaningful rate
    std::uint32_t storeId;        // stored route object the point came from
    std::uint16_t pointNumber;
    SlotText text;
    std::uint8_t reserved[4];

    // Clears position, screen position, turn points and text (the state of a new slot).
    void Clear();
};

#pragma pack(pop)

static_assert(sizeof(SlotText) == 8);
static_assert(alignof(SlotText) == 1);
static_assert(sizeof(WP_typ) == 92);
