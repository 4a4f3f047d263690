// SPDX-License-Identifier: GPL-3.0-or-later
// Folders named on the command line: drive paths and host paths become the drive path that the
// folder trees descend to.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/posix/PosixPlatform.h"

namespace tandrel {

namespace {

bool IsDriveForm(const std::string& argument) {
  if (argument.size() < 2 || argument[1] != ':') return false;
  const char c = argument[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return argument.size() == 2 || argument[2] == '\\';
}

// 0 for a folder, ENOTDIR for anything else that is there, else why it cannot be looked at.
int HostFolderError(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

void NotAFolder(PosixPlatform::FolderArgument& result, int error) {
  result.outcome = PosixPlatform::FolderArgument::NotAFolder;
  result.error = error == ENOTDIR ? 0 : error;
}

std::string WithBackslash(std::string path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

}  // namespace

PosixPlatform::FolderArgument PosixPlatform::ResolveFolderArgument(
    const std::string& argument) const {
  FolderArgument result;
  if (argument.empty()) return result;
  if (IsDriveForm(argument)) {
    const char letter = argument[0] >= 'a' ? static_cast<char>(argument[0] - 'a' + 'A')
                                           : argument[0];
    if (!FindDrive(letter)) {
      result.outcome = FolderArgument::NoDrive;
      return result;
    }
    // The descent takes one component per backslash: empty components are dropped.
    std::string drivePath{letter, ':', '\\'};
    std::size_t pos = 3;
    while (pos < argument.size()) {
      std::size_t end = argument.find('\\', pos);
      if (end == std::string::npos) end = argument.size();
      if (end > pos) drivePath.append(argument, pos, end - pos).push_back('\\');
      pos = end + 1;
    }
    const std::optional<std::string> host = HostPath(drivePath);
    if (!host) return result;
    if (const int error = HostFolderError(*host)) {
      NotAFolder(result, error);
      return result;
    }
    result.outcome = FolderArgument::Folder;
    result.drivePath = drivePath;
    return result;
  }

  std::string absolute = argument;
  if (absolute[0] != '/') {
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) {
      NotAFolder(result, errno);
      return result;
    }
    absolute = std::string(cwd.get()) + '/' + argument;
  }
  // The real path: the trees list real folder names, so links and ".." must be gone.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(absolute.c_str(), nullptr),
                                                   &std::free);
  if (!real) {
    NotAFolder(result, errno);
    return result;
  }
  if (const int error = HostFolderError(real.get())) {
    NotAFolder(result, error);
    return result;
  }
  const std::optional<std::string> drivePath = DrivePath(real.get());
  if (!drivePath) {
    result.outcome = FolderArgument::NoDrive;
    return result;
  }
  result.outcome = FolderArgument::Folder;
  result.drivePath = WithBackslash(*drivePath);
  return result;
}

std::string PosixPlatform::DroppedFolder(const std::string& hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return {};
  FolderArgument folder = ResolveFolderArgument(hostPath);
  if (folder.outcome == FolderArgument::NotAFolder && folder.error == 0) {
    // A file: the folder it lies in.
    const std::size_t slash = hostPath.find_last_of('/');
    folder = ResolveFolderArgument(slash == 0 ? std::string("/") : hostPath.substr(0, slash));
  }
  return folder.outcome == FolderArgument::Folder ? folder.drivePath : std::string();
}

}  // namespace tandrel
