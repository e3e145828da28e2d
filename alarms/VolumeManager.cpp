/*
 * Opens one mixer line, adopts its volume control and converts between the callers' scale and the
 * card's raw range. The constructor runs the whole chain of opening the mixer, finding the line
 * and reading the control, and the outcome stays in three flags. Reading, setting and change
 * notices all depend on controlAdopted_, which is set last, once mixer and line are in place. The
 * two derived classes differ only in line, log prefix and change code.
 */
#include "alarms/VolumeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/win/Trace.h"

// The callback is stored before the mixer is opened, so messages logged during construction
// already reach it; one installed later through SetCallback misses them.
OutputVolumeControl::OutputVolumeControl(platform::MixerLine line, std::string prefix, int changeCode,
                                         const platform::MixerFactory& factory, ManagerCallback callback)
    : line_(line), prefix_(std::move(prefix)), changeCode_(changeCode), callback_(callback) {
    if (factory) mixer_ = factory();
    opened_ = OpenMixer();
    // Without its line the mixer is closed at once, which clears opened_ and keeps the destructor
    // from closing it again.
    if (opened_ && !InitLine()) CloseMixer();
}

OutputVolumeControl::~OutputVolumeControl() {
    if (opened_) CloseMixer();
}

bool OutputVolumeControl::OpenMixer() {
    // No sound card is the normal case on many machines: nothing to report.
    if (!mixer_ || !mixer_->DevicePresent()) return false;
    if (!mixer_->Open()) {
        Log("FAILURE: Could not open Mixer.");
        return false;
    }
    mixer_->SetChangeHandler([this](std::uint32_t id) { OnControlChange(id); });
    return true;
}

bool OutputVolumeControl::InitLine() {
    if (!opened_) return false;
    Log("Initializing for Source MasterOut Line ..");
    if (!mixer_->FindLine(line_)) {
        Log("FAILURE: Could not get Speakers Destionation Line for the MasterOut Source Line while initilaizing.");
        return false;
    }
    platform::MixerControl control;
    // A missing or disabled control is only a warning: the object stays opened and initialised,
    // but without adoption GetVolume gives -1.
    if (!mixer_->VolumeControl(control)) {
        Log("WARNING: Could not get the Speakers Source line Volume Control while initilaizing.");
    } else {
        if (control.disabled) {
            Log("WARNING: The Volume Control is disabled.");
        } else {
            controlAdopted_ = true;
            Log("\"" + control.shortName + "\" Volume control for the Speakers Source Line adopted.");
        }
        channels_ = control.channels;
        controlId_ = control.id;
        rawMinimum_ = control.minimum;
        rawMaximum_ = control.maximum;
        minimum_ = kLowest;
        maximum_ = kHighest;
        steps_ = control.maximum - control.minimum + 1;
    }
    initialised_ = true;
    return true;
}

void OutputVolumeControl::CloseMixer() {
    if (mixer_) {
        // The handler holds this object's pointer, so it is removed before the mixer closes and
        // the object goes away.
        mixer_->SetChangeHandler(nullptr);
        if (!mixer_->Close()) Log("WARNING: Could not close Mixer.");
    }
    opened_ = false;
    initialised_ = false;
    controlAdopted_ = false;
}

int OutputVolumeControl::GetVolume() {
    if (!controlAdopted_) return -1;
    std::vector<long> values;
    if (!mixer_->GetValues(values) || values.empty()) {
        Log("FAILURE: Could not get volume.");
        return -1;
    }
    return FromRaw(values.front());
}

void OutputVolumeControl::SetVolume(unsigned value) {
    // Adoption is tested first because the bounds are -1 until a control is read, and -1 cast to
    // unsigned would be a huge number.
    if (!controlAdopted_ || value < static_cast<unsigned>(minimum_) || value > static_cast<unsigned>(maximum_)) return;
    const int result = mixer_->SetAllValues(ToRaw(value));
    if (result != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "FAILURE: Could not set volume(%u) mmResult=%d", value, result);
        Log(text);
    }
}

void OutputVolumeControl::OnControlChange(std::uint32_t controlId) {
    if (!controlAdopted_ || controlId != controlId_) return;
    const int volume = GetVolume();
    if (volume != -1 && callback_ != nullptr) callback_(changeCode_, volume, 0, 0, std::string());
}

// Rounding to a coarse raw range loses detail: with raw 0..100, 32767 becomes 50, which FromRaw
// turns into 32768.
long OutputVolumeControl::ToRaw(unsigned value) const {
    const double span = static_cast<double>(rawMaximum_ - rawMinimum_);
    return rawMinimum_ + std::lround(span * value / kHighest);
}

int OutputVolumeControl::FromRaw(long raw) const {
    // An empty raw range would divide by zero below.
    if (rawMaximum_ <= rawMinimum_) return kLowest;
    const double part = static_cast<double>(raw - rawMinimum_) / static_cast<double>(rawMaximum_ - rawMinimum_);
    return static_cast<int>(std::lround(std::clamp(part, 0.0, 1.0) * kHighest));
}

void OutputVolumeControl::Log(const std::string& rest) {
    const std::string text = prefix_ + rest;
    platform::Trace(text);
    // The destructor can log through CloseMixer, so the callback must stay callable until the
    // object is gone.
    if (callback_ != nullptr) callback_(kLogEvent, 0, 0, 0, text);
}

VolumeManager::VolumeManager(const platform::MixerFactory& factory, ManagerCallback callback)
    : OutputVolumeControl(platform::MixerLine::Speakers, ".MasterOutputVolume: ", 0, factory, callback) {}

VolumeWaveManager::VolumeWaveManager(const platform::MixerFactory& factory, ManagerCallback callback)
    : OutputVolumeControl(platform::MixerLine::Wave, ".WaveOutputVolume: ", 1, factory, callback) {}

void SetWaveVolumeToMiddle(const platform::MixerFactory& factory) {
    VolumeWaveManager wave(factory);
    if (wave.GetMinimum() < 0 || wave.GetMaximum() < 0) return;
    // Integer division gives 32767; the mixer closes when wave goes out of scope.
    wave.SetVolume(static_cast<unsigned>((wave.GetMinimum() + wave.GetMaximum()) / 2));
}
