// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/MainFrm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "core/FolderStepWork.h"
#include "core/ListRefill.h"
#include "forms/About.h"
#include "widgets/Design.h"
#include "forms/FC.h"
#include "widgets/PaneWatch.h"
#include "widgets/Pictures.h"
#include "widgets/ViewStyleButton.h"

namespace tandrel {

// Builds the main window's menus, tool bar, two tree-and-list panes and status bar, and routes
// their events to the handlers. Selecting a tree node runs TreeViewChange, which works out the
// path, shows and watches the folder, refills that pane's list and marks both lists against each
// other. The constructor leaves the window disabled with the settings read; FormCreate then builds
// the trees from FPath1 and FPath2 and enables it, so folders given through OpenGivenFolders must
// arrive in between. Changes of the mount table wait in a flag until the window is free. The
// closed and session flags decide whether closing saves the settings.
TfrmMain* frmMain = nullptr;

// Runs modally and returns nothing on cancel, which M_V_FontClick takes as no change.
std::optional<QFont> RunFontDialog(const QFont& initial, QWidget* owner) {
  QFontDialog dialog(initial, owner);
  // A face that is not installed opens as another face; a confirmation that keeps that face
  // keeps the face the window had.
  const QString shownFace = dialog.currentFont().family();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QFont chosen = dialog.selectedFont();
  // If face A is not installed and the dialog opens showing B, confirming B at 12 points returns A
  // at 12 points. With A installed, both names agree and this changes nothing.
  if (chosen.family() == shownFace) chosen.setFamily(initial.family());
  return chosen;
}

namespace {

// A panel of the status bar: its width is set by the program (and shrinks only when the bar is
// too narrow for it); its text is the folder it shows.
class StatusPanelLabel : public QLabel {
 public:
  explicit StatusPanelLabel(QWidget* parent) : QLabel(parent) {
    // Maximum makes the width from sizeHint an upper limit, and the minimum hint of 0 lets the bar
    // squeeze the panel below it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    setMinimumWidth(0);
  }
  void SetWidth(int width) {
    // FormResize calls this at each resize, so an unchanged width must not ask for another layout.
    if (width == width_) return;
    width_ = width;
    // The layout goes on using the hint it has until it is told that the hint changed.
    updateGeometry();
  }
  QSize sizeHint() const override { return {width_, QLabel::sizeHint().height()}; }
  // QLabel's own minimum follows its text, so a long folder path would otherwise stop the window
  // from being made narrower.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 private:
  int width_ = 0;
};

// A menu item whose click runs `handler` with the item as sender. A checkable item keeps the
// check mark its handler gives it: Qt's own toggling on the click is undone first.
template <typename Handler>
void BindClick(QAction* action, Handler handler) {
  // The action is sender and context at once, so the connection ends with it. Only a click or
  // trigger() emits this signal; the setChecked calls in the handlers do not, so they cannot start
  // the handler again.
  QObject::connect(action, &QAction::triggered, action, [action, handler](bool) {
    if (action->isCheckable()) {
      const QSignalBlocker block(action);
      // An item that was checked before the click arrives here unchecked and is checked again by
      // this line, so the handler sees the state from before the click. ToggleBar depends on that.
      action->setChecked(!action->isChecked());
    }
    handler(action);
  });
}

// The menu owns the returned action. An item shows a check mark only if it was made checkable
// here.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption, bool checkable = false) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QLatin1String(name));
  action->setCheckable(checkable);
  return action;
}

QAction* AddSeparator(QMenu* menu, const char* name) {
  QAction* action = menu->addSeparator();
  action->setObjectName(QLatin1String(name));
  return action;
}

QFrame* MakePanel(const char* name, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  return panel;
}

// The handle width is given in design units and scaled here, so callers pass the unscaled number.
QSplitter* MakeSplitter(const char* name, Qt::Orientation orientation, int designWidth,
                        QWidget* parent) {
  auto* splitter = new QSplitter(orientation, parent);
  splitter->setObjectName(QLatin1String(name));
  splitter->setHandleWidth(Scaled(designWidth));
  // A drag stops at a child's minimum size instead of hiding the child, so neither side of a
  // splitter can be dragged out of sight.
  splitter->setChildrenCollapsible(false);
  // The children are resized during the drag, and the splitterMoved handlers in BuildPanes follow
  // it as it goes.
  splitter->setOpaqueResize(true);
  return splitter;
}

}  // namespace

