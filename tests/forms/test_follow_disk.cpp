// SPDX-License-Identifier: GPL-3.0-or-later
// The lists follow the disk: real folders on this machine's platform layer, changed by another
// process or by plain system calls while the window is open; F5; the user's place kept; no
// refill under a menu, a dialog or the result window; a current folder that goes away.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "forms/About.h"
#include "forms/FC.h"
#include "widgets/PaneWatch.h"
#include "forms/Startup.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/fake/FakePlatform.h"
#include "tests/forms/support/FormsTestSupport.h"
#include "tests/platform/HostFiles.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

constexpr int kFollowMs = 5000;  // generous: the machine may be busy

// A file with the given contents and modification time (seconds since 1970).
void MakeFile(const std::string& path, const std::string& bytes, long seconds) {
  posixtest::WriteBytes(path, bytes);
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The program over two real folders, Up and Low, in a temporary folder that is drive C:.
class RealProgram {
 public:
  RealProgram() {
    ::mkdir((root / "Up").c_str(), 0755);
    ::mkdir((root / "Low").c_str(), 0755);
    ::mkdir((root / "config").c_str(), 0755);
  }
  ~RealProgram() { windows.reset(); }

  bool Start() {
    platform = std::make_unique<PosixPlatform>(
        std::vector<DriveEntry>{DriveEntry{'C', root.Path(), DRIVE_FIXED}});
    StoreFolders(*platform, "C:\\Up\\", "C:\\Low\\");
    windows = StartProgram(*platform, messages);
    return windows && ShowActive(Main());
  }
  TfrmMain& Main() const { return *windows->main; }
  ListItems& Upper() const { return Main().ListView1->Items(); }
  ListItems& Lower() const { return Main().ListView2->Items(); }
  std::string Up(const std::string& name = "") const { return root / ("Up/" + name); }
  std::string Low(const std::string& name = "") const { return root / ("Low/" + name); }

  posixtest::TempFolder root;
  posixtest::ScopedEnv config{"XDG_CONFIG_HOME", root / "config"};
  std::unique_ptr<PosixPlatform> platform;
  FakeMessageBox messages;
  std::unique_ptr<ProgramWindows> windows;
};

QStringList Marks(std::initializer_list<const char*> entries) {
  QStringList list;
  for (const char* entry : entries) list << QString::fromUtf8(entry);
  return list;
}

}  // namespace

class FollowDiskTest : public QObject {
  Q_OBJECT

 private slots:
  void changesByAnotherProgramAreShownWithTheirMarks();
  void refillKeepsTheSelectedEntryAndTheScrollPosition();
  void f5ReadsBothListsAgainAtOnce();
  void f5ReadsNamesAloneWhereTheWatchHeardNothing();
  void noRefillWhileAMenuOrADialogIsOpen();
  void aCurrentFolderThatGoesAwayEmptiesItsList();
  void burstsAreReadOnceAndConstantChangeIsPaced();
};

