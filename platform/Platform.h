// SPDX-License-Identifier: GPL-3.0-or-later
// The services of the operating system that the program uses, named as the program thinks of
// them (drive-letter paths, attribute sets, file times). Everything above this folder reaches
// the system only through this interface; paths and names are byte strings in the layer's code
// page (UTF-8 on Linux), never QString.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileTime.h"
#include "platform/GitIgnore.h"

namespace tandrel {

// File attribute bits of a search entry.
enum : std::uint32_t {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
  faAnyFile = 0x3F,
};

// Drive types, as the system reports them for a drive root.
enum DriveType : unsigned {
  DRIVE_UNKNOWN = 0,
  DRIVE_NO_ROOT_DIR = 1,
  DRIVE_REMOVABLE = 2,
  DRIVE_FIXED = 3,
  DRIVE_REMOTE = 4,
  DRIVE_CDROM = 5,
  DRIVE_RAMDISK = 6,
};

// Platform identifiers of the version query.
enum : unsigned {
  VER_PLATFORM_WIN32_WINDOWS = 1,  // the older family
  VER_PLATFORM_WIN32_NT = 2,
};

// One entry of a file search.
struct SearchRec {
  std::string Name;        // as stored (a backslash in a host name comes back as U+F05C)
  std::uint32_t Attr = 0;  // fa* bits
  std::int64_t Size = 0;   // full 64-bit size in bytes
  FileTime Time = 0;       // last write, universal time
  // The entry is there but its details (kind, size, time) could not be read, for example in
  // a folder that may be read but not searched. Size and Time are then 0 and mean nothing.
  bool DetailsUnknown = false;
  // The entry is a symbolic link; Attr, Size and Time describe what it leads to.
  bool Link = false;
  // Of a search for names (FindNames): the folder itself says the entry is a plain file, and
  // nothing more was read; Size and Time are 0 and mean nothing.
  bool DetailsSkipped = false;
  // The entry's details may change while a watch of its folder hears nothing: a folder (what
  // it holds), a link (what it leads to), a file with further names in other folders, an
  // entry whose details could not be read.
  bool ChangesUnheard = false;
  // The file system's number of the file (its inode; of what a link leads to); 0 where none
  // is known. Whether it stays the file's own across mounts, KeepsFileIds tells.
  std::uint64_t FileId = 0;
};

// An open file search; destroying it ends the search. A search may be read and ended on
// another thread than the one that started it.
class FileSearch {
 public:
  virtual ~FileSearch() = default;
  // Fills `rec` with the next entry that passes the attribute set; false at the end.
  virtual bool FindNext(SearchRec& rec) = 0;
};

// The file a copy is about to replace, as the check before the overwrite read it.
struct CheckedTarget {
  bool exists = false;
  std::int64_t size = 0;
  FileTime time = 0;  // last write, universal time
};

// Why a copy failed, as far as the layer can tell.
enum class CopyFailureCause {
  Unknown,
  NoSpace,             // the target's file system has too little room (see CopyFailure)
  ReadOnlyFileSystem,  // the target's file system may not be written
  NameRefused,         // the target's file system does not take the name
  DriveGone,           // the drive of a file is no longer there
  TargetNotWritable,   // the file to be replaced may not be written by this user
  TargetChanged,       // the file to be replaced changed after it was checked
  SourceChanged,       // the file copied from changed (grew, shrank, was written) while read
};

struct CopyFailure {
  CopyFailureCause cause = CopyFailureCause::Unknown;
  // For NoSpace: the bytes the copy needs beside what is on the disk now, and the bytes free
  // (the old file stays until the copy is whole, so both must fit at once).
  std::uint64_t needed = 0;
  std::uint64_t available = 0;
};

// A complete copy of a file, written into a temporary file beside its target and not yet in
// its place. Destroying it before Commit removes the temporary file.
class PreparedCopy {
 public:
  virtual ~PreparedCopy() = default;
  // The file to be replaced as it was checked before the copy was asked for. Commit then
  // replaces only that file: it refuses (TargetChanged) when the file has since changed, gone
  // or, where none was, appeared. Without this call Commit does not compare.
  virtual void SetCheckedTarget(const CheckedTarget& checked) { (void)checked; }
  // The drive path of the file the copy replaces (where a link leads, for a target that is a
  // link); it need not exist.
  virtual const std::string& ReplacedPath() const = 0;
  // Renames the copy over the replaced file in one step. Refuses (false) when a file is there
  // with the read-only attribute, one that this user (root aside) may not write, or one of
  // another kind; the temporary file is then removed.
  virtual bool Commit() = 0;
};

// Told how far a copy has come: the bytes written so far and the whole size. Returning false
// stops the copy. It is called from the thread that makes the copy, after each piece of some
// megabytes and once more when the copy is complete and on the disk.
using CopyProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// How a run of the compare command went.
struct CompareRun {
  int startError = 0;     // non-zero: the command could not start (the error number)
  bool notFiles = false;  // a path leads to something other than a plain file: nothing ran
  int exitStatus = 0;     // the command's exit status: 0 same, 1 different, 2 trouble
  bool stopped = false;   // ended on the caller's request before it was done
};

// Outcome of reading a whole file into memory.
enum class ReadResult { Ok, CannotOpen, NoMemory };

class RegistryStore;

// How a file system that folds the case of names matches them: two names whose folded forms are
// equal name one file there. A plain function, so that a list may keep it as long as it likes.
using NameFolding = std::string (*)(std::string_view name);

// How two folders lie to each other on the disk.
enum class FolderOverlap {
  Apart,        // neither holds the other
  Same,         // one folder, however each is named (links, bind mounts)
  FirstInside,  // the first lies inside the second, at some depth
  SecondInside,
};

// Whether a folder is on the volume that its drive letter names.
enum class DriveVolume {
  Present,   // the drive's volume is mounted and holds the folder
  NoDrive,   // the letter names no drive (its volume is not mounted)
  Gone,      // the volume has gone from its place: the folder is on the disk below it
  Replaced,  // another volume is mounted in the volume's place
};

// Tells when the system's mount table changes: a volume mounted or unmounted.
class MountWatch {
 public:
  virtual ~MountWatch() = default;
  // A descriptor that becomes readable, or reports a priority event (POLLPRI) where
  // WakesByPriority says so, while a change waits to be taken; -1 when this watch never
  // reports anything.
  virtual int WaitDescriptor() const = 0;
  virtual bool WakesByPriority() const = 0;
  // Takes the changes waiting, without blocking; true when there were any.
  virtual bool TakeChanges() = 0;
};

// Tells when entries of some folders change: added, removed, renamed, written to, or given new
// attributes, and when a watched folder itself goes away.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
  // Watches exactly these folders (drive paths) from now on. A folder that cannot be watched
  // (missing, on no drive) is left out; calling again with a folder that has come back takes it
  // in. Changes of folders no longer named are not reported.
  virtual void Watch(const std::vector<std::string>& folders) = 0;
  // A descriptor that becomes readable while changes wait to be taken; -1 when this watch
  // never reports anything.
  virtual int WaitDescriptor() const = 0;
  // Takes every change waiting, without blocking; true when any was one of a watched folder.
  virtual bool TakeChanges() = 0;
  // Whether a watched folder lies on a file system that is also changed elsewhere, unheard
  // (a network file system): such folders are to be looked at now and then.
  virtual bool HasFoldersToLookAt() const { return false; }
  // Whether every change of the entries of `folder` (a drive path) is reported here: the folder
  // is watched, and its file system is changed by this machine alone. Where this is so and
  // nothing was reported, a list of the folder read since is still as the disk has it, but for
  // the entries whose details change unheard (SearchRec::ChangesUnheard).
  virtual bool HearsEverything(const std::string& folder) const {
    (void)folder;
    return false;
  }
  // Reads the own details of those folders afresh from their server (a look costs one request
  // per folder, whatever the folder holds); true when any changed since the last look.
  virtual bool LookAtFolders() { return false; }
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- file search ---------------------------------------------------------------------------
  // Starts a search for `pattern` (a folder path ending with a backslash followed by "*.*").
  // The search skips every entry whose hidden, system, volume-label or directory bit is set
  // but missing from `attr`. Returns nullptr when the folder cannot be read; "." and ".." come
  // back like any other entry.
  virtual std::unique_ptr<FileSearch> FindFirst(const std::string& pattern, std::uint32_t attr) = 0;
  // The same search for a caller that keeps only folders (the trees): entries that are surely
  // not folders may be left out, so a folder of many files is not looked at file by file.
  virtual std::unique_ptr<FileSearch> FindFolders(const std::string& pattern, std::uint32_t attr) {
    return FindFirst(pattern, attr);
  }
  // The same search for a caller that looks at names, kinds, links and times only (the folder
  // comparisons, which read thousands of small folders): "." and ".." may be left out, and so
  // may the read-only attribute where it takes a request of its own for each file.
  virtual std::unique_ptr<FileSearch> FindForComparison(const std::string& pattern,
                                                        std::uint32_t attr) {
    return FindFirst(pattern, attr);
  }

