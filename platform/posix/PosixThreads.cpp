// Threads that work in the background: the nicest priority the system has for a thread that
// still runs, so that the window's thread and every other program come first.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/posix/PosixPlatform.h"

namespace tandrel {

void PosixPlatform::LowerThreadPriority() {
  // On Linux the nice value belongs to the thread named by its id, not to the process.
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  ::setpriority(PRIO_PROCESS, thread, 19);
}

}  // namespace tandrel
