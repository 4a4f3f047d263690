// SPDX-License-Identifier: GPL-3.0-or-later
// Carrying out a plan that brings a pair in step, file by file, each with the safety of the
// context menu's copy: the whole copy is written beside its target first, both files are read
// afresh just before the target is replaced and anything that changed since the plan was shown
// is skipped, never overwritten; with the trash option the file replaced goes to the trash
// first. Every action is written to the log. The last run can be undone where its files are
// still exactly as it left them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/PairMemoryStore.h"
#include "core/PairPlan.h"
#include "platform/Platform.h"

namespace tandrel {

// Why an item of the plan was not carried out.
enum class SkipCause : std::uint8_t {
  SourceChanged,   // the file copied from is no longer as the plan showed it
  TargetChanged,   // the file to be replaced changed, or appeared, or went
  Conflict,        // no direction was picked
  NoSpace,
  TrashFailed,
  CopyFailed,
  FolderNotMade,   // the folder it lies in could not be made
  NotStarted,      // the run was cancelled before it
  SourceChangedWhileCopied,  // the file copied from grew, shrank or was written during its copy
  DriveGone,       // the drive of either folder went away during the run (told once)
};

struct SkippedItem {
  std::string Path;  // as the plan writes it
  SkipCause Cause = SkipCause::CopyFailed;
};

// What a run did, enough to undo it: each file as the run left it.
struct RunAction {
  // Trashed, RemovedFolder and Moved: the deletions and moves of a plan judged by the pair's
  // memory.
  enum class Kind : std::uint8_t {
    MadeFolder,
    CopiedNew,
    Replaced,
    Trashed,
    RemovedFolder,
    Moved,
  };
  Kind What = Kind::CopiedNew;
  std::string Target;      // drive path
  PlanSide Left;           // the target as the run left it
  std::string TrashPlace;  // Replaced with the trash option, Trashed: where the old file went
  std::string From = {};   // Moved: the drive path it was moved from
  PlanSide Old = {};       // Replaced: the file replaced, as the plan showed it
  // Read back from the log of a run that ended before this action was done (killed): the
  // target may hold the old file, nothing, or the copy; Left is the copy as it was to be.
  bool Unfinished = false;
};

struct RunReport {
  std::string Id;  // the run's identity in the log (its "run" line); empty for none
  std::string UpperFolder;  // the pair the run was made on (drive paths)
  std::string LowerFolder;
  std::uint32_t ToLower = 0;  // files copied from the upper folder to the lower one
  std::uint32_t ToUpper = 0;
  std::uint32_t FoldersMade = 0;
  std::uint32_t Deleted = 0;  // files to the trash and folders removed, by deletion items
  std::uint32_t Moved = 0;    // files and folders moved, by move items
  std::vector<SkippedItem> Skipped;
  std::vector<RunAction> Actions;  // in the order done
  bool Cancelled = false;
  bool UsedTrash = false;  // the run can be undone only then
  // Not Apart: the pair's folders are one, or one lies inside the other, and nothing was done.
  FolderOverlap Overlap = FolderOverlap::Apart;
};

struct RunProgress {
  std::uint64_t FilesDone = 0, FilesTotal = 0;
  std::uint64_t BytesDone = 0, BytesTotal = 0;
  std::string Current;  // the path (as the plan writes it) of the file copied last told of
};

struct RunOptions {
  bool ToTrash = true;  // the file replaced goes to the trash first
  // Told how far the run has come, now and then; answering false cancels after the file in
  // progress (which is left whole, old or new). Called on the running thread.
  std::function<bool(const RunProgress&)> Progress;
};

// Carries out the items of `plan` that `chosen` keeps (all when empty; a conflict only with
// its direction set by the caller), in order: folders made first, then the files copied, then
// the moves (see PlanMove.h), then the deletions (see PlanDeletion.h), each folder after what
// it held. A pair whose folders overlap is refused whole.
RunReport RunPlan(Platform& platform, const PairPlan& plan, const std::vector<bool>& chosen,
                  const RunOptions& options);

struct UndoReport {
  // Replaced and deleted files back from the trash, removed folders made, moves moved back.
  std::uint32_t Restored = 0;
  std::uint32_t Removed = 0;   // new files moved to the trash, new empty folders removed
  std::vector<std::string> LeftAlone;  // drive paths changed since the run, not touched
  // Drive paths whose old file the trash no longer holds (emptied since), not touched.
  std::vector<std::string> GoneFromTrash;
  // What became of the pair's memory (UndoPairRun).
  MemoryPutBack Memory = MemoryPutBack::NoneKept;
};

// Undoes a run made with the trash option, last action first: a file it copied where nothing
// was goes to the trash, a file it replaced comes back from the trash, a folder it made is
// removed when empty; each only where the file is still exactly what the run left.
UndoReport UndoRun(Platform& platform, const RunReport& run);

// The last run the log records, to be undone after the program was closed or killed: none when
// it was made without the trash, or was undone since, or when none of its files can be undone
// any more (each changed since, or its old file gone from the trash).
std::optional<RunReport> LastUndoableRunInLog(Platform& platform);

// The path of the log every run and undo is written to (a host path).
std::string RunLogPath(Platform& platform);

}  // namespace tandrel
