#include "ops/CopyCommand.h"

#include "core/FileList.h"
#include "core/Marking.h"

namespace tandrel {

void M_P_CopyProc(Platform& platform, MessageBoxService& messages, CopyCommand command,
                  bool upperActs, const PanePair& panes) {
  ListItems& acting = upperActs ? panes.list1 : panes.list2;
  const std::string& nearFolder = upperActs ? panes.folder1 : panes.folder2;
  const std::string& farFolder = upperActs ? panes.folder2 : panes.folder1;
  const TListItem* selected = acting.SelectedItem();
  if (!selected || selected->Data != ekFile) return;

  // A path of the name alone would act on the working folder: refuse before touching anything.
  if (nearFolder.empty() || farFolder.empty()) {
    messages.MessageBox(kNoFolderMessage, MB_OK);
    return;
  }

  const std::string nearPath = nearFolder + selected->Caption;
  const std::string farPath = farFolder + selected->Caption;
  const int mark = selected->ImageIndex;
  acting.SetSelected(-1);

  const bool outward = command == CopyCommand::CopyTo || command == CopyCommand::CopyTo2;
  const bool toTrashFirst = command == CopyCommand::CopyTo2 || command == CopyCommand::CopyFrom2;
  const std::string& source = outward ? nearPath : farPath;
  const std::string& target = outward ? farPath : nearPath;

  const bool olderOverNewer = outward ? mark == cmOlder : mark == cmNewer;
  if (olderOverNewer && messages.MessageBox(kOverwriteNewerQuestion, MB_OKCANCEL) == IDCANCEL)
    return;

  if (toTrashFirst) {
    if (platform.GetDriveType(target.substr(0, 3)) != DRIVE_FIXED) {
      messages.MessageBox(kNotFixedDriveMessage, MB_OK);
      return;
    }
    if (!platform.MoveToRecycleBin(target)) {
      messages.MessageBox(kTrashFailedMessage, MB_OK);
      return;
    }
  }

  if (!platform.CopyFile(source, target)) messages.MessageBox(kCopyFailedMessage, MB_OK);

  FillFileList(platform, panes.folder1, panes.list1);
  FillFileList(platform, panes.folder2, panes.list2);
  MarkListPair(panes.list1, panes.list2);
}

}  // namespace tandrel
