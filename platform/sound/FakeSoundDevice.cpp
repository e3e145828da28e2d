/*
 * Imitates a playback device by storing the frames it is given, without making sound or keeping
 * playback time. The device object and all outputs from its factory share one State: the setters
 * change its settings, each successful Open adds a session, and the outputs record into their own
 * session. One mutex guards all of it, and one condition variable wakes both writers waiting for
 * room and callers waiting in WaitUntil.
 */
#include "platform/sound/FakeSoundDevice.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace platform {

// Held by shared_ptr from the device, its factories and their outputs, so it lives until the last
// of them is gone.
struct FakeSoundDevice::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::string openError;
    std::string writeError;
    std::size_t writeErrorAfter = 0;
    bool held = false;
    std::size_t roomFrames = 0;
    std::vector<FakeSoundSession> sessions;
    int openAttempts = 0;
};

namespace {

// One output records into one session at a time. After Close, or before Open, session_ is kNone:
// Write fails, WaitPlayed reports the end and Drop does nothing.
class FakeSoundOutput : public ISoundOutput {
public:
    explicit FakeSoundOutput(std::shared_ptr<FakeSoundDevice::State> state) : state_(std::move(state)) {}
    ~FakeSoundOutput() override { Close(); }

    bool Open(const WaveFormat& format, std::string& error) override {
        // Before the lock, because Close takes the same non-recursive mutex.
        Close();
        std::lock_guard lock(state_->mutex);
        // Counted before the error check, so refused opens are included although they add no
        // session.
        ++state_->openAttempts;
        state_->changed.notify_all();
        if (!state_->openError.empty()) {
            error = state_->openError;
            return false;
        }
        state_->sessions.push_back(FakeSoundSession{format, {}, false, false, false});
        // An index, not a pointer: another output's Open may make the vector reallocate. Sessions
        // are not removed, so the index stays valid.
        session_ = state_->sessions.size() - 1;
        return true;
    }

    long Write(const std::uint8_t* frames, std::size_t frameCount, int timeoutMs, std::string& error) override {
        std::unique_lock lock(state_->mutex);
        if (session_ == kNone) {
            error = "fake output not open";
            return -1;
        }
        // How many frames the session can take now. Held with room for 100, 80 written and 50
        // offered: min(50, 100 - 80) = 20; with a write error set after 90 frames, min(20, 90 -
        // 80) = 10. The inner min keeps the unsigned subtraction from wrapping when more has been
        // written than the limit allows.
        auto room = [&] {
            const FakeSoundSession& s = state_->sessions[session_];
            std::size_t allowed = frameCount;
            if (state_->held)
                allowed = std::min(allowed, state_->roomFrames - std::min(state_->roomFrames, s.FramesWritten()));
            if (!state_->writeError.empty())
                allowed =
                    std::min(allowed, state_->writeErrorAfter - std::min(state_->writeErrorAfter, s.FramesWritten()));
            return allowed;
        };
        // With a limit of 0 this holds from the first write on; otherwise writes succeed up to
        // exactly the limit and the next one fails.
        auto failing = [&] {
            return !state_->writeError.empty() && state_->sessions[session_].FramesWritten() >= state_->writeErrorAfter;
        };
        if (failing()) {
            error = state_->writeError;
            return -1;
        }
        std::size_t take = room();
        // Waits only when there is no room at all; a partial take returns at once. The wait
        // releases the mutex, so Release or SetWriteError can get in and wake it.
        if (take == 0 && frameCount > 0) {
            state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return room() > 0 || failing(); });
            if (failing()) {
                error = state_->writeError;
                return -1;
            }
            // Still 0 after a timeout; the code below then appends nothing and returns 0, which
            // means no progress rather than an error.
            take = room();
        }
        FakeSoundSession& s = state_->sessions[session_];
        const std::size_t bytes = take * std::size_t(s.format.BytesPerFrame());
        s.written.insert(s.written.end(), frames, frames + bytes);
        state_->changed.notify_all();
        return long(take);
    }

    bool WaitPlayed(int timeoutMs) override {
        std::unique_lock lock(state_->mutex);
        if (session_ == kNone) return true;
        // Unless held, the sound counts as played at once, whatever its length.
        if (!state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !state_->held; }))
            return false;
        state_->sessions[session_].played = true;
        state_->changed.notify_all();
        return true;
    }

    void Drop() override {
        std::lock_guard lock(state_->mutex);
        if (session_ == kNone) return;
        state_->sessions[session_].dropped = true;
        state_->changed.notify_all();
    }

    // Safe to repeat: the first call marks the session closed and forgets it, so the destructor's
    // call after an explicit Close changes nothing.
    void Close() override {
        std::lock_guard lock(state_->mutex);
        if (session_ == kNone) return;
        state_->sessions[session_].closed = true;
        session_ = kNone;
        state_->changed.notify_all();
    }

private:
    static constexpr std::size_t kNone = std::size_t(-1);
    std::shared_ptr<FakeSoundDevice::State> state_;
    std::size_t session_ = kNone;
};

}  // namespace

// Whole frames only: with 4-byte frames, 402 bytes count as 100. A format without a frame size
// gives 0 instead of dividing by zero.
std::size_t FakeSoundSession::FramesWritten() const {
    const int frameBytes = format.BytesPerFrame();
    return frameBytes > 0 ? written.size() / std::size_t(frameBytes) : 0;
}

FakeSoundDevice::FakeSoundDevice() : state_(std::make_shared<State>()) {}

void FakeSoundDevice::SetOpenError(std::string error) {
    std::lock_guard lock(state_->mutex);
    state_->openError = std::move(error);
}

// Wakes waiting writers so that a Write blocked by Hold fails right away instead of sitting out
// its timeout. An empty text turns the error off.
void FakeSoundDevice::SetWriteError(std::string error, std::size_t afterFrames) {
    std::lock_guard lock(state_->mutex);
    state_->writeError = std::move(error);
    state_->writeErrorAfter = afterFrames;
    state_->changed.notify_all();
}

void FakeSoundDevice::Hold(std::size_t roomFrames) {
    std::lock_guard lock(state_->mutex);
    state_->held = true;
    state_->roomFrames = roomFrames;
}

void FakeSoundDevice::Release() {
    std::lock_guard lock(state_->mutex);
    state_->held = false;
    state_->changed.notify_all();
}

SoundOutputFactory FakeSoundDevice::Factory() const {
    return [state = state_] { return std::make_unique<FakeSoundOutput>(state); };
}

// Returns a copy made under the lock, so the caller can inspect it while outputs go on writing.
std::vector<FakeSoundSession> FakeSoundDevice::Sessions() const {
    std::lock_guard lock(state_->mutex);
    return state_->sessions;
}

int FakeSoundDevice::OpenAttempts() const {
    std::lock_guard lock(state_->mutex);
    return state_->openAttempts;
}

// The condition runs with the mutex held, so it must look only at the sessions passed to it:
// calling Sessions or OpenAttempts from it would deadlock. It is evaluated once at the start and
// again after each notification.
bool FakeSoundDevice::WaitUntil(const std::function<bool(const std::vector<FakeSoundSession>&)>& condition,
                                std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return condition(state_->sessions); });
}

}  // namespace platform
