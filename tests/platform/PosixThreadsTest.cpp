// SPDX-License-Identifier: GPL-3.0-or-later
// A thread that works in the background gives way to every other thread: it runs in the
// scheduler's idle class, at the nicest priority, and no other thread is touched.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "platform/posix/PosixPlatform.h"

namespace tandrel {
namespace {

struct Scheduling {
  int policy = -1;
  int nice = 0;
};

Scheduling OfThisThread() {
  Scheduling s;
  struct sched_param param {};
  ::pthread_getschedparam(::pthread_self(), &s.policy, &param);
  s.nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
  return s;
}

TEST(PosixThreadsTest, ABackgroundThreadRunsOnlyWhereNothingElseWould) {
  PosixPlatform platform({{'C', "/", DRIVE_FIXED}});
  const Scheduling before = OfThisThread();
  Scheduling lowered;
  std::thread worker([&] {
    platform.LowerThreadPriority();
    lowered = OfThisThread();
  });
  worker.join();
  EXPECT_EQ(lowered.policy, SCHED_IDLE);
  EXPECT_EQ(lowered.nice, 19);
  // The thread that started it keeps its own scheduling.
  const Scheduling after = OfThisThread();
  EXPECT_EQ(after.policy, before.policy);
  EXPECT_EQ(after.nice, before.nice);
}

}  // namespace
}  // namespace tandrel
