// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/volumes/FuseDriver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/posix/files/FileUtil.h"

namespace tandrel {

namespace {

// Gives the link's target as text, or an empty string when the link cannot be read; callers take
// empty as "not known".
std::string ReadLink(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  // readlink cuts a long target without an error, so one that fills all 4096 bytes may be
  // incomplete and is given up.
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return {};
  target.resize(static_cast<std::size_t>(n));
  return target;
}

// /proc ends each argument with a zero byte, so "drv\0/a.img\0/mnt/x\0" gives three entries. An
// empty argument stays as an empty entry, and a process that cannot be read gives no entries.
std::vector<std::string> Arguments(const std::string& cmdlinePath) {
  std::vector<std::string> arguments;
  const int fd = ::open(cmdlinePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return arguments;
  const std::string text = posix::ReadToEnd(fd);
  ::close(fd);
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\0', pos);
    if (end == std::string::npos) end = text.size();
    arguments.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return arguments;
}

// `path` made absolute against `folder`, with "." components, doubled and trailing slashes
// taken out and ".." taking the folder above (the text alone; no link is followed).
std::string Absolute(const std::string& folder, const std::string& path) {
  // With folder "/home/u", the path "../a//b/." becomes "/home/a/b"; an absolute path leaves the
  // folder unused.
  const std::string whole = !path.empty() && path[0] == '/' ? path : folder + "/" + path;
  std::vector<std::string> parts;
  for (std::size_t pos = 0; pos <= whole.size();) {
    std::size_t end = whole.find('/', pos);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(pos, end - pos);
    if (part == "..") {
      // A ".." at the root stays at the root, as the kernel has it.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

}  // namespace

std::string FuseDriverDevice(const MountInfoLine& mount, const std::string& procRoot) {
  const std::string ownNamespace = ReadLink(procRoot + "/self/ns/mnt");
  // An unreadable namespace link of another process is empty too; without this return it would
  // count as equal to ours below.
  if (ownNamespace.empty()) return {};
  const std::string mountPoint = Absolute("/", mount.MountPoint);
  DIR* proc = ::opendir(procRoot.c_str());
  if (!proc) return {};
  std::string found;
  int drivers = 0;
  while (const struct dirent* entry = ::readdir(proc)) {
    const std::string pid = entry->d_name;
    // Only the folders named by a number are processes. This also passes over "self", which would
    // show this process a second time.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string process = procRoot + "/" + pid;
    // The mount points a driver of another namespace names are that namespace's folders.
    if (ReadLink(process + "/ns/mnt") != ownNamespace) continue;
    const std::vector<std::string> arguments = Arguments(process + "/cmdline");
    if (arguments.size() < 2) continue;
    const std::string workFolder = ReadLink(process + "/cwd");
    std::vector<std::string> named;
    bool namesMountPoint = false;
    // Argument 0 is the program itself, so the search starts at 1.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      if (arguments[i].empty() || arguments[i][0] == '-') continue;
      // Without the working folder a relative argument would be taken from "/" and could name the
      // wrong file.
      if (arguments[i][0] != '/' && workFolder.empty()) continue;
      named.push_back(Absolute(workFolder, arguments[i]));
      if (named.back() == mountPoint) namesMountPoint = true;
    }
    if (!namesMountPoint) continue;
    const std::string fdFolder = process + "/fd";
    DIR* fds = ::opendir(fdFolder.c_str());
    if (!fds) continue;
    bool holdsFuse = false;
    std::vector<std::string> devices;
    while (const struct dirent* fd = ::readdir(fds)) {
      if (fd->d_name[0] == '.') continue;
      const std::string link = fdFolder + "/" + fd->d_name;
      const std::string target = ReadLink(link);
      if (target == "/dev/fuse") {
        holdsFuse = true;
        continue;
      }
      bool isNamed = false;
      for (const auto& path : named) isNamed = isNamed || path == target;
      struct stat st;
      // stat goes through the descriptor's link to the open file itself. The mount point is among
      // the named paths too, so it is left out here.
      if (isNamed && target != mountPoint && ::stat(link.c_str(), &st) == 0 &&
          (S_ISBLK(st.st_mode) || S_ISREG(st.st_mode)))
        devices.push_back(link);
    }
    ::closedir(fds);
    if (!holdsFuse) continue;
    ++drivers;
    // Two matching files leave the answer empty rather than picking one. A later driver overwrites
    // this value, which does no harm because the count is then above 1 and the result is empty
    // anyway.
    found = devices.size() == 1 ? devices.front() : std::string();
  }
  ::closedir(proc);
  return drivers == 1 ? found : std::string();
}

}  // namespace tandrel
