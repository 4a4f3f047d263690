// SPDX-License-Identifier: GPL-3.0-or-later
// The compare command: diff started with an argument vector, never through a shell.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/PosixPlatform.h"

extern char** environ;

namespace tandrel {

namespace {

// Something is at `path` (after links), and it is not a plain file. A path with nothing there
// is left to the command, which says so in its output.
bool IsThereButNoFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

CompareRun PosixPlatform::RunCompare(const std::string& upperPath, const std::string& lowerPath,
                                     const std::string& outputPath,
                                     const std::function<bool()>& keepWaiting) {
  CompareRun run;
  const auto upper = HostPath(upperPath);
  const auto lower = HostPath(lowerPath);
  const auto output = HostPath(outputPath);
  if (!upper || !lower || !output) {
    run.startError = ENOENT;
    return run;
  }
  if (IsThereButNoFile(*upper) || IsThereButNoFile(*lower)) {
    run.notFiles = true;
    return run;
  }

  const int fd = ::open(output->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    run.startError = errno;
    return run;
  }

  std::string program = "diff", unified = "--unified", identical = "--report-identical-files",
              endOfOptions = "--", first = *upper, second = *lower;
  char* argv[] = {program.data(), unified.data(), identical.data(), endOfOptions.data(),
                  first.data(),   second.data(),  nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
  sigset_t noSignals, defaults;
  sigemptyset(&noSignals);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigmask(&attributes, &noSignals);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A group of its own, so that ending the command also ends whatever it started.
  ::posix_spawnattr_setpgroup(&attributes, 0);
  ::posix_spawnattr_setflags(&attributes,
                             static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                POSIX_SPAWN_SETPGROUP));

  pid_t pid = 0;
  const int started = ::posix_spawnp(&pid, "diff", &actions, &attributes, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  ::close(fd);
  if (started != 0) {
    run.startError = started;
    return run;
  }

  int status = 0;
  if (keepWaiting) {
    for (;;) {
      const pid_t ended = ::waitpid(pid, &status, WNOHANG);
      if (ended == pid || (ended < 0 && errno != EINTR)) break;
      if (!keepWaiting()) {
        // The command is not yet waited for, so its group is still its own.
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.stopped = true;
        return run;
      }
      const struct timespec pause{0, 20'000'000};
      ::nanosleep(&pause, nullptr);
    }
  } else {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 2;
  return run;
}

}  // namespace tandrel
