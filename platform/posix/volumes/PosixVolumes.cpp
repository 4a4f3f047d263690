// SPDX-License-Identifier: GPL-3.0-or-later
// Drives that are volumes of their own: whether a folder is still on the volume its letter
// names, the drive type of the file system that holds a file, and the watch of the mount table
// by which volumes that come and go are followed.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/files/FileUtil.h"
#include "platform/posix/volumes/MountKey.h"
#include "platform/posix/volumes/MountOfPath.h"
#include "platform/posix/PosixPlatform.h"
#include "platform/posix/volumes/VolumeIdentity.h"

namespace tandrel {

namespace {

// The mount that is at `folder` now (the last one, which hides those below it).
const MountInfoLine* MountAt(const std::vector<MountInfoLine>& mounts, const std::string& folder) {
  const MountInfoLine* at = nullptr;
  for (const auto& mount : mounts)
    if (mount.MountPoint == folder) at = &mount;
  return at;
}

// Whether the volume mounted at the drive's folder is the drive's volume, by the identity it has
// among the volumes mounted now (a volume known by one mount alone is only ever that mount).
bool IdentityMatches(const DriveEntry& drive, const std::vector<MountInfoLine>& mounts) {
  return SystemVolumeIdentityAt(mounts, drive.HostFolder) == drive.Identity;
}

// The mount table's text, read whole.
std::string ReadAll(int fd) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return {};
  return posix::ReadToEnd(fd);
}

// The kernel marks /proc/self/mountinfo with a priority event whenever a mount of this
// process's namespace comes or goes. Whoever polls first takes the event, so a change is told
// by the table's text instead.
class PosixMountWatch : public MountWatch {
 public:
  PosixMountWatch() : fd_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {
    if (fd_ >= 0) last_ = ReadAll(fd_);
  }
  ~PosixMountWatch() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixMountWatch(const PosixMountWatch&) = delete;
  PosixMountWatch& operator=(const PosixMountWatch&) = delete;

  int WaitDescriptor() const override { return fd_; }
  bool WakesByPriority() const override { return true; }
  bool TakeChanges() override {
    if (fd_ < 0) return false;
    struct pollfd p{fd_, POLLPRI, 0};
    (void)::poll(&p, 1, 0);  // takes a waiting event
    std::string now = ReadAll(fd_);
    if (now == last_) return false;
    ForgetMountsGone(ParseMountInfo(now));
    last_ = std::move(now);
    return true;
  }

 private:
  int fd_;
  std::string last_;
};

}  // namespace

std::unique_ptr<MountWatch> PosixPlatform::CreateMountWatch() {
  return std::make_unique<PosixMountWatch>();
}

const DriveEntry* PosixPlatform::VolumeDriveOf(const std::string& drivePath) const {
  if (drivePath.size() < 2 || drivePath[1] != ':') return nullptr;
  const DriveEntry* drive = FindDrive(drivePath[0]);
  return drive && !drive->Identity.empty() ? drive : nullptr;
}

bool PosixPlatform::DriveRootInPlace(const DriveEntry& drive) const {
  struct stat st;
  if (::stat(drive.HostFolder.c_str(), &st) != 0 || ::major(st.st_dev) != drive.Major ||
      ::minor(st.st_dev) != drive.Minor)
    return false;
  // A FUSE volume mounted in the place of another may get the same device number; the kernel's
  // unique mount id tells them apart.
  return drive.UniqueMountId == 0 || UniqueMountId(drive.HostFolder) == drive.UniqueMountId;
}

unsigned PosixPlatform::GetDriveTypeOfPath(const std::string& path) {
  if (path.size() < 3) return DRIVE_NO_ROOT_DIR;
  const unsigned letterType = GetDriveType(path.substr(0, 3));
  const auto host = HostPath(path);
  if (letterType == DRIVE_NO_ROOT_DIR || !host) return letterType;
  const std::vector<MountInfoLine> mounts = ReadMountTable();
  const auto mount = MountOfPath(*host, mounts);
  if (!mount) return letterType;
  // The drive's own file system has the drive's type; one mounted inside it has its own.
  const auto own = MountOfPath(FindDrive(path[0])->HostFolder, mounts);
  if (own && own->MountPoint == mount->MountPoint && own->Major == mount->Major &&
      own->Minor == mount->Minor)
    return letterType;
  return DriveTypeOfMount(*mount);
}

DriveVolume PosixPlatform::CheckDriveVolume(const std::string& path) {
  if (path.size() < 3 || GetDriveType(path.substr(0, 3)) == DRIVE_NO_ROOT_DIR)
    return DriveVolume::NoDrive;
  const DriveEntry* drive = VolumeDriveOf(path);
  if (!drive) return DriveVolume::Present;
  const std::vector<MountInfoLine> mounts = ReadMountTable();
  const MountInfoLine* at = MountAt(mounts, drive->HostFolder);
  if (!at) return DriveVolume::Gone;
  if (!IdentityMatches(*drive, mounts)) return DriveVolume::Replaced;
  struct stat st;
  if (::stat(drive->HostFolder.c_str(), &st) != 0 || ::major(st.st_dev) != at->Major ||
      ::minor(st.st_dev) != at->Minor)
    return DriveVolume::Gone;
  const auto host = HostPath(path);
  if (!host) return DriveVolume::NoDrive;
  const auto holder = MountOfPath(*host, mounts);
  if (!holder || !FolderHolds(drive->HostFolder, holder->MountPoint)) return DriveVolume::Gone;
  return DriveVolume::Present;
}

bool PosixPlatform::DirectoryOnDriveVolume(const std::string& drivePath, int dirFd) const {
  const DriveEntry* drive = VolumeDriveOf(drivePath);
  if (!drive) return true;
  struct stat st;
  if (::fstat(dirFd, &st) != 0) return false;
  const std::vector<MountInfoLine> mounts = ReadMountTable();
  const MountInfoLine* at = MountAt(mounts, drive->HostFolder);
  if (!at || !IdentityMatches(*drive, mounts)) return false;
  for (const auto& mount : mounts)
    if (mount.Major == ::major(st.st_dev) && mount.Minor == ::minor(st.st_dev) &&
        FolderHolds(drive->HostFolder, mount.MountPoint))
      return true;
  return false;
}

}  // namespace tandrel
