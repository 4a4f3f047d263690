// SPDX-License-Identifier: GPL-3.0-or-later
// Bringing a pair in step from the window, on real folders through this machine's platform
// layer with the desktop's trash of the test's own: the folder menu of a folder entry, the
// file menu left as it was, the File menu's two commands, the preview (filled, totals, rows
// left out, a conflict's direction, the trash option), the run and its closing box, and Ctrl+Z.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "core/FolderStep.h"
#include "forms/PlanPreview.h"
#include "forms/PlanRunWatch.h"
#include "forms/PlanTableModel.h"
#include "forms/PlanTexts.h"
#include "ops/CopyCommand.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/forms/support/FormsTestSupport.h"
#include "tests/forms/support/GatedPlatform.h"
#include "tests/forms/support/PreviewTestSupport.h"
#include "tests/platform/HostFiles.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

bool HostExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

StepState StateOf(const TListView* list, const std::string& name) {
  const int row = RowNamed(list->Items(), name);
  return row < 0 ? StepState::None : list->Items().Step(static_cast<std::size_t>(row)).State;
}

int MarkOf(const TListView* list, const std::string& name) {
  const TListItem* entry = EntryNamed(list->Items(), name);
  return entry ? entry->ImageIndex : -1;
}

QStringList Names(const QList<QAction*>& actions) {
  QStringList names;
  for (QAction* a : actions) names << a->objectName();
  return names;
}

QStringList Texts(const std::vector<FakeMessageBox::Shown>& shown) {
  QStringList texts;
  for (const auto& box : shown) texts << QString::fromStdString(box.text);
  return texts;
}

// Selects the folder `path` ("C:/up/differs") in a tree, each folder on the way opened.
void SelectTreePath(TTreeView* tree, const QString& path) {
  TreeNodes& nodes = tree->Items();
  TTreeNode* node = nullptr;
  for (const QString& part : path.split(QLatin1Char('/'))) {
    if (node) QVERIFY(nodes.Expand(node));
    node = NodeNamed(nodes, node, part.toStdString());
    QVERIFY2(node, qPrintable(part));
  }
  nodes.Select(node);
}

// The row of the preview's table whose path reads `path`, or -1.
int RowOf(const PlanPreview& preview, const QString& path) {
  const PlanTableModel& model = *preview.Model;
  for (int row = 0; row < model.rowCount(); ++row)
    if (model.index(row, PlanTableModel::kPath).data().toString() == path) return row;
  return -1;
}

// The paths of the preview's rows, sorted here (the plan's own order is the plan's business).
QStringList Paths(const PlanPreview& preview) {
  QStringList paths;
  for (int row = 0; row < preview.Model->rowCount(); ++row)
    paths << preview.Model->index(row, PlanTableModel::kPath).data().toString();
  paths.sort();
  return paths;
}

// This machine's platform, where the lower folder lies on a drive without a trash.
class RemovableLowerPlatform : public PosixPlatform {
 public:
  using PosixPlatform::PosixPlatform;
  unsigned GetDriveTypeOfPath(const std::string& path) override {
    return path.rfind("C:\\low\\", 0) == 0 ? DRIVE_REMOVABLE : PosixPlatform::GetDriveTypeOfPath(path);
  }
};

// This machine's platform, whose comparison searches below one folder wait, once armed, until
// the test lets them go.
class HoldingPlatform : public PosixPlatform {
 public:
  using PosixPlatform::PosixPlatform;
  std::unique_ptr<FileSearch> FindForComparison(const std::string& pattern,
                                                std::uint32_t attr) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!held_.empty() && pattern.rfind(held_, 0) == 0) {
        holding_ = true;
        released_.wait(lock, [&] { return held_.empty(); });
      }
    }
    return PosixPlatform::FindForComparison(pattern, attr);
  }
  void Hold(const std::string& folder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    held_ = folder;
  }
  bool Holding() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return holding_;
  }
  void Release() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      held_.clear();
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::string held_;
  bool holding_ = false;
};

RunReport ReportOf(std::uint32_t down, std::uint32_t up, std::uint32_t folders,
                   std::vector<SkippedItem> skipped, bool cancelled = false) {
  RunReport report;
  report.ToLower = down;
  report.ToUpper = up;
  report.FoldersMade = folders;
  report.Skipped = std::move(skipped);
  report.Cancelled = cancelled;
  return report;
}

}  // namespace

Q_DECLARE_METATYPE(tandrel::RunReport)

class PlanWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void folderMenuOpensOnAFolderEntry();
  void fileMenuIsUnchanged();
  void fileMenuHoldsTheNewGroup();
  void previewOpensAtOnceAndRunsOnlyAComplete();
  void previewFillsTotalsAndLeavesRowsOut();
  void aConflictRunsOnlyWithAPickedDirection();
  void folderMenuPlansOnlyThatFolder();
  void trashOptionOffWhereNoTrash();
  void runSaysTheCountsAndCtrlZUndoes();
  void runSkipsWhatChangedSinceThePlan();
  void aLongRunShowsItsProgressAndCanBeCancelled();
  void closingBoxText_data();
  void closingBoxText();
  void previewIsWorkedByKeyboard();
  void conflictsStandOutAndSizesAreExact();
  void sortingKeepsThePlansOrder();
  void exclusionIsNoticed();
  void previewKeepsItsSize();
  void aCancelledRunTakesAwayTheFoldersItMade();
  void aFolderWithItselfOrInsideIsRefusedWithWhy_data();
  void aFolderWithItselfOrInsideIsRefusedWithWhy();

 private:
  // up\ and low\ on drive C:
  //   differs\f.txt  newer above          same\g.txt  the same on both sides
  //   alone\h.txt    above only           top.txt     newer above
  //   only.txt       below only           clash.txt   same time, other size
  void MakeFolders();
  void Start(std::unique_ptr<PosixPlatform> platform = nullptr);
  // Opens the preview from the File menu and waits until its plan is complete.
  PlanPreview* OpenWholePreview() { return test::OpenWholePreview(*w_); }

  QTemporaryDir home_;
  std::string root_;
  std::unique_ptr<PosixPlatform> platform_;
  FakeMessageBox messages_;
  std::unique_ptr<ProgramWindows> windows_;
  TfrmMain* w_ = nullptr;
};

