// SPDX-License-Identifier: GPL-3.0-or-later
// The files that keep the memory of pairs: "$XDG_STATE_HOME/Quorrin/pairs/", beside the run log,
// never inside a pair. Each is replaced whole (a new file, synced, renamed over the old one).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/PosixPlatform.h"
#include "platform/posix/files/FileUtil.h"
#include "platform/posix/files/KeptFiles.h"

namespace tandrel {

namespace {

// A plain name of a file of the folder: nothing that reaches out of it.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The folder of the memory files (no trailing slash); empty where there is no state folder.
std::string PairsFolder(PosixPlatform& platform) {
  const std::string log = platform.LogLocation();
  if (log.empty()) return {};
  std::string folder, name;
  posix::SplitHostPath(log, folder, name);
  return folder + "/pairs";
}

}  // namespace

ReadResult PosixPlatform::ReadPairMemoryFile(const std::string& name, std::string& bytes) {
  const std::string folder = PairsFolder(*this);
  if (folder.empty() || !PlainName(name)) return ReadResult::CannotOpen;
  const int fd = ::open((folder + '/' + name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return ReadResult::CannotOpen;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::CannotOpen;
  }
  try {
    bytes = posix::ReadToEnd(fd);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return ReadResult::NoMemory;
  }
  ::close(fd);
  return ReadResult::Ok;
}

bool PosixPlatform::WritePairMemoryFile(const std::string& name, const std::string& bytes) {
  const std::string folder = PairsFolder(*this);
  if (folder.empty() || !PlainName(name) || !posix::MakeFolders(folder, 0700)) return false;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  std::string tempName;
  const int out = posix::CreateHiddenTempBeside(dir, name, tempName);
  bool done = false;
  if (out >= 0) {
    const bool written = posix::WriteAll(out, bytes.data(), bytes.size()) && ::fsync(out) == 0;
    done = ::close(out) == 0 && written &&
           ::renameat(dir, tempName.c_str(), dir, name.c_str()) == 0;
    if (!done)
      ::unlinkat(dir, tempName.c_str(), 0);
    else
      (void)::fsync(dir);  // the rename itself on the disk
  }
  ::close(dir);
  return done;
}

std::string PosixPlatform::SetPairMemoryFileAside(const std::string& name) {
  const std::string folder = PairsFolder(*this);
  if (folder.empty() || !PlainName(name)) return {};
  const std::string kept = posix::KeepAside(folder + '/' + name);
  if (kept.empty()) return {};
  std::string keptFolder, keptName;
  posix::SplitHostPath(kept, keptFolder, keptName);
  return keptName;
}

bool PosixPlatform::RemovePairMemoryFile(const std::string& name) {
  const std::string folder = PairsFolder(*this);
  if (folder.empty() || !PlainName(name)) return false;
  return ::unlink((folder + '/' + name).c_str()) == 0 || errno == ENOENT;
}

}  // namespace tandrel
