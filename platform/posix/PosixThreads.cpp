// SPDX-License-Identifier: GPL-3.0-or-later
// Threads that work in the background: the idle class of the scheduler, which runs a thread only
// where no other thread wants the processor and gives way at once when one does, so the window's
// thread, the lists' reading and every other program come first. Where the idle class cannot be
// had, the nicest priority there is.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/posix/PosixPlatform.h"

namespace tandrel {

void PosixPlatform::LowerThreadPriority() {
  // On Linux the nice value belongs to the thread named by its id, not to the process.
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  ::setpriority(PRIO_PROCESS, thread, 19);
  const struct sched_param idle {};
  ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle);
}

}  // namespace tandrel
