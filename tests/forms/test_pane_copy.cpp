// SPDX-License-Identifier: GPL-3.0-or-later
// The copy commands chosen from the file menu of the main window: which list acts, the question
// before an older file replaces a newer one, the refusals, and the lists read and marked anew;
// on the in-memory disk and on real folders with the desktop's trash.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "forms/CopyProgress.h"
#include "ops/CopyCommand.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/forms/support/FormsTestSupport.h"
#include "tests/forms/support/GatedPlatform.h"
#include "tests/platform/HostFiles.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

QAction* CommandItem(const TfrmMain& w, int command) {
  switch (static_cast<CopyCommand>(command)) {
    case CopyCommand::CopyTo: return w.M_P_CopyTo;
    case CopyCommand::CopyFrom: return w.M_P_CopyFrom;
    case CopyCommand::CopyTo2: return w.M_P_CopyTo2;
    case CopyCommand::CopyFrom2: return w.M_P_CopyFrom2;
  }
  return nullptr;
}

QStringList Texts(const std::vector<FakeMessageBox::Shown>& shown) {
  QStringList texts;
  for (const auto& box : shown) texts << QString::fromStdString(box.text);
  return texts;
}

QStringList Strings(const std::vector<std::string>& strings) {
  QStringList list;
  for (const auto& s : strings) list << QString::fromStdString(s);
  return list;
}

const QString kQuestion = QString::fromUtf8(kOverwriteNewerQuestion);

// Right-clicks `file` in a list and chooses `command` from the menu that opens.
void ChooseForFile(TfrmMain& w, TListView* list, const std::string& file, int command) {
  RightClickEntry(list, file);
  QVERIFY(w.PopupMenu1->isVisible());
  QAction* item = CommandItem(w, command);
  QVERIFY(item->isEnabled());
  ChooseMenuItem(w.PopupMenu1, item);
  QVERIFY(!w.PopupMenu1->isVisible());
}

// --- real folders ------------------------------------------------------------------------------

std::int64_t HostModificationTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return st.st_mtim.tv_sec;
}

// Removes the drive folder with everything in it, by the names' bytes (QDir decodes the names,
// and misses those that are not UTF-8).
struct HostTree {
  std::string path;
  ~HostTree() { posixtest::RemoveTree(path); }
};

// Counts the progress windows that were shown.
class ProgressWindowsShown : public QObject {
 public:
  ProgressWindowsShown() { qApp->installEventFilter(this); }
  ~ProgressWindowsShown() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched)) ++count;
    return false;
  }
};

}  // namespace

class PaneCopyTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void commandFromTheMenu_data();
  void commandFromTheMenu();
  void cancelChangesOnlyTheActingListsSelection_data();
  void cancelChangesOnlyTheActingListsSelection();
  void refusalsAndFailures_data();
  void refusalsAndFailures();
  void realFoldersAndTheDesktopTrash();
  void longCopyShowsItsProgressAndCanBeCancelled_data();
  void longCopyShowsItsProgressAndCanBeCancelled();
  void shortCopyShowsNoProgressWindow();

 private:
  QTemporaryDir home_;
};

void PaneCopyTest::initTestCase() {
  // The settings file and the trash of the test on real folders live in a home of its own;
  // GIO reads these once per process.
  QVERIFY(home_.isValid());
  const QByteArray home = home_.path().toLocal8Bit();
  qputenv("HOME", home);
  qputenv("XDG_CONFIG_HOME", home + "/config");
  qputenv("XDG_DATA_HOME", home + "/data");
}