  // The same search for a caller that already holds the details of the folder's plain files
  // (a list whose folder's watch has heard nothing since it was read): an entry that the
  // folder's own listing says is a plain file may come back with its name alone
  // (DetailsSkipped), so that reading the folder again costs its names and not a request for
  // every entry. Every other entry comes back as FindFirst gives it.
  virtual std::unique_ptr<FileSearch> FindNames(const std::string& pattern, std::uint32_t attr) {
    return FindFirst(pattern, attr);
  }

  // Whether searches may run on several threads at once (each search on the thread that started
  // it), beside the other calls of this interface.
  virtual bool ConcurrentSearches() const { return false; }

  // --- drives --------------------------------------------------------------------------------
  // Every drive root ("C:\"), in drive order.
  virtual std::vector<std::string> GetLogicalDriveStrings() = 0;
  // Type of the drive whose root is given (letter, colon, backslash; letter in either case).
  virtual unsigned GetDriveType(const std::string& root) = 0;
  // The system folder's full path, on the system drive (for example C:\usr\lib).
  virtual std::string GetSystemDirectory() = 0;
  // The type of the drive that holds the file or folder at `path` (a drive path), as the file
  // system it is on has it: a share or a stick mounted inside a folder of a fixed drive has
  // its own type. The drive letter's type where nothing else is known.
  virtual unsigned GetDriveTypeOfPath(const std::string& path) {
    return path.size() < 3 ? unsigned{DRIVE_NO_ROOT_DIR} : GetDriveType(path.substr(0, 3));
  }
  // Whether the folder at `path` (a drive path) is still on the volume its drive letter names.
  virtual DriveVolume CheckDriveVolume(const std::string& path) {
    return path.size() >= 3 && GetDriveType(path.substr(0, 3)) != DRIVE_NO_ROOT_DIR
               ? DriveVolume::Present
               : DriveVolume::NoDrive;
  }
  // Reads the drive list again after the mount table changed: volumes mounted since get their
  // letters, volumes gone lose their drives. Returns whether the list or a drive's type
  // changed. Not to be called while another call of this interface runs.
  virtual bool RefreshDrives() { return false; }
  // A new watch of the mount table. Never null.
  virtual std::unique_ptr<MountWatch> CreateMountWatch() = 0;