void PlanWindowTest::initTestCase() {
  // The settings, the trash and the log of the runs live in a home of the test's own.
  QVERIFY(home_.isValid());
  UseHomeOfItsOwn(home_.path());
}

void PlanWindowTest::init() {
  root_ = home_.path().toStdString() + "/drive";
  posixtest::RemoveTree(root_);
  // Each test's pair starts with no memory of an earlier test's run.
  posixtest::RemoveTree(home_.path().toStdString() + "/state/Quorrin/pairs");
  QCOMPARE(::mkdir(root_.c_str(), 0755), 0);
  messages_ = FakeMessageBox{};
  MakeFolders();
}

void PlanWindowTest::cleanup() {
  // A test that failed while searches were held still ends: the threads go with the windows.
  if (auto* holding = dynamic_cast<HoldingPlatform*>(platform_.get())) holding->Release();
  windows_.reset();
  w_ = nullptr;
  platform_.reset();
  posixtest::RemoveTree(root_);
}

void PlanWindowTest::MakeFolders() {
  for (const char* folder : {"up", "low", "up/differs", "low/differs", "up/same", "low/same",
                             "up/alone"})
    QCOMPARE(::mkdir((root_ + "/" + folder).c_str(), 0755), 0);
  QVERIFY(WriteHostFile(root_ + "/up/differs/f.txt", "new f", 1'700'000'000));
  QVERIFY(WriteHostFile(root_ + "/low/differs/f.txt", "old f", 1'600'000'000));
  QVERIFY(WriteHostFile(root_ + "/up/same/g.txt", "g", 1'600'000'000));
  QVERIFY(WriteHostFile(root_ + "/low/same/g.txt", "g", 1'600'000'000));
  QVERIFY(WriteHostFile(root_ + "/up/alone/h.txt", "h!", 1'600'000'000));
  QVERIFY(WriteHostFile(root_ + "/up/top.txt", "new top", 1'700'000'000));
  QVERIFY(WriteHostFile(root_ + "/low/top.txt", "old top", 1'600'000'000));
  QVERIFY(WriteHostFile(root_ + "/low/only.txt", "only below", 1'600'000'000));
  QVERIFY(WriteHostFile(root_ + "/up/clash.txt", "short", 1'650'000'000));
  QVERIFY(WriteHostFile(root_ + "/low/clash.txt", "much longer", 1'650'000'000));
}

void PlanWindowTest::Start(std::unique_ptr<PosixPlatform> platform) {
  platform_ = std::move(platform);
  StartOnRealUpAndLow(root_, platform_, messages_, windows_);
  if (QTest::currentTestFailed()) return;
  w_ = windows_->main.get();
  // The folder states are worked out before the tests look at them.
  QTRY_COMPARE(StateOf(w_->ListView1, "differs"), StepState::DiffersInside);
  QTRY_COMPARE(StateOf(w_->ListView1, "same"), StepState::InStep);
  QTRY_COMPARE(StateOf(w_->ListView1, "alone"), StepState::OnlyHere);
}

void PlanWindowTest::folderMenuOpensOnAFolderEntry() {
  Start();
  if (QTest::currentTestFailed()) return;
  TfrmMain& w = *w_;
  QCOMPARE(w.FolderMenu1->actions().first(), w.M_D_Align);
  QCOMPARE(w.M_D_Align->text(), QStringLiteral("中身を揃える(&A)..."));
  QCOMPARE(w.M_D_Open->text(), QStringLiteral("開く(&O)"));
  QCOMPARE(w.M_D_OpenBoth->text(), QStringLiteral("相手と一緒に開く(&B)"));

  struct Case {
    TListView* list;
    const char* folder;
    bool byKey;
    bool enabled;
  };
  const Case cases[] = {
      {w.ListView1, "differs", false, true},  // differs inside
      {w.ListView2, "differs", true, true},
      {w.ListView1, "same", false, false},    // in step
      {w.ListView1, "same", true, false},
      {w.ListView1, "alone", true, true},     // only here
  };
  for (const Case& c : cases) {
    const QByteArray what = QByteArray(c.folder) + (c.byKey ? " by key" : " by click");
    if (c.byKey) {
      c.list->Items().SetSelected(RowNamed(c.list->Items(), c.folder));
      c.list->CurrentView()->setFocus();
      QTest::keyClick(c.list->CurrentView(), Qt::Key_F10, Qt::ShiftModifier);
    } else {
      RightClickEntry(c.list, c.folder);
    }
    QTRY_VERIFY2(w.FolderMenu1->isVisible(), what.constData());
    QVERIFY2(!w.PopupMenu1->isVisible(), what.constData());
    QCOMPARE(w.M_D_Align->isEnabled(), c.enabled);
    w.FolderMenu1->hide();
  }
  // The Menu key, too.
  w.ListView1->Items().SetSelected(RowNamed(w.ListView1->Items(), "differs"));
  QTest::keyClick(w.ListView1->CurrentView(), Qt::Key_Menu);
  QTRY_VERIFY(w.FolderMenu1->isVisible());
  w.FolderMenu1->hide();
}

void PlanWindowTest::fileMenuIsUnchanged() {
  Start();
  if (QTest::currentTestFailed()) return;
  TfrmMain& w = *w_;
  QCOMPARE(Names(w.PopupMenu1->actions()),
           (QStringList{"M_P_Compare", "M_P_001", "M_P_CopyTo", "M_P_CopyFrom", "M_P_002",
                        "M_P_CopyTo2", "M_P_CopyFrom2"}));
  QStringList texts;
  for (QAction* a : w.PopupMenu1->actions()) texts << a->text();
  QCOMPARE(texts, (QStringList{"比較...", "", "相手にコピー", "相手からコピー", "",
                               "ごみ箱に移動後，相手にコピー", "ごみ箱に移動後，相手からコピー"}));
  // Enabled as the file's mark allows: all with a namesake, only "copy to" without one.
  struct Case {
    TListView* list;
    const char* file;
    Enabled enabled;
  };
  for (const Case& c : {Case{w.ListView1, "top.txt", kAll}, Case{w.ListView2, "only.txt", kOnlyCopyTo}}) {
    RightClickEntry(c.list, c.file);
    QTRY_VERIFY(w.PopupMenu1->isVisible());
    QVERIFY(!w.FolderMenu1->isVisible());
    QCOMPARE(EnabledCommands(w), c.enabled);
    w.PopupMenu1->hide();
  }
}

void PlanWindowTest::fileMenuHoldsTheNewGroup() {
  Start();
  if (QTest::currentTestFailed()) return;
  TfrmMain& w = *w_;
  QCOMPARE(Names(w.M_F_File->actions()),
           (QStringList{"M_F_Align", "M_F_Undo", "M_F_Forget", "M_F_001", "M_F_Exit"}));
  QCOMPARE(w.M_F_Align->text(), QStringLiteral("フォルダの中身を揃える(&A)..."));
  QCOMPARE(w.M_F_Undo->text(), QStringLiteral("直前の揃えを元に戻す(&U)"));
  QCOMPARE(w.M_F_Forget->text(), QStringLiteral("前回の揃えの記録を消す(&M)..."));
  QVERIFY(w.M_F_001->isSeparator());
  QCOMPARE(w.M_F_Exit->text(), QStringLiteral("終了(&X)"));
  // Nothing to undo yet: neither the item nor Ctrl+Z.
  QVERIFY(!w.M_F_Undo->isEnabled());
  QVERIFY(!w.UndoAlignment->isEnabled());
  QCOMPARE(w.UndoAlignment->key(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  // The menu shows Ctrl+Z beside its item; no other item has a key.
  QCOMPARE(w.M_F_Undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  QCOMPARE(w.M_F_Undo->shortcutContext(), Qt::WidgetShortcut);
  for (QAction* a : w.M_F_File->actions())
    if (a != w.M_F_Undo) QVERIFY(a->shortcut().isEmpty());
}

// The preview shows while the plan is being worked out; 実行 waits for the whole plan.
void PlanWindowTest::previewOpensAtOnceAndRunsOnlyAComplete() {
  auto holding = std::make_unique<HoldingPlatform>(
      std::vector<DriveEntry>{DriveEntry{'C', root_, DRIVE_FIXED}});
  HoldingPlatform* held = holding.get();
  Start(std::move(holding));
  if (QTest::currentTestFailed()) return;
  held->Hold("C:\\up\\differs\\");
  w_->M_F_Align->trigger();
  auto* preview = qobject_cast<PlanPreview*>(w_->PlanPreviewWindow());
  QVERIFY(preview);
  QTRY_VERIFY(held->Holding());
  QVERIFY(preview->isVisible());
  QVERIFY(!preview->Complete());
  QVERIFY(!preview->RunButton->isEnabled());
  QVERIFY(preview->Status->text().startsWith(QStringLiteral("計画を作っています")));
  // Enter presses nothing while the plan is incomplete.
  QTest::keyClick(preview, Qt::Key_Return);
  QVERIFY(preview->isVisible());
  held->Release();
  QTRY_VERIFY(preview->Complete());
  QVERIFY(preview->RunButton->isEnabled());
  QCOMPARE(preview->Status->text(), QStringLiteral("計画ができました（6 項目）．"));
  QVERIFY(Paths(*preview).contains(QStringLiteral("differs\\f.txt")));
  preview->reject();
  QTRY_VERIFY(!w_->PlanPreviewWindow());
}

void PlanWindowTest::previewFillsTotalsAndLeavesRowsOut() {
  Start();
  if (QTest::currentTestFailed()) return;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  QCOMPARE(preview->windowTitle(), QStringLiteral("中身を揃える"));
  QCOMPARE(preview->objectName(), QStringLiteral("PlanPreview"));
  QCOMPARE(preview->parentWidget(), static_cast<QWidget*>(w_));
  QCOMPARE(preview->UpperFolder->text(), QStringLiteral("上：C:\\up\\"));
  QCOMPARE(preview->LowerFolder->text(), QStringLiteral("下：C:\\low\\"));
  QCOMPARE(Paths(*preview), (QStringList{"alone\\", "alone\\h.txt", "clash.txt", "differs\\f.txt",
                                         "only.txt", "top.txt"}));
  const PlanTableModel& model = *preview->Model;
  const int top = RowOf(*preview, QStringLiteral("top.txt"));
  QCOMPARE(model.index(top, PlanTableModel::kDirection).data().toString(), QStringLiteral("上から下へ"));
  QCOMPARE(model.index(top, PlanTableModel::kReason).data().toString(), QStringLiteral("上が新しい"));
  QCOMPARE(model.index(top, PlanTableModel::kUpperSize).data().toString(), QStringLiteral("7 バイト"));
  QVERIFY(!model.index(top, PlanTableModel::kUpperTime).data().toString().isEmpty());
  // A screen reader reads the row's path, direction and reason.
  QCOMPARE(model.index(top, PlanTableModel::kPath).data(Qt::AccessibleTextRole).toString(),
           QStringLiteral("top.txt，上から下へ，上が新しい"));
  const int only = RowOf(*preview, QStringLiteral("only.txt"));
  QCOMPARE(model.index(only, PlanTableModel::kDirection).data().toString(), QStringLiteral("下から上へ"));
  QCOMPARE(model.index(only, PlanTableModel::kReason).data().toString(), QStringLiteral("上にない"));
  // The conflict starts left out.
  QCOMPARE(model.index(RowOf(*preview, "clash.txt"), 0).data(Qt::CheckStateRole).toInt(),
           int(Qt::Unchecked));
  // h.txt (2 bytes), f.txt (5), top.txt (7) down; only.txt (10) up.
  QCOMPARE(preview->Totals->text(),
           QStringLiteral("下へ 3 個（14 バイト），上へ 1 個（10 バイト）"));
  QVERIFY(preview->RunButton->isEnabled());
  // Enter runs nothing by chance: 実行 is no default button.
  QVERIFY(!preview->RunButton->isDefault());
  QVERIFY(!preview->RunButton->autoDefault());
  QVERIFY(preview->TrashOption->isEnabled());
  QVERIFY(preview->TrashOption->isChecked());
  QVERIFY(preview->TrashReason->text().isEmpty());

  // Leaving a row out changes the totals; leaving out a folder leaves out what it holds.
  QVERIFY(preview->Model->setData(model.index(only, 0), Qt::Unchecked, Qt::CheckStateRole));
  QCOMPARE(preview->Totals->text(), QStringLiteral("下へ 3 個（14 バイト），上へ 0 個（0 バイト）"));
  QVERIFY(preview->Model->setData(model.index(RowOf(*preview, "alone\\"), 0), Qt::Unchecked,
                                  Qt::CheckStateRole));
  QCOMPARE(preview->Totals->text(), QStringLiteral("下へ 2 個（12 バイト），上へ 0 個（0 バイト）"));
  QVERIFY(!preview->Model->Chosen(static_cast<std::size_t>(RowOf(*preview, "alone\\h.txt"))));

  // Every control can be named by a screen reader.
  for (QWidget* control : preview->findChildren<QWidget*>())
    if (control->focusPolicy() != Qt::NoFocus && control->isVisibleTo(preview))
      QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));

  preview->CancelButton->click();
  QTRY_VERIFY(!w_->PlanPreviewWindow());
  QVERIFY(messages_.shown.empty());
  QCOMPARE(ReadHostFile(root_ + "/low/top.txt"), std::string("old top"));
}

void PlanWindowTest::aConflictRunsOnlyWithAPickedDirection() {
  Start();
  if (QTest::currentTestFailed()) return;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  const int clash = RowOf(*preview, QStringLiteral("clash.txt"));
  QVERIFY(clash >= 0);
  const QModelIndex index = preview->Model->index(clash, PlanTableModel::kDirection);
  QCOMPARE(index.data().toString(), QStringLiteral("？ 未選択"));
  QCOMPARE(preview->Model->index(clash, PlanTableModel::kReason).data().toString(),
           QStringLiteral("同じ時刻でサイズが違う"));
  // With the keyboard: the row made current, Tab on to "下から上へ", Space.
  QVERIFY(ShowActive(*preview));
  preview->Table->setFocus();
  preview->Table->setCurrentIndex(preview->Model->index(clash, 0));
  QVERIFY(preview->PickUp->isEnabled());
  QTest::keyClick(preview->Table, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(preview->PickDown));
  QTest::keyClick(preview->PickDown, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(preview->PickUp));
  QTest::keyClick(preview->PickUp, Qt::Key_Space);
  QCOMPARE(index.data().toString(), QStringLiteral("下から上へ（選択）"));
  QCOMPARE(preview->Model->index(clash, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
  QCOMPARE(preview->Totals->text(),
           QStringLiteral("下へ 3 個（14 バイト），上へ 2 個（21 バイト）"));
  QCOMPARE(preview->PlanToRun().Items[static_cast<std::size_t>(clash)].Direction,
           PlanDirection::LowerToUpper);
  // A row that is no conflict has no direction to pick.
  preview->Table->setCurrentIndex(preview->Model->index(RowOf(*preview, "top.txt"), 0));
  QVERIFY(!preview->PickUp->isEnabled());
  QVERIFY(!preview->PickDown->isEnabled());
  preview->reject();
}

void PlanWindowTest::folderMenuPlansOnlyThatFolder() {
  Start();
  if (QTest::currentTestFailed()) return;
  TfrmMain& w = *w_;
  for (const auto& [name, paths] :
       {std::pair{"differs", QStringList{"differs\\f.txt"}},
        std::pair{"alone", QStringList{"alone\\", "alone\\h.txt"}}}) {
    RightClickEntry(w.ListView1, name);
    QTRY_VERIFY(w.FolderMenu1->isVisible());
    ChooseMenuItem(w.FolderMenu1, w.M_D_Align);
    auto* preview = qobject_cast<PlanPreview*>(w.PlanPreviewWindow());
    QVERIFY(preview);
    QVERIFY(QTest::qWaitFor([preview] { return preview->Complete(); }, 10000));
    QCOMPARE(Paths(*preview), paths);
    QCOMPARE(preview->UpperFolder->text(), QStringLiteral("上：C:\\up\\") + name + "\\");
    preview->reject();
    QTRY_VERIFY(!w.PlanPreviewWindow());
  }
}

void PlanWindowTest::trashOptionOffWhereNoTrash() {
  Start(std::make_unique<RemovableLowerPlatform>(
      std::vector<DriveEntry>{DriveEntry{'C', root_, DRIVE_FIXED}}));
  if (QTest::currentTestFailed()) return;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  // top.txt and differs\f.txt would replace files below, on a drive without a trash.
  QVERIFY(!preview->TrashOption->isEnabled());
  QVERIFY(!preview->TrashOption->isChecked());
  QCOMPARE(preview->TrashReason->text(), QString::fromUtf8(kNotFixedDriveMessage));
  QVERIFY(!preview->ToTrash());
  preview->reject();
}

void PlanWindowTest::runSaysTheCountsAndCtrlZUndoes() {
  Start();
  if (QTest::currentTestFailed()) return;
  TfrmMain& w = *w_;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  // only.txt stays below only.
  QVERIFY(preview->Model->setData(preview->Model->index(RowOf(*preview, "only.txt"), 0),
                                  Qt::Unchecked, Qt::CheckStateRole));
  QTest::mouseClick(preview->RunButton, Qt::LeftButton);
  QTRY_COMPARE(messages_.shown.size(), std::size_t{1});
  QCOMPARE(Texts(messages_.shown),
           QStringList{QStringLiteral("下へ 3 個，上へ 0 個のファイルをコピーしました．\n"
                                      "フォルダを 1 個作りました．\n"
                                      "置き換えた 2 個のファイルをごみ箱に移動しました．\n"
                                      "ﾌｧｲﾙ メニューの「直前の揃えを元に戻す」（Ctrl+Z）で元に戻せます．")});
  QVERIFY(!w.PlanPreviewWindow());
  QCOMPARE(ReadHostFile(root_ + "/low/top.txt"), std::string("new top"));
  QCOMPARE(ReadHostFile(root_ + "/low/differs/f.txt"), std::string("new f"));
  QCOMPARE(ReadHostFile(root_ + "/low/alone/h.txt"), std::string("h!"));
  QVERIFY(!HostExists(root_ + "/up/only.txt"));
  // The lists show the files in step, and the folders' states follow.
  QCOMPARE(MarkOf(w.ListView1, "top.txt"), int(cmSame));
  QCOMPARE(MarkOf(w.ListView2, "top.txt"), int(cmSame));
  QCOMPARE(MarkOf(w.ListView2, "only.txt"), int(cmNoNamesake));
  QTRY_COMPARE(StateOf(w.ListView1, "differs"), StepState::InStep);
  QTRY_COMPARE(StateOf(w.ListView1, "alone"), StepState::InStep);
  QVERIFY(w.M_F_Undo->isEnabled());
  QVERIFY(w.UndoAlignment->isEnabled());
  // The run is written to the log of the test's own home.
  const std::string log = RunLogPath(*platform_);
  QVERIFY2(QString::fromStdString(log).startsWith(home_.path() + QStringLiteral("/state/")),
           log.c_str());
  QVERIFY(HostExists(log));

  // Ctrl+Z asks first; OK undoes.
  messages_.shown.clear();
  QVERIFY(ShowActive(w));
  w.ListView1->CurrentView()->setFocus();
  QTest::keyClick(w.ListView1->CurrentView(), Qt::Key_Z, Qt::ControlModifier);
  QTRY_COMPARE(messages_.shown.size(), std::size_t{2});
  // The question names the pair and what is taken away and brought back.
  QCOMPARE(QString::fromStdString(messages_.shown[0].text),
           QStringLiteral("直前の揃えを元に戻しますか？\n"
                          "上：C:\\up\\\n"
                          "下：C:\\low\\\n"
                          "コピーした 1 個のファイルをごみ箱に移動します．\n"
                          "置き換えた 2 個のファイルをごみ箱から戻します．\n"
                          "作った 1 個のフォルダを空なら取り除きます．\n"
                          "その後に変わったファイルはそのままにします．"));
  QCOMPARE(messages_.shown[0].type, unsigned(MB_OKCANCEL));
  QCOMPARE(QString::fromStdString(messages_.shown[1].text),
           QStringLiteral("2 個のファイルを元に戻し，2 個を取り除きました（ファイルはごみ箱へ）．"));
  QCOMPARE(ReadHostFile(root_ + "/low/top.txt"), std::string("old top"));
  QCOMPARE(ReadHostFile(root_ + "/low/differs/f.txt"), std::string("old f"));
  QVERIFY(!HostExists(root_ + "/low/alone"));
  QCOMPARE(MarkOf(w.ListView2, "top.txt"), int(cmOlder));
  QVERIFY(!w.M_F_Undo->isEnabled());
  QVERIFY(!w.UndoAlignment->isEnabled());
}

void PlanWindowTest::runSkipsWhatChangedSinceThePlan() {
  Start();
  if (QTest::currentTestFailed()) return;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  // The lower top.txt changes while the preview shows the plan: it is left as it is now.
  QVERIFY(WriteHostFile(root_ + "/low/top.txt", "changed meanwhile", 1'650'000'000));
  QTest::mouseClick(preview->RunButton, Qt::LeftButton);
  QTRY_COMPARE(messages_.shown.size(), std::size_t{1});
  QCOMPARE(QString::fromStdString(messages_.shown[0].text),
           QStringLiteral("下へ 2 個，上へ 1 個のファイルをコピーしました．\n"
                          "フォルダを 1 個作りました．\n"
                          "置き換えた 1 個のファイルをごみ箱に移動しました．\n"
                          "1 個のファイルは飛ばしました：\n"
                          "top.txt（コピー先が変わっていました）\n"
                          "ﾌｧｲﾙ メニューの「直前の揃えを元に戻す」（Ctrl+Z）で元に戻せます．"));
  QCOMPARE(ReadHostFile(root_ + "/low/top.txt"), std::string("changed meanwhile"));
  QCOMPARE(ReadHostFile(root_ + "/up/only.txt"), std::string("only below"));
  QCOMPARE(MarkOf(w_->ListView1, "only.txt"), int(cmSame));
}

// A run that takes longer than a moment shows a progress window owned by the main window;
// Cancel stops it after the file in progress, which is left as it was.
void PlanWindowTest::aLongRunShowsItsProgressAndCanBeCancelled() {
  std::string big((20 << 20) + 5, '\0');  // more than one piece of the copy
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 253);
  QVERIFY(WriteHostFile(root_ + "/up/top.txt", big, 1'700'000'000));
  auto gated = std::make_unique<GatedPlatform>(
      std::vector<DriveEntry>{DriveEntry{'C', root_, DRIVE_FIXED}});
  GatedPlatform* gate = gated.get();
  Start(std::move(gated));
  if (QTest::currentTestFailed()) return;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  // Only top.txt goes.
  for (int row = 0; row < preview->Model->rowCount(); ++row)
    if (preview->Model->index(row, 0).data().toString() != QStringLiteral("top.txt"))
      preview->Model->SetChosen(static_cast<std::size_t>(row), false);
  // What the progress window showed, seen from the event loop while the copy is held; then
  // Cancel, and the copy let go on.
  bool seen = false, owned = false;
  QString label;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* progress = w_->findChild<QProgressDialog*>(QLatin1String(kPlanRunWindowName));
    if (!progress || !progress->isVisible()) return;
    poll.stop();
    seen = true;
    owned = progress->parentWidget() == w_;
    label = progress->labelText();
    if (auto* cancel = progress->findChild<QPushButton*>()) cancel->click();
    gate->Open();
  });
  poll.start();
  QTest::mouseClick(preview->RunButton, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(seen, 15000);
  QVERIFY(owned);
  QVERIFY2(label.contains(QStringLiteral("/ 1 個のファイル")), qPrintable(label));
  QVERIFY2(label.contains(QStringLiteral("/ 20,971,525 バイト")), qPrintable(label));
  QVERIFY2(label.startsWith(QStringLiteral("top.txt\n")), qPrintable(label));
  QTRY_COMPARE(messages_.shown.size(), std::size_t{1});
  QCOMPARE(QString::fromStdString(messages_.shown[0].text),
           QStringLiteral("途中で中止しました．\n下へ 0 個，上へ 0 個のファイルをコピーしました．"));
  QCOMPARE(ReadHostFile(root_ + "/low/top.txt"), std::string("old top"));
  QVERIFY(!w_->findChild<QProgressDialog*>(QLatin1String(kPlanRunWindowName)));
  // Nothing was done, so there is nothing to undo; what is in step is remembered all the same.
  QVERIFY(!w_->M_F_Undo->isEnabled());
  QVERIFY(HasPairMemory(*platform_, "C:\\up\\", "C:\\low\\"));
}

void PlanWindowTest::closingBoxText_data() {
  QTest::addColumn<RunReport>("report");
  QTest::addColumn<QString>("text");
  QTest::newRow("nothing skipped")
      << ReportOf(12, 3, 0, {}) << QStringLiteral("下へ 12 個，上へ 3 個のファイルをコピーしました．");
  std::vector<SkippedItem> all;
  const SkipCause causes[] = {SkipCause::SourceChanged, SkipCause::TargetChanged,
                              SkipCause::Conflict,      SkipCause::NoSpace,
                              SkipCause::TrashFailed,   SkipCause::CopyFailed,
                              SkipCause::FolderNotMade, SkipCause::NotStarted};
  for (SkipCause cause : causes)
    all.push_back({std::string("f").append(std::to_string(all.size())).append(".txt"), cause});
  QTest::newRow("the first five skipped by name")
      << ReportOf(1, 0, 2, all)
      << QStringLiteral("下へ 1 個，上へ 0 個のファイルをコピーしました．\n"
                        "フォルダを 2 個作りました．\n"
                        "8 個のファイルは飛ばしました：\n"
                        "f0.txt（コピー元が変わっていました）\n"
                        "f1.txt（コピー先が変わっていました）\n"
                        "f2.txt（方向が選ばれていません）\n"
                        "f3.txt（空き容量が足りません）\n"
                        "f4.txt（ごみ箱に移動できません）\n"
                        "ほか 3 個");
  RunReport undoable = ReportOf(1, 1, 0, {});
  undoable.UsedTrash = true;
  undoable.Actions = {{RunAction::Kind::Replaced, "C:\\low\\a.txt", {}, "/trash/a.txt"},
                      {RunAction::Kind::CopiedNew, "C:\\up\\b.txt", {}, {}}};
  QTest::newRow("with the trash: what went there, and how to undo")
      << undoable
      << QStringLiteral("下へ 1 個，上へ 1 個のファイルをコピーしました．\n"
                        "置き換えた 1 個のファイルをごみ箱に移動しました．\n"
                        "ﾌｧｲﾙ メニューの「直前の揃えを元に戻す」（Ctrl+Z）で元に戻せます．");
  RunReport judged = ReportOf(0, 0, 0, {});
  judged.UsedTrash = true;
  judged.Actions = {{RunAction::Kind::Moved, "C:\\low\\b2.txt", {}, {}},
                    {RunAction::Kind::Trashed, "C:\\low\\a.txt", {}, "/trash/a.txt"},
                    {RunAction::Kind::Trashed, "C:\\up\\c.txt", {}, "/trash/c.txt"},
                    {RunAction::Kind::RemovedFolder, "C:\\low\\sub\\", {}, {}}};
  QTest::newRow("deletions and moves by the memory of the pair")
      << judged
      << QStringLiteral("下へ 0 個，上へ 0 個のファイルをコピーしました．\n"
                        "削除した 2 個のファイルをごみ箱に移動しました．\n"
                        "空になった 1 個のフォルダを削除しました．\n"
                        "1 個のファイルやフォルダを移動しました．\n"
                        "ﾌｧｲﾙ メニューの「直前の揃えを元に戻す」（Ctrl+Z）で元に戻せます．");
  QTest::newRow("cancelled") << ReportOf(0, 1, 0, {{"sub\\a.txt", SkipCause::NotStarted}}, true)
                             << QStringLiteral("途中で中止しました．\n"
                                               "下へ 0 個，上へ 1 個のファイルをコピーしました．\n"
                                               "1 個のファイルは飛ばしました：\n"
                                               "sub\\a.txt（中止したため行いませんでした）");
}

void PlanWindowTest::closingBoxText() {
  QFETCH(RunReport, report);
  QFETCH(QString, text);
  PosixPlatform platform({DriveEntry{'C', root_, DRIVE_FIXED}});
  QCOMPARE(QString::fromStdString(RunSummaryText(platform, report)), text);
  QCOMPARE(QString::fromUtf8(SkipCauseText(SkipCause::CopyFailed)), QStringLiteral("コピーに失敗しました"));
  QCOMPARE(QString::fromUtf8(SkipCauseText(SkipCause::FolderNotMade)),
           QStringLiteral("フォルダを作れませんでした"));
}

// Focus starts in the table, labels take none, Space keeps or leaves out the current row,
// Enter runs nothing, Ctrl+End keeps the check boxes in view, Alt+N goes to the next conflict,
// and Ctrl+Enter runs.
void PlanWindowTest::previewIsWorkedByKeyboard() {
  Start();
  if (QTest::currentTestFailed()) return;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  QVERIFY(ShowActive(*preview));
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(preview->Table));
  for (QLabel* label : preview->findChildren<QLabel*>())
    QVERIFY2(label->focusPolicy() == Qt::NoFocus, qPrintable(label->objectName()));
  // The lines a screen reader reads say what they show.
  QCOMPARE(preview->UpperFolder->accessibleName(), preview->UpperFolder->text());
  QCOMPARE(preview->Status->accessibleName(), preview->Status->text());
  QVERIFY(preview->Totals->accessibleName().endsWith(preview->Totals->text()));

  const PlanTableModel& model = *preview->Model;
  const int top = RowOf(*preview, QStringLiteral("top.txt"));
  preview->Table->setCurrentIndex(model.index(top, PlanTableModel::kReason));
  QCOMPARE(preview->Table->currentIndex().column(), int(PlanTableModel::kPath));
  QTest::keyClick(preview->Table, Qt::Key_Space);
  QVERIFY(!model.Chosen(static_cast<std::size_t>(top)));
  QCOMPARE(preview->Totals->text(), QStringLiteral("下へ 2 個（7 バイト），上へ 1 個（10 バイト）"));
  QTest::keyClick(preview->Table, Qt::Key_Space);
  QVERIFY(model.Chosen(static_cast<std::size_t>(top)));

  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(preview->Table, key);
    QVERIFY(preview->isVisible());
    QVERIFY(model.Chosen(static_cast<std::size_t>(top)));
  }
  QTest::keyClick(preview->TrashOption, Qt::Key_Return);
  QVERIFY(preview->isVisible());

  preview->Table->setFocus();
  QTest::keyClick(preview->Table, Qt::Key_End, Qt::ControlModifier);
  QCOMPARE(preview->Table->currentIndex().row(), model.rowCount() - 1);
  QCOMPARE(preview->Table->currentIndex().column(), int(PlanTableModel::kPath));
  QCOMPARE(preview->Table->horizontalScrollBar()->value(),
           preview->Table->horizontalScrollBar()->minimum());

  // 次の競合 by its access key (Alt+N), or Tab to it and Space.
  QCOMPARE(preview->NextConflict->shortcut(), QKeySequence(Qt::ALT | Qt::Key_N));
  preview->NextConflict->setFocus();
  QTest::keyClick(preview->NextConflict, Qt::Key_Space);
  QCOMPARE(preview->Table->currentIndex().row(), RowOf(*preview, QStringLiteral("clash.txt")));
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(preview->Table));
  QVERIFY(preview->PickUp->isEnabled());

  QVERIFY(messages_.shown.empty());
  QTest::keyClick(preview->Table, Qt::Key_Return, Qt::ControlModifier);
  QTRY_COMPARE(messages_.shown.size(), std::size_t{1});
  QCOMPARE(ReadHostFile(root_ + "/low/top.txt"), std::string("new top"));
}

void PlanWindowTest::conflictsStandOutAndSizesAreExact() {
  Start();
  if (QTest::currentTestFailed()) return;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  const PlanTableModel& model = *preview->Model;
  const int clash = RowOf(*preview, QStringLiteral("clash.txt"));
  const int top = RowOf(*preview, QStringLiteral("top.txt"));
  // Same time, 5 and 11 bytes: the sizes tell the two apart.
  QCOMPARE(model.index(clash, PlanTableModel::kUpperSize).data().toString(), QStringLiteral("5 バイト"));
  QCOMPARE(model.index(clash, PlanTableModel::kLowerSize).data().toString(), QStringLiteral("11 バイト"));
  QCOMPARE(Digits(1'048'576) + QStringLiteral(" バイト"), QStringLiteral("1,048,576 バイト"));
  // A picture and a tint on the conflict alone; the tint lets the theme's text through.
  QVERIFY(!model.index(clash, PlanTableModel::kDirection).data(Qt::DecorationRole).value<QIcon>().isNull());
  QVERIFY(!model.index(top, PlanTableModel::kDirection).data(Qt::DecorationRole).isValid());
  const QColor tint = model.index(clash, PlanTableModel::kPath).data(Qt::BackgroundRole).value<QColor>();
  QVERIFY(tint.isValid());
  QVERIFY(tint.alpha() < 128);
  QVERIFY(!model.index(top, PlanTableModel::kPath).data(Qt::BackgroundRole).isValid());
  QVERIFY(model.index(clash, PlanTableModel::kPath).data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("競合")));
  QVERIFY(preview->Conflicts->isVisibleTo(preview));
  QCOMPARE(preview->Conflicts->text(),
           QStringLiteral("競合が 1 個あります．方向を選ぶまで行いません（次の競合：Alt+N）．"));
  preview->reject();
}

void PlanWindowTest::sortingKeepsThePlansOrder() {
  Start();
  if (QTest::currentTestFailed()) return;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  PlanTableModel& model = *preview->Model;
  const std::vector<PlanItem> before = preview->PlanToRun().Items;
  const int only = RowOf(*preview, QStringLiteral("only.txt"));
  QVERIFY(model.setData(model.index(only, 0), Qt::Unchecked, Qt::CheckStateRole));
  const std::vector<bool> chosen = preview->ChosenItems();
  // By the upper size, largest first: top.txt (7), clash.txt (5), f.txt (5), h.txt (2).
  preview->Table->horizontalHeader()->setSortIndicator(PlanTableModel::kUpperSize, Qt::DescendingOrder);
  QCOMPARE(model.index(0, PlanTableModel::kPath).data().toString(), QStringLiteral("top.txt"));
  QCOMPARE(model.index(3, PlanTableModel::kPath).data().toString(), QStringLiteral("alone\\h.txt"));
  QVERIFY(!model.Chosen(static_cast<std::size_t>(RowOf(*preview, QStringLiteral("only.txt")))));
  // The run takes the plan in its own order (each folder before what it holds).
  const std::vector<PlanItem> after = preview->PlanToRun().Items;
  QCOMPARE(after.size(), before.size());
  for (std::size_t k = 0; k < after.size(); ++k) QCOMPARE(after[k].UpperPath, before[k].UpperPath);
  QCOMPARE(preview->ChosenItems(), chosen);
  // A row's choice goes with the row, wherever it is shown.
  model.SetChosen(0, false);
  QVERIFY(!preview->ChosenItems()[static_cast<std::size_t>(
      std::find_if(after.begin(), after.end(), [](const PlanItem& i) { return i.UpperPath == "top.txt"; }) -
      after.begin())]);
  // By the reason; then the plan's order again.
  preview->Table->sortByColumn(PlanTableModel::kReason, Qt::AscendingOrder);
  preview->Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  for (int row = 0; row < model.rowCount(); ++row)
    QCOMPARE(model.Item(static_cast<std::size_t>(row)).UpperPath,
             before[static_cast<std::size_t>(row)].UpperPath);
  preview->reject();
}

void PlanWindowTest::exclusionIsNoticed() {
  Start();
  if (QTest::currentTestFailed()) return;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  QVERIFY(!preview->Excluded->isVisibleTo(preview));
  preview->reject();
  QTRY_VERIFY(!w_->PlanPreviewWindow());
  w_->SetExclude(ExcludeSettings{{"only.txt", "alone\\"}, false});
  preview = OpenWholePreview();
  QVERIFY(preview);
  QCOMPARE(Paths(*preview), (QStringList{"clash.txt", "differs\\f.txt", "top.txt"}));
  QVERIFY(preview->Excluded->isVisibleTo(preview));
  QCOMPARE(preview->Excluded->text(),
           QStringLiteral("除外の設定が働いています：2 個の項目を計画から外しました．"));
  // Above the table.
  QVERIFY(preview->Excluded->geometry().bottom() < preview->Table->geometry().top() ||
          !preview->isVisible());
  preview->reject();
}

// The size the preview closed at is the size it opens at, in this run and (through the
// settings) the next; never larger than the screen.
void PlanWindowTest::previewKeepsItsSize() {
  Start();
  if (QTest::currentTestFailed()) return;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  const QRect room = preview->screen()->availableGeometry();
  QVERIFY(preview->width() <= room.width() && preview->height() <= room.height());
  const QSize chosen(std::min(room.width() - 40, 620), std::min(room.height() - 60, 380));
  preview->resize(chosen);
  QCOMPARE(preview->size(), chosen);
  preview->reject();
  QTRY_VERIFY(!w_->PlanPreviewWindow());
  preview = OpenWholePreview();
  QVERIFY(preview);
  QCOMPARE(preview->size(), chosen);
  const SettingsSnapshot state = w_->Snapshot();
  QCOMPARE(state.PreviewWidth, std::optional<std::int32_t>(chosen.width()));
  QCOMPARE(state.PreviewHeight, std::optional<std::int32_t>(chosen.height()));
  QCOMPARE(preview->FittedSize(room.size() * 2).width(), room.width() - 16);
  preview->reject();
}

// Cancelled before its first file: the folder it made is taken away again, and the box says
// nothing of it.
void PlanWindowTest::aCancelledRunTakesAwayTheFoldersItMade() {
  std::string big((20 << 20) + 5, 'x');
  QVERIFY(WriteHostFile(root_ + "/up/alone/big.bin", big, 1'700'000'000));
  auto gated = std::make_unique<GatedPlatform>(
      std::vector<DriveEntry>{DriveEntry{'C', root_, DRIVE_FIXED}});
  GatedPlatform* gate = gated.get();
  Start(std::move(gated));
  if (QTest::currentTestFailed()) return;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  for (int row = 0; row < preview->Model->rowCount(); ++row) {
    const QString path = preview->Model->index(row, 0).data().toString();
    preview->Model->SetChosen(static_cast<std::size_t>(row),
                              path == QStringLiteral("alone\\") ||
                                  path == QStringLiteral("alone\\big.bin"));
  }
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* progress = w_->findChild<QProgressDialog*>(QLatin1String(kPlanRunWindowName));
    if (!progress || !progress->isVisible()) return;
    poll.stop();
    if (auto* cancel = progress->findChild<QPushButton*>()) cancel->click();
    gate->Open();
  });
  poll.start();
  QTest::mouseClick(preview->RunButton, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(messages_.shown.size(), std::size_t{1}, 15000);
  QVERIFY(!HostExists(root_ + "/low/alone"));
  QCOMPARE(QString::fromStdString(messages_.shown[0].text),
           QStringLiteral("途中で中止しました．\n下へ 0 個，上へ 0 個のファイルをコピーしました．"));
}

void PlanWindowTest::aFolderWithItselfOrInsideIsRefusedWithWhy_data() {
  QTest::addColumn<QString>("upper");  // tree paths; empty: the first start, nothing stored
  QTest::addColumn<QString>("lower");
  QTest::addColumn<int>("overlap");
  QTest::addColumn<QString>("folderMenuOn");  // an upper entry whose folder menu is tried too
  QTest::newRow("the first start") << "" << "" << int(FolderOverlap::Same) << "";
  QTest::newRow("the same folder") << "C:/up" << "C:/up" << int(FolderOverlap::Same) << "";
  QTest::newRow("the lower inside the upper")
      << "C:/up" << "C:/up/differs" << int(FolderOverlap::SecondInside) << "alone";
  QTest::newRow("the upper inside the lower")
      << "C:/up/alone" << "C:/up" << int(FolderOverlap::FirstInside) << "";
  // D: is the folder up\ of C: by another name.
  QTest::newRow("the same by another drive")
      << "C:/up" << "D:" << int(FolderOverlap::Same) << "";
  QTest::newRow("inside by another drive")
      << "D:" << "C:" << int(FolderOverlap::FirstInside) << "";
}

void PlanWindowTest::aFolderWithItselfOrInsideIsRefusedWithWhy() {
  QFETCH(QString, upper);
  QFETCH(QString, lower);
  QFETCH(int, overlap);
  QFETCH(QString, folderMenuOn);
  if (upper.isEmpty())
    QFile::remove(home_.path() + QStringLiteral("/config/Quorrin/Tandrel.reg"));
  platform_ = std::make_unique<PosixPlatform>(std::vector<DriveEntry>{
      DriveEntry{'C', root_, DRIVE_FIXED}, DriveEntry{'D', root_ + "/up", DRIVE_FIXED}});
  windows_ = StartProgram(*platform_, messages_);
  QVERIFY(windows_);
  w_ = windows_->main.get();
  QVERIFY(ShowActive(*w_));
  if (!upper.isEmpty()) {
    SelectTreePath(w_->TreeView1, upper);
    SelectTreePath(w_->TreeView2, lower);
  }
  QVERIFY(!w_->PanelFolder(0).empty());
  QVERIFY(!w_->PanelFolder(1).empty());
  const QString why = QString::fromUtf8(OverlapMessage(FolderOverlap(overlap)));
  QVERIFY(!why.isEmpty());

  // The File menu says why, and nothing is read.
  w_->M_F_Align->trigger();
  QCOMPARE(Texts(messages_.shown), QStringList{why});
  QCOMPARE(messages_.shown[0].type, unsigned(MB_OK));
  QVERIFY(!w_->PlanPreviewWindow());
  if (folderMenuOn.isEmpty()) return;
  // So does the folder menu of an entry of such a pair.
  QTRY_COMPARE(StateOf(w_->ListView1, folderMenuOn.toStdString()), StepState::OnlyHere);
  RightClickEntry(w_->ListView1, folderMenuOn.toStdString());
  QTRY_VERIFY(w_->FolderMenu1->isVisible());
  ChooseMenuItem(w_->FolderMenu1, w_->M_D_Align);
  QTRY_COMPARE(Texts(messages_.shown), (QStringList{why, why}));
  QVERIFY(!w_->PlanPreviewWindow());
}

QTEST_MAIN(PlanWindowTest)
#include "test_plan_window.moc"
