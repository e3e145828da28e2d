#include "sensors/SweepQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

SweepQueue::SweepQueue(std::uint32_t capacity) {
    buffer_.reset(Allocate(capacity));
    capacity_ = buffer_ ? capacity : 0;
}

SweepRecord* SweepQueue::Allocate(std::uint32_t records) const {
    if (records == 0) return nullptr;
    if (allocator_ != nullptr) return allocator_(records);
    return new (std::nothrow) SweepRecord[records];
}

bool SweepQueue::Push(const SweepRecord& record) {
    std::lock_guard write(writeLock_);
    const std::uint32_t capacity = capacity_;
    if (!buffer_ || capacity == 0) {
        // No record is written without a buffer.
        ++dropped_;
        return false;
    }
    const std::uint32_t at = writeIndex_;
    const std::uint32_t next = (at + 1) % capacity;
    if (next != readIndex_) {
        buffer_[at] = record;
        writeIndex_ = next;
        return true;
    }
    std::lock_guard read(readLock_);
    if (next != readIndex_) {
        // A record was taken meanwhile: there is room now.
        buffer_[at] = record;
        writeIndex_ = next;
        return true;
    }
    // Full: grow to twice the size, oldest record first.
    if (capacity > UINT32_MAX / 2) {
        ++dropped_;
        return false;
    }
    SweepRecord* grown = Allocate(capacity * 2);
    if (grown == nullptr) {
        ++dropped_;
        return false;
    }
    const std::uint32_t r = readIndex_;
    std::uint32_t n = 0;
    for (std::uint32_t i = r; i != at; i = (i + 1) % capacity) grown[n++] = buffer_[i];
    grown[n++] = record;
    buffer_.reset(grown);
    readIndex_ = 0;
    writeIndex_ = n;
    capacity_ = capacity * 2;
    return true;
}

bool SweepQueue::Pop(SweepRecord* record) {
    std::unique_lock read(readLock_);
    const std::uint32_t r = readIndex_;
    if (buffer_ && r != writeIndex_) {
        if (record != nullptr) *record = buffer_[r];
        readIndex_ = (r + 1) % capacity_;
        return true;
    }
    if (capacity_ > kCutBackCapacity) {
        // Cut back only when the pushing side is idle right now: never wait for the write
        // lock while holding the read lock.
        std::unique_lock write(writeLock_, std::try_to_lock);
        if (write.owns_lock() && readIndex_ == writeIndex_) {
            buffer_.reset();
            buffer_.reset(Allocate(kCutBackCapacity));
            capacity_ = buffer_ ? kCutBackCapacity : 0;
            readIndex_ = 0;
            writeIndex_ = 0;
        }
    }
    return false;
}

std::optional<std::uint32_t> SweepQueue::Peek() const {
    std::lock_guard read(readLock_);
    const std::uint32_t r = readIndex_;
    if (!buffer_ || r == writeIndex_) return std::nullopt;
    // Copied out first: the optional would bind a reference to the packed member, which
    // is not aligned in the ring.
    const std::uint32_t revolution = buffer_[r].revolution;
    return revolution;
}

std::uint32_t SweepQueue::DropRevolution(std::uint32_t revolution) {
    std::lock_guard read(readLock_);
    std::uint32_t n = 0;
    while (buffer_) {
        const std::uint32_t r = readIndex_;
        if (r == writeIndex_ || buffer_[r].revolution != revolution) break;
        readIndex_ = (r + 1) % capacity_;
        ++n;
    }
    return n;
}

void SweepQueue::Clear() {
    std::lock_guard write(writeLock_);
    std::lock_guard read(readLock_);
    readIndex_ = 0;
    writeIndex_ = 0;
}

std::uint32_t SweepQueue::SizeLocked() const {
    const std::uint32_t capacity = capacity_;
    if (capacity == 0) return 0;
    return (writeIndex_ + capacity - readIndex_) % capacity;
}

std::uint32_t SweepQueue::Size() const {
    std::lock_guard write(writeLock_);
    std::lock_guard read(readLock_);
    return SizeLocked();
}

std::uint32_t SweepQueue::Capacity() const { return capacity_; }
