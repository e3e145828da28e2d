// RadarManager3: sweep reception into the echo store and the sweep queue.
#include <algorithm>
#include <cstring>

#include "sensors/RadarManager3.h"

namespace {

constexpr double kSlotFactor = 720.0 / 8192.0;

int SlotOf(int angle) { return static_cast<int>(angle * kSlotFactor) % RadarManager3::kEchoStoreSlots; }

// The descriptor as a record of the given revolution.
void FillRecord(SweepRecord& record, const RadarSweepDescriptor& sweep, std::uint32_t revolution) {
    record.revolution = revolution;
    const std::size_t count = std::min<std::size_t>(sweep.sampleCount, kSweepRecordSamples);
    if (sweep.samples != nullptr && count > 0) std::memcpy(record.samples, sweep.samples, count);
    std::memset(record.samples + count, 0, kSweepRecordSamples - count);
    record.sampleCount = static_cast<std::uint16_t>(count);
    record.samplesPerRange = sweep.samplesPerRange;
    record.angle = sweep.angle;
    record.heading = sweep.heading;
    record.rangeIndex = sweep.rangeIndex;
}

}  // namespace

std::uint32_t RadarManager3::QueueCap() const {
    if (queueCapOverride_ != 0) return queueCapOverride_;
    // Four revolutions' worth: of the last finished revolution, else of 2048 sweeps.
    const std::uint32_t perRevolution = lastRevolutionRecords_.load();
    return 4 * std::clamp<std::uint32_t>(perRevolution == 0 ? 2048 : perRevolution, 1024, 8192 + kEchoStoreSlots);
}

void RadarManager3::TrimToCap() {
    // A revolution that never ends (the antenna angle stuck or growing for ever) would
    // fill memory: beyond the cap the oldest revolution goes and counts as skipped.
    const std::uint32_t cap = QueueCap();
    while (queue_.Size() >= cap) {
        std::lock_guard lock(revolutionLock_);
        const std::optional<std::uint32_t> oldest = queue_.Peek();
        if (!oldest) break;
        queue_.DropRevolution(*oldest);
        if (*oldest != revolution_ && pending_ > 0) --pending_;
        ++skippedRevolutions_;
    }
}

void RadarManager3::QueueRecord(const SweepRecord& record) {
    TrimToCap();
    if (queue_.Push(record)) ++recordsThisRevolution_;
}

void RadarManager3::DropOlderRevolutions() {
    std::lock_guard lock(revolutionLock_);
    while (pending_ > 1) {
        const std::optional<std::uint32_t> oldest = queue_.Peek();
        if (!oldest) break;
        queue_.DropRevolution(*oldest);
        --pending_;
        ++skippedRevolutions_;
    }
}

void RadarManager3::AddSweep(const RadarSweepDescriptor& sweep) {
    std::shared_lock gate(gateLock_);
    if (!gateOpen_) return;
    // The radar library may go on delivering on its own threads while the simulator link
    // delivers on another: one sweep at a time.
    std::lock_guard one(sweepLock_);
    if (sweep.angle > kRadarAngleSteps) return;
    if (sweep.sampleCount > kRadarMaxSamples) {
        // Never more than a record holds.
        ++droppedSweeps_;
        return;
    }
    const int angle = sweep.angle;

    // Revolution detection.
    bool revolutionEnded = false;
    if (angle >= highestAngle_) {
        highestAngle_ = angle;
        if (!started_) return;
    } else if (!started_) {
        started_ = true;
        highestAngle_ = angle;
    } else if (!sweepHeldBack_) {
        // A single lower angle may be a stray: hold it back until the next one says.
        FillRecord(heldBack_, sweep, revolution_);
        sweepHeldBack_ = true;
        return;
    } else {
        revolutionEnded = true;
        highestAngle_ = angle;
    }

    if (!sweepHeldBack_) FillRecord(current_, sweep, revolution_);
    const SweepRecord& processed = sweepHeldBack_ ? heldBack_ : current_;
    const int processedAngle = processed.angle;
    const int slot = SlotOf(processedAngle);

    // Echo store: the first sweep of this revolution in the slot.
    if (store_[slot].revolution != revolution_) {
        store_[slot] = processed;
        store_[slot].revolution = revolution_;
    }

    // Gap fill: slots the antenna passed without a sweep get their last echoes, faded
    // by the revolutions since.
    int gap = lastAngleStored_ < 0 ? 1 : processedAngle - lastAngleStored_ + 1;
    if (gap < 0) gap += kRadarAngleSteps;
    if (gap > 30) {
        int s = static_cast<int>((lastAngleStored_ + 1) * kSlotFactor) % kEchoStoreSlots;
        SweepRecord faded;
        for (int walked = 0; s != slot && walked < kEchoStoreSlots; s = (s + 1) % kEchoStoreSlots, ++walked) {
            const SweepRecord& old = store_[s];
            if (old.revolution == revolution_) continue;
            const std::uint64_t age = revolution_ - old.revolution;
            if (age >= 6) continue;  // 6 x 6 x 10 = 360: nothing left of it
            const int f = static_cast<int>(age * age * 10);
            if (f >= 255) continue;
            faded = old;
            faded.revolution = revolution_;
            for (int i = 0; i < old.sampleCount; ++i)
                faded.samples[i] = old.samples[i] > f ? static_cast<std::uint8_t>(old.samples[i] - f) : 0;
            QueueRecord(faded);
        }
    }
    lastAngleStored_ = processedAngle;

    if (revolutionEnded) {
        ++revolution_;
        lastRevolutionRecords_ = recordsThisRevolution_;
        recordsThisRevolution_ = 0;
        ++pending_;
        if (pending_ > 1) DropOlderRevolutions();
        if (!canvasLent_) RequestRedraw();
    }
    if (sweepHeldBack_) {
        SweepRecord held = heldBack_;
        held.revolution = revolution_;
        QueueRecord(held);
        sweepHeldBack_ = false;
    }
    FillRecord(current_, sweep, revolution_);
    QueueRecord(current_);
}
