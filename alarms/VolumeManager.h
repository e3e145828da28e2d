#pragma once
// The alarm sound's loudness: VolumeManager for the speakers line (master output) and
// VolumeWaveManager for the wave source line, each over one mixer of the sound card.
//
// Both speak 0..65535 whatever the card's own range: GetMinimum/GetMaximum report 0
// and 65535 once a control is adopted, and values are scaled linearly to the control's
// raw range, so a slider range such as 10000..50000 means the same on every card.
//
// Every step that fails is logged (trace, and the callback with code 2 when one is
// installed) and leaves the object inactive or without control: GetVolume then gives
// -1 and SetVolume does nothing. A machine without a sound card logs nothing.
// GUI thread only; change notices arrive there.
#include <cstdint>
#include <memory>
#include <string>

#include "frame/core/ManagerCallback.h"
#include "platform/sound/IMixer.h"

class OutputVolumeControl {
public:
    // The volumes callers see.
    static constexpr int kLowest = 0;
    static constexpr int kHighest = 65535;
    // Callback event codes: a log text (text), a volume change (value1 the volume).
    static constexpr int kLogEvent = 2;

    virtual ~OutputVolumeControl();
    OutputVolumeControl(const OutputVolumeControl&) = delete;
    OutputVolumeControl& operator=(const OutputVolumeControl&) = delete;

    void SetCallback(ManagerCallback callback) { callback_ = callback; }

    // The first channel's volume (0..65535), or -1 without a usable control.
    int GetVolume();
    // Sets every channel; nothing without a usable control or for a value outside 0..65535.
    void SetVolume(unsigned value);
    // A control of the mixer changed: reports the volume (callback, change code) when it
    // is ours.
    void OnControlChange(std::uint32_t controlId);

    bool IsOpened() const { return opened_; }
    bool IsInitialised() const { return initialised_; }
    bool IsControlAdopted() const { return controlAdopted_; }

protected:
    // prefix: the start of every log text (".MasterOutputVolume: "); changeCode: the
    // callback code of a volume change.
    OutputVolumeControl(platform::MixerLine line, std::string prefix, int changeCode,
                        const platform::MixerFactory& factory, ManagerCallback callback);
    // The stored bounds (0 and 65535), -1 while no control is adopted.
    int Minimum() const { return controlAdopted_ ? minimum_ : -1; }
    int Maximum() const { return controlAdopted_ ? maximum_ : -1; }

private:
    bool OpenMixer();
    bool InitLine();
    void CloseMixer();
    void Log(const std::string& rest);
    long ToRaw(unsigned value) const;
    int FromRaw(long raw) const;

    platform::MixerLine line_;
    std::string prefix_;
    int changeCode_;
    ManagerCallback callback_ = nullptr;
    std::unique_ptr<platform::IMixer> mixer_;
    bool opened_ = false;
    bool initialised_ = false;
    bool controlAdopted_ = false;
    std::uint32_t controlId_ = 0;
    int channels_ = 0;
    int minimum_ = -1;
    int maximum_ = -1;
    long rawMinimum_ = 0;
    long rawMaximum_ = 0;
    long steps_ = 0;
};

// The speakers line (master output). Change code 0.
class VolumeManager : public OutputVolumeControl {
public:
    explicit VolumeManager(const platform::MixerFactory& factory = platform::CreateAlsaMixer,
                           ManagerCallback callback = nullptr);
};

// The wave source line. Change code 1.
class VolumeWaveManager : public OutputVolumeControl {
public:
    explicit VolumeWaveManager(const platform::MixerFactory& factory = platform::CreateAlsaMixer,
                               ManagerCallback callback = nullptr);
    int GetMinimum() const { return Minimum(); }
    int GetMaximum() const { return Maximum(); }
};

// Start-up: sets the wave line to the middle of its range ((minimum + maximum) / 2)
// with a short-lived VolumeWaveManager. Nothing without a usable control.
void SetWaveVolumeToMiddle(const platform::MixerFactory& factory = platform::CreateAlsaMixer);