void FollowDiskTest::changesByAnotherProgramAreShownWithTheirMarks() {
  RealProgram program;
  MakeFile(program.Up("a.txt"), "upper\n", 1'000'000'000);
  QVERIFY(program.Start());
  TfrmMain& w = program.Main();
  w.M_V_02Click(w.M_V_Detail2);
  const QString lowerPanel = w.PanelText(1);
  QCOMPARE(NamesAndMarks(program.Upper()), Marks({"a.txt:3"}));
  QVERIFY(NamesAndMarks(program.Lower()).isEmpty());

  struct Step {
    const char* what;
    std::function<void()> change;
    QStringList upper, lower;
  };
  const auto run = [](const QStringList& arguments) {
    QProcess process;
    process.start(arguments.first(), arguments.mid(1));
    return process.waitForFinished() && process.exitCode() == 0;
  };
  const QString up = QString::fromStdString(program.Up("a.txt"));
  const QString low = QString::fromStdString(program.Low("a.txt"));
  const Step steps[] = {
      {"copied in by another program, same time",
       [&] { QVERIFY(run({"cp", "--preserve=timestamps", up, low})); },
       Marks({"a.txt:1"}), Marks({"a.txt:1"})},
      {"written to by another program",
       [&] { QVERIFY(run({"sh", "-c", "echo more >> \"$1\"", "sh", low})); },
       Marks({"a.txt:4"}), Marks({"a.txt:2"})},
      {"a new file made with system calls",
       [&] { MakeFile(program.Low("b.txt"), "b\n", 1'000'000'000); },
       Marks({"a.txt:4"}), Marks({"a.txt:2", "b.txt:3"})},
      {"removed by another program", [&] { QVERIFY(run({"rm", low})); },
       Marks({"a.txt:3"}), Marks({"b.txt:3"})},
  };
  for (const Step& step : steps) {
    step.change();
    QTRY_COMPARE_WITH_TIMEOUT(NamesAndMarks(program.Lower()), step.lower, kFollowMs);
    QVERIFY2(NamesAndMarks(program.Upper()) == step.upper, step.what);
    // The view style and the current folders stay as they were.
    QCOMPARE(w.ListView2->ViewStyle(), vsReport);
    QCOMPARE(w.ListView1->ViewStyle(), vsSmallIcon);
    QCOMPARE(w.PanelText(1), lowerPanel);
    QCOMPARE(w.PanelFolder(1), std::string("C:\\Low\\"));
  }
  QVERIFY(program.messages.shown.empty());
}

void FollowDiskTest::refillKeepsTheSelectedEntryAndTheScrollPosition() {
  RealProgram program;
  for (int i = 0; i < 400; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.txt", i);
    MakeFile(program.Low(name), "x", 1'000'000'000);
  }
  QVERIFY(program.Start());
  TfrmMain& w = program.Main();
  w.M_V_02Click(w.M_V_Detail2);
  QScrollBar* bar = w.ListView2->ReportView()->verticalScrollBar();

  program.Lower().SetSelected(RowNamed(program.Lower(), "f300.txt"));
  QTRY_VERIFY(bar->value() > 0);  // scrolled to the selected entry
  const int position = bar->value();

  struct Step {
    const char* what;
    std::string made;       // a new file
    std::string removed;    // a file removed
    const char* selected;   // the selected entry afterwards, or nothing
  };
  const Step steps[] = {
      {"an entry after the selected one", "g.txt", "", "f300.txt"},
      {"an entry before the selected one", "a.txt", "", "f300.txt"},
      {"another entry removed", "", "f010.txt", "f300.txt"},
      {"the selected entry removed", "", "f300.txt", nullptr},
  };
  std::size_t count = program.Lower().Count();
  for (const Step& step : steps) {
    if (!step.made.empty()) {
      MakeFile(program.Low(step.made), "y", 1'000'000'000);
      ++count;
    }
    if (!step.removed.empty()) {
      QCOMPARE(::unlink(program.Low(step.removed).c_str()), 0);
      --count;
    }
    QTRY_COMPARE_WITH_TIMEOUT(program.Lower().Count(), count, kFollowMs);
    const TListItem* selected = program.Lower().SelectedItem();
    if (step.selected) {
      QVERIFY2(selected && selected->Caption == step.selected, step.what);
      // The view shows the same selection, and the list is where the user left it.
      const QModelIndexList rows = w.ListView2->SelectionModel()->selectedRows();
      QCOMPARE(rows.size(), 1);
      QCOMPARE(rows.first().row(), program.Lower().Selected());
      QVERIFY2(bar->value() == position, step.what);
    } else {
      QVERIFY2(!selected, step.what);
      QVERIFY(w.ListView2->SelectionModel()->selectedRows().isEmpty());
    }
    QCOMPARE(w.ListView2->ViewStyle(), vsReport);
  }
}

void FollowDiskTest::f5ReadsBothListsAgainAtOnce() {
  // On the in-memory disk, which tells of no change: only F5 can show one.
  ProgramFixture program;
  AddPairFolders(program.platform);
  StoreFolders(program.platform, "C:\\Up\\", "C:\\Low\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QCOMPARE(program.platform.watchedFolders,
           (std::vector<std::string>{"C:\\Up\\", "C:\\Low\\"}));
  QCOMPARE(EntryNamed(w.ListView1->Items(), "alone.txt")->ImageIndex, int(cmNoNamesake));

  const FakePlatform::Entry* alone = program.platform.Find("C:\\Up\\alone.txt");
  program.platform.AddFile("C:\\Low\\alone.txt", alone->size, alone->time);
  program.platform.Remove("C:\\Low\\same.txt");
  w.ListView1->setFocus();
  QTest::keyClick(w.ListView1->CurrentView(), Qt::Key_F5);
  // The folders are read away from the window's thread; the lists change once that is done.
  QTRY_VERIFY(!w.ReadingInBackground());

  QCOMPARE(EntryNamed(w.ListView1->Items(), "alone.txt")->ImageIndex, int(cmSame));
  QCOMPARE(EntryNamed(w.ListView2->Items(), "alone.txt")->ImageIndex, int(cmSame));
  QVERIFY(!EntryNamed(w.ListView2->Items(), "same.txt"));
  QCOMPARE(EntryNamed(w.ListView1->Items(), "same.txt")->ImageIndex, int(cmNoNamesake));
  // The key works from the trees as well.
  program.platform.Remove("C:\\Low\\alone.txt");
  w.TreeView2->setFocus();
  QTest::keyClick(w.TreeView2, Qt::Key_F5);
  QTRY_VERIFY(!w.ReadingInBackground());
  QVERIFY(!EntryNamed(w.ListView2->Items(), "alone.txt"));
  QCOMPARE(EntryNamed(w.ListView1->Items(), "alone.txt")->ImageIndex, int(cmNoNamesake));
}

void FollowDiskTest::f5ReadsNamesAloneWhereTheWatchHeardNothing() {
  RealProgram program;
  MakeFile(program.Up("a.txt"), "a\n", 1'000'000'000);
  MakeFile(program.Up("b.txt"), "b\n", 1'000'000'000);
  MakeFile(program.Low("a.txt"), "a\n", 1'000'000'000);
  QCOMPARE(::mkdir(program.Up("sub").c_str(), 0755), 0);
  QVERIFY(program.Start());
  TfrmMain& w = program.Main();
  QTRY_VERIFY(!w.Watcher()->Pending() && !w.ReadingInBackground());
  // The entries whose details the layer reads, by host name.
  std::mutex guard;
  std::set<std::string> read;
  SearchFaults faults;
  faults.BeforeDetails = [&](const char* name) {
    const std::string entry = name;
    if (entry == "." || entry == "..") return;
    const std::lock_guard<std::mutex> lock(guard);
    read.insert(entry);
  };
  program.platform->SetSearchFaults(std::move(faults));
  const auto f5 = [&] {
    {
      const std::lock_guard<std::mutex> lock(guard);
      read.clear();
    }
    emit w.RefreshLists->activated();
    while (w.ReadingInBackground()) QTest::qWait(5);
    const std::lock_guard<std::mutex> lock(guard);
    return read;
  };
  // Nothing heard since the lists were read: their folders' names are read, and the details of
  // the folder entry alone, whose time tells of what it holds.
  QCOMPARE(f5(), std::set<std::string>{"sub"});
  QCOMPARE(EntryNamed(program.Upper(), "a.txt")->ImageIndex, int(cmSame));
  QVERIFY(EntryNamed(program.Upper(), "sub"));
  // A change heard, even one not yet taken from the watch when F5 comes, has both lists read
  // whole.
  MakeFile(program.Up("a.txt"), "newer\n", 1'100'000'000);
  QCOMPARE(f5(), (std::set<std::string>{"a.txt", "b.txt", "sub"}));
  QCOMPARE(EntryNamed(program.Upper(), "a.txt")->ImageIndex, int(cmNewer));
  QCOMPARE(EntryNamed(program.Lower(), "a.txt")->ImageIndex, int(cmOlder));
  // Once read whole, the lists are as the disk has them again.
  QTRY_VERIFY(!w.Watcher()->Pending() && !w.ReadingInBackground());
  QCOMPARE(f5(), std::set<std::string>{"sub"});
  QVERIFY(program.messages.shown.empty());
}

void FollowDiskTest::noRefillWhileAMenuOrADialogIsOpen() {
  RealProgram program;
  QVERIFY(program.Start());
  TfrmMain& w = program.Main();

  struct Holder {
    const char* what;
    bool modal;
    std::function<void()> open;   // a modal one returns once closed
    std::function<void()> close;  // for one that is not modal
  };
  const Holder holders[] = {
      {"the About box", true, [&] { w.M_H_AboutClick(w.M_H_About); }, {}},
      {"the result window", true, [] { frmFC->exec(); }, {}},
      {"a menu of the menu bar", false, [&] { w.M_V_View->popup(w.mapToGlobal(QPoint(10, 10))); },
       [&] { w.M_V_View->close(); }},
      {"the file menu", false, [&] { w.PopupMenu1->popup(w.mapToGlobal(QPoint(50, 50))); },
       [&] { w.PopupMenu1->close(); }},
  };
  int made = 0;
  for (const Holder& holder : holders) {
    std::string name = "n";
    name += std::to_string(made++);
    name += ".txt";
    bool shownMeanwhile = true;
    const auto makeAndWait = [&] {
      MakeFile(program.Low(name), "x", 1'000'000'000);
      QTest::qWait(1500);
      shownMeanwhile = EntryNamed(program.Lower(), name) != nullptr;
    };
    if (holder.modal) {
      WhenModal([&](QWidget* dialog) {
        makeAndWait();
        dialog->close();
      });
      holder.open();
    } else {
      holder.open();
      QTRY_VERIFY(QApplication::activePopupWidget());
      makeAndWait();
      holder.close();
    }
    QVERIFY2(!shownMeanwhile, holder.what);
    QTRY_VERIFY2_WITH_TIMEOUT(EntryNamed(program.Lower(), name), holder.what, kFollowMs);
  }
  QVERIFY(program.messages.shown.empty());
}

void FollowDiskTest::aCurrentFolderThatGoesAwayEmptiesItsList() {
  const std::function<void(RealProgram&)> ways[] = {
      [](RealProgram& p) { posixtest::RemoveTree(p.Low()); },
      [](RealProgram& p) { QCOMPARE(::rename(p.Low().c_str(), (p.root / "Moved").c_str()), 0); },
  };
  for (const auto& goAway : ways) {
    RealProgram program;
    MakeFile(program.Up("b.txt"), "b", 1'000'000'000);
    MakeFile(program.Low("b.txt"), "b", 1'000'000'000);
    QVERIFY(program.Start());
    TfrmMain& w = program.Main();
    QCOMPARE(NamesAndMarks(program.Lower()), Marks({"b.txt:1"}));
    const QString panel = w.PanelText(1);

    goAway(program);
    QTRY_VERIFY_WITH_TIMEOUT(program.Lower().Count() == 0, kFollowMs);
    QCOMPARE(NamesAndMarks(program.Upper()), Marks({"b.txt:3"}));
    QCOMPARE(w.PanelText(1), panel);
    QCOMPARE(w.PanelFolder(1), std::string("C:\\Low\\"));
    // Changes in the upper folder are still followed.
    MakeFile(program.Up("c.txt"), "c", 1'000'000'000);
    QTRY_VERIFY_WITH_TIMEOUT(EntryNamed(program.Upper(), "c.txt"), kFollowMs);
    QVERIFY(program.Lower().Count() == 0);

    // Picking a folder in the tree works as before.
    TreeNodes& nodes = w.TreeView2->Items();
    TTreeNode* drive = NodeNamed(nodes, nullptr, "C:");
    QVERIFY(drive);
    TTreeNode* up = NodeNamed(nodes, drive, "Up");
    QVERIFY(up);
    nodes.Select(up);
    QCOMPARE(w.PanelFolder(1), std::string("C:\\Up\\"));
    QCOMPARE(NamesAndMarks(program.Lower()), Marks({"b.txt:1", "c.txt:1"}));
    QVERIFY(program.messages.shown.empty());
  }
}

void FollowDiskTest::burstsAreReadOnceAndConstantChangeIsPaced() {
  RealProgram program;
  QVERIFY(program.Start());
  TfrmMain& w = program.Main();
  // Files only written to change their entries in place, without a reset of the list: the
  // refills are counted where they end.
  QSignalSpy refills(&w, &TfrmMain::ListsReadAgain);

  // Fifty files made in one go: one refill shows them all.
  for (int i = 0; i < 50; ++i)
    MakeFile(program.Low("burst" + std::to_string(i) + ".txt"), "x", 1'000'000'000);
  QTRY_COMPARE_WITH_TIMEOUT(program.Lower().Count(), std::size_t{50}, kFollowMs);
  QTest::qWait(PaneWatch::kLeastIntervalMs + 500);
  QCOMPARE(refills.count(), 1);

  // A file written to every 20 ms for three seconds: refilled about once a second.
  refills.clear();
  QTimer writer;
  int writes = 0;
  QObject::connect(&writer, &QTimer::timeout, [&] {
    MakeFile(program.Low("busy.txt"), std::string(static_cast<std::size_t>(++writes), 'x'),
             1'000'000'000);
  });
  writer.start(20);
  QTest::qWait(3000);
  writer.stop();
  QVERIFY2(refills.count() >= 2, qPrintable(QString::number(refills.count())));
  QVERIFY2(refills.count() <= 4, qPrintable(QString::number(refills.count())));
  // Once the writing has stopped, the list is as the folder is.
  QTRY_VERIFY_WITH_TIMEOUT(EntryNamed(program.Lower(), "busy.txt"), kFollowMs);
  QCOMPARE(program.Lower().Count(), std::size_t{51});
}

QTEST_MAIN(FollowDiskTest)
#include "test_follow_disk.moc"