// The platform and the message box service are kept by reference and must outlive the window. The
// design is built first because the watches and the settings act on its controls.
TfrmMain::TfrmMain(Platform& platform, MessageBoxService& messageBoxes, QWidget* parent)
    : QMainWindow(parent),
      ImageList3(MarkImageList(16)),
      ImageList4(MarkImageList(32)),
      ImageList5(ViewStyleImageList()),
      FontDialog1(RunFontDialog),
      platform_(platform),
      messageBoxes_(messageBoxes),
      treeItems1_([&platform](const std::string& text) { return platform.CollationKey(text); }),
      treeItems2_([&platform](const std::string& text) { return platform.CollationKey(text); }) {
  frmMain = this;
  BuildDesign();
  backgroundRefill_ = std::make_unique<BackgroundRefill>();
  // Whatever replaces a list's entries first stops a reading that matches against them, and
  // drops the folder comparisons made for the entries that go.
  for (ListItems* items : {&listItems1_, &listItems2_})
    items->SetBeforeReplace([this] {
      // Both lists share this hook: replacing the entries of either one ends the work for the
      // pair, since matching and comparing use the two lists together.
      StopBackgroundReading();
      CancelFolderSteps();
    });
  // SetPanelFolder uses the pane watch without a null check, so it has to exist before any tree
  // node can be selected.
  paneWatch_ = new PaneWatch(
      platform_.CreateFolderWatch(), [this] { return Busy(); }, [this] { ReadListsInBackground(); }, this);
  mountWatch_ = platform_.CreateMountWatch();
  // A negative descriptor means there is nothing to wait on; the window then gets no notice of
  // mount changes from here.
  if (const int fd = mountWatch_->WaitDescriptor(); fd >= 0) {
    // Qt's Exception type waits for priority events and Read for ordinary readable data, so the
    // type has to match the way this descriptor wakes.
    auto* notifier = new QSocketNotifier(
        fd, mountWatch_->WakesByPriority() ? QSocketNotifier::Exception : QSocketNotifier::Read,
        this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { MountsChanged(); });
  }
  drivesRetry_ = new QTimer(this);
  // FollowDrives starts the timer again itself while the window stays busy, so it falls silent
  // once the change has been dealt with.
  drivesRetry_->setSingleShot(true);
  drivesRetry_->setInterval(PaneWatch::kBusyRetryMs);
  connect(drivesRetry_, &QTimer::timeout, this, [this] { FollowDrives(); });
  // The direct connection sets the flag before the request returns, and so before the Quit event
  // that eventFilter checks it against.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { SessionEnding(); },
          Qt::DirectConnection);
  // Installed on the application rather than on the window, because the filter needs the
  // application's Quit event and the Expose event of the native window.
  qApp->installEventFilter(this);
  FPath1.clear();
  FPath2.clear();
  try {
    LoadSettings();
  } catch (...) {
    // A constructor that throws runs no destructor of its own class, so ~TfrmMain cannot clear the
    // pointer; it would be left pointing at a destroyed window.
    if (frmMain == this) frmMain = nullptr;
    throw;
  }
}

TfrmMain::~TfrmMain() {
  // The comparison threads end first, while the lists and views they report to still exist.
  stepWork_.reset();
  backgroundRefill_->Stop();
  // The watch is also a child of the window, but QObject would delete it only after the members
  // are gone, and its callbacks use them.
  delete paneWatch_;
  // The views' models follow the nodes and entries held here; they go first.
  delete takeCentralWidget();
  // Another window may have taken the pointer since, so only this window's own value is cleared.
  if (frmMain == this) frmMain = nullptr;
}

// --- the design ------------------------------------------------------------------------------

void TfrmMain::BuildDesign() {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Tandrel"));
  setWindowIcon(PictureIcon(Picture::Handshake));
  setFont(DesignFont());
  // The designed place and size are those of the outer frame, caption included.
  SetNormalOuter(QRect(Scaled(0), Scaled(-1), Scaled(735), Scaled(486)));
  setEnabled(false);  // the expansion guard is on until the creation event ends
  BuildMenus();
  BuildToolBar();
  BuildPanes();
  // The status panels must exist before the first resize event, because FormResize sets the width
  // of panel 0 through its pointer.
  BuildStatusBar();
  BuildKeysAndNames();
  BuildFolderSteps();
  BuildAlignment();
  BuildFolderDrops();
}