void PaneCopyTest::commandFromTheMenu_data() {
  QTest::addColumn<bool>("lower");  // the list right-clicked
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("command");
  QTest::addColumn<bool>("asks");
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("target");
  QTest::addColumn<bool>("trashFirst");
  const int to = int(CopyCommand::CopyTo), from = int(CopyCommand::CopyFrom);
  const int to2 = int(CopyCommand::CopyTo2), from2 = int(CopyCommand::CopyFrom2);
  const QString up = QStringLiteral("C:\\Up\\"), low = QStringLiteral("C:\\Low\\");
  // Upper marks: same 1, newer 2, alone 3, older 4. Lower marks: newer 4, older 2, same 1.
  QTest::newRow("copy to, same time") << false << "same.txt" << to << false << up << low << false;
  QTest::newRow("copy to, newer") << false << "newer.txt" << to << false << up << low << false;
  QTest::newRow("copy to, older: asked") << false << "older.txt" << to << true << up << low
                                         << false;
  QTest::newRow("copy to, no namesake") << false << "alone.txt" << to << false << up << low
                                        << false;
  QTest::newRow("copy from, same time") << false << "same.txt" << from << false << low << up
                                        << false;
  QTest::newRow("copy from, newer: asked") << false << "newer.txt" << from << true << low << up
                                           << false;
  QTest::newRow("copy from, older") << false << "older.txt" << from << false << low << up
                                    << false;
  QTest::newRow("trash, copy to, older: asked") << false << "older.txt" << to2 << true << up
                                                << low << true;
  QTest::newRow("trash, copy to, newer") << false << "newer.txt" << to2 << false << up << low
                                         << true;
  QTest::newRow("trash, copy from, newer: asked") << false << "newer.txt" << from2 << true << low
                                                  << up << true;
  QTest::newRow("trash, copy from, same time") << false << "same.txt" << from2 << false << low
                                               << up << true;
  QTest::newRow("lower list, copy to, newer") << true << "older.txt" << to << false << low << up
                                              << false;
  QTest::newRow("lower list, copy to, older: asked") << true << "newer.txt" << to << true << low
                                                     << up << false;
  QTest::newRow("lower list, trash, copy from, older") << true << "newer.txt" << from2 << false
                                                       << up << low << true;
}

