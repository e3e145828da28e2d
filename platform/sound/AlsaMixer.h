#pragma once
// The default sound card's volume over ALSA's simple mixer. Change notices come from
// the mixer's poll descriptors through QSocketNotifiers, so they arrive on the thread
// that installed the handler (the GUI thread). Without a sound card every call fails
// quietly and the managers above stay inactive.
#include <memory>
#include <vector>

#include "platform/sound/IMixer.h"

class QSocketNotifier;

namespace platform {

class AlsaMixer : public IMixer {
public:
    AlsaMixer();
    ~AlsaMixer() override;
    AlsaMixer(const AlsaMixer&) = delete;
    AlsaMixer& operator=(const AlsaMixer&) = delete;

    bool DevicePresent() override;
    bool Open() override;
    bool Close() override;
    bool FindLine(MixerLine line) override;
    bool VolumeControl(MixerControl& control) override;
    bool GetValues(std::vector<long>& values) override;
    int SetAllValues(long value) override;
    void SetChangeHandler(std::function<void(std::uint32_t controlId)> handler) override;

private:
    void WatchDescriptors();
    void StopWatching();
    void HandleEvents();

    struct Alsa;
    std::unique_ptr<Alsa> alsa_;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
    std::function<void(std::uint32_t)> handler_;
};

}  // namespace platform
