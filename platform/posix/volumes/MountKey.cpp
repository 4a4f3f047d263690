// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/volumes/MountKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <set>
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

namespace {

using MountPlace = std::tuple<unsigned, unsigned, unsigned, std::string>;

MountPlace PlaceOf(const MountInfoLine& mount) {
  return {mount.MountId, mount.Major, mount.Minor, mount.MountPoint};
}

// The keys given where the kernel has no unique mount ids, by the mount they were given to.
struct RunKeys {
  std::mutex guard;
  std::map<MountPlace, std::string> keys;
};

RunKeys& KeysOfThisRun() {
  static RunKeys keys;
  return keys;
}

}  // namespace

void ForgetMountsGone(const std::vector<MountInfoLine>& mounts) {
  RunKeys& run = KeysOfThisRun();
  const std::lock_guard lock(run.guard);
  if (run.keys.empty()) return;
  std::set<MountPlace> present;
  for (const auto& mount : mounts) present.insert(PlaceOf(mount));
  std::erase_if(run.keys, [&](const auto& entry) { return !present.count(entry.first); });
}

std::uint64_t UniqueMountId(const MountInfoLine& mount) {
  struct statx st{};
  if (::statx(AT_FDCWD, mount.MountPoint.c_str(), AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
              STATX_MNT_ID_UNIQUE, &st) != 0 ||
      !(st.stx_mask & STATX_MNT_ID_UNIQUE) || st.stx_dev_major != mount.Major ||
      st.stx_dev_minor != mount.Minor)
    return 0;
  return st.stx_mnt_id;
}

std::string MountKey(const MountInfoLine& mount) {
  if (const std::uint64_t unique = UniqueMountId(mount); unique != 0 && !BootId().empty())
    return "boot " + BootId() + " mount " + std::to_string(unique);
  // Mount ids and device numbers are given again soon after a mount has gone: the key lasts
  // only while each reading of the mount table still shows the mount.
  RunKeys& run = KeysOfThisRun();
  const std::lock_guard lock(run.guard);
  std::string& key = run.keys[PlaceOf(mount)];
  if (key.empty()) key = "run " + RandomKey();
  return key;
}

}  // namespace tandrel
