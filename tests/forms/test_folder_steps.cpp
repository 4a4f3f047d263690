// SPDX-License-Identifier: GPL-3.0-or-later
// Folders in step on a real window: the sign over each folder entry's picture in every view
// style, the entry's description, the work dropped and begun again by a new fill (on real
// folders through this machine's platform layer), the states worked out again when the window
// is active again after the user looked away and on F5, and the walk of both panes together.
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "core/FolderStepWork.h"
#include "forms/Startup.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

bool WriteFile(const QString& path, qint64 seconds) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1) return false;
  file.close();
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

StepState StateOf(const TListView* list, const std::string& name) {
  const int row = RowNamed(list->Items(), name);
  return row < 0 ? StepState::None : list->Items().Step(static_cast<std::size_t>(row)).State;
}

QString DescriptionOf(const TListView* list, const std::string& name) {
  const int row = RowNamed(list->Items(), name);
  return list->Model()->index(row, 0).data(Qt::AccessibleDescriptionRole).toString();
}

// Whether the view shows, inside the entry's picture, pixels of the colour of a sign.
bool ShowsColourAt(TListView* list, const std::string& name, QRgb colour) {
  QAbstractItemView* view = list->CurrentView();
  const int row = RowNamed(list->Items(), name);
  const QModelIndex index = list->Model()->index(row, 0);
  view->scrollTo(index);
  const QRect rect = view->visualRect(index);
  const QImage image = view->viewport()->grab(rect).toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(colour)) < 12 && std::abs(qGreen(p) - qGreen(colour)) < 12 &&
          std::abs(qBlue(p) - qBlue(colour)) < 12)
        return true;
    }
  return false;
}

const QRgb kGreenSign = qRgb(0x2E, 0x9E, 0x44);
const QRgb kRedSign = qRgb(0xD9, 0x41, 0x2B);
const QRgb kBlueSign = qRgb(0x2F, 0x6F, 0xD0);
const QRgb kAmberSign = qRgb(0xC8, 0x7F, 0x0A);

// This machine's platform, whose comparison searches of one folder and below wait until the
// test lets them go.
class HoldingPlatform : public PosixPlatform {
 public:
  HoldingPlatform(std::vector<DriveEntry> drives, std::string held)
      : PosixPlatform(std::move(drives)), held_(std::move(held)) {}
  std::unique_ptr<FileSearch> FindForComparison(const std::string& pattern,
                                                std::uint32_t attr) override {
    if (pattern.rfind(held_, 0) == 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      holding_ = true;
      released_.wait(lock, [&] { return free_; });
    }
    return PosixPlatform::FindForComparison(pattern, attr);
  }
  bool Holding() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return holding_;
  }
  void Release() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      free_ = true;
    }
    released_.notify_all();
  }

 private:
  std::string held_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool holding_ = false;
  bool free_ = false;
};

}  // namespace

class FolderStepsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void eachFolderShowsItsStateInEveryViewStyle();
  void aNewFillDropsTheWorkAndStartsItAgain();
  void statesAreWorkedOutAgainAfterALookAwayAndOnF5();
  void foldersNotReadBelowAreNotCalledInStep();
  void ctrlDoubleClickAndCtrlEnterOpenBothPanes();
  void ctrlBackspaceGoesUpInBothPanes();
  void withoutANamesakeOnlyThisPaneDescends();
  void bothPanesEnterTheNamesakeWhereTheListsDifferAboveIt();
  void anAnswerOfDroppedWorkDoesNotReachANewList();

 private:
  // Real folders: up\ and low\ with the folders same, differs, alone (upper only) and other
  // (lower only), and a file named like a folder.
  void StartOnRealFolders();
  // The program on `platform`, whose drive C: is root_, with up\ above and low\ below, shown.
  void StartShownOn(std::unique_ptr<PosixPlatform> platform);

  std::unique_ptr<QTemporaryDir> temporary_;
  QString root_;
  std::unique_ptr<PosixPlatform> platform_;
  HoldingPlatform* held_ = nullptr;  // platform_, where it holds searches
  FakeMessageBox messages_;
  std::unique_ptr<ProgramWindows> windows_;
};

void FolderStepsTest::init() {
  temporary_ = std::make_unique<QTemporaryDir>();
  QVERIFY(temporary_->isValid());
  root_ = QDir(temporary_->path()).canonicalPath();
}

