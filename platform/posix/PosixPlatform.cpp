// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/PosixPlatform.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/regfile/RegFileStore.h"
#include "platform/posix/files/CopyFailureLog.h"
#include "platform/posix/HostNames.h"
#include "platform/posix/PosixText.h"

namespace tandrel {

namespace {

// Only ASCII letters change, whatever the locale; every other character comes back as it was.
char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// The flag is set once the delegated constructor has run. It lets RefreshDrives read the system's
// table again; a platform built from a given table keeps that table.
PosixPlatform::PosixPlatform() : PosixPlatform(SystemDriveTable()) { systemDrives_ = true; }

PosixPlatform::PosixPlatform(std::vector<DriveEntry> drives, std::string systemDirectory)
    : systemDirectory_(std::move(systemDirectory)),
      copyFailures_(std::make_unique<posix::CopyFailureLog>()) {
  SetDrives(std::move(drives));
  collator_ = posix::OpenUserCollator();
}

PosixPlatform::~PosixPlatform() { posix::CloseCollator(collator_); }

std::unique_ptr<Platform> CreatePosixPlatform() { return std::make_unique<PosixPlatform>(); }

// --- drives and paths ---------------------------------------------------------------------

bool PosixPlatform::SetDrives(std::vector<DriveEntry> drives) {
  // The new table is built aside and compared at the end, so drives_ is replaced only when
  // something differs, and true means just that.
  std::vector<DriveEntry> table;
  for (auto& drive : drives) {
    drive.Letter = UpperLetter(drive.Letter);
    if (!IsLetter(drive.Letter) || drive.HostFolder.empty() || drive.HostFolder[0] != '/')
      continue;
    // DrivePath expects a '/' right after the folder's text, so "/mnt/d//" must become "/mnt/d".
    // The root "/" keeps its only slash.
    while (drive.HostFolder.size() > 1 && drive.HostFolder.back() == '/')
      drive.HostFolder.pop_back();
    // Of two entries for one letter the first usable one wins; an entry skipped above does not
    // take its letter.
    const bool taken = std::any_of(table.begin(), table.end(),
                                   [&](const DriveEntry& d) { return d.Letter == drive.Letter; });
    if (!taken) table.push_back(std::move(drive));
  }
  // Sorting makes the comparison below independent of the order in which the drives were given.
  std::sort(table.begin(), table.end(),
            [](const DriveEntry& a, const DriveEntry& b) { return a.Letter < b.Letter; });
  if (table == drives_) return false;
  drives_ = std::move(table);
  return true;
}

// For a given table the system's drives are not even read.
bool PosixPlatform::RefreshDrives() { return systemDrives_ && SetDrives(SystemDriveTable()); }

// The pointer leads into drives_ and is good only until SetDrives replaces the table.
const DriveEntry* PosixPlatform::FindDrive(char letter) const {
  letter = UpperLetter(letter);
  for (const auto& drive : drives_)
    if (drive.Letter == letter) return &drive;
  return nullptr;
}

std::vector<std::string> PosixPlatform::GetLogicalDriveStrings() {
  std::vector<std::string> roots;
  roots.reserve(drives_.size());
  for (const auto& drive : drives_) roots.push_back(std::string{drive.Letter, ':', '\\'});
  return roots;
}

unsigned PosixPlatform::GetDriveType(const std::string& root) {
  // Both "C:" and "C:\" count as a root. The size is tested first, so root[1] is there when it is
  // read.
  const bool rootForm = (root.size() == 3 && root[2] == '\\') || root.size() == 2;
  if (!rootForm || root[1] != ':') return DRIVE_NO_ROOT_DIR;
  const DriveEntry* drive = FindDrive(root[0]);
  return drive ? drive->Type : DRIVE_NO_ROOT_DIR;
}

std::string PosixPlatform::GetSystemDirectory() { return systemDirectory_; }

// Needs the full "X:\" start, so a bare "C:" gives no path.
std::optional<std::string> PosixPlatform::HostPath(const std::string& drivePath) const {
  if (drivePath.size() < 3 || drivePath[1] != ':' || drivePath[2] != '\\') return std::nullopt;
  const DriveEntry* drive = FindDrive(drivePath[0]);
  if (!drive) return std::nullopt;
  std::string host = drive->HostFolder;
  host.reserve(host.size() + drivePath.size());
  std::size_t pos = 3;
  while (pos < drivePath.size()) {
    std::size_t end = drivePath.find('\\', pos);
    if (end == std::string::npos) end = drivePath.size();
    const std::string_view component(drivePath.data() + pos, end - pos);
    pos = end + 1;
    if (component.empty()) continue;
    // A ".." could climb out of the drive's folder, so such a path is refused, not resolved.
    if (component == "." || component == "..") return std::nullopt;
    // A '/' would turn one component into two on the host, and a null character would cut the path
    // short in system calls.
    if (component.find('/') != std::string_view::npos ||
        component.find('\0') != std::string_view::npos)
      return std::nullopt;
    if (host.back() != '/') host += '/';
    posix::AppendHostName(host, component);
  }
  // A closing backslash is kept as a slash: with D on "/mnt/d", "D:\" becomes "/mnt/d/".
  if (drivePath.back() == '\\' && host.back() != '/') host += '/';
  return host;
}

std::optional<std::string> PosixPlatform::DrivePath(const std::string& hostPath) const {
  if (hostPath.empty() || hostPath[0] != '/') return std::nullopt;
  const DriveEntry* best = nullptr;
  for (const auto& drive : drives_) {
    const std::string& folder = drive.HostFolder;
    // The match must end at a component's end: a drive on "/mnt/data" holds "/mnt/data/x" but not
    // "/mnt/database".
    const bool holds =
        folder == "/" ||
        (hostPath.compare(0, folder.size(), folder) == 0 &&
         (hostPath.size() == folder.size() || hostPath[folder.size()] == '/'));
    // The deepest folder wins: with drives on "/" and "/mnt/d", "/mnt/d/a" belongs to the second.
    if (holds && (!best || folder.size() > best->HostFolder.size())) best = &drive;
  }
  if (!best) return std::nullopt;
  std::string out{best->Letter, ':', '\\'};
  const std::size_t start = best->HostFolder == "/" ? 0 : best->HostFolder.size();
  std::size_t pos = start;
  bool first = true;
  while (pos < hostPath.size()) {
    std::size_t end = hostPath.find('/', pos);
    if (end == std::string::npos) end = hostPath.size();
    const std::string_view component(hostPath.data() + pos, end - pos);
    pos = end + 1;
    if (component.empty()) continue;
    if (component == "." || component == "..") return std::nullopt;
    if (!first) out += '\\';
    first = false;
    posix::AppendShownName(out, component);
  }
  // While first is still true, out is the bare root and has its backslash already: "/mnt/d/" gives
  // "D:\", "/mnt/d/a/" gives "D:\a\".
  if (!first && hostPath.back() == '/') out += '\\';
  return out;
}

// --- time ------------------------------------------------------------------------------------

FileTime PosixPlatform::FileTimeToLocalFileTime(FileTime utc) {
  // Lists are also read on other threads than the window's.
  const std::lock_guard<std::mutex> lock(utcOffsetGuard_);
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  // The offset is worked out again once the monotonic second has changed, so a long list does not
  // pay for it on every entry, yet a new time zone is soon noticed.
  if (!utcOffsetKnown_ || now.tv_sec != utcOffsetCheckedAt_) {
    ::tzset();
    // The offset is today's, not the one in force at the converted time: a summer time converted
    // in winter gets the winter offset.
    const std::time_t wall = std::time(nullptr);
    struct tm local;
    // If this fails, the offset found before stays in use.
    if (::localtime_r(&wall, &local)) utcOffsetSeconds_ = local.tm_gmtoff;
    utcOffsetCheckedAt_ = now.tv_sec;
    utcOffsetKnown_ = true;
  }
  return utc + static_cast<FileTime>(utcOffsetSeconds_ *
                                     static_cast<std::int64_t>(kFileTimeTicksPerSecond));
}

// --- version and settings ------------------------------------------------------------------

unsigned PosixPlatform::GetVersionPlatformId() { return VER_PLATFORM_WIN32_NT; }

// Relative values in either variable are passed over, as they would depend on the current folder.
std::string UserConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  if (const struct passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir)
    return std::string(pw->pw_dir) + "/.config";
  return "/tmp/.config";
}

// With "/home/u/.config", the key "Software\Foo\Bar" gives "/home/u/.config/Foo/Bar.reg": the last
// component names the file, those before it the folders.
std::string RegFilePathForKey(const std::string& configHome, const std::string& keyPath) {
  std::vector<std::string> components;
  std::size_t pos = 0;
  while (pos <= keyPath.size()) {
    std::size_t end = keyPath.find('\\', pos);
    if (end == std::string::npos) end = keyPath.size();
    std::string component = keyPath.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty() || component == "." || component == "..") continue;
    // A slash within a key name must not add a folder level, so "a/b" becomes "a_b".
    std::replace(component.begin(), component.end(), '/', '_');
    components.push_back(std::move(component));
  }
  // The leading component is dropped, in any case of letters, only when others follow; "Software"
  // alone gives "Software.reg", the same file as an empty key.
  if (components.size() > 1) {
    std::string first = components.front();
    std::transform(first.begin(), first.end(), first.begin(), UpperLetter);
    if (first == "SOFTWARE") components.erase(components.begin());
  }
  std::string path = configHome;
  if (components.empty()) components.push_back("Software");
  for (const auto& component : components) {
    if (path.empty() || path.back() != '/') path += '/';
    path += component;
  }
  return path + ".reg";
}

std::unique_ptr<RegistryStore> PosixPlatform::OpenCurrentUserKey(const std::string& keyPath) {
  return std::make_unique<RegFileStore>(RegFilePathForKey(UserConfigHome(), keyPath), keyPath);
}

}  // namespace tandrel
