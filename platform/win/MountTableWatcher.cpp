#include "platform/win/MountTableWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "platform/win/Trace.h"

namespace platform {

MountTableWatcher::MountTableWatcher(std::function<void()> changed, const std::string& path)
    : changed_(std::move(changed)) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        Trace("<MountTableWatcher> Cannot watch " + path + ": volume changes are not seen");
        return;
    }
    // The table reports a change as an exceptional condition (POLLPRI); reading it to
    // the end arms the next report.
    notifier_ = std::make_unique<QSocketNotifier>(static_cast<qintptr>(fd_), QSocketNotifier::Exception);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Changed(); });
    char buffer[4096];
    while (::read(fd_, buffer, sizeof buffer) > 0) {
    }
}

MountTableWatcher::~MountTableWatcher() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void MountTableWatcher::Changed() {
    // Read the new table through once; the kernel clears the event when it is read again
    // from the start.
    ::lseek(fd_, 0, SEEK_SET);
    char buffer[4096];
    while (::read(fd_, buffer, sizeof buffer) > 0) {
    }
    if (changed_) changed_();
}

}  // namespace platform
