#pragma once
// A lock one process of the machine holds at a time, for the object's lifetime: for a test
// that must use something the whole machine shares and the program does not let choose
// (a fixed port), so that two test suites run at once on one machine take turns on it
// instead of meeting there. Header only.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace testsupport {

class MachineWideLock {
public:
    // `name` names the shared thing ("radar-port-4567"); waits until the lock is free.
    explicit MachineWideLock(const std::string& name)
        : fd_(::open(("/tmp/zavivu-test-" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~MachineWideLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    MachineWideLock(const MachineWideLock&) = delete;
    MachineWideLock& operator=(const MachineWideLock&) = delete;

    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace testsupport
