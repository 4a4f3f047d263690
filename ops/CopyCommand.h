// SPDX-License-Identifier: GPL-3.0-or-later
// The four copy commands of a file's context menu: copy to the other pane's folder or fetch the
// namesake from it, either of them after moving the file about to be replaced to the trash.
#pragma once

#include <memory>
#include <string>

#include "core/ListItems.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"

namespace tandrel {

enum class CopyCommand {
  CopyTo,     // the selected file to the other folder
  CopyFrom,   // the namesake from the other folder
  CopyTo2,    // the same after moving the other folder's file to the trash
  CopyFrom2,  // the same after moving this folder's file to the trash
};

inline constexpr const char* kOverwriteNewerQuestion =
    "古いものを新しいものに上書きしようとしています．よろしいですか？";
inline constexpr const char* kNotFixedDriveMessage = "ごみ箱に移動でないドライブです．";
inline constexpr const char* kTrashFailedMessage = "ごみ箱に移動できません．";
inline constexpr const char* kCopyFailedMessage = "コピーに失敗しました．";
inline constexpr const char* kNoFolderMessage =
    "フォルダが選ばれていないため，コピーできません．";

// The second line of the copy failure when the target folder is not on the volume that its
// drive letter names (see DriveVolume); empty when it is.
std::string VolumeFailureCause(DriveVolume volume, const std::string& folder);

// The two panes as the command sees them: the upper pane is 1, the lower pane 2. Each current
// folder is the bytes kept with its status panel (empty while the pane has none).
struct PanePair {
  ListItems& list1;
  ListItems& list2;
  const std::string& folder1;
  const std::string& folder2;
};

// The name of a file's namesake in the other list, as that list shows it (it may differ from
// the file's own in case); the file's own name where the last marking paired it with none.
// `folding` is the folding the marking paired the two lists by (see PairFolding).
const NameText& NamesakeName(const TListItem& file, const ListItems& other,
                             NameFolding folding = nullptr);

// Said when the target's file system folds case and the target name reaches a file of another
// spelling that the lists did not show as the target: the copy would replace it unseen.
std::string UnshownTargetMessage(const std::string& shownName);

// A copy made ready to be put in place, or why there is none.
struct MadeCopy {
  std::unique_ptr<PreparedCopy> copy;  // nullptr: no copy
  bool stopped = false;                // no copy because the user stopped it
};

// Makes the whole copy that a command then puts in place. The window's maker shows how far a
// long copy has come and lets the user stop it.
class CopyMaker {
 public:
  virtual ~CopyMaker() = default;
  virtual MadeCopy Make(Platform& platform, const std::string& source,
                        const std::string& target) = 0;
};

// Makes the copy at once, unwatched.
class DirectCopyMaker : public CopyMaker {
 public:
  MadeCopy Make(Platform& platform, const std::string& source,
                const std::string& target) override {
    return MadeCopy{platform.PrepareCopy(source, target, {}), false};
  }
};

// Runs one copy command on the selected file of the acting list (the upper list when
// `upperActs`), then refills and re-marks both lists. A copy the user stopped is no failure:
// nothing is said, the old target is as it was, and both lists are read again.
void M_P_CopyProc(Platform& platform, MessageBoxService& messages, CopyMaker& maker,
                  CopyCommand command, bool upperActs, const PanePair& panes);
// The same with the copy made unwatched.
void M_P_CopyProc(Platform& platform, MessageBoxService& messages, CopyCommand command,
                  bool upperActs, const PanePair& panes);

}  // namespace tandrel