// Items are wired through BindClick, which passes the clicked item as the sender. Handlers shared
// by several items rely on that to tell them apart.
void TfrmMain::BuildMenus() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // The menu bar keeps the desktop's menu font whatever font the window's panes take.
  QFont menuFont = QApplication::font(MainMenu1);
  // A font with every property marked as set inherits nothing, so a later setFont on the window
  // leaves the menu bar as it is.
  menuFont.setResolveMask(QFont::AllPropertiesResolved);
  MainMenu1->setFont(menuFont);

  M_F_File = MainMenu1->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  M_F_File->setObjectName(QStringLiteral("M_F_File"));
  // The program's own, in a group of their own above the last item.
  M_F_Align = AddItem(M_F_File, "M_F_Align", QStringLiteral("フォルダの中身を揃える(&A)..."));
  M_F_Undo = AddItem(M_F_File, "M_F_Undo", QStringLiteral("直前の揃えを元に戻す(&U)"));
  M_F_Forget = AddItem(M_F_File, "M_F_Forget", QStringLiteral("前回の揃えの記録を消す(&M)..."));
  M_F_001 = AddSeparator(M_F_File, "M_F_001");
  M_F_Exit = AddItem(M_F_File, "M_F_Exit", QStringLiteral("終了(&X)"));

  M_V_View = MainMenu1->addMenu(QStringLiteral("表示(&V)"));
  M_V_View->setObjectName(QStringLiteral("M_V_View"));
  M_V_ToolBar = AddItem(M_V_View, "M_V_ToolBar", QStringLiteral("ツールバー"), true);
  M_V_StatusBar = AddItem(M_V_View, "M_V_StatusBar", QStringLiteral("ステータスバー"), true);
  M_V_003 = AddSeparator(M_V_View, "M_V_003");
  M_V_Font = AddItem(M_V_View, "M_V_Font", QStringLiteral("ﾌｫﾝﾄ(&F)..."));
  M_V_001 = AddSeparator(M_V_View, "M_V_001");
  M_V_SmallIcon1 = AddItem(M_V_View, "M_V_SmallIcon1", QStringLiteral("上段-小さいアイコン"), true);
  M_V_BigIcon1 = AddItem(M_V_View, "M_V_BigIcon1", QStringLiteral("上段-大きいアイコン"), true);
  M_V_List1 = AddItem(M_V_View, "M_V_List1", QStringLiteral("上段-一覧"), true);
  M_V_Detail1 = AddItem(M_V_View, "M_V_Detail1", QStringLiteral("上段-詳細"), true);
  M_V_002 = AddSeparator(M_V_View, "M_V_002");
  M_V_SmallIcon2 = AddItem(M_V_View, "M_V_SmallIcon2", QStringLiteral("下段-小さいアイコン"), true);
  M_V_BigIcon2 = AddItem(M_V_View, "M_V_BigIcon2", QStringLiteral("下段-大きいアイコン"), true);
  M_V_List2 = AddItem(M_V_View, "M_V_List2", QStringLiteral("下段-一覧"), true);
  M_V_Detail2 = AddItem(M_V_View, "M_V_Detail2", QStringLiteral("下段-詳細"), true);
  M_V_004 = AddSeparator(M_V_View, "M_V_004");
  M_V_Exclude = AddItem(M_V_View, "M_V_Exclude", QStringLiteral("除外の設定(&E)..."));

  M_H_Help = MainMenu1->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
  M_H_Help->setObjectName(QStringLiteral("M_H_Help"));
  M_H_About = AddItem(M_H_Help, "M_H_About", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)..."));

  BindClick(M_F_Exit, [this](QObject* s) { M_F_ExitClick(s); });
  BindClick(M_H_About, [this](QObject* s) { M_H_AboutClick(s); });
  BindClick(M_V_ToolBar, [this](QObject* s) { M_V_ToolBarClick(s); });
  BindClick(M_V_StatusBar, [this](QObject* s) { M_V_StatusBarClick(s); });
  BindClick(M_V_Font, [this](QObject* s) { M_V_FontClick(s); });
  BindClick(M_V_Exclude, [this](QObject* s) { M_V_ExcludeClick(s); });

  // A key of the window, not of a menu: the menus' items keep having no shortcut keys.
  RefreshLists = new QShortcut(QKeySequence(Qt::Key_F5), this);
  RefreshLists->setObjectName(QStringLiteral("RefreshLists"));
  RefreshLists->setContext(Qt::WindowShortcut);
  connect(RefreshLists, &QShortcut::activated, this, [this] { ReadListsInBackground(); });
  // One handler serves the four styles of a pane and finds the wanted one by comparing the sender
  // with the rows of UpperRows or LowerRows.
  for (QAction* item : {M_V_SmallIcon1, M_V_BigIcon1, M_V_List1, M_V_Detail1})
    BindClick(item, [this](QObject* s) { M_V_01Click(s); });
  for (QAction* item : {M_V_SmallIcon2, M_V_BigIcon2, M_V_List2, M_V_Detail2})
    BindClick(item, [this](QObject* s) { M_V_02Click(s); });

  // The context menu of the file lists; the lists' mouse-down handlers show it.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  M_P_Compare = AddItem(PopupMenu1, "M_P_Compare", QStringLiteral("比較..."));
  M_P_001 = AddSeparator(PopupMenu1, "M_P_001");
  M_P_CopyTo = AddItem(PopupMenu1, "M_P_CopyTo", QStringLiteral("相手にコピー"));
  M_P_CopyFrom = AddItem(PopupMenu1, "M_P_CopyFrom", QStringLiteral("相手からコピー"));
  M_P_002 = AddSeparator(PopupMenu1, "M_P_002");
  M_P_CopyTo2 = AddItem(PopupMenu1, "M_P_CopyTo2", QStringLiteral("ごみ箱に移動後，相手にコピー"));
  M_P_CopyFrom2 =
      AddItem(PopupMenu1, "M_P_CopyFrom2", QStringLiteral("ごみ箱に移動後，相手からコピー"));
  // The copy commands share one handler as well, which learns from the sender both the direction
  // and whether the trash is used.
  for (QAction* item : {M_P_CopyTo, M_P_CopyFrom, M_P_CopyTo2, M_P_CopyFrom2})
    BindClick(item, [this](QObject* s) { M_P_CopyProc(s); });
  BindClick(M_P_Compare, [this](QObject* s) { M_P_CompareClick(s); });
}

