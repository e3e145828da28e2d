#pragma once
// The sound card's volume controls as the volume managers use them: one playback line
// (the speakers line or the wave source), its volume control, per-channel values and
// change notices. AlsaMixer is the real one; tests install a fake.
// GUI thread only: change notices arrive on the thread that installed the handler.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class MixerLine {
    Speakers,  // the master output: "Master", else "Speaker"
    Wave,      // the wave source: "PCM"
};

// The volume control of the line found by IMixer::FindLine.
struct MixerControl {
    std::uint32_t id = 0;   // passed back with every change notice
    std::string shortName;  // the element's name ("Master")
    bool disabled = false;  // the element is inactive: it cannot be read or set
    long minimum = 0;       // raw range of the element
    long maximum = 0;
    int channels = 1;
};

class IMixer {
public:
    virtual ~IMixer() = default;
    // Whether the machine has a mixer device at all (a sound card).
    virtual bool DevicePresent() = 0;
    virtual bool Open() = 0;
    // Releases the mixer; false when the release reported an error (released anyway).
    virtual bool Close() = 0;
    // Selects the line; false when the card has no such line.
    virtual bool FindLine(MixerLine line) = 0;
    // The selected line's volume control; false when it has none.
    virtual bool VolumeControl(MixerControl& control) = 0;
    // The raw value of every channel, first channel first; false on a read error.
    virtual bool GetValues(std::vector<long>& values) = 0;
    // Writes one raw value to every channel: 0, else the library's error code.
    virtual int SetAllValues(long value) = 0;
    // Called with the control id whenever the control changed (also by another program).
    virtual void SetChangeHandler(std::function<void(std::uint32_t controlId)> handler) = 0;
};

using MixerFactory = std::function<std::unique_ptr<IMixer>()>;

// The default card's ALSA simple mixer.
std::unique_ptr<IMixer> CreateAlsaMixer();

}  // namespace platform
