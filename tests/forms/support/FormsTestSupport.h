// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the window tests: the program's windows over an in-memory disk, lookup of
// named controls, modal dialogs driven from a timer, and clicks on list entries.
#pragma once

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "forms/Startup.h"
#include "tests/fake/FakePlatform.h"

namespace tandrel::test {

// The disk most tests use:
//   C: fixed:   folders Work, Work\Docs (a.txt, b.txt), Work\Src, WINDOWS\SYSTEM;
//               the file Work\readme.txt
//   D: CD-ROM:  the folder Setup
//   E: remote:  the folder Share\Docs (a.txt)
void BuildSampleDisk(FakePlatform& platform);

// The program's windows as the program makes them (main window with its settings, creation
// event, About box, result window), over a fake platform. The windows are the global
// frmMain, frmAbout and frmFC while the fixture lives.
class ProgramFixture {
 public:
  ProgramFixture();  // builds the sample disk
  ~ProgramFixture();
  ProgramFixture(const ProgramFixture&) = delete;
  ProgramFixture& operator=(const ProgramFixture&) = delete;

  // Starts the program, on `folders` when given; false when the start failed (and was reported
  // in a message box).
  bool Start(const StartFolders& folders = {});
  // Starts and shows the main window, waiting until it is exposed and active.
  bool StartShown();

  TfrmMain& Main() const { return *windows_->main; }
  TfrmAbout& About() const { return *windows_->about; }
  TfrmFC& FC() const { return *windows_->fc; }
  bool Started() const { return windows_ != nullptr; }

  FakePlatform platform;
  FakeMessageBox messageBoxes;

 private:
  std::unique_ptr<ProgramWindows> windows_;
};

// The child of `root` with the object name `name` and the type T, or nullptr.
template <typename T>
T* Child(const QObject* root, const char* name) {
  return root->findChild<T*>(QLatin1String(name));
}

// Runs `action` with the modal dialog once one is open (checked from the event loop), then
// returns; the caller then opens the dialog (exec). When no dialog opens within `timeoutMs`,
// `action` never runs.
void WhenModal(std::function<void(QWidget* dialog)> action, int timeoutMs = 5000);

// The centre of entry `row` of a list view, in its viewport's coordinates.
QPoint EntryCentre(QAbstractItemView* view, int row);

// Writes a picture of `widget` to $TANDREL_SCREENSHOTS/<name>.png when that variable is set.
void SaveScreenshot(QWidget* widget, const QString& name);

// The entries' names as shown by a list view's model, in order.
QStringList ShownNames(QAbstractItemView* view);

// Stores the panes' folders in the settings, so that the program restores them when it starts
// (an empty folder is not stored).
void StoreFolders(FakePlatform& platform, const std::string& upper, const std::string& lower);
// The same on any platform, through its settings store (a real one writes the settings file).
void StoreFolders(Platform& platform, const std::string& upper, const std::string& lower);

// Shows `window` and makes it active; false when it is not shown or not made active in time.
bool ShowActive(QWidget& window);

// The entry of `items` named `name`, or nullptr; its row, or -1.
const TListItem* EntryNamed(const ListItems& items, const std::string& name);
int RowNamed(const ListItems& items, const std::string& name);

// The child of `parent` (a root when parent is nullptr) whose text is `text`, or nullptr.
TTreeNode* NodeNamed(TreeNodes& nodes, TTreeNode* parent, const std::string& text);

// The names and marks of a list's entries, in order ("a.txt:3"; folders without a mark).
QStringList NamesAndMarks(const ListItems& items);

// Two folders whose files stand in every relation to each other:
//   C:\Up\   the folder Sub; alone.txt (no namesake below), newer.txt, older.txt, same.txt
//   C:\Low\  newer.txt (older than the upper one), older.txt (newer), same.txt (same time)
// Upper marks: alone.txt 3, newer.txt 2, older.txt 4, same.txt 1.
void AddPairFolders(FakePlatform& platform);

// A right click on the entry named `name` of a pane's list, in the view shown now.
void RightClickEntry(TListView* list, const std::string& name);

// Chooses `item` of an open menu with the mouse.
void ChooseMenuItem(QMenu* menu, QAction* item);

// A double click as the desktop delivers it: press, release, then the second press reported as
// a double click, and its release.
void MouseDoubleClick(QWidget* widget, Qt::MouseButton button, QPoint at);

// The file menu's commands as enabled now: compare, copy to, copy from, trash + copy to,
// trash + copy from.
using Enabled = QList<bool>;

inline Enabled EnabledCommands(const TfrmMain& w) {
  return {w.M_P_Compare->isEnabled(), w.M_P_CopyTo->isEnabled(), w.M_P_CopyFrom->isEnabled(),
          w.M_P_CopyTo2->isEnabled(), w.M_P_CopyFrom2->isEnabled()};
}

inline const Enabled kOnlyCopyTo{false, true, false, false, false};
inline const Enabled kAll{true, true, true, true, true};

// Starts the program over `platform`, whose drive C: holds the folders up and low, shows the
// main window until it is active, and opens up in the upper tree and low in the lower one. A
// step that fails fails the test, and the caller then returns (QTest::currentTestFailed()).
void StartOnUpAndLow(Platform& platform, FakeMessageBox& messageBoxes,
                     std::unique_ptr<ProgramWindows>& windows);

// The program with C:\Up\ above and C:\Low\ below, shown.
struct Panes {
  Panes() {
    AddPairFolders(program.platform);
    StoreFolders(program.platform, "C:\\Up\\", "C:\\Low\\");
  }
  bool Start() {
    if (!program.StartShown()) return false;
    w = &program.Main();
    return true;
  }
  ProgramFixture program;
  TfrmMain* w = nullptr;
};

// A file of this machine with `bytes` and the last-write time `seconds` since 1970; false when
// it could not be written.
bool WriteHostFile(const std::string& path, const std::string& bytes, std::int64_t seconds);
// The bytes of a file of this machine (empty when it cannot be read).
std::string ReadHostFile(const std::string& path);

}  // namespace tandrel::test