// Each view-style button has a View menu item of the same meaning. Both lead to the same handler,
// which keeps the two in agreement.
void TfrmMain::BuildToolBar() {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setFixedHeight(Scaled(35));
  addToolBar(Qt::TopToolBarArea, ToolBar1);

  // An empty widget of fixed width keeps the designed gap exactly, whatever the desktop style
  // would draw for a separator.
  auto separator = [this](const char* name, int designWidth) {
    auto* gap = new QWidget(ToolBar1);
    gap->setObjectName(QLatin1String(name));
    gap->setFixedWidth(Scaled(designWidth));
    ToolBar1->addWidget(gap);
    return gap;
  };
  auto button = [this](const char* name, int image, const char* hint, bool checkButton) {
    auto* b = new ViewStyleButton(ToolBar1);
    b->setObjectName(QLatin1String(name));
    b->setIcon(ImageList5.Icon(image));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(QString::fromUtf8(hint));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Clicking a button leaves the keyboard focus in the tree or list that had it.
    b->setFocusPolicy(Qt::NoFocus);
    // Every view-style button can be shown down; a check button also flips itself when
    // clicked, before its handler decides which button of the pane stays down.
    b->setCheckable(true);
    // Read back below, when the clicks are connected, to decide whether Qt's own flip has to be
    // undone.
    b->setProperty("checkButton", checkButton);
    b->setFixedSize(Scaled(23), Scaled(27));
    ToolBar1->addWidget(b);
    return b;
  };
  ToolButton1 = separator("ToolButton1", 21);
  ToolButton2 = button("ToolButton2", 0, "上段-小さいアイコン", true);
  ToolButton3 = button("ToolButton3", 1, "上段-大きいアイコン", true);
  ToolButton4 = button("ToolButton4", 2, "上段-一覧", true);
  ToolButton5 = button("ToolButton5", 3, "上段-詳細", false);
  ToolButton6 = separator("ToolButton6", 28);
  ToolButton7 = button("ToolButton7", 4, "下段-小さいアイコン", false);
  ToolButton8 = button("ToolButton8", 5, "下段-大きいアイコン", false);
  ToolButton9 = button("ToolButton9", 6, "下段-一覧", false);
  ToolButton10 = button("ToolButton10", 7, "下段-詳細", false);

  for (QToolButton* b : {ToolButton2, ToolButton3, ToolButton4, ToolButton5}) {
    if (!b->property("checkButton").toBool()) {
      // A plain button does not flip itself; only its handler shows it down.
      connect(b, &QToolButton::clicked, this, [b] {
        const QSignalBlocker block(b);
        b->setChecked(!b->isChecked());
      });
    }
    // Qt runs slots in the order they were connected, so for a plain button the flip is undone
    // before this handler sets the final state.
    connect(b, &QToolButton::clicked, this, [this, b] { M_V_01Click(b); });
  }
  // The four lower buttons were all made with checkButton false, so the flip is undone for each
  // without asking the property.
  for (QToolButton* b : {ToolButton7, ToolButton8, ToolButton9, ToolButton10}) {
    connect(b, &QToolButton::clicked, this, [b] {
      const QSignalBlocker block(b);
      b->setChecked(!b->isChecked());
    });
    connect(b, &QToolButton::clicked, this, [this, b] { M_V_02Click(b); });
  }
}

