#include "platform/win/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

void LowerCurrentThreadPriority() {
    // Linux keeps a nice value per thread: PRIO_PROCESS with a thread id sets that thread's.
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kBackgroundWorkerNice);
}

}  // namespace platform
