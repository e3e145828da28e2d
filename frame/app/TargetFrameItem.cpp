#include "frame/app/TargetFrameItem.h"

#include <cstring>
#include <optional>

#include "alarms/AlarmManager.h"
#include "chartdisplay/OverlayPainter.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/NavigationMath.h"
#include "platform/win/TextCodec.h"

namespace {

// The name the CPA alarm gives a target: an AIS vessel whose static data has not come yet
// is named by its MMSI (its key), so that the officer can tell which one it is.
std::string AlarmName(const Arpa_typ& t) {
    std::string name = platform::ReadSlot(t.name, sizeof t.name);
    const bool blank = name.find_first_not_of(' ') == std::string::npos;
    if (blank && t.kind >= targetkind::kAisVessel && t.kind <= targetkind::kAisStation && t.key > 0)
        return "MMSI " + std::to_string(t.key);
    return name;
}

// What tells a target apart from every other whatever slot it holds: an AIS target by its
// MMSI (its key, whichever AIS kind reports it), any other by its kind and number.
ObjectKey TargetIdentity(const Arpa_typ& t) {
    ObjectKey id{};
    id[0] = 'T';
    const bool ais = t.kind >= targetkind::kAisVessel && t.kind <= targetkind::kAisStation;
    id[1] = ais ? 'A' : static_cast<std::uint8_t>('0' + t.kind);
    const auto key = static_cast<std::uint32_t>(t.key);
    for (int n = 0; n < 4; ++n) id[static_cast<std::size_t>(2 + n)] = static_cast<std::uint8_t>(key >> (8 * n));
    return id;
}

constexpr int kTargetSlots = 2000;
constexpr std::int32_t kTargetAlarmKeyBase = 3000;

// CPA states of a target.
constexpr std::int8_t kStateNormal = 0;
constexpr std::int8_t kStateAlarm = 1;    // danger, CPA alarm raised
constexpr std::int8_t kStatePassing = 4;  // danger over, alarms cleared after the hold
constexpr std::int8_t kStateNoAlarm = 5;  // danger without alarm

}  // namespace

const std::string& TargetFrameItem::DangerText(int slot, const Arpa_typ& t) {
    // A danger lasts many frames: the text is worded when the target's name or the
    // language changes, not under the language file's lock in every frame.
    DangerTextMemo& m = dangerTexts_[static_cast<std::size_t>(slot)];
    const unsigned generation = AlarmTextGeneration();
    if (!m.valid || m.generation != generation || m.key != t.key || m.kind != t.kind ||
        std::memcmp(m.name.data(), t.name, sizeof t.name) != 0) {
        m.text = AlarmText(alarmtext::kDangerCpa, "Danger CPA: %1", {AlarmName(t)});
        std::memcpy(m.name.data(), t.name, sizeof t.name);
        m.key = t.key;
        m.kind = t.kind;
        m.generation = generation;
        m.valid = true;
    }
    return m.text;
}

void TargetFrameItem::Run(OverlayPainter& op, TargetItemInputs& in, Arpa_typ* table, AlarmManager* alarms,
                          bool newData) {
    if (table == nullptr) return;
    if (newData) blinkPhase_ = !blinkPhase_;
    in.draw.blinkPhase = blinkPhase_;
    in.draw.vectorEnds = vectorEnds_.data();
    const TargetDrawContext& ctx = in.draw;
    for (int slot = 0; slot < kTargetSlots; ++slot) {
        Arpa_typ& t = table[slot];
        // A slot that changed hands: the conditions of the target that held it stay with
        // that target, not with the slot.
        const std::optional<ObjectKey> holder =
            t.key == -1 ? std::nullopt : std::optional<ObjectKey>(TargetIdentity(t));
        std::optional<ObjectKey>& lastHolder = slotHolders_[static_cast<std::size_t>(slot)];
        if (holder != lastHolder && alarms != nullptr && !alarms->IsSuspended()) {
            alarms->TargetSlotTaken(kTargetAlarmKeyBase + slot, holder ? &*holder : nullptr);
            lastHolder = holder;
        }
        if (t.key == -1) continue;
        if (t.kind > targetkind::kRadar) {
            // Radar targets bring their CPA with the tracking sentence.
            CpaMemo& m = cpaMemo_[static_cast<std::size_t>(slot)];
            const geodesy::UnitPoint target{t.pos.lon, t.pos.lat};
            const float cog = t.cog, sog = t.sog;
            if (!m.valid || m.own.lon != ctx.ownPosition.lon || m.own.lat != ctx.ownPosition.lat ||
                m.target.lon != target.lon || m.target.lat != target.lat || m.ownCog != ctx.ownCog ||
                m.ownSog != ctx.ownSog || m.cog != cog || m.sog != sog) {
                m = {ctx.ownPosition, target, ctx.ownCog, ctx.ownSog, cog, sog, 0.0f, 0.0f, true};
                CalcCpaTcpa(ctx.ownPosition, ctx.ownCog, ctx.ownSog, target, cog, sog, m.tcpa, m.cpa);
            }
            t.tcpa = m.tcpa;
            t.cpa = m.cpa;
        }
        const bool dangerous = t.cpa <= in.cpaDistanceLimitNm && t.tcpa > 0.0f && t.tcpa <= in.cpaTimeLimitMinutes &&
                               t.distance < kDangerRangeNm && t.kind <= targetkind::kAisStation && ctx.ownSog > 1.0f;
        const std::int32_t alarmKey = kTargetAlarmKeyBase + slot;
        if (dangerous) {
            if (t.state < kStateAlarm) t.state = in.cpaAlarm ? kStateAlarm : kStateNoAlarm;
            if (t.state == kStatePassing) t.state = kStateNoAlarm;
            cpaAlarmText_ = DangerText(slot, t);
            if (alarms != nullptr && in.cpaAlarm)
                alarms->RaiseTargetAlarm(alarmKey, alarmcode::kTargetCpa, cpaAlarmText_, *holder);
            t.cpaHold = kCpaHoldFrames;
            DrawTarget(op, ctx, table, slot, true);
            continue;
        }
        if (t.state == kStateNoAlarm) t.state = kStatePassing;
        if (t.cpaHold == 1) {
            if (alarms != nullptr) {
                for (const AlarmCode code : {alarmcode::kTargetCpa, alarmcode::kAisTargetCpa, alarmcode::kTargetLost})
                    alarms->ClearAlarm(alarmKey, code);
            }
            if (t.state == kStatePassing) t.state = kStateNormal;
        }
        if (t.cpaHold > 0) --t.cpaHold;
        if (t.kind < targetkind::kAisVessel) {
            if (targetkind::OfArpa1(t.kind, t.key) ? in.arpa1Shown : in.arpa2Shown)
                DrawTarget(op, ctx, table, slot, false);
        } else if (t.kind == targetkind::kAisVessel || t.kind == targetkind::kAisStation) {
            if (in.aisShown) DrawTarget(op, ctx, table, slot, t.state == kStateAlarm);
        } else if (t.kind == targetkind::kSurvey) {
            DrawTarget(op, ctx, table, slot, false);
        }
    }
}
