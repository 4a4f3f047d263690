// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's routines that belong to the lower folders: folder listing and marking
// (core), the folder trees (tree) and the settings store (settings). Each member passes the
// window's part to the routine of its folder.
#include "core/FileList.h"
#include "core/Marking.h"
#include "widgets/BusyCursor.h"
#include "forms/MainFrm.h"
#include "platform/MemoryUse.h"
#include "settings/Settings.h"
#include "tree/FolderTree.h"

namespace tandrel {

std::string TfrmMain::GetNodePath(const TTreeNode* Node) const { return tandrel::GetNodePath(Node); }

bool TfrmMain::TreeViewExpanding(QObject*, TTreeNode* Node, bool AllowExpansion) {
  // The guard: while the window is disabled an opening keeps the node's children.
  const BusyCursor busy;
  return tandrel::TreeViewExpanding(platform_, [this] { return Enabled(); }, Node, AllowExpansion);
}

void TfrmMain::BuildDriveTree(TreeNodes& Items, QtTreeImageList& Images,
                              const std::string& StoredFolder, std::uint32_t DescentAttributes) {
  const BusyCursor busy;
  tandrel::BuildDriveTree(platform_, Items, Images, StoredFolder, DescentAttributes);
}

void TfrmMain::FillFileList(ListItems& Items, const std::string& Folder) {
  // The background work gives way to the fill from its start, not only once the list is new.
  CancelFolderSteps();
  const BusyCursor busy;
  const std::size_t list = &Items == &ListView1->Items() ? 0 : 1;
  const bool ours = &Items == &ListView1->Items() || &Items == &ListView2->Items();
  const ListRead read = ours ? BeginListRead(Folder) : ListRead{};
  tandrel::FillFileList(platform_, Folder, Items);
  GiveBackFreeMemory();  // what the reading and the old entries took
  if (ours) {
    listReads_[list] = read;
    listReads_[list].generation = Items.Generation();
  }
}

void TfrmMain::MarkListPair(ListItems& Upper, ListItems& Lower) {
  tandrel::MarkListPair(Upper, Lower);
}

void TfrmMain::LoadSettings() {
  // Throws ERegistryException for a stored value of the wrong type; nothing is applied then.
  const LoadedSettings loaded = tandrel::LoadSettings(platform_, GetPlacement(), FRegistry);
  ApplySettings(loaded);
  settingsNotice_ = loaded.Notice;
}

void TfrmMain::SaveSettings() {
  try {
    tandrel::SaveSettings(FRegistry, Snapshot());
  } catch (const ESettingsSaveError& error) {
    // The window still closes; the settings stored before stay as they were.
    messageBoxes_.MessageBox(SaveFailureMessage(error), MB_OK);
  }
}

}  // namespace tandrel
