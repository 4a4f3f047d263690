// SPDX-License-Identifier: GPL-3.0-or-later
// tandrel-slowfs [--delay-us N] SOURCE MOUNTPOINT
//
// Mounts SOURCE read-only at MOUNTPOINT and goes into the background once the mount stands.
// Every lookup and attribute request waits N microseconds (200 unless given) before it is
// answered, as a request to a file server would; listing a folder does not. The kernel keeps
// no names or attributes between requests, and folder listings carry no attributes, so every
// entry's details cost a request, as on a network mount without such caches. Unmount with
// fusermount3 -u MOUNTPOINT.
#define FUSE_USE_VERSION 312
#include <dirent.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

int sourceFd = -1;
long delayNanoseconds = 200 * 1000;

// A mounted path ("/a/b") relative to the source folder.
const char* Relative(const char* path) { return path[1] == '\0' ? "." : path + 1; }

void Delay() {
  struct timespec until;
  ::clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_nsec += delayNanoseconds;
  until.tv_sec += until.tv_nsec / 1000000000;
  until.tv_nsec %= 1000000000;
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void* Init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  conn->want &= ~static_cast<unsigned>(FUSE_CAP_READDIRPLUS);
  return nullptr;
}

int GetAttr(const char* path, struct stat* st, struct fuse_file_info*) {
  Delay();
  return ::fstatat(sourceFd, Relative(path), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

int ReadLink(const char* path, char* buffer, size_t size) {
  Delay();
  const ssize_t n = ::readlinkat(sourceFd, Relative(path), buffer, size - 1);
  if (n < 0) return -errno;
  buffer[n] = '\0';
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
            enum fuse_readdir_flags) {
  const int fd = ::openat(sourceFd, Relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return -errno;
  }
  while (const struct dirent* entry = ::readdir(dir)) {
    struct stat st {};
    st.st_ino = entry->d_ino;
    st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0))) break;
  }
  ::closedir(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int at = 1;
  if (at + 1 < argc && std::strcmp(argv[at], "--delay-us") == 0) {
    delayNanoseconds = std::atol(argv[at + 1]) * 1000;
    at += 2;
  }
  if (argc - at != 2) {
    std::fprintf(stderr, "usage: tandrel-slowfs [--delay-us N] SOURCE MOUNTPOINT\n");
    return 2;
  }
  sourceFd = ::open(argv[at], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (sourceFd < 0) {
    std::perror(argv[at]);
    return 1;
  }
  // Wake from the delay on time, not up to 50 µs late.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  struct fuse_operations ops {};
  ops.init = Init;
  ops.getattr = GetAttr;
  ops.readlink = ReadLink;
  ops.readdir = ReadDir;
  char program[] = "tandrel-slowfs", option[] = "-o", options[] = "ro,default_permissions";
  char* fuseArgv[] = {program, option, options, nullptr};
  struct fuse_args args = FUSE_ARGS_INIT(3, fuseArgv);
  struct fuse* fs = ::fuse_new(&args, &ops, sizeof ops, nullptr);
  if (!fs) return 1;
  if (::fuse_mount(fs, argv[at + 1]) != 0) {
    ::fuse_destroy(fs);
    return 1;
  }
  if (::fuse_daemonize(0) != 0) {
    ::fuse_unmount(fs);
    ::fuse_destroy(fs);
    return 1;
  }
  struct fuse_loop_config* loop = ::fuse_loop_cfg_create();
  // Requests wait side by side in as many threads as come at once.
  ::fuse_loop_cfg_set_max_threads(loop, 64);
  ::fuse_loop_cfg_set_idle_threads(loop, 64);
  const int status = ::fuse_loop_mt(fs, loop);
  ::fuse_loop_cfg_destroy(loop);
  ::fuse_unmount(fs);
  ::fuse_destroy(fs);
  return status == 0 ? 0 : 1;
}