  // --- time ----------------------------------------------------------------------------------
  // Universal to local file time with the offset from UTC in force now. Safe on any thread,
  // as AnsiUpperCase is: lists are also read away from the window's thread.
  virtual FileTime FileTimeToLocalFileTime(FileTime utc) = 0;

  // --- locale text ---------------------------------------------------------------------------
  // Upper-cases each character of the code page one to one; invalid bytes stay as they are.
  virtual std::string AnsiUpperCase(const std::string& text) = 0;
  // The locale's string comparison; only equal texts compare 0. Returns -1, 0 or +1.
  virtual int lstrcmpA(const std::string& a, const std::string& b) = 0;
  // A key whose byte order (std::string comparison) is the order of lstrcmpA.
  virtual std::string CollationKey(const std::string& text) = 0;
  // Length in bytes of the character that begins at `pos` (1 for a byte that begins none).
  virtual std::size_t CharLength(const std::string& text, std::size_t pos) = 0;
  // The bytes as UTF-8 for display; bytes that are not valid text become U+FFFD.
  virtual std::string DisplayText(const std::string& bytes) = 0;
  // What another program wrote (the compare command's output), taken in the code set of the
  // user's locale, as UTF-8 for display; bytes that are no character become U+FFFD.
  virtual std::string CommandOutputText(const std::string& bytes) = 0;

