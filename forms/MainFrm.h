// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: two panes, each a folder tree, a file list and a status-bar panel holding
// its current folder; the tool bar and View menu that set each list's view style; the font
// command; the start-up steps that build both trees and the close that saves the settings.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <QElapsedTimer>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ExcludeFilter.h"
#include "core/ListItems.h"
#include "core/ListRefill.h"
#include "core/PairMemoryStore.h"
#include "core/PairPlan.h"
#include "ops/PlanRun.h"
#include "widgets/ImageLists.h"
#include "widgets/ListViews.h"
#include "widgets/TreeNodesModel.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "platform/regfile/Registry.h"
#include "settings/Settings.h"
#include "tree/DriveRoots.h"
#include "tree/FolderTree.h"
#include "tree/TreeNodes.h"

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QShortcut;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTimer;

namespace tandrel {

class PaneWatch;
class FolderStepWork;
struct FolderStepResult;

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // The font dialog: shows `initial` and returns the font the user confirmed, or nothing when
  // the user cancelled.
  using FontDialogFunction =
      std::function<std::optional<QFont>(const QFont& initial, QWidget* owner)>;

  // Builds the window as designed (disabled, panes empty) and reads the settings. Throws
  // ERegistryException for a stored value of the wrong type; `frmMain` is then empty again.
  TfrmMain(Platform& platform, MessageBoxService& messageBoxes, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // --- event handlers ------------------------------------------------------------------------
  void M_F_ExitClick(QObject* Sender);
  void M_H_AboutClick(QObject* Sender);
  // The creation event: runs once after the constructor, before the message loop.
  void FormCreate(QObject* Sender);
  // The close event: saves the settings (once).
  void FormClose(QObject* Sender);
  // The desktop session asks the program to commit its data (a log-off, a shut-down, or only a
  // checkpoint). The session may still go on: only when the application is then told to quit
  // does the program end without its close event, saving nothing.
  void SessionEnding();
  // Runs before a node of either tree opens; returns whether it may open.
  bool TreeViewExpanding(QObject* Sender, TTreeNode* Node, bool AllowExpansion);
  void FormResize(QObject* Sender);
  // A tree's selected node changed: the pane's current folder, list and marks follow.
  void TreeViewChange(QObject* Sender, TTreeNode* Node);
  void M_V_ToolBarClick(QObject* Sender);
  void M_V_StatusBarClick(QObject* Sender);
  void M_V_FontClick(QObject* Sender);
  void M_V_01Click(QObject* Sender);
  void M_V_02Click(QObject* Sender);
  // Mouse presses in the lists, after the list has selected and taken the focus.
  void ListView1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                          int X, int Y);
  void ListView2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                          int X, int Y);
  // A double click on a folder entry selects the folder's node in the pane's tree.
  void ListViewDblClick(QObject* Sender);
  // Keys in a list: the Menu key and Shift+F10 open the file menu at the selected file (the
  // folder menu at a selected folder), Enter descends into the selected folder. Returns
  // whether the key was one of these.
  bool ListViewKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
  // Walking both panes together: opens the selected folder entry of a list in its pane and the
  // folder of the same name in the other pane, each as ListViewDblClick does (Ctrl with the
  // double click, Ctrl+Enter); without a namesake folder only this pane descends.
  void ListViewDblClickBoth(QObject* Sender);
  // Selects the parent of each tree's selected node (Ctrl+Backspace in a list); a pane at a
  // drive root, or without a folder, stays where it is.
  void GoUpBoth();
  // Enables the file menu's commands as the mark of the right-clicked file allows.
  void EnablePopupItems(const TListItem& Item);
  // The four copy commands of the file menu; the clicked item tells which.
  void M_P_CopyProc(QObject* Sender);
  // The context menu's compare command: the selected file against its namesake, the upper
  // pane's file first; the output is shown in the result window.
  void M_P_CompareClick(QObject* Sender);

  // --- following the disk ---------------------------------------------------------------------
  // Reads both lists again from their folders and marks them again; each list keeps its view
  // style, its selected entry (by name) and its scroll position while that entry is there.
  // F5 does this, and so does a change of a pane's folder on the disk.
  void ReadListsAgain();
  // The same, with the folders read and sorted on a thread of their own: the window answers
  // meanwhile, and both lists change in one step once the reading is done and the window is
  // free (no menu, dialog or command open). A call while a reading runs reads again after it.
  // The automatic refills and F5 take this way.
  void ReadListsInBackground();
  // Whether a background reading has been started and its lists are not yet shown.
  bool ReadingInBackground() const;
  // Whether a menu, a dialog, the result window or a command is open or running, so that the
  // lists must not change under it.
  bool Busy() const;
  PaneWatch* Watcher() const { return paneWatch_; }
  // The mount table changed: once the window is free, the drive list is read again, each tree
  // gains the nodes of volumes mounted since and keeps those of volumes gone, and both lists are
  // read again (a list whose volume has gone is empty).
  void MountsChanged();
  // Whether a change of the mount table waits for the window to be free.
  bool DrivesPending() const { return drivesPending_; }

  // --- folders in step ------------------------------------------------------------------------
  // After every marking, each folder entry of both lists learns, in the background, whether its
  // namesake folder in the other list holds the same (ListItems::Step); any fill drops the work
  // under way. Only where the platform allows searches on several threads.
  void CancelFolderSteps();
  // The work's generation in force (0 while none runs); results of others are dropped.
  std::uint64_t FolderStepGeneration() const { return stepGeneration_; }
  FolderStepWork* StepWork() const { return stepWork_.get(); }
  // Works every folder entry's state out afresh, as when the window becomes active again after
  // the user looked away (files deep below may have changed, unwatched): the states shown stay
  // until their fresh ones come, and only those that changed are drawn again; a pair still not
  // answered after kRecheckGraceMs shows that it is being read.
  void RecheckFolderSteps();
  static constexpr int kRecheckGraceMs = 1500;
  // What is left out of the states (kept in the settings); setting it works the states out
  // again.
  const ExcludeSettings& Exclude() const { return exclude_; }
  void SetExclude(const ExcludeSettings& exclude);
  // The rules of the shown pair, as the states last used them.
  std::shared_ptr<const ExcludeFilter> ExcludeRules() const { return excludeRules_; }
  // "除外の設定..." of the View menu: the window of the patterns and the Git option.
  void M_V_ExcludeClick(QObject* Sender);

  // --- bringing a pair in step (MainFrmAlign.cpp) ---------------------------------------------
  // "フォルダの中身を揃える..." of the File menu: the preview of the plan for the two current
  // folders as a whole.
  void M_F_AlignClick(QObject* Sender);
  // "中身を揃える..." of the folder menu: the preview of the plan for the folder entry the menu
  // was opened on and its namesake (a folder alone in its list: that folder as a whole).
  void M_D_AlignClick(QObject* Sender);
  // Opens the folder `drivePath` (ending with a backslash) in the upper (0) or lower (1) pane,
  // as a folder named on the command line is opened; where it cannot be reached, the tree
  // stays open as far as it could be.
  void OpenFolderInPane(int panel, const std::string& drivePath);
  // "直前の揃えを元に戻す" of the File menu and Ctrl+Z: asks, then undoes the last run.
  void M_F_UndoClick(QObject* Sender);
  // "前回の揃えの記録を消す..." of the File menu: asks, naming the pair of the two panes'
  // folders, then forgets its memory (the next plan is made as at its first run).
  void M_F_ForgetClick(QObject* Sender);
  // Shows the folder menu at `at` (on the screen) for the selected entry of `list`.
  void PopupFolderMenu(TListView* list, const QPoint& at);
  // Enables the folder menu's commands for the folder entry `row` of `list`.
  void EnableFolderItems(const TListView* list, int row);
  // The preview of the plan shown now (nullptr when none is open).
  QDialog* PlanPreviewWindow() const;
  // Whether the last run can be undone.
  bool UndoOffered() const { return lastRun_.has_value(); }

 signals:
  // Both lists have been read again and marked (F5, the folder watch); the lists show them.
  void ListsReadAgain();

 public:

  // --- the window's routines -----------------------------------------------------------------
  std::string GetNodePath(const TTreeNode* Node) const;
  void BuildDriveTree(TreeNodes& Items, QtTreeImageList& Images, const std::string& StoredFolder,
                      std::uint32_t DescentAttributes = kDescentAttributes);
  void FillFileList(ListItems& Items, const std::string& Folder);
  void MarkListPair(ListItems& Upper, ListItems& Lower);
  void LoadSettings();
  void SaveSettings();
  // What the start is to tell the user about the settings file as LoadSettings found it.
  const std::string& SettingsNotice() const { return settingsNotice_; }

  // --- state the settings read and write -----------------------------------------------------
  int Panel1Height() const;
  void SetPanel1Height(int height);
  int TreeWidth1() const;
  void SetTreeWidth1(int width);
  int TreeWidth2() const;
  void SetTreeWidth2(int width);
  // The placement record: the show state, and the outer rectangle (frame and caption included)
  // of the normal state, whatever state the window is in. A window minimised from maximised
  // carries the flag that restores it maximised.
  WindowPlacement GetPlacement() const;
  // Places the window and shows it in the recorded show state, as the window system does: a
  // rectangle that lies on no screen is brought onto the nearest one; the outer rectangle is
  // made good once the window manager has framed the window.
  void ApplyPlacement(const WindowPlacement& placement);
  // Applies what LoadSettings read: folders, font, placement and pane sizes.
  void ApplySettings(const LoadedSettings& loaded);
  SettingsSnapshot Snapshot() const;
  // Folders named on the command line (drive paths; empty for none), opened at creation in
  // place of the stored ones. Their descent also passes through hidden folders.
  void OpenGivenFolders(const std::string& upper, const std::string& lower);

  // --- status-bar panels: the panes' current folders -----------------------------------------
  // The folder's bytes as the program keeps them (empty while the pane has none).
  std::string PanelFolder(int panel) const;
  // Keeps `folder` and shows it as text.
  void SetPanelFolder(int panel, const std::string& folder);
  QString PanelText(int panel) const;
  int PanelWidth(int panel) const;
  QLabel* StatusPanel(int panel) const { return panels_[static_cast<std::size_t>(panel)]; }

  // --- the expansion guard -------------------------------------------------------------------
  bool Enabled() const { return isEnabled(); }
  // Disabling remembers the control that has the keyboard focus; enabling gives it back.
  void SetEnabled(bool enabled);
  // The pane control (tree or list) that holds the keyboard focus, or the focused widget.
  QWidget* ActiveControl() const;

  Platform& PlatformServices() const { return platform_; }
  MessageBoxService& MessageBoxes() const { return messageBoxes_; }
  void SetFontDialog(FontDialogFunction dialog) { FontDialog1 = std::move(dialog); }

  // --- controls and components of the design -------------------------------------------------
  QMenuBar* MainMenu1;
  QMenu* M_F_File;
  QAction* M_F_Exit;
  QMenu* M_V_View;
  QAction* M_V_ToolBar;
  QAction* M_V_StatusBar;
  QAction* M_V_003;
  QAction* M_V_Font;
  QAction* M_V_001;
  QAction* M_V_SmallIcon1;
  QAction* M_V_BigIcon1;
  QAction* M_V_List1;
  QAction* M_V_Detail1;
  QAction* M_V_002;
  QAction* M_V_SmallIcon2;
  QAction* M_V_BigIcon2;
  QAction* M_V_List2;
  QAction* M_V_Detail2;
  QAction* M_V_004;
  QAction* M_V_Exclude;
  QAction* M_F_Align;
  QAction* M_F_Undo;
  QAction* M_F_Forget;
  QAction* M_F_001;  // separator
  QMenu* M_H_Help;
  QAction* M_H_About;

  // Ctrl+Z: the last run undone (a window shortcut, enabled only while an undo is offered).
  QShortcut* UndoAlignment;

  // The context menu of a folder entry.
  QMenu* FolderMenu1;
  QAction* M_D_Align;
  QAction* M_D_001;  // separator
  QAction* M_D_Open;
  QAction* M_D_OpenBoth;

  // F5: both lists read again (a window shortcut; no menu shows it).
  QShortcut* RefreshLists;

  QMenu* PopupMenu1;
  QAction* M_P_Compare;
  QAction* M_P_001;
  QAction* M_P_CopyTo;
  QAction* M_P_CopyFrom;
  QAction* M_P_002;
  QAction* M_P_CopyTo2;
  QAction* M_P_CopyFrom2;

  QToolBar* ToolBar1;
  QWidget* ToolButton1;  // separator
  QToolButton* ToolButton2;
  QToolButton* ToolButton3;
  QToolButton* ToolButton4;
  QToolButton* ToolButton5;
  QWidget* ToolButton6;  // separator
  QToolButton* ToolButton7;
  QToolButton* ToolButton8;
  QToolButton* ToolButton9;
  QToolButton* ToolButton10;

  QSplitter* Splitter1;
  QFrame* Panel1;
  QSplitter* Splitter2;
  TTreeView* TreeView1;
  TListView* ListView1;
  QFrame* Panel2;
  QSplitter* Splitter3;
  TTreeView* TreeView2;
  TListView* ListView2;
  QStatusBar* StatusBar1;

  QtTreeImageList ImageList1;
  QtTreeImageList ImageList2;
  QtImageList ImageList3;
  QtImageList ImageList4;
  QtImageList ImageList5;

  FontDialogFunction FontDialog1;

 protected:
  // The window offers no menu of its own bars: no context menu on the menu bar or tool bar.
  QMenu* createPopupMenu() override { return nullptr; }
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The window becoming active again after the user looked away rechecks the folder states.
  void changeEvent(QEvent* event) override;

 private:
  struct ViewRow {
    QAction* item;
    QToolButton* button;
    TViewStyle style;
  };
  void BuildDesign();
  void BuildMenus();
  void BuildToolBar();
  void BuildPanes();
  void BuildStatusBar();
  // The keyboard's ways into the panes and the names a screen reader gives the controls.
  void BuildKeysAndNames();
  void SetPanel0Width(int width);
  // --- folders in step (MainFrmSteps.cpp) ----------------------------------------------------
  void BuildFolderSteps();
  // The offset from universal to local time that the lists' time texts use.
  FileTime ListsLocalOffset() const;
  // --- folders dropped on the panes (MainFrmDrop.cpp) -----------------------------------------
  void BuildFolderDrops();
  // --- bringing a pair in step ---------------------------------------------------------------
  void BuildAlignment();
  // The preview of the whole pair (both names empty) or of a folder entry and its namesake.
  void OpenPlanPreview(const std::string& upperEntry, const std::string& lowerEntry);
  // Carries out the chosen items of the plan (nothing for a plan with nothing to do), then
  // records the memory of the pair the plan found (`lookup`).
  void RunAlignment(const PairPlan& plan, const std::vector<bool>& chosen, bool toTrash,
                    const PlanRequest& request, const MemoryLookup& lookup);
  // Reads both lists again and marks them, as after a copy; the folder states follow.
  void RefillAfterCommand();
  void SetUndoOffer(std::optional<RunReport> run);
  // Starts the work once the event that marked the lists has ended.
  void ScheduleFolderSteps();
  // `keepShown`: the states shown stay until their fresh ones come (see RecheckFolderSteps).
  void StartFolderSteps(bool keepShown = false);
  // The pairs of a recheck that have no fresh answer yet show that they are being read.
  void ShowRecheckReading(std::uint64_t generation);
  void ApplyFolderStep(std::uint64_t generation, const FolderStepResult& result);
  // --- placement -----------------------------------------------------------------------------
  // Takes `outer` as the normal state's outer rectangle and places the window by it; the frame
  // is known only once the window is framed, so the rectangle is placed again then.
  void SetNormalOuter(const QRect& outer);
  // Moves and sizes the window so that its outer rectangle is `outer`, by the frame known now.
  // `outer` is a copy: the moves and resizes on the way change the normal rectangle.
  void PlaceOuter(QRect outer);
  // The frame around the client area, as the window system reports it now.
  QMargins FrameMargins() const;
  // After every move and resize, and when the window is exposed: in the normal state, a
  // rectangle waiting for the frame is placed again (at once when exposed, otherwise once the
  // change under way has ended), and otherwise the outer rectangle is taken as the normal one.
  void FollowNormalOuter(bool exposed = false);
  // Shown on the screen, neither minimised nor maximised.
  bool ShownNormal() const;
  // As the window is shown: places a waiting rectangle by the frame known so far, and lets
  // FollowNormalOuter also run when the window becomes visible on the screen.
  void WatchExposure();
  void SetViewStyle(const std::array<ViewRow, 4>& rows, TListView* list, QObject* sender);
  std::array<ViewRow, 4> UpperRows() const;
  std::array<ViewRow, 4> LowerRows() const;

  Platform& platform_;
  MessageBoxService& messageBoxes_;

  TreeNodes treeItems1_;
  TreeNodes treeItems2_;
  ListItems listItems1_;
  ListItems listItems2_;

  std::unique_ptr<TRegistry> FRegistry;
  std::string FPath1;
  std::string FPath2;
  std::array<std::uint32_t, 2> descentAttributes_{kDescentAttributes, kDescentAttributes};
  std::string settingsNotice_;

  std::array<QLabel*, 2> panels_{};
  std::array<std::string, 2> panelFolders_;
  int panel1Height_ = 0;
  int treeWidth1_ = 0;
  int treeWidth2_ = 0;
  QPointer<QWidget> focusBeforeGuard_;
  QRect normalOuter_;          // outer rectangle of the normal state
  bool outerPending_ = false;  // normalOuter_ waits for the frame to be known
  bool placingOuter_ = false;  // ... and is about to be placed
  QRect fullGeometry_;         // the maximised geometry the window has just left
  std::optional<QMargins> normalFrame_;  // the frame normalOuter_ was taken or placed with
  bool watchingExposure_ = false;
  PaneWatch* paneWatch_ = nullptr;
  void FollowDrives();
  std::unique_ptr<MountWatch> mountWatch_;
  std::array<ShownDrives, 2> shownDrives_;
  bool drivesPending_ = false;
  QTimer* drivesRetry_ = nullptr;  // runs only while a change waits for a busy window
  // --- reading the lists in the background ------------------------------------------------
  void StartBackgroundReading();
  void BackgroundReadingDone();
  void StopBackgroundReading();
  // Puts both prepared lists in place, marks them and keeps the user's place in each.
  void ShowPrepared(std::array<PreparedList, 2>& prepared);
  // What is known of how a list was last read: its folder, whether the watch heard that folder
  // whole, the count of changes heard before the reading began, and the list's generation once
  // it showed what was read. While the count and the generation stay, the list is as the disk
  // has it (but for entries whose details change unheard) and F5 reads its names alone.
  struct ListRead {
    std::string folder;
    bool heardWhole = false;
    unsigned long heard = 0;
    unsigned long generation = 0;
  };
  ListRead BeginListRead(const std::string& folder);
  bool ListUnchanged(std::size_t list, const ListRead& now) const;
  std::array<ListRead, 2> listReads_;    // of the lists shown
  std::array<ListRead, 2> readingNow_;   // of the reading under way
  std::unique_ptr<BackgroundRefill> backgroundRefill_;
  bool readAgainAfter_ = false;     // a change came in while the reading ran
  qint64 lastReadingMs_ = 0;        // how long the last background reading took
  QElapsedTimer readingClock_;
  int commandDepth_ = 0;  // commands of the file menu running (they may open dialogs)
  bool closed_ = false;
  bool sessionEnding_ = false;  // the session asked for the data
  bool sessionEnded_ = false;   // ... and then ended the application
  std::uint64_t stepGeneration_ = 0;
  bool stepsScheduled_ = false;
  bool lookedAway_ = false;  // the window was left since it was last active
  // The rows of the pairs a recheck works out (upper, lower), and whether each has its fresh
  // answer, for the generation of the recheck.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> recheckPairs_;
  std::vector<bool> recheckAnswered_;
  ExcludeSettings exclude_;
  std::shared_ptr<const ExcludeFilter> excludeRules_;
  std::optional<RunReport> lastRun_;  // the run an undo is offered for
  // The memory of the pair before that run (none known: nullptr), put back by its undo.
  std::shared_ptr<const MemoryLookup> memoryBeforeRun_;
  QSize previewSize_;  // the preview's size when it last closed (none yet: invalid)
  TListView* folderMenuList_ = nullptr;  // the list the folder menu was opened on
  int folderMenuRow_ = -1;
  // Last, so that its threads end before anything they report to goes.
  std::unique_ptr<FolderStepWork> stepWork_;
};

// The main window of the running program.
extern TfrmMain* frmMain;

// The font dialog of the desktop (QFontDialog).
std::optional<QFont> RunFontDialog(const QFont& initial, QWidget* owner);

}  // namespace tandrel