// The vertical Splitter1 holds Panel1 above Panel2, and each panel holds a horizontal splitter
// with a tree on the left and a list on the right. The node and entry stores are members of the
// window; the views only show them.
void TfrmMain::BuildPanes() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("ClientArea"));
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Splitter1 = MakeSplitter("Splitter1", Qt::Vertical, 4, central);
  layout->addWidget(Splitter1);
  Panel1 = MakePanel("Panel1", Splitter1);
  Panel2 = MakePanel("Panel2", Splitter1);
  Splitter1->addWidget(Panel1);
  Splitter1->addWidget(Panel2);
  // With stretch 0 against 1, extra height goes to the lower pane while the upper one keeps its
  // height. The trees keep their widths against the lists in the same way below.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);

  Splitter2 = MakeSplitter("Splitter2", Qt::Horizontal, 5, Panel1);
  Splitter3 = MakeSplitter("Splitter3", Qt::Horizontal, 5, Panel2);
  for (QFrame* panel : {Panel1, Panel2}) {
    auto* inner = new QHBoxLayout(panel);
    inner->setContentsMargins(0, 0, 0, 0);  // the bevel keeps the children one pixel inside
    inner->setSpacing(0);
    inner->addWidget(panel == Panel1 ? Splitter2 : Splitter3);
  }

  // Made in the keyboard's tab order: upper tree, upper list, lower list, lower tree.
  TreeView1 = new TTreeView(Splitter2);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->SetNodeModel(new TreeNodesModel(platform_, treeItems1_, ImageList1, TreeView1));
  ListView1 = new TListView(platform_, listItems1_, ImageList3, ImageList4, Splitter2);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView2 = new TListView(platform_, listItems2_, ImageList3, ImageList4, Splitter3);
  ListView2->setObjectName(QStringLiteral("ListView2"));
  TreeView2 = new TTreeView(Splitter3);
  TreeView2->setObjectName(QStringLiteral("TreeView2"));
  TreeView2->SetNodeModel(new TreeNodesModel(platform_, treeItems2_, ImageList2, TreeView2));

  Splitter2->addWidget(TreeView1);
  Splitter2->addWidget(ListView1);
  // A splitter takes in children as they are made, and the lower list was made before its tree.
  // Adding tree and then list again puts the tree on the left without touching the tab order.
  Splitter3->addWidget(TreeView2);
  Splitter3->addWidget(ListView2);
  for (QSplitter* s : {Splitter2, Splitter3}) {
    s->setStretchFactor(0, 0);
    s->setStretchFactor(1, 1);
  }
  setCentralWidget(central);

  // The designed large-icon style; the creation event switches both lists to small icons.
  ListView1->SetViewStyle(vsIcon);
  ListView2->SetViewStyle(vsIcon);

  SetPanel1Height(Scaled(200));
  SetTreeWidth1(Scaled(137));
  SetTreeWidth2(Scaled(137));
  // This signal comes from dragging and not from setSizes, so the setters store the remembered
  // sizes themselves and these three connections cover the user's drags.
  connect(Splitter1, &QSplitter::splitterMoved, this,
          [this] { panel1Height_ = Splitter1->sizes().value(0); });
  connect(Splitter2, &QSplitter::splitterMoved, this,
          [this] { treeWidth1_ = Splitter2->sizes().value(0); });
  connect(Splitter3, &QSplitter::splitterMoved, this,
          [this] { treeWidth2_ = Splitter3->sizes().value(0); });

  // The callbacks name the view as sender, which is how the shared tree handlers know the pane.
  treeItems1_.SetOnChange([this](TTreeNode* node) { TreeViewChange(TreeView1, node); });
  treeItems2_.SetOnChange([this](TTreeNode* node) { TreeViewChange(TreeView2, node); });
  treeItems1_.SetOnExpanding(
      [this](TTreeNode* node) { return TreeViewExpanding(TreeView1, node, true); });
  treeItems2_.SetOnExpanding(
      [this](TTreeNode* node) { return TreeViewExpanding(TreeView2, node, true); });

  ListView1->SetOnMouseDown([this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    ListView1MouseDown(ListView1, b, m, x, y);
  });
  ListView2->SetOnMouseDown([this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    ListView2MouseDown(ListView2, b, m, x, y);
  });
  // Ctrl with the double click walks both panes.
  for (TListView* list : {ListView1, ListView2})
    list->SetOnDblClick([this, list] {
      if (list->DblClickModifiers() & Qt::ControlModifier)
        ListViewDblClickBoth(list);
      else
        ListViewDblClick(list);
    });
}

void TfrmMain::BuildStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFixedHeight(Scaled(26));
  setStatusBar(StatusBar1);
  // The panel index is the pane: 0 for the upper folder and 1 for the lower, as in panelFolders_.
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    auto* panel = new StatusPanelLabel(StatusBar1);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without this a folder named like <b>x</b> could be taken for rich text and lose part of its
    // name on the screen.
    panel->setTextFormat(Qt::PlainText);
    panels_[i] = panel;
  }
  // The second panel ignores the width of its text and, with stretch 1, takes what panel 0 leaves
  // free.
  panels_[1]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  SetPanel0Width(Scaled(100));
  StatusBar1->addWidget(panels_[0], 0);
  StatusBar1->addWidget(panels_[1], 1);
}

// --- pane sizes ------------------------------------------------------------------------------

namespace {

// Gives the first child `size` and the second the rest of the present total. Sizes {100, 300} with
// 137 become {137, 263}; with 500 they become {500, 1}, as the second size is kept at 1 or more. A
// total of 0 gives {size, 1}.
void SetFirstSize(QSplitter* splitter, int size) {
  const QList<int> sizes = splitter->sizes();
  int total = 0;
  for (int s : sizes) total += s;
  splitter->setSizes({size, std::max(1, total - size)});
}

}  // namespace

// Before the window is shown, the panel has no real height yet, so the value last set or dragged
// is returned. TreeWidth1 and TreeWidth2 do the same.
int TfrmMain::Panel1Height() const { return Panel1->isVisible() ? Panel1->height() : panel1Height_; }