  // --- files ---------------------------------------------------------------------------------
  // The details of one file or folder as a search would give them (the name is left empty);
  // a link is described by what it points to. False when there is nothing at `path`. Read
  // fresh from the file system, past any cache of a network file system's details.
  virtual bool GetFileDetails(const std::string& path, SearchRec& details) = 0;
  // How the file system of the folder at `folder` (a drive path) matches names: nullptr where
  // names that differ in any byte name different files (the program's own comparison then
  // decides alone); else the folding by which it takes two names for one (Unicode simple case
  // folding of the layer's code page): sticks (exFAT, FAT), NTFS mounted to ignore case, and
  // folders that fold case on file systems that have such folders.
  virtual NameFolding FoldingOfNames(const std::string& folder) {
    (void)folder;
    return nullptr;
  }
  // The bytes under which the file system holds a name as the program shows it (a search's
  // Name): where the program's paths cannot hold a byte of a host name (a backslash, which
  // separates their components), the name shows another character in its place, and this
  // gives the host's own name back. The name itself where the two agree.
  virtual std::string HostName(std::string_view shown) { return std::string(shown); }
  // How the folders at `first` and `second` (drive paths) lie to each other, as the file
  // systems see them: links followed, each folder known by its identity on its volume, so
  // that two spellings of one folder are the same. Apart when either cannot be found.
  virtual FolderOverlap FoldersOverlap(const std::string& first, const std::string& second);
  // The name under which its folder holds what `path` (a drive path) reaches: the last
  // component of `path` itself, or, where the file system folded its case, the entry of
  // another spelling that it reached. Empty when nothing is there.
  virtual std::string StoredName(const std::string& path) {
    SearchRec details;
    if (!GetFileDetails(path, details)) return {};
    const std::size_t cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
  }
  // Writes a whole copy of `source` (contents and modification time; permission bits and
  // owner where the file system keeps them) into a new temporary file beside the file that
  // `target` names, without touching the target; nullptr when that cannot be done. Where the
  // file system folds the case of names and `target` reaches a file under another name, that
  // file is the one replaced, and it keeps its name. A target that is a link is not replaced: the file it points to
  // is. A source that changes size while it is read gives no copy. `progress` (when set) is
  // told of the bytes written; when it answers false the copy stops, its temporary file is
  // removed and the result is nullptr. The call may run on a thread of its own, apart from
  // every other call of this interface.
  virtual std::unique_ptr<PreparedCopy> PrepareCopy(const std::string& source,
                                                    const std::string& target,
                                                    const CopyProgress& progress) = 0;
  // The step in which the file system holding `path` keeps last-write times, in file-time
  // ticks: 2 seconds on the FAT family, 0 where times are kept to the second or finer (or
  // nothing is known of the file system).
  virtual FileTime WriteTimeStep(const std::string& path) {
    (void)path;
    return 0;
  }
  // Why the newest failed PrepareCopy or Commit failed (of any thread).
  virtual CopyFailure LastCopyFailure() { return {}; }
  // Why the newest failed PrepareCopy or Commit of the calling thread failed: for copies made
  // on several threads at once.
  virtual CopyFailure LastCopyFailureOnThisThread() { return LastCopyFailure(); }
  // Whether copies (PrepareCopy and Commit, with the calls that check and move files around
  // them) may be made on several threads at once.
  virtual bool ConcurrentCopies() const { return false; }
  // PrepareCopy, then Commit: on failure the old target is intact and no temporary file remains.
  bool CopyFile(const std::string& source, const std::string& target) {
    const std::unique_ptr<PreparedCopy> copy = PrepareCopy(source, target, {});
    return copy && copy->Commit();
  }
  // Moves one file into the desktop's trash, restorable from there.
  virtual bool MoveToRecycleBin(const std::string& path) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  // The temporary folder, ending with a backslash.
  virtual std::string GetTempPath() = 0;
  // Creates a new empty file in `folder` named prefix + hex digits + ".tmp", exclusively, with
  // mode 0600, and returns its path; empty when no file could be made.
  virtual std::string GetTempFileName(const std::string& folder, const std::string& prefix) = 0;
  // Reads a whole file as raw bytes.
  virtual ReadResult ReadWholeFile(const std::string& path, std::string& bytes) = 0;

