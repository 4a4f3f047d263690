// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer on Linux and other POSIX systems: drive letters over a table of host
// folders, file search with readdir and statx (entries' details read side by side), atomic
// copies, the desktop's trash through GIO, `diff` as the compare command, and the settings key
// in a .reg text file.
#pragma once

#include <locale.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"

struct UCollator;  // ICU

namespace tandrel {

namespace posix {
class CopyFailureLog;
}

// One drive of the table: its letter (upper case), the host folder it stands for (absolute,
// without a trailing slash except for "/") and its DRIVE_* type. A drive that is a volume of
// its own also carries the volume's identity, the device it was mounted from and the kernel's
// unique id of its mount (0 where the kernel gives none); a drive without an identity (C:, the
// tables of tests) is any folder at its place.
struct DriveEntry {
  DriveEntry() = default;
  DriveEntry(char letter, std::string hostFolder, unsigned type = DRIVE_FIXED)
      : Letter(letter), HostFolder(std::move(hostFolder)), Type(type) {}
  char Letter = 'C';
  std::string HostFolder;
  unsigned Type = DRIVE_FIXED;
  std::string Identity;
  unsigned Major = 0;
  unsigned Minor = 0;
  std::uint64_t UniqueMountId = 0;
  bool operator==(const DriveEntry&) const = default;
};

// One line of /proc/self/mountinfo, as far as the drive table needs it.
struct MountInfoLine {
  unsigned Major = 0;
  unsigned Minor = 0;
  std::string Root;        // the folder of the file system that is mounted ("/" for all of it)
  std::string MountPoint;  // octal escapes decoded
  std::string FsType;
  std::string Source;      // the device or share ("/dev/sdb1", "server:/x"), escapes decoded
  unsigned MountId = 0;    // the mount's number in the table (another mount may get it later)
  bool operator==(const MountInfoLine&) const = default;
};

// The lines of a mountinfo text, in order; lines that cannot be read are left out.
std::vector<MountInfoLine> ParseMountInfo(const std::string& text);
// The mount table of this process, from /proc/self/mountinfo.
std::vector<MountInfoLine> ReadMountTable();

// Tells whether the block device major:minor sits on a removable disk.
using RemovableQuery = std::function<bool(unsigned major, unsigned minor)>;

// The identity of a mounted volume (see VolumeIdentity.h); also a key that names one mount.
using IdentityQuery = std::function<std::string(const MountInfoLine& mount)>;
// The letters of the volumes with these identities, in order ('\0' for none).
using LetterQuery = std::function<std::vector<char>(const std::vector<std::string>& identities)>;

// The drive table of a mount table: C: is "/", then every mount whose mount point is a folder
// directly in /mnt or /media, or in /media/<user> or /run/media/<user> (the last mount on a
// folder), each with the letter `lettersFor` gives its identity, in letter order. Identities
// that the volumes show one another are settled as SettleIdentities says, a volume known by
// its mount alone by `mountKeyOf`. Without `identityOf` a volume is known by its mount point;
// without `lettersFor` the volumes take the letters from D: to Z: in mount-table order.
std::vector<DriveEntry> DriveTableFromMounts(const std::vector<MountInfoLine>& mounts,
                                             const std::string& userName,
                                             const RemovableQuery& isRemovable,
                                             const IdentityQuery& identityOf = {},
                                             const LetterQuery& lettersFor = {},
                                             const IdentityQuery& mountKeyOf = {});

// The identity that the volume mounted at the drive folder `folder` has in the mount table
// `mounts`, among the other drives' volumes, as the system's drive table gives it; empty when
// no drive's volume is mounted there.
std::string SystemVolumeIdentityAt(const std::vector<MountInfoLine>& mounts,
                                   const std::string& folder);

// The drive type of a file system type ("tmpfs", "nfs4", ...), before the removable check:
// DRIVE_RAMDISK, DRIVE_CDROM, DRIVE_REMOTE or DRIVE_FIXED.
unsigned DriveTypeOfFsType(const std::string& fsType);

// Reads <sysRoot>/dev/block/M:m (and the whole disk of a partition) for the removable flag;
// the system's is "/sys".
bool SysfsBlockDeviceIsRemovable(unsigned major, unsigned minor, const std::string& sysRoot);

// The drive table of this machine, from /proc/self/mountinfo, each volume with the letter it
// keeps (remembered in the letters file beside the settings file).
std::vector<DriveEntry> SystemDriveTable();

// How a search reads the details (kind, size, last write) of a folder's entries: one at a
// time, or side by side through io_uring or a small pool of threads. Auto chooses for each
// folder from its file system's kind and the time of its first entries' reads (see
// DetailsChoice.h); a way that cannot start gives way to the next one without a word. Every way lists the same entries with the same details in the same order.
enum class SearchDetails { Auto, OneAtATime, Ring, Threads };

// Failures made on purpose, for tests of the search. The functions are called on the searching
// thread with host names.
struct SearchFaults {
  // Called for each entry after its name has been read and before its details are asked for.
  std::function<void(const char* hostName)> BeforeDetails;
  // An error number that the details read of the entry gives instead of its own result (0:
  // its own result); `follow` tells the read through a link from the read of the link itself.
  std::function<int(const char* hostName, bool follow)> DetailsError;
  // True for an entry whose kind the folder's record leaves unknown, as on file systems that
  // never tell it there (some network and older ones).
  std::function<bool(const char* hostName)> KindUnknown;
  bool RingUnavailable = false;     // io_uring cannot be set up
  bool ThreadsUnavailable = false;  // no thread can be started
};

class PosixPlatform : public Platform {
 public:
  // The drives of this machine; the system folder is C:\usr\lib.
  PosixPlatform();
  // An explicit drive table (letters in either case; the first letter of the list need not be
  // C:) and system folder, a drive path such as "C:\\usr\\lib".
  explicit PosixPlatform(std::vector<DriveEntry> drives,
                         std::string systemDirectory = "C:\\usr\\lib");
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  std::unique_ptr<FileSearch> FindFirst(const std::string& pattern, std::uint32_t attr) override;
  std::unique_ptr<FileSearch> FindFolders(const std::string& pattern, std::uint32_t attr) override;
  std::unique_ptr<FileSearch> FindNames(const std::string& pattern, std::uint32_t attr) override;
  std::unique_ptr<FileSearch> FindForComparison(const std::string& pattern,
                                                std::uint32_t attr) override;
  bool ConcurrentSearches() const override { return true; }

