#pragma once
// Watches the mount table for volumes that arrive or go (a USB stick plugged in or
// pulled): the kernel marks /proc/self/mounts with a priority event on every change.
// The callback runs on the thread that owns the watcher (the GUI thread), from its event
// loop. Without the mount table (another system, a sandbox) nothing is watched.
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace platform {

class MountTableWatcher {
public:
    // Starts watching `path` (the process's mount table unless a test gives another).
    explicit MountTableWatcher(std::function<void()> changed, const std::string& path = "/proc/self/mounts");
    ~MountTableWatcher();
    MountTableWatcher(const MountTableWatcher&) = delete;
    MountTableWatcher& operator=(const MountTableWatcher&) = delete;

    // Whether the table could be opened and is watched.
    bool Watching() const { return fd_ >= 0; }

private:
    void Changed();
    std::function<void()> changed_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform
