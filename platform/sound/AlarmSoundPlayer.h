#pragma once
// The alarm sound: plays a WAVE file on the player's own thread, so that the GUI thread
// asking for it never waits for the sound device. A Play while a sound is still playing
// cuts that sound off and starts the new one (the alarm banner asks again at each blink).
// With no sound card, or a device that fails, the sound is lost with a trace and nothing
// else happens: the visual alarm never depends on it.
//
// Threads: Play, Stop, the queries and the destructor are called from one thread (the
// GUI thread); the worker opens the device and writes to it. The queries may also be
// called from other threads.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sound/SoundOutput.h"
#include "platform/sound/WaveFile.h"

namespace platform {

struct AlarmSoundCounters {
    std::uint64_t started = 0;         // sounds whose device opened
    std::uint64_t completed = 0;       // sounds played to their end
    std::uint64_t interrupted = 0;     // sounds cut off by Play, Stop or the destructor
    std::uint64_t deviceFailures = 0;  // sounds lost to the device: none, refused, write error, stalled
    std::uint64_t rejectedFiles = 0;   // Play calls that returned false
    // Latest failure, empty until one: "<path as given>: <reason>" for a file Play refused,
    // "<file name>: <reason>" for a device failure.
    std::string lastError;
};

class AlarmSoundPlayer {
public:
    // Plays on the ALSA device "default".
    AlarmSoundPlayer();
    // Plays on the outputs `factory` makes: one per sound, made and used on the worker.
    explicit AlarmSoundPlayer(SoundOutputFactory factory);
    // Cuts off the sound and joins the worker: returns within about a tenth of a second.
    ~AlarmSoundPlayer();
    AlarmSoundPlayer(const AlarmSoundPlayer&) = delete;
    AlarmSoundPlayer& operator=(const AlarmSoundPlayer&) = delete;

    // Reads and checks `wavFile` (the samples are kept while the file's size and time stay
    // the same, so a repeated Play does not read it again), hands it to the worker and
    // returns at once. False, with a trace, when the file is missing, unreadable or not a
    // playable WAVE file; a sound already playing then goes on. True does not promise a
    // sound: device failures are traced and counted by the worker.
    bool Play(const std::filesystem::path& wavFile);
    // Cuts off the sound playing or about to play. Returns at once.
    void Stop();

    // True from an accepted Play until its sound has ended, failed or been cut off.
    bool IsPlaying() const;
    // Waits at most `timeout` for IsPlaying to turn false; true when it did.
    bool WaitUntilIdle(std::chrono::milliseconds timeout) const;
    AlarmSoundCounters Counters() const;

    // How long the device may take no frames (or not finish the sound) before the sound is
    // given up as a device failure. Default 3 s.
    void SetStallTimeout(std::chrono::milliseconds timeout);

private:
    struct Request {
        std::shared_ptr<const WaveSound> sound;
        std::string file;  // for traces
    };
    enum class Outcome { Superseded, Completed, Interrupted, Failed };

    std::shared_ptr<const WaveSound> Load(const std::filesystem::path& wavFile, std::string& error);
    void Run();
    Outcome PlayOnDevice(const WaveSound& sound, std::uint64_t generation, std::string& error);
    bool Cancelled(std::uint64_t generation) const;

    SoundOutputFactory factory_;
    std::atomic<std::int64_t> stallTimeoutMs_{3000};

    // Worker hand-over and counters.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    mutable std::condition_variable idle_;
    Request pending_;
    bool playing_ = false;
    bool quit_ = false;
    bool workerRunning_ = false;
    AlarmSoundCounters counters_;
    // The last file and device failures traced: a repeat is counted but not traced again
    // (with no sound card, every blink would add the same line).
    std::string lastFileError_;
    std::string lastDeviceError_;
    // Raised by every Play, Stop and the destructor; the worker compares it with the value
    // its sound started under to learn that the sound must be cut off.
    std::atomic<std::uint64_t> generation_{0};

    // The samples of the last file read (Play's thread only).
    std::filesystem::path cachedPath_;
    std::uintmax_t cachedSize_ = 0;
    std::filesystem::file_time_type cachedTime_{};
    std::shared_ptr<const WaveSound> cachedSound_;

    std::thread worker_;
};

}  // namespace platform
