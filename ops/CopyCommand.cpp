// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/CopyCommand.h"

#include "core/FileList.h"
#include "core/FoldedNames.h"
#include "core/Marking.h"
#include "core/WriteTimes.h"
#include "ops/CopyFailureText.h"

namespace tandrel {

namespace {

// Whether the target, as it is on disk now, is newer than the source, the way the marks
// compare (time texts in local time, with the time step of the two file systems). A target
// whose details cannot be read may be newer. Only a target that exists can be lost, so a
// missing one never is. `checked` is set to the target as it was read, for the copy to
// replace only that file; it stays unset (false) when nothing could be read of it.
bool TargetIsNewerNow(Platform& platform, const std::string& source, const std::string& target,
                      CheckedTarget& checked, bool& readable) {
  SearchRec targetDetails, sourceDetails;
  readable = true;
  if (!platform.GetFileDetails(target, targetDetails)) return false;
  if (targetDetails.DetailsUnknown) {
    readable = false;
    return true;
  }
  checked = CheckedTarget{true, targetDetails.Size, targetDetails.Time};
  if (!platform.GetFileDetails(source, sourceDetails)) return false;  // the copy will fail
  if (sourceDetails.DetailsUnknown) return true;
  const FileTime tolerance =
      PairTolerance(platform.WriteTimeStep(source), platform.WriteTimeStep(target));
  return CompareWriteTimes(targetDetails.Time, TimeText(platform, targetDetails.Time),
                           sourceDetails.Time, TimeText(platform, sourceDetails.Time),
                           tolerance) > 0;
}

}  // namespace

std::string VolumeFailureCause(DriveVolume volume, const std::string& folder) {
  const std::string drive = folder.substr(0, 2);
  switch (volume) {
    case DriveVolume::Present:
      return {};
    case DriveVolume::NoDrive:
      return "コピー先のドライブ " + drive + " がありません．";
    case DriveVolume::Gone:
      return "コピー先のドライブ " + drive + " のボリュームが取り外されています．";
    case DriveVolume::Replaced:
      return "コピー先のドライブ " + drive + " には別のボリュームがつながっています．";
  }
  return {};
}

const NameText& NamesakeName(const TListItem& file, const ListItems& other,
                             NameFolding folding) {
  if (file.Namesake >= 0 && static_cast<std::size_t>(file.Namesake) < other.Count()) {
    const TListItem& namesake = other[static_cast<std::size_t>(file.Namesake)];
    if (namesake.Data == ekFile && SameNameFolded(namesake.Caption, file.Caption, folding))
      return namesake.Caption;
  }
  return file.Caption;
}

std::string UnshownTargetMessage(const std::string& shownName) {
  return "コピー先のフォルダは大文字と小文字を区別しないため，このコピーでは一覧で相手と示されて"
         "いないファイル「" + shownName + "」が置き換えられてしまいます．コピーしませんでした．";
}

void M_P_CopyProc(Platform& platform, MessageBoxService& messages, CopyCommand command,
                  bool upperActs, const PanePair& panes) {
  DirectCopyMaker maker;
  M_P_CopyProc(platform, messages, maker, command, upperActs, panes);
}

void M_P_CopyProc(Platform& platform, MessageBoxService& messages, CopyMaker& maker,
                  CopyCommand command, bool upperActs, const PanePair& panes) {
  ListItems& acting = upperActs ? panes.list1 : panes.list2;
  const ListItems& other = upperActs ? panes.list2 : panes.list1;
  const std::string& nearFolder = upperActs ? panes.folder1 : panes.folder2;
  const std::string& farFolder = upperActs ? panes.folder2 : panes.folder1;
  const TListItem* selected = acting.SelectedItem();
  if (!selected || selected->Data != ekFile) return;

  // A path of the name alone would act on the working folder: refuse before touching anything.
  if (nearFolder.empty() || farFolder.empty()) {
    messages.MessageBox(kNoFolderMessage, MB_OK);
    return;
  }

  // The far path names the namesake itself, which may differ from this name in case.
  const std::string nearPath = nearFolder + selected->Caption;
  const NameFolding folding = PairFolding(panes.list1.Folding(), panes.list2.Folding());
  const std::string farPath = farFolder + NamesakeName(*selected, other, folding);
  const int mark = selected->ImageIndex;
  acting.SetSelected(-1);

  const bool outward = command == CopyCommand::CopyTo || command == CopyCommand::CopyTo2;
  const bool toTrashFirst = command == CopyCommand::CopyTo2 || command == CopyCommand::CopyFrom2;
  const std::string& source = outward ? nearPath : farPath;
  const std::string& target = outward ? farPath : nearPath;

  // A file system that folds case may take the target name for a file of another spelling: the
  // copy would replace that file, which no list showed as the target. It is left alone.
  const std::string targetName = target.substr(target.rfind('\\') + 1);
  const std::string reached = platform.StoredName(target);
  if (!reached.empty() && reached != targetName) {
    messages.MessageBox(UnshownTargetMessage(platform.DisplayText(reached)), MB_OK);
    return;
  }

  // The mark is as old as the last listing: the files as they are now may also say that an
  // older file would replace a newer one.
  CheckedTarget checked;
  bool targetReadable = true;
  const bool newerNow = TargetIsNewerNow(platform, source, target, checked, targetReadable);
  const bool olderOverNewer = (outward ? mark == cmOlder : mark == cmNewer) || newerNow;
  if (olderOverNewer && messages.MessageBox(kOverwriteNewerQuestion, MB_OKCANCEL) == IDCANCEL)
    return;

  // The type is that of the file system the target is on, wherever it is mounted.
  if (toTrashFirst && platform.GetDriveTypeOfPath(target) != DRIVE_FIXED) {
    messages.MessageBox(kNotFixedDriveMessage, MB_OK);
    return;
  }
  // A letter names one volume: a folder whose volume has gone (its empty mount point is left
  // on the disk below) or been replaced by another gets nothing.
  const std::string& targetFolder = outward ? farFolder : nearFolder;
  std::string cause = VolumeFailureCause(platform.CheckDriveVolume(targetFolder), targetFolder);
  bool copied = false;
  bool stopped = false;
  if (cause.empty()) {
    // The whole copy is made first, so that a copy that cannot be made, or that the user
    // stops, sends nothing to the trash; then the old file goes to the trash, and the copy
    // takes its place.
    MadeCopy made = maker.Make(platform, source, target);
    // The plain copy replaces only the file that was checked: a network file system's server
    // may have changed it meanwhile. (The trash commands keep whatever is there, whole, in the
    // trash.)
    if (made.copy && !toTrashFirst && targetReadable) made.copy->SetCheckedTarget(checked);
    // The file that goes to the trash is the one the copy replaces; should the name now reach
    // another file than it did at the check, nothing is touched.
    if (made.copy && toTrashFirst) {
      const std::string reachedNow = platform.StoredName(target);
      if (!reachedNow.empty() && reachedNow != targetName) {
        made.copy.reset();  // removes the temporary copy
        messages.MessageBox(UnshownTargetMessage(platform.DisplayText(reachedNow)), MB_OK);
        return;
      }
    }
    if (made.copy && toTrashFirst && !platform.MoveToRecycleBin(made.copy->ReplacedPath())) {
      made.copy.reset();  // removes the temporary copy
      messages.MessageBox(kTrashFailedMessage, MB_OK);
      return;
    }
    copied = made.copy && made.copy->Commit();
    stopped = made.stopped;
    if (!copied && !stopped)
      cause = VolumeFailureCause(platform.CheckDriveVolume(targetFolder), targetFolder);
  }
  if (!copied && !stopped)
    messages.MessageBox(cause.empty() ? CopyFailedText(platform.LastCopyFailure())
                                      : std::string(kCopyFailedMessage) + "\n" + cause,
                        MB_OK);

  FillFileList(platform, panes.folder1, panes.list1);
  FillFileList(platform, panes.folder2, panes.list2);
  MarkListPair(panes.list1, panes.list2);
}

}  // namespace tandrel
