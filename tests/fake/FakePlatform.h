// SPDX-License-Identifier: GPL-3.0-or-later
// An in-memory platform for tests: drives of every type, folders and files with every
// attribute (system and volume label too), CP932 names, file times, failures on demand, and a
// record of what was searched, copied, trashed, deleted and run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "platform/regfile/Registry.h"

namespace tandrel {

class FakePlatform : public Platform {
 public:
  enum class CodePage { Utf8, Cp932 };

  struct Entry {
    std::string name;
    std::uint32_t attr = 0;
    std::int64_t size = 0;
    FileTime time = 0;
    std::string contents;
    bool detailsUnknown = false;  // the search cannot read its kind, size and time
    std::vector<std::unique_ptr<Entry>> children;  // in search order
    // A folder whose file system folds the case of names (a stick's exFAT or FAT, NTFS that
    // ignores case): a name reaches the entry of another spelling, Ä.txt reaches ä.txt.
    bool foldsCase = false;
    bool IsFolder() const { return (attr & faDirectory) != 0; }
    Entry* Child(const std::string& childName) const;
  };

  static constexpr std::int64_t kCopyPiece = std::int64_t{8} << 20;

  struct CopyRecord {
    std::string source, target;
    bool operator==(const CopyRecord&) const = default;
  };
  struct RunRecord {
    std::string upper, lower, output;
    bool operator==(const RunRecord&) const = default;
  };

  // A file time for a local-free test: seconds since 1970 (UTC) plus nanoseconds.
  static FileTime Time(std::int64_t unixSeconds, std::int64_t nanoseconds = 0);
  // The same for a calendar date and time in UTC.
  static FileTime Time(int year, int month, int day, int hour, int minute, int second,
                       int milliseconds = 0);

  FakePlatform();
  ~FakePlatform() override;

  // --- building the disk ---------------------------------------------------------------------
  void AddDrive(char letter, unsigned type = DRIVE_FIXED);
  void RemoveDrive(char letter);
  // A drive's volume unplugged: the drive is gone from the list, its files are kept aside.
  // Plugging it in again brings it back under its letter with its files. Both tell every
  // mount watch, as adding and removing a drive do.
  void UnplugDrive(char letter);
  void PlugDrive(char letter);
  // Paths are drive paths such as "C:\A\B"; missing parent folders are made (attributes 0x10).
  Entry& AddFolder(const std::string& path, std::uint32_t attr = faDirectory, FileTime time = 0);
  Entry& AddFile(const std::string& path, std::int64_t size = 0, FileTime time = 0,
                 std::uint32_t attr = faArchive, const std::string& contents = "");
  // Removes a file or a whole folder; false when nothing was there.
  bool Remove(const std::string& path);
  Entry* Find(const std::string& path) const;
  bool Exists(const std::string& path) const { return Find(path) != nullptr; }
  // The folder (a drive root too) and every folder below it, now and made later, fold the case
  // of names as the real layer's sticks do: names reach entries whose simple case folding is
  // the same, and the marking and the copy see it (FoldingOfNames, StoredName).
  void SetFoldsCase(const std::string& folder);

  // --- settings of the fake ------------------------------------------------------------------
  void SetCodePage(CodePage codePage) { codePage_ = codePage; }
  void SetSystemDirectory(const std::string& path) { systemDirectory_ = path; }
  void SetLocalOffsetSeconds(std::int64_t seconds) { localOffsetSeconds_ = seconds; }
  void SetPlatformId(unsigned id) { platformId_ = id; }
  void SetTempPath(const std::string& path) { tempPath_ = path; }
  // Drives whose file system keeps last-write times in 2-second steps (the FAT family).
  std::set<char> fatDrives;
  // What the compare command writes for two files (default: a short text naming both).
  std::function<std::string(const Entry* upper, const Entry* lower)> compareOutput;
  // Runs at the start of every search, with its pattern.
  std::function<void(const std::string& pattern)> onSearch;

  // File systems mounted inside folders of drives: the drive path of the folder (ending with a
  // backslash) and the drive type of what is mounted there.
  std::map<std::string, unsigned> mountedFolders;

  // --- failures on demand --------------------------------------------------------------------
  std::set<std::string> failingSearches;  // folder paths (ending with a backslash)
  bool failCopy = false;    // no copy can be prepared
  bool failCommit = false;  // a prepared copy cannot be put in place
  CopyFailure copyFailure;  // what failCopy and failCommit give as the cause
  CopyFailure lastCopyFailure;  // the cause of the newest failed copy
  bool failTrash = false;
  // Runs as a file is about to go to the trash (MoveToTrash), with its path: a change made
  // there comes after every check the caller made, as one made on a real disk in that moment.
  std::function<void(const std::string& path)> beforeTrash;
  unsigned failRestores = 0;      // the next so many restores from the trash fail
  bool failCreateFolder = false;  // no folder can be made
  bool failLog = false;           // the log cannot be written
  bool failTempFile = false;
  int compareStartError = 0;        // non-zero: the compare command cannot start
  int compareExitStatus = 0;        // the exit status of a compare command that ran
  bool removeOutputOnCompare = false;  // the command leaves no output file behind
  std::optional<ReadResult> forcedReadResult;
  bool failRegistrySave = false;
  // What CheckDriveVolume says of a drive's folders, in place of Present.
  std::map<char, DriveVolume> driveVolumes;