// Remembers the height as asked for; the splitter may give the panel a different one to respect
// minimum sizes.
void TfrmMain::SetPanel1Height(int height) {
  panel1Height_ = height;
  SetFirstSize(Splitter1, height);
}

int TfrmMain::TreeWidth1() const {
  return TreeView1->isVisible() ? TreeView1->width() : treeWidth1_;
}

void TfrmMain::SetTreeWidth1(int width) {
  treeWidth1_ = width;
  SetFirstSize(Splitter2, width);
}

int TfrmMain::TreeWidth2() const {
  return TreeView2->isVisible() ? TreeView2->width() : treeWidth2_;
}

void TfrmMain::SetTreeWidth2(int width) {
  treeWidth2_ = width;
  SetFirstSize(Splitter3, width);
}

// --- placement (MainFrmPlacement.cpp) -------------------------------------------------------

void TfrmMain::ApplySettings(const LoadedSettings& loaded) {
  // Apart from the two folders and the exclusions, a value that was not stored leaves the designed
  // one in force.
  FPath1 = loaded.Path1;
  FPath2 = loaded.Path2;
  QFont f = font();
  // Size and face are changed on one copy, so the window takes the new font in a single step.
  if (loaded.FontSize) f.setPointSize(*loaded.FontSize);
  if (loaded.FontName && !loaded.FontName->empty())
    f.setFamily(QString::fromStdString(*loaded.FontName));
  if (loaded.FontSize || loaded.FontName) setFont(f);
  // The placement comes before the pane sizes, so that these are set on the window at its stored
  // size.
  if (loaded.Placement) ApplyPlacement(*loaded.Placement);
  if (loaded.Height1) SetPanel1Height(*loaded.Height1);
  if (loaded.Width1) SetTreeWidth1(*loaded.Width1);
  if (loaded.Width2) SetTreeWidth2(*loaded.Width2);
  exclude_ = loaded.Exclude;
  // Both numbers are needed; with one missing, previewSize_ stays invalid and Snapshot writes
  // neither.
  if (loaded.PreviewWidth && loaded.PreviewHeight)
    previewSize_ = QSize(*loaded.PreviewWidth, *loaded.PreviewHeight);
}

// Gathers the state to be saved from the live controls, so it has to run while they still exist.
SettingsSnapshot TfrmMain::Snapshot() const {
  SettingsSnapshot state;
  state.Placement = GetPlacement();
  // A window closed while minimised is recorded as shown, so the next start does not open it
  // minimised.
  if (state.Placement.showCmd == SW_MINIMIZE) state.Placement.showCmd = SW_SHOW;
  state.Height1 = Panel1Height();
  state.Width1 = TreeWidth1();
  state.Width2 = TreeWidth2();
  state.FontSize = font().pointSize();
  state.FontName = font().family().toStdString();
  // Taken from the panels and not from FPath1, which holds only the folder to open at the start.
  state.Path1 = PanelFolder(0);
  state.Path2 = PanelFolder(1);
  state.Exclude = exclude_;
  if (previewSize_.isValid()) {
    state.PreviewWidth = previewSize_.width();
    state.PreviewHeight = previewSize_.height();
  }
  return state;
}

// Has an effect only before FormCreate, which reads these members when it builds the trees. An
// empty name leaves that pane's stored folder and its descent attributes alone.
void TfrmMain::OpenGivenFolders(const std::string& upper, const std::string& lower) {
  if (!upper.empty()) {
    FPath1 = upper;
    descentAttributes_[0] = kExpansionAttributes;
  }
  if (!lower.empty()) {
    FPath2 = lower;
    descentAttributes_[1] = kExpansionAttributes;
  }
}

// --- status panels ---------------------------------------------------------------------------

std::string TfrmMain::PanelFolder(int panel) const {
  return panelFolders_[static_cast<std::size_t>(panel)];
}

void TfrmMain::SetPanelFolder(int panel, const std::string& folder) {
  const auto i = static_cast<std::size_t>(panel);
  // The folder is kept apart from its display text, because PanelFolder and the saved settings
  // need the program's own bytes.
  panelFolders_[i] = folder;
  const QString text = QString::fromStdString(platform_.DisplayText(folder));
  panels_[i]->setText(text);
  // The panel's name says which pane it is; a screen reader reads the folder as its description.
  panels_[i]->setAccessibleDescription(text);
  // The watch is given both folders each time, whichever of them changed.
  paneWatch_->Watch({panelFolders_[0], panelFolders_[1]});
}

QString TfrmMain::PanelText(int panel) const {
  return panels_[static_cast<std::size_t>(panel)]->text();
}

int TfrmMain::PanelWidth(int panel) const {
  return panels_[static_cast<std::size_t>(panel)]->width();
}

// --- the guard and the focus -----------------------------------------------------------------

