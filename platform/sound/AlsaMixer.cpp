/*
 * Reads and sets the playback volume of one element of ALSA device "default" and reports its
 * changes. Open loads the mixer, FindLine picks an element and its channels, and the volume calls
 * then work on that choice, failing while none is chosen. SetChangeHandler watches only a mixer
 * that is already open, and Open itself starts no watching, so the handler has to be installed
 * after Open, and again after a Close and a new Open.
 */
#include "platform/sound/AlsaMixer.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <QSocketNotifier>

namespace platform {

namespace {
// The one control an AlsaMixer offers: change notices carry this id.
constexpr std::uint32_t kVolumeControlId = 1;
}  // namespace

// Kept out of the header so that its users need no ALSA headers. The element belongs to the mixer
// and is valid only while that is open, which is why Close clears all three together.
struct AlsaMixer::Alsa {
    snd_mixer_t* mixer = nullptr;
    snd_mixer_elem_t* element = nullptr;
    std::vector<snd_mixer_selem_channel_id_t> channels;
};

AlsaMixer::AlsaMixer() : alsa_(std::make_unique<Alsa>()) {}

AlsaMixer::~AlsaMixer() { Close(); }

bool AlsaMixer::DevicePresent() {
    // Starting from -1 asks ALSA for the first card; the index stays -1 when there is none,
    // although the call itself succeeds.
    int card = -1;
    return snd_card_next(&card) == 0 && card >= 0;
}

bool AlsaMixer::Open() {
    if (alsa_->mixer != nullptr) return true;
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0 || mixer == nullptr) return false;
    // The mixer is stored only after attach, register and load have all succeeded, so a non-null
    // alsa_->mixer is a loaded one. A failure in between closes the local handle and leaves the
    // object unopened.
    if (snd_mixer_attach(mixer, "default") < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer) < 0) {
        snd_mixer_close(mixer);
        return false;
    }
    alsa_->mixer = mixer;
    return true;
}

bool AlsaMixer::Close() {
    // The notifiers go first: they watch descriptors that belong to the mixer and must not outlive
    // it.
    StopWatching();
    if (alsa_->mixer == nullptr) return true;
    const int result = snd_mixer_close(alsa_->mixer);
    alsa_->mixer = nullptr;
    alsa_->element = nullptr;
    alsa_->channels.clear();
    return result >= 0;
}

bool AlsaMixer::FindLine(MixerLine line) {
    // The old choice is dropped before the search, so after a failed FindLine the volume calls
    // fail instead of acting on the previous line.
    alsa_->element = nullptr;
    alsa_->channels.clear();
    if (alsa_->mixer == nullptr) return false;
    const char* const speakers[] = {"Master", "Speaker"};
    const char* const wave[] = {"PCM"};
    const auto names = line == MixerLine::Speakers ? std::vector<const char*>(std::begin(speakers), std::end(speakers))
                                                   : std::vector<const char*>(std::begin(wave), std::end(wave));
    snd_mixer_selem_id_t* id = nullptr;
    if (snd_mixer_selem_id_malloc(&id) < 0) return false;
    for (const char* name : names) {
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, name);
        snd_mixer_elem_t* element = snd_mixer_find_selem(alsa_->mixer, id);
        // An element without a playback volume is passed over like a missing one: if "Master" has
        // only a switch, "Speaker" is tried next.
        if (element != nullptr && snd_mixer_selem_has_playback_volume(element)) {
            alsa_->element = element;
            break;
        }
    }
    snd_mixer_selem_id_free(id);
    if (alsa_->element == nullptr) return false;
    // Collects the channels the element really has, in ALSA's order: a stereo element gives front
    // left and front right, so GetValues returns two values.
    for (int c = SND_MIXER_SCHN_FRONT_LEFT; c <= SND_MIXER_SCHN_LAST; ++c) {
        const auto channel = static_cast<snd_mixer_selem_channel_id_t>(c);
        if (snd_mixer_selem_has_playback_channel(alsa_->element, channel)) alsa_->channels.push_back(channel);
    }
    if (alsa_->channels.empty()) alsa_->channels.push_back(SND_MIXER_SCHN_MONO);
    return true;
}

bool AlsaMixer::VolumeControl(MixerControl& control) {
    if (alsa_->element == nullptr) return false;
    long low = 0, high = 0;
    if (snd_mixer_selem_get_playback_volume_range(alsa_->element, &low, &high) < 0) return false;
    control.id = kVolumeControlId;
    control.shortName = snd_mixer_selem_get_name(alsa_->element);
    control.disabled = !snd_mixer_selem_is_active(alsa_->element);
    control.minimum = low;
    control.maximum = high;
    control.channels = static_cast<int>(alsa_->channels.size());
    return true;
}

// A read error part way leaves the values read so far in the vector, so the result must be checked
// before they are used.
bool AlsaMixer::GetValues(std::vector<long>& values) {
    values.clear();
    if (alsa_->element == nullptr) return false;
    for (const snd_mixer_selem_channel_id_t channel : alsa_->channels) {
        long value = 0;
        if (snd_mixer_selem_get_playback_volume(alsa_->element, channel, &value) < 0) return false;
        values.push_back(value);
    }
    return true;
}

int AlsaMixer::SetAllValues(long value) {
    if (alsa_->element == nullptr) return -ENODEV;
    const int result = snd_mixer_selem_set_playback_volume_all(alsa_->element, value);
    // Passes on negative ALSA codes and turns anything else into 0, the interface's only success
    // value.
    return result < 0 ? result : 0;
}

void AlsaMixer::SetChangeHandler(std::function<void(std::uint32_t)> handler) {
    handler_ = std::move(handler);
    StopWatching();
    if (handler_) WatchDescriptors();
}

void AlsaMixer::WatchDescriptors() {
    if (alsa_->mixer == nullptr) return;
    const int count = snd_mixer_poll_descriptors_count(alsa_->mixer);
    if (count <= 0) return;
    std::vector<pollfd> descriptors(static_cast<std::size_t>(count));
    const int filled = snd_mixer_poll_descriptors(alsa_->mixer, descriptors.data(), static_cast<unsigned>(count));
    // A negative result from ALSA simply runs no rounds, and no change notices arrive then.
    for (int i = 0; i < filled; ++i) {
        auto notifier =
            std::make_unique<QSocketNotifier>(descriptors[static_cast<std::size_t>(i)].fd, QSocketNotifier::Read);
        // The notifier is also the context object, so clearing notifiers_ ends the connection and
        // the lambda cannot run with a destroyed mixer object.
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { HandleEvents(); });
        notifiers_.push_back(std::move(notifier));
    }
}

void AlsaMixer::StopWatching() { notifiers_.clear(); }

void AlsaMixer::HandleEvents() {
    if (alsa_->mixer == nullptr) return;
    // Reading the events re-arms the descriptors; without it the notifier fires forever.
    snd_mixer_handle_events(alsa_->mixer);
    // Sent at each wake-up without looking at which element changed, so a notice does not prove
    // that the selected line has a new value.
    if (handler_) handler_(kVolumeControlId);
}

std::unique_ptr<IMixer> CreateAlsaMixer() { return std::make_unique<AlsaMixer>(); }

}  // namespace platform
