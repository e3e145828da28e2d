#pragma once
// The radar sweep records and the ring that carries them from the link threads to the
// redraw thread. One push thread at a time (the radar manager's AddSweep) and one pop
// thread (the redraw thread); the write lock serialises pushes, the read lock pops and
// peeks. Lock order: the write lock before the read lock; a pop only try-locks the write
// lock while it holds the read lock, so the two never wait on each other crosswise.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

constexpr int kSweepRecordSamples = 1024;

#pragma pack(push, 1)
// One sweep: the unit of the echo store and of the queue.
struct SweepRecord {
    std::uint32_t revolution = 0;                    // antenna revolution the record belongs to
    std::uint8_t samples[kSweepRecordSamples] = {};  // echo strengths from the antenna outward
    std::uint16_t sampleCount = 0;                   // 0..1024
    std::uint16_t samplesPerRange = 0;               // 0 = 496
    std::uint16_t angle = 0;                         // 0..8192 antenna steps
    std::uint16_t heading = 0;                       // ship's heading in antenna steps
    std::uint16_t rangeIndex = 0;
};
#pragma pack(pop)
static_assert(sizeof(SweepRecord) == 1038);

class SweepQueue {
public:
    static constexpr std::uint32_t kInitialCapacity = 4096;
    static constexpr std::uint32_t kCutBackCapacity = 1024;

    explicit SweepQueue(std::uint32_t capacity = kInitialCapacity);
    SweepQueue(const SweepQueue&) = delete;
    SweepQueue& operator=(const SweepQueue&) = delete;

    // Appends a copy of the record; a full ring doubles first. False (record dropped and
    // counted) when there is no buffer or the grown one cannot be had.
    bool Push(const SweepRecord& record);
    // Copies the oldest record out and removes it; false when empty. An empty ring larger
    // than 1024 records is cut back to 1024.
    bool Pop(SweepRecord* record);
    // Revolution number of the oldest record; none when empty.
    std::optional<std::uint32_t> Peek() const;
    // Removes every record at the front that carries `revolution`; how many went.
    std::uint32_t DropRevolution(std::uint32_t revolution);
    void Clear();

    std::uint32_t Capacity() const;
    std::uint32_t Size() const;
    // Records dropped because no buffer could be had.
    std::uint64_t DroppedRecords() const { return dropped_.load(); }

    // Tests: the allocator a grown or cut-back buffer comes from (null: operator new).
    using Allocator = SweepRecord* (*)(std::uint32_t records);
    void SetAllocatorForTest(Allocator allocator) { allocator_ = allocator; }

private:
    SweepRecord* Allocate(std::uint32_t records) const;
    std::uint32_t SizeLocked() const;

    mutable std::mutex writeLock_;
    mutable std::mutex readLock_;
    std::unique_ptr<SweepRecord[]> buffer_;
    // Written under their own lock, read by the other side: atomics, so that a record
    // is published only after it was copied.
    std::atomic<std::uint32_t> writeIndex_{0};
    std::atomic<std::uint32_t> readIndex_{0};
    std::atomic<std::uint32_t> capacity_{0};
    std::atomic<std::uint64_t> dropped_{0};
    Allocator allocator_ = nullptr;
};