  std::vector<std::string> GetLogicalDriveStrings() override;
  unsigned GetDriveType(const std::string& root) override;
  std::string GetSystemDirectory() override;
  unsigned GetDriveTypeOfPath(const std::string& path) override;
  DriveVolume CheckDriveVolume(const std::string& path) override;
  // Only a platform made with the drives of this machine follows its mount table.
  bool RefreshDrives() override;
  std::unique_ptr<MountWatch> CreateMountWatch() override;

  FileTime FileTimeToLocalFileTime(FileTime utc) override;

  std::string AnsiUpperCase(const std::string& text) override;
  int lstrcmpA(const std::string& a, const std::string& b) override;
  std::string CollationKey(const std::string& text) override;
  std::size_t CharLength(const std::string& text, std::size_t pos) override;
  std::string DisplayText(const std::string& bytes) override;
  std::string CommandOutputText(const std::string& bytes) override;

  bool GetFileDetails(const std::string& path, SearchRec& details) override;
  NameFolding FoldingOfNames(const std::string& folder) override;
  // A shown U+F05C is the backslash it stands for (see HostNames.h).
  std::string HostName(std::string_view shown) override;
  FolderOverlap FoldersOverlap(const std::string& first, const std::string& second) override;
  std::string StoredName(const std::string& path) override;
  FileTime WriteTimeStep(const std::string& path) override;
  std::unique_ptr<PreparedCopy> PrepareCopy(const std::string& source,
                                            const std::string& target,
                                            const CopyProgress& progress) override;
  CopyFailure LastCopyFailure() override;
  CopyFailure LastCopyFailureOnThisThread() override;
  bool ConcurrentCopies() const override { return true; }
  bool MoveToRecycleBin(const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  std::string GetTempPath() override;
  std::string GetTempFileName(const std::string& folder, const std::string& prefix) override;
  ReadResult ReadWholeFile(const std::string& path, std::string& bytes) override;

  // The trash found again by the file's device and inode (the user's own trash, or the one at
  // the top of the file's mount); a restore never replaces a file.
  std::string MoveToTrash(const std::string& path) override;
  std::string FindInTrash(const std::string& path, std::int64_t size, FileTime time) override;
  bool TrashedDetails(const std::string& place, SearchRec& details) override;
  bool RestoreFromTrash(const std::string& place, const std::string& path) override;
  bool CreateFolder(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  bool RenameEntry(const std::string& from, const std::string& to) override;
  // $XDG_STATE_HOME/Quorrin/Tandrel.log (~/.local/state when XDG_STATE_HOME is not an absolute
  // path), mode 0600 in folders of mode 0700; past 4 MiB its newer half is kept.
  bool AppendToLog(const std::string& lines) override;
  std::string LogLocation() override;
  // The volume's identity as its drive letter keeps it (see VolumeIdentity.h), and the path
  // below the volume's mount.
  std::string PlaceOfFolder(const std::string& folder) override;
  bool KeepsFileIds(const std::string& folder) override;
  // In "pairs" beside the log, mode 0700; the files mode 0600.
  ReadResult ReadPairMemoryFile(const std::string& name, std::string& bytes) override;
  bool WritePairMemoryFile(const std::string& name, const std::string& bytes) override;
  std::string SetPairMemoryFileAside(const std::string& name) override;
  bool RemovePairMemoryFile(const std::string& name) override;
  std::string ReadLog() override;

  unsigned GetVersionPlatformId() override;
  CompareRun RunCompare(const std::string& upperPath, const std::string& lowerPath,
                        const std::string& outputPath,
                        const std::function<bool()>& keepWaiting = {}) override;

  std::unique_ptr<RegistryStore> OpenCurrentUserKey(const std::string& keyPath) override;

  std::unique_ptr<FolderWatch> CreateFolderWatch() override;
  std::unique_ptr<GitIgnore> OpenGitIgnore(const std::string& folder) override;

  void LowerThreadPriority() override;

  // --- path mapping (public for the program's tests and diagnostics) ------------------------
  // The host path of a drive path ("X:\a\b\" -> host folder + "/a/b/"); nothing when the path
  // is not an absolute drive path, names no drive, or holds a "." or ".." component.
  std::optional<std::string> HostPath(const std::string& drivePath) const;
  // The drive path of an absolute host path, on the drive whose host folder is its longest
  // prefix; nothing when no drive holds it.
  std::optional<std::string> DrivePath(const std::string& hostPath) const;

  const std::vector<DriveEntry>& Drives() const { return drives_; }
  // Takes this table in place of the drives the platform has (the same rules as the
  // constructor's); returns whether anything changed.
  bool SetDrives(std::vector<DriveEntry> drives);

  // --- folders named on the command line -----------------------------------------------------
  struct FolderArgument {
    enum Outcome { Folder, NotAFolder, NoDrive };
    Outcome outcome = NotAFolder;
    std::string drivePath;  // for a folder: its drive path, drive letter upper-cased, ending
                            // with a backslash
    int error = 0;  // for NotAFolder: why the path could not be looked at (an errno value), 0
                    // when it is there but no folder
  };
  // The folder that `argument` names: a drive path ("c:\a\b", "D:") or a host path, absolute
  // or relative to the working folder, with its links and "." and ".." resolved. A path that is
  // missing, is no folder or cannot be resolved is NotAFolder; a drive letter that names no
  // drive, or a host folder outside every drive, is NoDrive.
  FolderArgument ResolveFolderArgument(const std::string& argument) const;
  std::string DroppedFolder(const std::string& hostPath) override;

  // --- how searches read details (for the benchmark and the tests) ---------------------------
  void SetSearchDetails(SearchDetails mode) { searchDetails_ = mode; }
  void SetSearchFaults(SearchFaults faults) {
    searchFaults_ = std::make_shared<const SearchFaults>(std::move(faults));
  }

 private:
  std::unique_ptr<FileSearch> StartSearch(const std::string& pattern, std::uint32_t attr,
                                          bool foldersOnly, bool forComparison = false,
                                          bool namesOnly = false);
  const DriveEntry* FindDrive(char letter) const;
  // The drive of a drive path when that drive is a volume of its own.
  const DriveEntry* VolumeDriveOf(const std::string& drivePath) const;
  // Whether the folder (or file) open at `dirFd` is on the volume of the drive of `drivePath`:
  // the drive's volume (by its identity) is still mounted at the drive's folder, and the folder
  // is on it (or on a volume mounted inside it). Any folder is, on a drive that is no volume of its own.
  bool DirectoryOnDriveVolume(const std::string& drivePath, int dirFd) const;
  // Whether the drive's folder is still the root of the device its volume was mounted from.
  bool DriveRootInPlace(const DriveEntry& drive) const;

  std::vector<DriveEntry> drives_;
  bool systemDrives_ = false;  // the drives are this machine's, and follow its mount table
  std::string systemDirectory_;
  SearchDetails searchDetails_ = SearchDetails::Auto;
  std::shared_ptr<const SearchFaults> searchFaults_;
  std::unique_ptr<posix::CopyFailureLog> copyFailures_;

  // Offset from UTC, refreshed at most once a second.
  std::mutex utcOffsetGuard_;
  std::int64_t utcOffsetSeconds_ = 0;
  std::time_t utcOffsetCheckedAt_ = 0;
  bool utcOffsetKnown_ = false;

  // The user's collation, made once: the tailoring of the user's language, or the root
  // collation of Unicode.
  UCollator* collator_ = nullptr;
};

// The platform of this machine.
std::unique_ptr<Platform> CreatePosixPlatform();

// The .reg file that keeps the current user's key `keyPath` under the folder `configHome`:
// the components after "Software" as folders, the last one with ".reg" appended.
std::string RegFilePathForKey(const std::string& configHome, const std::string& keyPath);

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string UserConfigHome();

}  // namespace tandrel