QWidget* TfrmMain::ActiveControl() const {
  QWidget* focus = QApplication::focusWidget();
  // With no focus in the application, or with it in another window such as a dialog, the window's
  // own record of its last focused child is used instead.
  if (!focus || focus->window() != this) focus = focusWidget();
  // The focus may sit on a child inside a tree or list, so the walk goes up the parents until it
  // meets a pane control or the window. Without a match the focused widget itself is returned,
  // which may be null.
  for (QWidget* w = focus; w; w = w->parentWidget()) {
    if (w == ListView1 || w == ListView2 || w == TreeView1 || w == TreeView2) return w;
    if (w == this) break;
  }
  return focus;
}

void TfrmMain::SetEnabled(bool enabled) {
  if (!enabled) {
    // Disabling takes the focus away, so it is noted first. A second call while already disabled
    // keeps the control noted by the first.
    if (isEnabled()) focusBeforeGuard_ = ActiveControl();
    setEnabled(false);
    return;
  }
  setEnabled(true);
  // A disabled control cannot take the focus, so this follows the enabling. The pointer is a
  // QPointer and reads as null if the control was destroyed meanwhile.
  if (focusBeforeGuard_ && focusBeforeGuard_->isVisible())
    focusBeforeGuard_->setFocus(Qt::OtherFocusReason);
  focusBeforeGuard_ = nullptr;
}

// --- handlers --------------------------------------------------------------------------------

void TfrmMain::M_F_ExitClick(QObject*) { close(); }

void TfrmMain::M_H_AboutClick(QObject*) {
  if (frmAbout) frmAbout->exec();
}

// Must run once after the constructor, which leaves the window disabled; the last step enables it.
void TfrmMain::FormCreate(QObject*) {
  BuildDriveTree(TreeView1->Items(), ImageList1, FPath1, descentAttributes_[0]);
  BuildDriveTree(TreeView2->Items(), ImageList2, FPath2, descentAttributes_[1]);
  TreeView1->Items().AlphaSort();
  TreeView2->Items().AlphaSort();
  SetPanel0Width(frameGeometry().width() / 2);
  for (QAction* item : {M_V_ToolBar, M_V_StatusBar, M_V_SmallIcon1, M_V_SmallIcon2})
    item->setChecked(true);
  // Setting checks in code sends no click, so the style handlers do not run here. The styles are
  // set directly and must match the items and buttons checked around them.
  ListView1->SetViewStyle(vsSmallIcon);
  ListView2->SetViewStyle(vsSmallIcon);
  ToolButton2->setChecked(true);
  ToolButton7->setChecked(true);
  // Starts each tree's record of its drives, which FollowDrives passes on with that tree.
  shownDrives_[0] = shownDrives_[1] = PresentDrives(platform_);
  SetEnabled(true);
}

void TfrmMain::MountsChanged() {
  if (!mountWatch_->TakeChanges()) return;
  // The flag outlives this call: if the window is busy, the retry timer finds it still set.
  drivesPending_ = true;
  FollowDrives();
}

// Reached from MountsChanged and from the retry timer. Several changes during a busy spell share
// one flag and are handled together.
void TfrmMain::FollowDrives() {
  if (!drivesPending_) return;
  // A command, a menu or a dialog may hold paths and nodes of the drives: they change after it.
  if (closed_) return;
  if (Busy()) {
    drivesRetry_->start();
    return;
  }
  drivesPending_ = false;
  // The background comparisons of folders read drive paths on threads of their own: they end
  // before the drive table changes under them.
  CancelFolderSteps();
  // Cancelling drops the work; destroying the object also waits for its threads to end. StepWork
  // returns null from here until new work is made.
  stepWork_.reset();
  if (!platform_.RefreshDrives()) return;
  // The trees follow the drive table before the lists are read again.
  FollowDriveList(platform_, TreeView1->Items(), ImageList1, shownDrives_[0]);
  FollowDriveList(platform_, TreeView2->Items(), ImageList2, shownDrives_[1]);
  ReadListsAgain();
}

// A window can receive more than one close event; the flag keeps the settings from being written
// twice and stops FollowDrives from acting after the close.
void TfrmMain::FormClose(QObject*) {
  if (closed_) return;
  closed_ = true;
  SaveSettings();
}

// Only notes the request. If a Quit event follows, eventFilter sets sessionEnded_, and closeEvent
// then skips FormClose and with it the saving. If none follows, a later ordinary close saves as
// usual.
void TfrmMain::SessionEnding() { sessionEnding_ = true; }

// Sees the events of the application's objects, acts on two of them and passes each on to the base
// class. windowHandle() is null until the native window exists, and no watched object matches it
// then.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  // A session that really ends quits the application after its request for the data; a
  // log-off that is cancelled, or a checkpoint, never does.
  if (watched == qApp && event->type() == QEvent::Quit && sessionEnding_ && !closed_)
    sessionEnded_ = true;
  // The window shows on the screen: its frame is known now.
  if (watched == windowHandle() && event->type() == QEvent::Expose) FollowNormalOuter(true);
  return QMainWindow::eventFilter(watched, event);
}