  // --- processes -----------------------------------------------------------------------------
  virtual unsigned GetVersionPlatformId() = 0;
  // Runs the system's compare command on the two files with its standard output and standard
  // error going into `outputPath`, and waits for it to end. The files are passed as separate
  // arguments, never through a shell. Nothing runs when either path leads to something other
  // than a plain file (a named pipe would block the command for good).
  // While the command runs, `keepWaiting` (when given) is asked about every 20 ms; once it
  // says no, the command ends with every process it started (its process group) and the run
  // reports `stopped`.
  virtual CompareRun RunCompare(const std::string& upperPath, const std::string& lowerPath,
                                const std::string& outputPath,
                                const std::function<bool()>& keepWaiting = {}) = 0;

  // --- settings ------------------------------------------------------------------------------
  // The value store of one key under the current user (for example "Software\Quorrin\Tandrel"),
  // created when missing. Never null: a key that cannot be opened reads as empty.
  virtual std::unique_ptr<RegistryStore> OpenCurrentUserKey(const std::string& keyPath) = 0;

  // --- threads -------------------------------------------------------------------------------
  // Makes the calling thread give way to every other thread that wants to run: for work in the
  // background that nobody waits for.
  virtual void LowerThreadPriority() {}

  // --- Git ---------------------------------------------------------------------------------
  // Git's ignore rules below the folder at `folder` (a drive path ending with a backslash): of
  // the work tree that holds it, and of work trees whose tops are its folders; nullptr where
  // the layer knows no Git.
  virtual std::unique_ptr<GitIgnore> OpenGitIgnore(const std::string& folder) {
    (void)folder;
    return nullptr;
  }

