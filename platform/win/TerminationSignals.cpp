#include "platform/win/TerminationSignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "platform/win/Trace.h"

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Shared with the signal handler: lock-free atomics only.
std::atomic<int> gWriteFd{-1};
std::atomic<int> gReceived{0};
std::atomic<unsigned> gExitBoundSeconds{30};
int gReadFd = -1;
struct sigaction gPrevious[std::size(kSignals)];

extern "C" void OnTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    if (gReceived.fetch_add(1) > 0) {
        // A second signal: the navigator (or the service manager) does not wait any longer.
        _exit(128 + signalNumber);
    }
    // A GUI thread that never gets to the ordered exit must not keep the process alive:
    // SIGALRM's default action ends it.
    alarm(gExitBoundSeconds.load());
    const int fd = gWriteFd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals() = default;

bool TerminationSignals::Install(Handler handler, std::chrono::seconds exitBound) {
    if (installed_) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        Trace(std::string("<TerminationSignals::Install> FAILURE: no pipe: ") + std::strerror(errno));
        return false;
    }
    handler_ = std::move(handler);
    gReadFd = fds[0];
    gWriteFd.store(fds[1]);
    gReceived.store(0);
    gExitBoundSeconds.store(static_cast<unsigned>(std::max<long long>(1, exitBound.count())));
    notifier_ = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Deliver(); });

    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (sigaction(kSignals[i], &action, &gPrevious[i]) != 0) {
            Trace("<TerminationSignals::Install> FAILURE: no handler for signal " + std::to_string(kSignals[i]));
            for (std::size_t k = 0; k < i; ++k) sigaction(kSignals[k], &gPrevious[k], nullptr);
            notifier_.reset();
            gWriteFd.store(-1);
            close(fds[0]);
            close(fds[1]);
            gReadFd = -1;
            return false;
        }
    }
    installed_ = true;
    return true;
}

void TerminationSignals::Deliver() {
    unsigned char byte = 0;
    if (read(gReadFd, &byte, 1) != 1) return;
    // Only the first signal asks for the ordered exit; the handler ends the process at the second.
    notifier_->setEnabled(false);
    Trace("<TerminationSignals> Signal " + std::to_string(byte) + ": ordered exit");
    if (handler_) handler_(byte);
}

TerminationSignals::~TerminationSignals() {
    if (!installed_) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
    notifier_.reset();
    const int writeFd = gWriteFd.exchange(-1);
    close(writeFd);
    close(gReadFd);
    gReadFd = -1;
}

}  // namespace platform