// Half of the outer width, rounded down: a frame 735 wide gives panel 0 a width of 367.
void TfrmMain::FormResize(QObject*) { SetPanel0Width(frameGeometry().width() / 2); }

void TfrmMain::SetPanel0Width(int width) {
  // The cast holds because BuildStatusBar makes each panel a StatusPanelLabel.
  static_cast<StatusPanelLabel*>(panels_[0])->SetWidth(width);
}

// Any sender other than TreeView1 counts as the lower tree, so callers must pass the view itself.
void TfrmMain::TreeViewChange(QObject* Sender, TTreeNode* Node) {
  const std::string path = GetNodePath(Node);
  const bool upper = Sender == TreeView1;
  TListView* list = upper ? ListView1 : ListView2;
  // The user's style is noted before the switch to the report style and put back after the
  // filling, so the checked menu item and button stay true.
  const TViewStyle style = list->ViewStyle();
  list->SetViewStyle(vsReport);
  // The folder is handed to the watch before it is read, so that a change during the reading can
  // be heard.
  SetPanelFolder(upper ? 0 : 1, path);
  FillFileList(list->Items(), path);
  list->SetViewStyle(style);
  // A mark depends on the namesake in the other list, so both lists are marked again although only
  // one was refilled.
  MarkListPair(ListView1->Items(), ListView2->Items());
}

namespace {

// A checked item hides its bar and loses the check; an unchecked one shows it and gains it.
void ToggleBar(QAction* item, QWidget* bar) {
  // The item's check decides, not the bar's visibility; it still has its value from before the
  // click because BindClick restored it.
  const bool show = !item->isChecked();
  bar->setVisible(show);
  item->setChecked(show);
}

}  // namespace

void TfrmMain::M_V_ToolBarClick(QObject*) { ToggleBar(M_V_ToolBar, ToolBar1); }

void TfrmMain::M_V_StatusBarClick(QObject*) { ToggleBar(M_V_StatusBar, StatusBar1); }

void TfrmMain::M_V_FontClick(QObject*) {
  QFont dialogFont = font();
  if (FontDialog1) {
    // On cancel, or with no dialog function set, dialogFont stays equal to the window's font and
    // the comparison below finds nothing to do.
    if (std::optional<QFont> chosen = FontDialog1(dialogFont, this)) dialogFont = *chosen;
  }
  // Only a new face or a new size is taken; a change of style alone is not.
  if (dialogFont.family() != font().family() || dialogFont.pointSize() != font().pointSize()) {
    setFont(dialogFont);
    // The result window does not take its font from this window, so its text is set separately.
    if (frmFC) frmFC->RichEdit1->setFont(dialogFont);
  }
}

// Each row ties a View menu item and a tool button to the style both stand for, so either can be
// the sender in SetViewStyle.
std::array<TfrmMain::ViewRow, 4> TfrmMain::UpperRows() const {
  return {{{M_V_SmallIcon1, ToolButton2, vsSmallIcon},
           {M_V_BigIcon1, ToolButton3, vsIcon},
           {M_V_List1, ToolButton4, vsList},
           {M_V_Detail1, ToolButton5, vsReport}}};
}

std::array<TfrmMain::ViewRow, 4> TfrmMain::LowerRows() const {
  return {{{M_V_SmallIcon2, ToolButton7, vsSmallIcon},
           {M_V_BigIcon2, ToolButton8, vsIcon},
           {M_V_List2, ToolButton9, vsList},
           {M_V_Detail2, ToolButton10, vsReport}}};
}

// Clears the whole group, then marks the sender's row. A click on ToolButton4 gives ListView1 the
// vsList style, checks M_V_List1 and shows ToolButton4 down. Clicking the style in force marks it
// again. A sender outside the rows leaves the group cleared and the style unchanged.
void TfrmMain::SetViewStyle(const std::array<ViewRow, 4>& rows, TListView* list, QObject* sender) {
  for (const ViewRow& row : rows) row.button->setChecked(false);
  for (const ViewRow& row : rows) row.item->setChecked(false);
  for (const ViewRow& row : rows) {
    if (sender == row.item || sender == row.button) {
      list->SetViewStyle(row.style);
      row.item->setChecked(true);
      row.button->setChecked(true);
      break;
    }
  }
}

void TfrmMain::M_V_01Click(QObject* Sender) { SetViewStyle(UpperRows(), ListView1, Sender); }

void TfrmMain::M_V_02Click(QObject* Sender) { SetViewStyle(LowerRows(), ListView2, Sender); }

// --- window events ---------------------------------------------------------------------------

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Follows the base class, so the outer rectangle is taken after Qt has handled the resize.
  FollowNormalOuter();
  FormResize(this);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  WatchExposure();
}

void TfrmMain::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  FollowNormalOuter();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // After the session has ended the application, the window closes without saving. In every other
  // case FormClose saves, and its own flag covers repeated closes.
  if (!sessionEnded_) FormClose(this);
  event->accept();
}

}  // namespace tandrel
