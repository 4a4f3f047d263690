// The services of the operating system that the program uses, named as the program thinks of
// them (drive-letter paths, attribute sets, file times). Everything above this folder reaches
// the system only through this interface; paths and names are byte strings in the layer's code
// page (UTF-8 on Linux), never QString.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileTime.h"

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
};

// An open file search; destroying it ends the search. A search may be read and ended on
// another thread than the one that started it.
class FileSearch {
 public:
  virtual ~FileSearch() = default;
  // Fills `rec` with the next entry that passes the attribute set; false at the end.
  virtual bool FindNext(SearchRec& rec) = 0;
};

// A complete copy of a file, written into a temporary file beside its target and not yet in
// its place. Destroying it before Commit removes the temporary file.
class PreparedCopy {
 public:
  virtual ~PreparedCopy() = default;
  // The drive path of the file the copy replaces (where a link leads, for a target that is a
  // link); it need not exist.
  virtual const std::string& ReplacedPath() const = 0;
  // Renames the copy over the replaced file in one step. Refuses (false) when a file is there
  // with the read-only attribute, or one of another kind; the temporary file is then removed.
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

  // --- drives --------------------------------------------------------------------------------
  // Every drive root ("C:\"), in drive order.
  virtual std::vector<std::string> GetLogicalDriveStrings() = 0;
  // Type of the drive whose root is given (letter, colon, backslash; letter in either case).
  virtual unsigned GetDriveType(const std::string& root) = 0;
  // The system folder's full path, on the system drive (for example C:\usr\lib).
  virtual std::string GetSystemDirectory() = 0;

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

  // --- files ---------------------------------------------------------------------------------
  // The details of one file or folder as a search would give them (the name is left empty);
  // a link is described by what it points to. False when there is nothing at `path`.
  virtual bool GetFileDetails(const std::string& path, SearchRec& details) = 0;
  // Writes a whole copy of `source` (contents, permission bits, modification time) into a new
  // temporary file beside the file that `target` names, without touching the target; nullptr
  // when that cannot be done. A target that is a link is not replaced: the file it points to
  // is. A source that changes size while it is read gives no copy. `progress` (when set) is
  // told of the bytes written; when it answers false the copy stops, its temporary file is
  // removed and the result is nullptr. The call may run on a thread of its own, apart from
  // every other call of this interface.
  virtual std::unique_ptr<PreparedCopy> PrepareCopy(const std::string& source,
                                                    const std::string& target,
                                                    const CopyProgress& progress) = 0;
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

  // --- watching folders ----------------------------------------------------------------------
  // A new watch, watching nothing yet. Never null.
  virtual std::unique_ptr<FolderWatch> CreateFolderWatch() = 0;
};

}  // namespace tandrel