void FolderStepsTest::cleanup() {
  if (held_) held_->Release();  // the work's threads end with the window
  held_ = nullptr;
  windows_.reset();
  platform_.reset();
  temporary_.reset();
}

void FolderStepsTest::StartOnRealFolders() {
  QDir root(root_);
  for (const char* path : {"up/same/deep/er", "low/same/deep/er", "up/differs/a/b/c/d",
                           "low/differs/a/b/c/d", "up/alone", "low/other", "config"})
    QVERIFY(root.mkpath(QString::fromLatin1(path)));
  QVERIFY(WriteFile(root_ + "/up/same/deep/er/f.txt", 1'000'000'000));
  QVERIFY(WriteFile(root_ + "/low/same/deep/er/f.txt", 1'000'000'000));
  QVERIFY(WriteFile(root_ + "/up/differs/a/b/c/d/f.txt", 1'000'000'000));
  QVERIFY(WriteFile(root_ + "/low/differs/a/b/c/d/f.txt", 1'000'000'100));
  StartShownOn(std::make_unique<PosixPlatform>(
      std::vector<DriveEntry>{DriveEntry{'C', root_.toStdString(), DRIVE_FIXED}}));
}

void FolderStepsTest::StartShownOn(std::unique_ptr<PosixPlatform> platform) {
  QVERIFY(QDir(root_).mkpath(QStringLiteral("config")));
  qputenv("XDG_CONFIG_HOME", (root_ + QStringLiteral("/config")).toUtf8());
  platform_ = std::move(platform);
  StoreFolders(*platform_, "C:\\up\\", "C:\\low\\");
  windows_ = StartProgram(*platform_, messages_);
  QVERIFY(windows_);
  windows_->main->show();
  QVERIFY(QTest::qWaitForWindowExposed(windows_->main.get()));
}

void FolderStepsTest::eachFolderShowsItsStateInEveryViewStyle() {
  StartOnRealFolders();
  TfrmMain& w = *windows_->main;
  QTRY_COMPARE(StateOf(w.ListView1, "same"), StepState::InStep);
  QTRY_COMPARE(StateOf(w.ListView1, "differs"), StepState::DiffersInside);
  QCOMPARE(StateOf(w.ListView2, "same"), StepState::InStep);
  QCOMPARE(StateOf(w.ListView2, "differs"), StepState::DiffersInside);
  QCOMPARE(StateOf(w.ListView1, "alone"), StepState::OnlyHere);
  QCOMPARE(StateOf(w.ListView2, "other"), StepState::OnlyHere);
  // The marks of the files are untouched: folders keep mark 0.
  QCOMPARE(w.ListView1->Items()[static_cast<std::size_t>(RowNamed(w.ListView1->Items(), "same"))]
               .ImageIndex,
           static_cast<int>(cmNone));

  QCOMPARE(DescriptionOf(w.ListView1, "same"),
           QStringLiteral("ﾌｧｲﾙ ﾌｫﾙﾀﾞ，相手ディレクトリと中身の同じフォルダ"));
  QCOMPARE(DescriptionOf(w.ListView2, "differs"),
           QStringLiteral("ﾌｧｲﾙ ﾌｫﾙﾀﾞ，相手ディレクトリと中身の異なるフォルダ（異なるファイル1，"
                          "片方だけにある項目0）"));
  QCOMPARE(DescriptionOf(w.ListView1, "alone"),
           QStringLiteral("ﾌｧｲﾙ ﾌｫﾙﾀﾞ，相手ディレクトリには存在しないフォルダ"));

  for (QAction* style : {w.M_V_BigIcon1, w.M_V_SmallIcon1, w.M_V_List1, w.M_V_Detail1}) {
    style->trigger();
    QTest::qWait(20);
    const QByteArray name = style->objectName().toLatin1();
    SaveScreenshot(&w, QStringLiteral("folder-steps-") + style->objectName());
    QVERIFY2(ShowsColourAt(w.ListView1, "same", kGreenSign), name.constData());
    QVERIFY2(ShowsColourAt(w.ListView1, "differs", kRedSign), name.constData());
    QVERIFY2(ShowsColourAt(w.ListView1, "alone", kBlueSign), name.constData());
    QVERIFY2(!ShowsColourAt(w.ListView1, "same", kRedSign), name.constData());
  }
}

void FolderStepsTest::aNewFillDropsTheWorkAndStartsItAgain() {
  StartOnRealFolders();
  TfrmMain& w = *windows_->main;
  QTRY_COMPARE(StateOf(w.ListView1, "differs"), StepState::DiffersInside);
  const std::uint64_t before = w.FolderStepGeneration();
  // The lower folder's file is brought in step on the disk; F5 reads both lists again.
  QVERIFY(WriteFile(root_ + "/low/differs/a/b/c/d/f.txt", 1'000'000'000));
  w.ReadListsAgain();
  // The fill dropped the work; the states are gone with the entries until it runs again.
  QCOMPARE(w.FolderStepGeneration(), std::uint64_t{0});
  QCOMPARE(StateOf(w.ListView1, "differs"), StepState::None);
  QTRY_COMPARE(StateOf(w.ListView1, "differs"), StepState::InStep);
  QVERIFY(w.FolderStepGeneration() > before);
}

void FolderStepsTest::statesAreWorkedOutAgainAfterALookAwayAndOnF5() {
  StartOnRealFolders();
  TfrmMain& w = *windows_->main;
  QVERIFY(ShowActive(w));
  QTRY_COMPARE(StateOf(w.ListView1, "same"), StepState::InStep);
  QTRY_COMPARE(StateOf(w.ListView1, "differs"), StepState::DiffersInside);
  const std::uint64_t first = w.FolderStepGeneration();
  // Made active again without having been left: nothing is read again.
  w.activateWindow();
  QCoreApplication::processEvents();
  QCOMPARE(w.FolderStepGeneration(), first);

  // The user looks away; meanwhile a file deep below changes, where no watch sees it.
  QWidget elsewhere;
  QVERIFY(ShowActive(elsewhere));
  QTRY_VERIFY(!w.isActiveWindow());
  QVERIFY(WriteFile(root_ + "/low/same/deep/er/f.txt", 1'000'000'100));
  QVERIFY(WriteFile(root_ + "/low/differs/a/b/c/d/f.txt", 1'000'000'000));
  QCoreApplication::processEvents();
  QCOMPARE(StateOf(w.ListView1, "same"), StepState::InStep);
  QCOMPARE(w.FolderStepGeneration(), first);
  // Back in the window: the states are worked out again, the old ones shown until then.
  QVERIFY(ShowActive(w));
  QVERIFY(StateOf(w.ListView1, "same") != StepState::None);
  QVERIFY(StateOf(w.ListView1, "differs") != StepState::None);
  QTRY_COMPARE(StateOf(w.ListView1, "same"), StepState::DiffersInside);
  QTRY_COMPARE(StateOf(w.ListView2, "same"), StepState::DiffersInside);
  QTRY_COMPARE(StateOf(w.ListView1, "differs"), StepState::InStep);
  QCOMPARE(StateOf(w.ListView1, "alone"), StepState::OnlyHere);
  QVERIFY(w.FolderStepGeneration() != first);

  // F5 works them out again as well, with no look away.
  QVERIFY(WriteFile(root_ + "/low/same/deep/er/f.txt", 1'000'000'000));
  QTest::keyClick(w.ListView1->CurrentView(), Qt::Key_F5);
  QTRY_COMPARE(StateOf(w.ListView1, "same"), StepState::InStep);
  QTRY_COMPARE(StateOf(w.ListView2, "same"), StepState::InStep);
}

void FolderStepsTest::foldersNotReadBelowAreNotCalledInStep() {
  // lk/data is a link to a folder on each side; the files behind the links differ. Links below
  // a pair are not followed, so the pair is not known, never in step.
  QDir root(root_);
  for (const char* path : {"up/lk", "low/lk", "behind-up", "behind-low"})
    QVERIFY(root.mkpath(QString::fromLatin1(path)));
  QVERIFY(WriteFile(root_ + "/behind-up/f.txt", 1'580'000'000));   // 2020
  QVERIFY(WriteFile(root_ + "/behind-low/f.txt", 1'705'000'000));  // 2024
  QCOMPARE(::symlink("../../behind-up", QFile::encodeName(root_ + "/up/lk/data").constData()), 0);
  QCOMPARE(::symlink("../../behind-low", QFile::encodeName(root_ + "/low/lk/data").constData()),
           0);
  // And deep: readable folders one level past the depth limit on each side.
  QString chain;
  for (unsigned level = 0; level <= FolderStepRequest{}.MaxDepth; ++level)
    chain += QStringLiteral("/d");
  QVERIFY(root.mkpath(QStringLiteral("up/deep") + chain));
  QVERIFY(root.mkpath(QStringLiteral("low/deep") + chain));
  StartOnRealFolders();
  TfrmMain& w = *windows_->main;
  QTRY_COMPARE(StateOf(w.ListView1, "lk"), StepState::LinksNotFollowed);
  QCOMPARE(StateOf(w.ListView2, "lk"), StepState::LinksNotFollowed);
  QCOMPARE(DescriptionOf(w.ListView1, "lk"),
           QStringLiteral("ﾌｧｲﾙ ﾌｫﾙﾀﾞ，相手ディレクトリと同じかまだ分からないフォルダ"
                          "（たどっていないリンク1）"));
  QTRY_COMPARE(StateOf(w.ListView2, "deep"), StepState::TooDeep);
  QCOMPARE(DescriptionOf(w.ListView2, "deep"),
           QStringLiteral("ﾌｧｲﾙ ﾌｫﾙﾀﾞ，相手ディレクトリと比べるには深すぎるフォルダ"
                          "（65階層目から先）"));
  w.M_V_Detail1->trigger();
  QTest::qWait(20);
  SaveScreenshot(&w, QStringLiteral("folder-steps-links-not-followed"));
  QVERIFY(ShowsColourAt(w.ListView1, "lk", kAmberSign));
  QVERIFY(!ShowsColourAt(w.ListView1, "lk", kGreenSign));
}

void FolderStepsTest::ctrlDoubleClickAndCtrlEnterOpenBothPanes() {
  Panes panes;
  FakePlatform& fake = panes.program.platform;
  fake.AddFolder("C:\\Up\\Sub\\Deep");
  fake.AddFolder("C:\\Low\\SUB\\Deep");
  QVERIFY(panes.Start());
  TfrmMain& w = *panes.w;
  // Ctrl with the double click on the upper folder Sub: both panes go down, the lower one into
  // its own folder of that name.
  QAbstractItemView* view = w.ListView1->CurrentView();
  const QPoint at = EntryCentre(view, RowNamed(w.ListView1->Items(), "Sub"));
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  QCOMPARE(w.PanelFolder(0), std::string("C:\\Up\\Sub\\"));
  QCOMPARE(w.PanelFolder(1), std::string("C:\\Low\\SUB\\"));
  // Each tree selected the node as a user's selection would, and the lists show the folders.
  QCOMPARE(w.TreeView1->Items().Selected()->Text(), std::string("Sub"));
  QCOMPARE(w.TreeView2->Items().Selected()->Text(), std::string("SUB"));
  QCOMPARE(ShownNames(w.ListView2->CurrentView()), QStringList{QStringLiteral("Deep")});

  // Ctrl+Enter from the lower list.
  w.ListView2->Items().SetSelected(RowNamed(w.ListView2->Items(), "Deep"));
  w.ListView2->CurrentView()->setFocus();
  QTest::keyClick(w.ListView2->CurrentView(), Qt::Key_Return, Qt::ControlModifier);
  QCOMPARE(w.PanelFolder(0), std::string("C:\\Up\\Sub\\Deep\\"));
  QCOMPARE(w.PanelFolder(1), std::string("C:\\Low\\SUB\\Deep\\"));
  QVERIFY(panes.program.messageBoxes.shown.empty());
}

void FolderStepsTest::ctrlBackspaceGoesUpInBothPanes() {
  Panes panes;
  FakePlatform& fake = panes.program.platform;
  fake.AddFolder("C:\\Up\\Sub\\Deep");
  fake.AddFolder("C:\\Low\\Sub");
  StoreFolders(fake, "C:\\Up\\Sub\\Deep\\", "C:\\Low\\Sub\\");
  QVERIFY(panes.Start());
  TfrmMain& w = *panes.w;
  QCOMPARE(w.PanelFolder(0), std::string("C:\\Up\\Sub\\Deep\\"));
  w.ListView1->CurrentView()->setFocus();
  QTest::keyClick(w.ListView1->CurrentView(), Qt::Key_Backspace, Qt::ControlModifier);
  QCOMPARE(w.PanelFolder(0), std::string("C:\\Up\\Sub\\"));
  QCOMPARE(w.PanelFolder(1), std::string("C:\\Low\\"));
  QVERIFY(RowNamed(w.ListView1->Items(), "Deep") >= 0);
  QVERIFY(RowNamed(w.ListView2->Items(), "newer.txt") >= 0);
  // Up to the drive roots, where each pane stays.
  QTest::keyClick(w.ListView1->CurrentView(), Qt::Key_Backspace, Qt::ControlModifier);
  QTest::keyClick(w.ListView1->CurrentView(), Qt::Key_Backspace, Qt::ControlModifier);
  QTest::keyClick(w.ListView1->CurrentView(), Qt::Key_Backspace, Qt::ControlModifier);
  QCOMPARE(w.PanelFolder(0), std::string("C:\\"));
  QCOMPARE(w.PanelFolder(1), std::string("C:\\"));
}

void FolderStepsTest::withoutANamesakeOnlyThisPaneDescends() {
  Panes panes;
  QVERIFY(panes.Start());
  TfrmMain& w = *panes.w;
  // Sub is in the upper folder only.
  w.ListView1->Items().SetSelected(RowNamed(w.ListView1->Items(), "Sub"));
  w.ListView1->CurrentView()->setFocus();
  QTest::keyClick(w.ListView1->CurrentView(), Qt::Key_Enter, Qt::ControlModifier);
  QCOMPARE(w.PanelFolder(0), std::string("C:\\Up\\Sub\\"));
  QCOMPARE(w.PanelFolder(1), std::string("C:\\Low\\"));
  QVERIFY(panes.program.messageBoxes.shown.empty());
}

void FolderStepsTest::bothPanesEnterTheNamesakeWhereTheListsDifferAboveIt() {
  Panes panes;
  FakePlatform& fake = panes.program.platform;
  for (const char* path :
       {"C:\\Up\\a", "C:\\Up\\b", "C:\\Up\\c", "C:\\Low\\b", "C:\\Low\\c", "C:\\Low\\d"})
    fake.AddFolder(path);
  QVERIFY(panes.Start());
  TfrmMain& w = *panes.w;
  // c is a row lower in the upper list than in the lower one.
  QVERIFY(RowNamed(w.ListView1->Items(), "c") != RowNamed(w.ListView2->Items(), "c"));
  w.ListView1->Items().SetSelected(RowNamed(w.ListView1->Items(), "c"));
  w.ListView1->CurrentView()->setFocus();
  QTest::keyClick(w.ListView1->CurrentView(), Qt::Key_Return, Qt::ControlModifier);
  QCOMPARE(w.PanelFolder(0), std::string("C:\\Up\\c\\"));
  QCOMPARE(w.PanelFolder(1), std::string("C:\\Low\\c\\"));
}

void FolderStepsTest::anAnswerOfDroppedWorkDoesNotReachANewList() {
  // held\ differs from its namesake; both lists hold it first and a file after it.
  QDir root(root_);
  QVERIFY(root.mkpath(QStringLiteral("up/held")));
  QVERIFY(root.mkpath(QStringLiteral("low/held")));
  QVERIFY(WriteFile(root_ + "/up/held/x.txt", 1'000'000'000));
  QVERIFY(WriteFile(root_ + "/low/held/x.txt", 1'000'000'100));
  QVERIFY(WriteFile(root_ + "/up/a.txt", 1'000'000'000));
  QVERIFY(WriteFile(root_ + "/low/a.txt", 1'000'000'000));
  auto platform = std::make_unique<HoldingPlatform>(
      std::vector<DriveEntry>{DriveEntry{'C', root_.toStdString(), DRIVE_FIXED}},
      "C:\\up\\held\\");
  held_ = platform.get();
  StartShownOn(std::move(platform));
  if (QTest::currentTestFailed()) return;
  TfrmMain& w = *windows_->main;
  QTRY_VERIFY(held_->Holding());
  QCOMPARE(StateOf(w.ListView1, "held"), StepState::Reading);
  // The read goes on and its answer is on its way to the window, which has not taken it yet
  // when the upper pane goes down into held\: the list there holds only the file x.txt.
  held_->Release();
  w.StepWork()->Wait();
  w.ListView1->Items().SetSelected(RowNamed(w.ListView1->Items(), "held"));
  w.ListViewDblClick(w.ListView1);
  QCOMPARE(w.PanelFolder(0), std::string("C:\\up\\held\\"));
  // The new work has begun (the lower held is alone now); the old answer came before it.
  QTRY_COMPARE(StateOf(w.ListView2, "held"), StepState::OnlyHere);
  QCOMPARE(StateOf(w.ListView1, "x.txt"), StepState::None);
  QCOMPARE(StateOf(w.ListView2, "a.txt"), StepState::None);
}

QTEST_MAIN(FolderStepsTest)
#include "test_folder_steps.moc"
