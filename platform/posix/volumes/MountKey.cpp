// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/volumes/MountKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <tuple>

#include "platform/posix/files/FileUtil.h"

#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

namespace tandrel {

namespace {

std::string BootId() {
  static const std::string id = [] {
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    std::string text = posix::ReadToEnd(fd);
    ::close(fd);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }();
  return id;
}

std::string RandomKey() {
  static std::mt19937_64 generator{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

}  // namespace

std::uint64_t UniqueMountId(const std::string& folder) {
  struct statx st{};
  // Nothing is asked of a network or FUSE server that the kernel does not know already.
  if (::statx(AT_FDCWD, folder.c_str(), AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
              STATX_MNT_ID_UNIQUE, &st) != 0 ||
      !(st.stx_mask & STATX_MNT_ID_UNIQUE))
    return 0;
  return st.stx_mnt_id;
}

std::string MountKey(const MountInfoLine& mount) {
  struct statx st{};
  if (::statx(AT_FDCWD, mount.MountPoint.c_str(), AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
              STATX_MNT_ID_UNIQUE, &st) == 0 &&
      (st.stx_mask & STATX_MNT_ID_UNIQUE) && st.stx_dev_major == mount.Major &&
      st.stx_dev_minor == mount.Minor && !BootId().empty())
    return "boot " + BootId() + " mount " + std::to_string(st.stx_mnt_id);
  static std::mutex guard;
  static std::map<std::tuple<unsigned, unsigned, unsigned, std::string>, std::string> keys;
  const std::lock_guard lock(guard);
  auto& key = keys[{mount.MountId, mount.Major, mount.Minor, mount.MountPoint}];
  if (key.empty()) key = "run " + RandomKey();
  return key;
}

}  // namespace tandrel