// Answered with OK: the file is copied between the panes' folders, the replaced file first to
// the trash for the trash commands, and both lists are read again with the pair marked same.
void PaneCopyTest::commandFromTheMenu() {
  QFETCH(bool, lower);
  QFETCH(QString, file);
  QFETCH(int, command);
  QFETCH(bool, asks);
  QFETCH(QString, source);
  QFETCH(QString, target);
  QFETCH(bool, trashFirst);
  ProgramFixture program;
  AddPairFolders(program.platform);
  StoreFolders(program.platform, "C:\\Up\\", "C:\\Low\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  const std::string name = file.toStdString();
  const std::string from = source.toStdString() + name, to = target.toStdString() + name;
  const std::string sourceBytes = program.platform.Find(from)->contents;
  const bool targetExisted = program.platform.Exists(to);
  TListView* acting = lower ? w.ListView2 : w.ListView1;

  ChooseForFile(w, acting, name, command);

  QCOMPARE(Texts(program.messageBoxes.shown), asks ? QStringList{kQuestion} : QStringList{});
  if (asks) QCOMPARE(program.messageBoxes.shown[0].type, unsigned(MB_OKCANCEL));
  QCOMPARE(program.platform.copies, (std::vector<FakePlatform::CopyRecord>{{from, to}}));
  QCOMPARE(Strings(program.platform.trashed),
           trashFirst && targetExisted ? QStringList{QString::fromStdString(to)} : QStringList{});
  QCOMPARE(program.platform.Find(to)->contents, sourceBytes);
  for (TListView* list : {w.ListView1, w.ListView2}) {
    const TListItem* entry = EntryNamed(list->Items(), name);
    QVERIFY(entry);
    QCOMPARE(entry->ImageIndex, int(cmSame));
    QCOMPARE(list->Items().Selected(), -1);
  }
  QCOMPARE(w.ActiveControl(), acting);
}

void PaneCopyTest::cancelChangesOnlyTheActingListsSelection_data() {
  QTest::addColumn<bool>("lower");
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("command");
  QTest::newRow("upper list, copy to") << false << "older.txt" << int(CopyCommand::CopyTo);
  QTest::newRow("upper list, trash, copy from")
      << false << "newer.txt" << int(CopyCommand::CopyFrom2);
  QTest::newRow("lower list, copy from") << true << "older.txt" << int(CopyCommand::CopyFrom);
  QTest::newRow("lower list, trash, copy to")
      << true << "newer.txt" << int(CopyCommand::CopyTo2);
}

void PaneCopyTest::cancelChangesOnlyTheActingListsSelection() {
  QFETCH(bool, lower);
  QFETCH(QString, file);
  QFETCH(int, command);
  ProgramFixture program;
  AddPairFolders(program.platform);
  StoreFolders(program.platform, "C:\\Up\\", "C:\\Low\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  TListView* acting = lower ? w.ListView2 : w.ListView1;
  TListView* other = lower ? w.ListView1 : w.ListView2;
  other->Items().SetSelected(RowNamed(other->Items(), "same.txt"));
  const int otherSelected = other->Items().Selected();
  const QStringList upperBefore = NamesAndMarks(w.ListView1->Items());
  const QStringList lowerBefore = NamesAndMarks(w.ListView2->Items());
  const std::size_t searchesBefore = program.platform.SearchCount();
  program.messageBoxes.answers = {IDCANCEL};

  ChooseForFile(w, acting, file.toStdString(), command);

  QCOMPARE(Texts(program.messageBoxes.shown), QStringList{kQuestion});
  QVERIFY(program.platform.copies.empty());
  QVERIFY(program.platform.trashed.empty());
  QCOMPARE(program.platform.SearchCount(), searchesBefore);
  QCOMPARE(program.platform.Find("C:\\Up\\" + file.toStdString())->contents,
           "upper " + file.left(5).toStdString());
  QCOMPARE(NamesAndMarks(w.ListView1->Items()), upperBefore);
  QCOMPARE(NamesAndMarks(w.ListView2->Items()), lowerBefore);
  QCOMPARE(acting->Items().Selected(), -1);
  QCOMPARE(other->Items().Selected(), otherSelected);
}

void PaneCopyTest::refusalsAndFailures_data() {
  QTest::addColumn<QString>("upper");
  QTest::addColumn<QString>("lower");
  QTest::addColumn<QString>("setup");
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("command");
  QTest::addColumn<QStringList>("messages");
  QTest::addColumn<int>("copies");
  QTest::addColumn<QStringList>("trashed");
  QTest::addColumn<bool>("refilled");
  const int to = int(CopyCommand::CopyTo), to2 = int(CopyCommand::CopyTo2);
  const QString notFixed = QString::fromUtf8(kNotFixedDriveMessage);
  const QString noTrash = QString::fromUtf8(kTrashFailedMessage);
  const QString copyFailed = QString::fromUtf8(kCopyFailedMessage);
  const QString noFolder = QString::fromUtf8(kNoFolderMessage);
  const QString writeProtected =
      copyFailed + QString::fromUtf8("\nコピー先のファイルは書き込みが許されていません．");
  QTest::newRow("trash command, target on a removable drive")
      << "C:\\Up\\" << "F:\\Stick\\" << "open stick" << "same.txt" << to2
      << QStringList{notFixed} << 0 << QStringList{} << false;
  QTest::newRow("trash command, target on a network drive, asked first")
      << "C:\\Work\\Docs\\" << "E:\\Share\\Docs\\" << "" << "a.txt" << to2
      << QStringList{kQuestion, notFixed} << 0 << QStringList{} << false;
  // The copy is made before the trash step, and thrown away when that step fails.
  QTest::newRow("trash command, target deleted since the marking")
      << "C:\\Up\\" << "C:\\Low\\" << "delete target" << "same.txt" << to2
      << QStringList{noTrash} << 1 << QStringList{} << false;
  QTest::newRow("copy refused by a write-protected target")
      << "C:\\Up\\" << "C:\\Low\\" << "protect target" << "same.txt" << to
      << QStringList{writeProtected} << 1 << QStringList{} << true;
  QTest::newRow("trash command, the copy cannot be made: nothing goes to the trash")
      << "C:\\Up\\" << "C:\\Low\\" << "copies fail" << "same.txt" << to2
      << QStringList{copyFailed} << 1 << QStringList{} << true;
  QTest::newRow("trash command, the copy cannot take the place after the move")
      << "C:\\Up\\" << "C:\\Low\\" << "copies cannot be put in place" << "same.txt" << to2
      << QStringList{copyFailed} << 1 << QStringList{"C:\\Low\\same.txt"} << true;
  // The stored lower folder is gone, so the lower tree selects nothing at start-up.
  QTest::newRow("other pane without a folder")
      << "C:\\Up\\" << "C:\\Gone\\" << "" << "alone.txt" << to << QStringList{noFolder} << 0
      << QStringList{} << false;
}

void PaneCopyTest::refusalsAndFailures() {
  QFETCH(QString, upper);
  QFETCH(QString, lower);
  QFETCH(QString, setup);
  QFETCH(QString, file);
  QFETCH(int, command);
  QFETCH(QStringList, messages);
  QFETCH(int, copies);
  QFETCH(QStringList, trashed);
  QFETCH(bool, refilled);
  ProgramFixture program;
  FakePlatform& disk = program.platform;
  AddPairFolders(disk);
  disk.AddDrive('F', DRIVE_REMOVABLE);
  disk.AddFile("F:\\Stick\\same.txt", 400, FakePlatform::Time(2022, 3, 4, 10, 0, 0));
  StoreFolders(disk, upper.toStdString(), lower.toStdString());
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  if (setup == QLatin1String("open stick")) {
    // A removable drive's folder is never restored at start-up; the user selects it.
    TreeNodes& nodes = w.TreeView2->Items();
    TTreeNode* f = NodeNamed(nodes, nullptr, "F:");
    QVERIFY(f && nodes.Expand(f));
    nodes.Select(NodeNamed(nodes, f, "Stick"));
    QCOMPARE(w.PanelFolder(1), lower.toStdString());
  }
  const std::string name = file.toStdString();
  const std::string target = lower.toStdString() + name;
  if (setup == QLatin1String("delete target")) QVERIFY(disk.Remove(target));
  if (setup == QLatin1String("protect target")) disk.Find(target)->attr |= faReadOnly;
  if (setup == QLatin1String("copies fail")) disk.failCopy = true;
  if (setup == QLatin1String("copies cannot be put in place")) disk.failCommit = true;
  const QStringList upperBefore = NamesAndMarks(w.ListView1->Items());
  const QStringList lowerBefore = NamesAndMarks(w.ListView2->Items());
  const std::size_t searchesBefore = disk.SearchCount();

  ChooseForFile(w, w.ListView1, name, command);

  QCOMPARE(Texts(program.messageBoxes.shown), messages);
  for (const auto& box : program.messageBoxes.shown)
    if (QString::fromStdString(box.text) != kQuestion) QCOMPARE(box.type, unsigned(MB_OK));
  QCOMPARE(int(disk.copies.size()), copies);
  QCOMPARE(Strings(disk.trashed), trashed);
  if (refilled) {
    QVERIFY(disk.SearchCount() > searchesBefore);
    // The replaced file stays in the trash after the failed copy, and the lists say so.
    const bool targetGone = !trashed.isEmpty();
    QCOMPARE(disk.Exists(target), !targetGone);
    QCOMPARE(EntryNamed(w.ListView1->Items(), name)->ImageIndex,
             int(targetGone ? cmNoNamesake : cmSame));
  } else {
    QCOMPARE(disk.SearchCount(), searchesBefore);
    QCOMPARE(NamesAndMarks(w.ListView1->Items()), upperBefore);
    QCOMPARE(NamesAndMarks(w.ListView2->Items()), lowerBefore);
  }
}

// On real folders, a name that is not UTF-8 is copied across by its bytes, and a trash command
// leaves the replaced file in the desktop's trash.
void PaneCopyTest::realFoldersAndTheDesktopTrash() {
  const std::string root = home_.path().toStdString() + "/drive";
  QCOMPARE(::mkdir(root.c_str(), 0755), 0);
  const HostTree cleanUp{root};
  QCOMPARE(::mkdir((root + "/up").c_str(), 0755), 0);
  QCOMPARE(::mkdir((root + "/low").c_str(), 0755), 0);
  const std::string odd = "caf\xE9 \xFF.txt";  // Latin-1 bytes: not UTF-8
  QVERIFY(WriteHostFile(root + "/up/" + odd, "odd bytes", 1600000000));
  QVERIFY(WriteHostFile(root + "/up/plan.txt", "old plan", 1600000000));
  QVERIFY(WriteHostFile(root + "/low/plan.txt", "new plan", 1700000000));

  PosixPlatform platform({{'C', root, DRIVE_FIXED}});
  FakeMessageBox messageBoxes;
  std::unique_ptr<ProgramWindows> windows;
  StartOnUpAndLow(platform, messageBoxes, windows);
  if (QTest::currentTestFailed()) return;
  TfrmMain& w = *windows->main;
  QCOMPARE(w.PanelFolder(0), std::string("C:\\up\\"));
  QCOMPARE(w.PanelFolder(1), std::string("C:\\low\\"));
  QCOMPARE(EntryNamed(w.ListView1->Items(), odd)->ImageIndex, int(cmNoNamesake));

  ChooseForFile(w, w.ListView1, odd, int(CopyCommand::CopyTo));
  QVERIFY(messageBoxes.shown.empty());
  QCOMPARE(ReadHostFile(root + "/low/" + odd), std::string("odd bytes"));
  QCOMPARE(HostModificationTime(root + "/low/" + odd), std::int64_t(1600000000));
  QCOMPARE(EntryNamed(w.ListView1->Items(), odd)->ImageIndex, int(cmSame));
  QCOMPARE(EntryNamed(w.ListView2->Items(), odd)->ImageIndex, int(cmSame));

  // The older upper plan replaces the newer lower one once the question is answered with OK.
  ChooseForFile(w, w.ListView1, "plan.txt", int(CopyCommand::CopyTo2));
  QCOMPARE(Texts(messageBoxes.shown), QStringList{kQuestion});
  QCOMPARE(ReadHostFile(root + "/low/plan.txt"), std::string("old plan"));
  const std::string trash = home_.path().toStdString() + "/data/Trash/files/plan.txt";
  QCOMPARE(ReadHostFile(trash), std::string("new plan"));
  QCOMPARE(EntryNamed(w.ListView2->Items(), "plan.txt")->ImageIndex, int(cmSame));
  windows.reset();
}

void PaneCopyTest::longCopyShowsItsProgressAndCanBeCancelled_data() {
  QTest::addColumn<int>("command");
  QTest::addColumn<bool>("cancel");
  QTest::newRow("copy to, cancelled") << int(CopyCommand::CopyTo) << true;
  QTest::newRow("trash, copy to, cancelled") << int(CopyCommand::CopyTo2) << true;
  QTest::newRow("copy to, left to finish") << int(CopyCommand::CopyTo) << false;
}

// A copy that runs long shows a progress window owned by the main window, which takes no input
// meanwhile and cannot be closed. Cancel leaves the old file byte for byte, no temporary file and nothing in the
// trash, says nothing, and both lists are read again; left alone, the copy is put in place.
void PaneCopyTest::longCopyShowsItsProgressAndCanBeCancelled() {
  QFETCH(int, command);
  QFETCH(bool, cancel);
  const std::string root = home_.path().toStdString() + "/long";
  QCOMPARE(::mkdir(root.c_str(), 0755), 0);
  const HostTree cleanUp{root};
  QCOMPARE(::mkdir((root + "/up").c_str(), 0755), 0);
  QCOMPARE(::mkdir((root + "/low").c_str(), 0755), 0);
  std::string big((20 << 20) + 5, '\0');  // more than one piece of the copy
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 253);
  QVERIFY(WriteHostFile(root + "/up/data.bin", big, 1700000000));
  QVERIFY(WriteHostFile(root + "/low/data.bin", "precious old contents", 1600000000));
  const std::string trash = home_.path().toStdString() + "/data/Trash/files";
  const auto trashBefore = posixtest::FolderNames(trash);

  GatedPlatform platform({{'C', root, DRIVE_FIXED}});
  FakeMessageBox messageBoxes;
  std::unique_ptr<ProgramWindows> windows;
  StartOnUpAndLow(platform, messageBoxes, windows);
  if (QTest::currentTestFailed()) return;
  TfrmMain& w = *windows->main;
  QCOMPARE(EntryNamed(w.ListView1->Items(), "data.bin")->ImageIndex, int(cmNewer));
  QCOMPARE(w.ListView2->Items().Selected(), -1);
  QVERIFY(WriteHostFile(root + "/low/new.txt", "made meanwhile", 1600000000));

  // What the progress window showed, seen from the event loop while the copy is held.
  bool seen = false, modal = false, named = false, blocked = false;
  QTimer poll;
  poll.setInterval(10);
  connect(&poll, &QTimer::timeout, [&] {
    auto* window = w.findChild<QProgressDialog*>(QLatin1String(WatchedCopyMaker::kWindowName));
    if (!window || !window->isVisible()) return;
    poll.stop();
    seen = true;
    modal = window->windowModality() == Qt::WindowModal && window->parentWidget() == &w &&
            QApplication::activeModalWidget() == window;
    named = window->labelText().contains(QLatin1String("data.bin"));
    // A right click on a file of the other list, as the desktop delivers it to the window,
    // neither selects it nor opens the file menu.
    QAbstractItemView* view = w.ListView2->CurrentView();
    const QPoint at = view->viewport()->mapTo(
        &w, EntryCentre(view, RowNamed(w.ListView2->Items(), "data.bin")));
    QTest::mouseClick(w.windowHandle(), Qt::RightButton, {}, at);
    blocked = w.ListView2->Items().Selected() == -1 && !w.PopupMenu1->isVisible();
    SaveScreenshot(window, QStringLiteral("copy-progress"));
    if (cancel) QTest::mouseClick(window->findChild<QPushButton*>(), Qt::LeftButton);
    platform.Open();
  });
  poll.start();
  // The close box before the progress window shows: the window stays, as under the copy.
  bool keptOpen = false;
  QTimer::singleShot(100, &w, [&] { keptOpen = !w.close() && w.isVisible(); });

  ChooseForFile(w, w.ListView1, "data.bin", command);
  poll.stop();
  platform.Open();

  QVERIFY(seen);
  QVERIFY(modal);
  QVERIFY(named);
  QVERIFY(blocked);
  QVERIFY(keptOpen);
  QVERIFY(w.isVisible());
  QVERIFY(!w.findChild<QProgressDialog*>(QLatin1String(WatchedCopyMaker::kWindowName)));
  QVERIFY(messageBoxes.shown.empty());
  auto names = posixtest::FolderNames(root + "/low");
  std::sort(names.begin(), names.end());
  QCOMPARE(names, (std::vector<std::string>{"data.bin", "new.txt"}));
  QCOMPARE(ReadHostFile(root + "/low/data.bin"), cancel ? "precious old contents" : big);
  QCOMPARE(HostModificationTime(root + "/low/data.bin"),
           std::int64_t(cancel ? 1600000000 : 1700000000));
  QCOMPARE(posixtest::FolderNames(trash), trashBefore);
  // Both lists were read again and marked: the file made meanwhile is listed.
  QVERIFY(EntryNamed(w.ListView2->Items(), "new.txt"));
  QCOMPARE(EntryNamed(w.ListView1->Items(), "data.bin")->ImageIndex,
           int(cancel ? cmNewer : cmSame));
  QCOMPARE(w.ListView1->Items().Selected(), -1);
  windows.reset();
}

// A copy that ends in a moment never shows the progress window.
void PaneCopyTest::shortCopyShowsNoProgressWindow() {
  Panes panes;
  QVERIFY(panes.Start());
  ProgressWindowsShown shown;

  ChooseForFile(*panes.w, panes.w->ListView1, "alone.txt", int(CopyCommand::CopyTo));

  QCOMPARE(shown.count, 0);
  QVERIFY(panes.program.platform.Exists("C:\\Low\\alone.txt"));
  QCOMPARE(EntryNamed(panes.w->ListView2->Items(), "alone.txt")->ImageIndex, int(cmSame));
}

QTEST_MAIN(PaneCopyTest)
#include "test_pane_copy.moc"
