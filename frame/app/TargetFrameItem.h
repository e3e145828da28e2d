#pragma once
// The targets item of the main chart frame: every display frame it evaluates the CPA
// danger of each target of the table, keeps the target's CPA state and hold, raises and
// clears the target's CPA alarms (key 3000 + the slot the target holds; one entry per
// target, told apart by its identity) and draws the target. It runs on every
// frame, also when no target layer is shown, so that the alarms follow the danger.
// GUI thread only (the alarm manager and the target table live there).
#include <array>
#include <optional>
#include <string>

#include "alarms/TAlarm.h"
#include "chartdisplay/TargetDrawing.h"

class AlarmManager;
class OverlayPainter;

// What one pass of the targets item reads besides the table.
struct TargetItemInputs {
    TargetDrawContext draw;            // drawing context, with the own ship's values
    float cpaDistanceLimitNm = 0.0f;   // cbCpaDist
    float cpaTimeLimitMinutes = 0.0f;  // cbCpaTime
    bool cpaAlarm = false;             // ckCpaAlarm: raise the CPA alarm
    bool arpa1Shown = false;           // Arpa1Btn down
    bool arpa2Shown = false;           // Arpa2Btn down
    bool aisShown = false;             // AisBtn down
};

class TargetFrameItem {
public:
    // Frames a CPA danger is held after it was last seen.
    static constexpr int kCpaHoldFrames = 30;
    // A target farther than this (NM) is never dangerous.
    static constexpr float kDangerRangeNm = 10.0f;

    // One frame over the first 2000 slots of `table`. newData: the display tick has taken
    // new own-ship data (the blink phase turns). alarms may be null (no alarms raised).
    void Run(OverlayPainter& op, TargetItemInputs& in, Arpa_typ* table, AlarmManager* alarms, bool newData);

    // Blink phase of unacknowledged dangers and lost-target crosses.
    bool BlinkPhase() const { return blinkPhase_; }
    // Text of the last CPA alarm raised ("Danger CPA: " and the target's name).
    const std::string& CpaAlarmText() const { return cpaAlarmText_; }

private:
    // The CPA of a slot as last computed, with the values it was computed from: between two
    // reports of a target and two fixes of the own ship (most frames) it is taken again.
    struct CpaMemo {
        geodesy::UnitPoint own{}, target{};
        float ownCog = 0.0f, ownSog = 0.0f, cog = 0.0f, sog = 0.0f;
        float tcpa = 0.0f, cpa = 0.0f;
        bool valid = false;
    };
    // The CPA alarm's text of a slot, with what it was worded from.
    struct DangerTextMemo {
        std::array<char, sizeof(Arpa_typ::name)> name{};
        std::int32_t key = 0;
        std::int8_t kind = 0;
        unsigned generation = 0;
        bool valid = false;
        std::string text;
    };
    const std::string& DangerText(int slot, const Arpa_typ& t);

    bool blinkPhase_ = false;
    std::string cpaAlarmText_;
    std::array<CpaMemo, 2000> cpaMemo_{};
    std::array<VectorEndMemo, 2000> vectorEnds_{};
    std::array<DangerTextMemo, 2000> dangerTexts_{};
    // The target each slot was held by in the last frame (none: free).
    std::array<std::optional<ObjectKey>, 2000> slotHolders_{};
};
