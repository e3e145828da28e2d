#include "platform/sound/AlarmSoundPlayer.h"

#include <exception>
#include <system_error>

#include "platform/sound/AlsaSoundOutput.h"
#include "platform/win/Trace.h"

namespace platform {

namespace {

// The longest a device call waits: how quickly a new Play, Stop or the destructor cuts
// a sound off (milliseconds).
constexpr int kSliceMs = 50;

}  // namespace

AlarmSoundPlayer::AlarmSoundPlayer() : AlarmSoundPlayer(AlsaSoundOutputFactory()) {}

AlarmSoundPlayer::AlarmSoundPlayer(SoundOutputFactory factory) : factory_(std::move(factory)) {
    // Starting a thread has no form that reports failure without throwing.
    try {
        worker_ = std::thread([this] { Run(); });
        workerRunning_ = true;
    } catch (const std::system_error& e) {
        Trace(std::string("<AlarmSoundPlayer::AlarmSoundPlayer> No sound thread: ") + e.what());
    }
}

AlarmSoundPlayer::~AlarmSoundPlayer() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        pending_ = {};
        ++generation_;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool AlarmSoundPlayer::Play(const std::filesystem::path& wavFile) {
    std::string error;
    std::shared_ptr<const WaveSound> sound = Load(wavFile, error);
    if (sound && !workerRunning_) {
        sound.reset();
        error = "no sound thread";
    }
    if (!sound) {
        const std::string text = wavFile.string() + ": " + error;
        bool trace;
        {
            std::lock_guard lock(mutex_);
            ++counters_.rejectedFiles;
            counters_.lastError = text;
            trace = text != lastFileError_;
            lastFileError_ = text;
        }
        if (trace) Trace("<AlarmSoundPlayer::Play> " + text);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        lastFileError_.clear();
        pending_ = {std::move(sound), wavFile.filename().string()};
        ++generation_;
    }
    wake_.notify_one();
    return true;
}

void AlarmSoundPlayer::Stop() {
    std::lock_guard lock(mutex_);
    pending_ = {};
    ++generation_;
    if (!playing_) idle_.notify_all();
}

bool AlarmSoundPlayer::IsPlaying() const {
    std::lock_guard lock(mutex_);
    return playing_ || pending_.sound != nullptr;
}

bool AlarmSoundPlayer::WaitUntilIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [&] { return !playing_ && pending_.sound == nullptr; });
}

AlarmSoundCounters AlarmSoundPlayer::Counters() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

void AlarmSoundPlayer::SetStallTimeout(std::chrono::milliseconds timeout) { stallTimeoutMs_.store(timeout.count()); }

std::shared_ptr<const WaveSound> AlarmSoundPlayer::Load(const std::filesystem::path& wavFile, std::string& error) {
    std::error_code sizeError, timeError;
    const std::uintmax_t size = std::filesystem::file_size(wavFile, sizeError);
    const auto time = std::filesystem::last_write_time(wavFile, timeError);
    if (!sizeError && !timeError && cachedSound_ && wavFile == cachedPath_ && size == cachedSize_ &&
        time == cachedTime_)
        return cachedSound_;
    auto sound = std::make_shared<WaveSound>();
    if (!ReadWaveFile(wavFile, *sound, error)) return nullptr;
    cachedPath_ = wavFile;
    cachedSize_ = size;
    cachedTime_ = time;
    cachedSound_ = sound;
    return sound;
}

bool AlarmSoundPlayer::Cancelled(std::uint64_t generation) const { return generation_.load() != generation; }

void AlarmSoundPlayer::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || pending_.sound != nullptr; });
        if (quit_) break;
        const Request request = std::move(pending_);
        pending_ = {};
        const std::uint64_t generation = generation_.load();
        playing_ = true;
        lock.unlock();

        std::string error;
        Outcome outcome;
        // The sound output is a device layer behind an interface: what it throws ends
        // here, on the player's thread, and is traced as a failed play below.
        try {
            outcome = PlayOnDevice(*request.sound, generation, error);
        } catch (const std::exception& e) {
            error = e.what();
            outcome = Outcome::Failed;
        }

        std::string trace;
        lock.lock();
        switch (outcome) {
            case Outcome::Superseded:
                break;
            case Outcome::Completed:
                ++counters_.completed;
                lastDeviceError_.clear();
                break;
            case Outcome::Interrupted:
                ++counters_.interrupted;
                break;
            case Outcome::Failed: {
                ++counters_.deviceFailures;
                const std::string text = request.file + ": " + error;
                counters_.lastError = text;
                // Only the reason decides whether it is a repeat: the file name does not matter.
                if (error != lastDeviceError_) trace = "<AlarmSoundPlayer::PlayOnDevice> " + text;
                lastDeviceError_ = error;
                break;
            }
        }
        // Traced before the player turns idle, so that a waiter on idle sees the trace;
        // outside the lock, so that a trace sink may call back into the player.
        if (!trace.empty()) {
            lock.unlock();
            Trace(trace);
            lock.lock();
        }
        playing_ = false;
        if (pending_.sound == nullptr) idle_.notify_all();
    }
}

AlarmSoundPlayer::Outcome AlarmSoundPlayer::PlayOnDevice(const WaveSound& sound, std::uint64_t generation,
                                                         std::string& error) {
    // Replaced before it began: the device is not even opened for it.
    if (Cancelled(generation)) return Outcome::Superseded;
    std::unique_ptr<ISoundOutput> output = factory_ ? factory_() : nullptr;
    if (!output) {
        error = "no sound output";
        return Outcome::Failed;
    }
    if (!output->Open(sound.format, error)) {
        if (error.empty()) error = "the sound device cannot be opened";
        return Outcome::Failed;
    }
    {
        std::lock_guard lock(mutex_);
        ++counters_.started;
    }
    auto end = [&](Outcome outcome) {
        if (outcome != Outcome::Completed) output->Drop();
        output->Close();
        return outcome;
    };

    using Clock = std::chrono::steady_clock;
    const auto stall = std::chrono::milliseconds(stallTimeoutMs_.load());
    const std::size_t frameBytes = std::size_t(sound.format.BytesPerFrame());
    const std::size_t total = sound.FrameCount();
    std::size_t done = 0;
    auto lastProgress = Clock::now();
    while (done < total) {
        if (Cancelled(generation)) return end(Outcome::Interrupted);
        const long taken = output->Write(sound.samples.data() + done * frameBytes, total - done, kSliceMs, error);
        if (taken < 0) {
            if (error.empty()) error = "the sound device failed";
            return end(Outcome::Failed);
        }
        if (taken > 0) {
            done += std::size_t(taken);
            lastProgress = Clock::now();
        } else if (Clock::now() - lastProgress > stall) {
            error = "the sound device took no frames for " + std::to_string(stall.count()) + " ms";
            return end(Outcome::Failed);
        }
    }
    // The device holds at most a buffer of the sound; the sound's own length on top of the
    // stall bound leaves room for a device that buffers far more.
    const auto drainLimit =
        Clock::now() + stall +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sound.DurationSeconds()));
    while (!output->WaitPlayed(kSliceMs)) {
        if (Cancelled(generation)) return end(Outcome::Interrupted);
        if (Clock::now() > drainLimit) {
            error = "the sound device did not finish the sound";
            return end(Outcome::Failed);
        }
    }
    return end(Outcome::Completed);
}

}  // namespace platform