  // --- bringing a pair in step -----------------------------------------------------------------
  // Moves one file into the trash as MoveToRecycleBin does, and tells where it went there (a
  // host path, for the log and RestoreFromTrash); the file keeps its own times there, also
  // where the driver stamps the time of a move on it. Empty when it could not be moved, and also
  // when it went to the trash but cannot be found there (then nothing is left at `path`: the
  // file is in the trash all the same, only not to be brought back from this program).
  virtual std::string MoveToTrash(const std::string& path) {
    (void)path;
    return {};
  }
  // Where MoveToTrash put the file that was at `path` (a drive path) when its place there was
  // never told (a run killed within the move): a file of the trash under the name MoveToTrash
  // gives it, with this size and last-write time. Empty when there is none.
  virtual std::string FindInTrash(const std::string& path, std::int64_t size, FileTime time) {
    (void)path;
    (void)size;
    (void)time;
    return {};
  }
  // The details of a file that MoveToTrash put at `place`, as GetFileDetails gives them.
  virtual bool TrashedDetails(const std::string& place, SearchRec& details) {
    (void)place;
    (void)details;
    return false;
  }
  // Puts the file at `place` in the trash back at `path` (a drive path) with its own times, and
  // drops its entry from the trash; only where nothing is at `path`, never over a file.
  virtual bool RestoreFromTrash(const std::string& place, const std::string& path) {
    (void)place;
    (void)path;
    return false;
  }
  // Makes one folder (its parent must be there); false when it cannot, or something is there.
  virtual bool CreateFolder(const std::string& path) {
    (void)path;
    return false;
  }
  // Renames a file or folder (drive paths) within its volume, never by a copy; false when it
  // cannot, or when something is at `to`.
  virtual bool RenameEntry(const std::string& from, const std::string& to) {
    (void)from;
    (void)to;
    return false;
  }
  // Removes one folder, only when it is empty.
  virtual bool RemoveFolder(const std::string& path) {
    (void)path;
    return false;
  }
  // The drive path (ending with a backslash) of the folder a host path dropped on the window
  // names, as the command line takes a folder; for a file, the folder it lies in. Empty when
  // it names no folder on a drive.
  virtual std::string DroppedFolder(const std::string& hostPath) {
    (void)hostPath;
    return {};
  }
  // Appends lines of text to the program's log of the runs that bring pairs in step, made when
  // missing and kept to a sensible size (the oldest lines go first).
  virtual bool AppendToLog(const std::string& lines) {
    (void)lines;
    return false;
  }
  // Where that log is (a host path); empty where there is none.
  virtual std::string LogLocation() { return {}; }
  // The whole text of that log; empty where there is none.
  virtual std::string ReadLog() { return {}; }

  // --- the memory of a pair ------------------------------------------------------------------
  // Where the folder at `folder` (a drive path) lies, the same wherever and under whichever
  // letter its volume is mounted: the identity of the volume that holds it, a line feed, and
  // the folder's path within that volume. Empty where it cannot be told.
  virtual std::string PlaceOfFolder(const std::string& folder) {
    (void)folder;
    return {};
  }
  // Whether the file system holding `folder` keeps a file's FileId for as long as the file
  // lives, across renames and mounts (not FAT, exFAT, and most FUSE and network file systems).
  virtual bool KeepsFileIds(const std::string& folder) {
    (void)folder;
    return false;
  }
  // The files that keep the memory of pairs, in a folder of the program's own outside every
  // pair, each by a plain name. Reads one whole; CannotOpen also where there is none.
  virtual ReadResult ReadPairMemoryFile(const std::string& name, std::string& bytes) {
    (void)name;
    (void)bytes;
    return ReadResult::CannotOpen;
  }
  // Replaces (or makes) one whole and atomically: a new file, on the disk, renamed over it.
  virtual bool WritePairMemoryFile(const std::string& name, const std::string& bytes) {
    (void)name;
    (void)bytes;
    return false;
  }
  // Renames one to "<name>.bad-<date>-<time>" beside itself; the new name, empty when it could
  // not be renamed.
  virtual std::string SetPairMemoryFileAside(const std::string& name) {
    (void)name;
    return {};
  }
  // Removes one; true when none is there afterwards.
  virtual bool RemovePairMemoryFile(const std::string& name) {
    (void)name;
    return true;
  }

  // --- watching folders ----------------------------------------------------------------------
  // A new watch, watching nothing yet. Never null.
  virtual std::unique_ptr<FolderWatch> CreateFolderWatch() = 0;
};

}  // namespace tandrel
