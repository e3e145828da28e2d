#include "platform/serial/SerialPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/win/Trace.h"

namespace platform {

namespace {

speed_t SpeedCode(int baud) {
    switch (baud) {
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        default:
            return 0;
    }
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool IsSupportedBaudRate(int baud) { return SpeedCode(baud) != 0; }

TermiosSerialPort::~TermiosSerialPort() { Close(); }

bool TermiosSerialPort::Open(const std::string& devicePath, int baud) {
    Close();
    lastError_.clear();
    const speed_t speed = SpeedCode(baud);
    if (speed == 0) {
        lastError_ = "unsupported speed " + std::to_string(baud);
        return false;
    }
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastError_ = ErrnoText(devicePath.c_str());
        return false;
    }
    // Only terminal devices: a mistyped setting must not make us read or write a file.
    struct stat st {};
    termios tio{};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || tcgetattr(fd, &tio) != 0) {
        lastError_ = devicePath + ": not a serial device";
        ::close(fd);
        return false;
    }
    // Not shared: a second open of the device fails while we hold it. Exclusive mode
    // binds other users only, and the workstation runs as root on a ship: the advisory
    // lock binds root too (another program, or this one opening the port twice).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        lastError_ = devicePath + ": in use";
        ::close(fd);
        return false;
    }
    if (ioctl(fd, TIOCEXCL) != 0) Trace("<TermiosSerialPort::Open> " + ErrnoText("TIOCEXCL"));

    cfmakeraw(&tio);
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | IGNBRK | BRKINT | PARMRK | INPCK);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        lastError_ = ErrnoText("tcsetattr");
        ::close(fd);
        return false;
    }
    fd_ = fd;
    haveCounters_ = false;
    serial_icounter_struct counters{};
    if (ioctl(fd_, TIOCGICOUNT, &counters) == 0) {
        haveCounters_ = true;
        lastFrame_ = counters.frame;
        lastOverrun_ = counters.overrun;
        lastParity_ = counters.parity;
        lastBreak_ = counters.brk;
        lastBufOverrun_ = counters.buf_overrun;
    }
    return true;
}

void TermiosSerialPort::Close() {
    if (fd_ < 0) return;
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

bool TermiosSerialPort::ClearErrors(SerialLineStatus& status) {
    status = SerialLineStatus{};
    if (fd_ < 0) return false;
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0) {
        lastError_ = ErrnoText("FIONREAD");
        return false;
    }
    status.bytesWaiting = waiting > 0 ? std::size_t(waiting) : 0;
    // Error counters exist on UARTs; pseudo-terminals and some adapters have none.
    serial_icounter_struct counters{};
    if (haveCounters_ && ioctl(fd_, TIOCGICOUNT, &counters) == 0) {
        status.framing = counters.frame != lastFrame_;
        status.overrun = counters.overrun != lastOverrun_;
        status.parity = counters.parity != lastParity_;
        status.lineBreak = counters.brk != lastBreak_;
        status.bufferOverrun = counters.buf_overrun != lastBufOverrun_;
        lastFrame_ = counters.frame;
        lastOverrun_ = counters.overrun;
        lastParity_ = counters.parity;
        lastBreak_ = counters.brk;
        lastBufOverrun_ = counters.buf_overrun;
    }
    return true;
}

std::size_t TermiosSerialPort::BytesWaiting() {
    if (fd_ < 0) return 0;
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
    return std::size_t(waiting);
}

long TermiosSerialPort::Read(void* buffer, std::size_t maxBytes) {
    if (fd_ < 0) return -1;
    if (maxBytes == 0) return 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, maxBytes);
        if (n >= 0) return long(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        lastError_ = ErrnoText("read");
        return -1;
    }
}

long TermiosSerialPort::Write(const void* data, std::size_t length, int timeoutMs) {
    if (fd_ < 0) return -1;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t written = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (written < length) {
        const ssize_t n = ::write(fd_, bytes + written, length - written);
        if (n > 0) {
            written += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            lastError_ = ErrnoText("write");
            return written > 0 ? long(written) : -1;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, int(left));
    }
    return long(written);
}

bool TermiosSerialPort::Purge(bool input, bool output) {
    if (fd_ < 0) return false;
    if (!input && !output) return true;
    const int which = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
    if (tcflush(fd_, which) != 0) {
        lastError_ = ErrnoText("tcflush");
        return false;
    }
    return true;
}

bool TermiosSerialPort::SetBreak(bool on) {
    if (fd_ < 0) return false;
    if (ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) != 0) {
        lastError_ = ErrnoText(on ? "TIOCSBRK" : "TIOCCBRK");
        return false;
    }
    return true;
}

bool TermiosSerialPort::SetDtr(bool on) {
    if (fd_ < 0) return false;
    int bits = TIOCM_DTR;
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
        lastError_ = ErrnoText(on ? "TIOCMBIS" : "TIOCMBIC");
        return false;
    }
    return true;
}

}  // namespace platform