  // --- records -------------------------------------------------------------------------------
  std::vector<std::string> searches;  // patterns, in order
  std::vector<CopyRecord> copies;  // copies prepared (or attempted)
  std::vector<std::string> trashed;   // paths moved to the trash
  std::vector<std::unique_ptr<Entry>> trash;  // the entries themselves
  std::string log;  // the log's text, kept to the real layer's size
  std::vector<std::string> deleted;
  std::vector<RunRecord> runs;
  std::vector<std::string> tempFilesMade;
  // Registry: values per key path, and the names written, in order, by each saved store.
  std::map<std::string, std::map<std::string, RegValue>> registry;
  std::vector<std::string> registryWrites;
  int registryOpens = 0;
  int registryCloses = 0;
  // The folders the newest watch was last told to watch.
  std::vector<std::string> watchedFolders;

  std::size_t SearchCount() const { return searches.size(); }

  // --- Platform ------------------------------------------------------------------------------
  std::unique_ptr<FileSearch> FindFirst(const std::string& pattern, std::uint32_t attr) override;
  std::vector<std::string> GetLogicalDriveStrings() override;
  unsigned GetDriveType(const std::string& root) override;
  std::string GetSystemDirectory() override { return systemDirectory_; }
  unsigned GetDriveTypeOfPath(const std::string& path) override;
  DriveVolume CheckDriveVolume(const std::string& path) override;
  // True once after the drive list changed.
  bool RefreshDrives() override;
  // Reports every change of the drive list made after it was created.
  std::unique_ptr<MountWatch> CreateMountWatch() override;
  FileTime FileTimeToLocalFileTime(FileTime utc) override;
  std::string AnsiUpperCase(const std::string& text) override;
  int lstrcmpA(const std::string& a, const std::string& b) override;
  std::string CollationKey(const std::string& text) override;
  std::size_t CharLength(const std::string& text, std::size_t pos) override;
  std::string DisplayText(const std::string& bytes) override;
  // Output of commands is in the fake's code page, as names are.
  std::string CommandOutputText(const std::string& bytes) override { return DisplayText(bytes); }
  bool GetFileDetails(const std::string& path, SearchRec& details) override;
  NameFolding FoldingOfNames(const std::string& folder) override;
  std::string StoredName(const std::string& path) override;
  FileTime WriteTimeStep(const std::string& path) override;
  CopyFailure LastCopyFailure() override { return lastCopyFailure; }
  // Tells `progress` of the source's size piece by piece (kCopyPiece bytes) and once more at
  // the end, as the real layer does; a stop leaves no copy and nothing changed.
  std::unique_ptr<PreparedCopy> PrepareCopy(const std::string& source,
                                            const std::string& target,
                                            const CopyProgress& progress) override;
  bool MoveToRecycleBin(const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  // Places in the trash are "/trash/files/<n>/<name>"; failTrash and failRestores refuse.
  std::string MoveToTrash(const std::string& path) override;
  bool TrashedDetails(const std::string& place, SearchRec& details) override;
  bool RestoreFromTrash(const std::string& place, const std::string& path) override;
  bool CreateFolder(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  // Into `log`; past kLogLimit bytes its newer half is kept, from a line start.
  bool AppendToLog(const std::string& lines) override;
  std::string LogLocation() override { return "/state/Quorrin/Tandrel.log"; }
  std::string ReadLog() override { return failLog ? std::string() : log; }
  static constexpr std::size_t kLogLimit = std::size_t{4} << 20;
  std::string GetTempPath() override { return tempPath_; }
  std::string GetTempFileName(const std::string& folder, const std::string& prefix) override;
  ReadResult ReadWholeFile(const std::string& path, std::string& bytes) override;
  unsigned GetVersionPlatformId() override { return platformId_; }
  CompareRun RunCompare(const std::string& upperPath, const std::string& lowerPath,
                        const std::string& outputPath,
                        const std::function<bool()>& keepWaiting = {}) override;
  std::unique_ptr<RegistryStore> OpenCurrentUserKey(const std::string& keyPath) override;
  // The in-memory disk reports no changes; the folders each watch was last given are kept.
  std::unique_ptr<FolderWatch> CreateFolderWatch() override;

 private:
  struct Drive {
    char letter;
    unsigned type;
    std::unique_ptr<Entry> root;
  };
  Drive* FindDrive(char letter) const;
  // Splits a drive path into its drive and components; false when it names no drive.
  bool Split(const std::string& path, Drive*& drive, std::vector<std::string>& components) const;
  Entry* ParentOf(const std::string& path, std::string& leaf) const;
  // The entry that `name` reaches in `parent`: the very name, else in a folder that folds case
  // the entry of the same folding.
  Entry* ChildOf(const Entry& parent, const std::string& name) const;
  NameFolding Folding() const;
  void DrivesChanged();
  std::unique_ptr<Entry> Detach(const std::string& path);
  // The entry of `trash` at a place MoveToTrash told; null when it is gone from there.
  Entry* TrashedEntry(const std::string& place) const;
  std::map<std::string, const Entry*> trashPlaces_;
  unsigned trashCounter_ = 0;

  std::vector<Drive> drives_;
  std::vector<Drive> unplugged_;
  bool drivesChanged_ = false;
  std::shared_ptr<std::vector<int>> mountWatchFds_ = std::make_shared<std::vector<int>>();
  CodePage codePage_ = CodePage::Utf8;
  std::string systemDirectory_ = "C:\\WINDOWS\\SYSTEM";
  std::int64_t localOffsetSeconds_ = 0;
  unsigned platformId_ = VER_PLATFORM_WIN32_NT;
  std::string tempPath_ = "C:\\TEMP\\";
  unsigned tempCounter_ = 0;
};

// A scripted message box: records every text and answers from a queue (IDOK when empty).
class FakeMessageBox : public MessageBoxService {
 public:
  struct Shown {
    std::string text;
    unsigned type;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown;
  std::vector<int> answers;  // taken from the front
  std::function<void()> onShow;  // runs while the box is "open"

  int MessageBox(const std::string& text, unsigned type) override;
};

}  // namespace tandrel
