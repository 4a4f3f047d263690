// SPDX-License-Identifier: GPL-3.0-or-later
// Leaving out what is never kept in step, on a real window over real folders: the setting's
// window from the View menu, the folder states worked out again at once, the lists and marks
// as they were with the entries left out drawn dimmed and described so, and the stored values.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include "forms/ExcludeDialog.h"
#include "forms/Startup.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

// Runs the exclude setting on two real folder trees, up and low, that are mapped to drive C. For
// every test, init makes a temporary folder and cleanup takes everything down; the test itself
// calls Start, which writes the files, stores the settings and opens the program, in that order.
// The tests then change patterns through the window that OpenDialog brings up and read the result
// from the lists, the main window or the stored key. Folder states arrive later than the action
// that asks for them, so the tests wait for them.
bool WriteFile(const QString& path, qint64 seconds, const QByteArray& bytes = "x") {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
  // Closed before the times are set: closing writes out buffered bytes, and that write would set a
  // new modification time.
  file.close();
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The name has to be in the list, as the row goes into Step unchecked. The row is looked up on
// every call, so a waiting QTRY_COMPARE sees the current state.
const FolderStep& StepOf(const TListView* list, const std::string& name) {
  const int row = RowNamed(list->Items(), name);
  return list->Items().Step(static_cast<std::size_t>(row));
}

QModelIndex IndexOf(const TListView* list, const std::string& name, int column = 0) {
  return list->Model()->index(RowNamed(list->Items(), name), column);
}

// Whether the size column of the entry (text only) shows dark pixels, as normal text does.
bool DrawnInDarkText(TListView* list, const std::string& name) {
  QAbstractItemView* view = list->CurrentView();
  const QModelIndex index = IndexOf(list, name, ListItemsModel::ColTime);
  // The cell must be scrolled into view first, because visualRect gives its place in the viewport
  // and the grab takes what is drawn there.
  view->scrollTo(index);
  const QImage image = view->viewport()->grab(view->visualRect(index)).toImage();
  // One pixel with a grey value under 60, on a scale from 0 to 255, is enough. Dimmed text has to
  // stay at 60 or above everywhere, its smoothed edges included.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 60) return true;
  return false;
}

// Relies on the menu action returning while the window is still open. The window is found as a
// child of the main window; null means that it did not appear within the waiting time.
ExcludeDialog* OpenDialog(TfrmMain& w) {
  w.M_V_Exclude->trigger();
  ExcludeDialog* dialog = nullptr;
  const bool shown = QTest::qWaitFor(
      [&] { return (dialog = w.findChild<ExcludeDialog*>()) && dialog->isVisible(); });
  return shown ? dialog : nullptr;
}

}  // namespace

class ExcludeTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void okLeavesEntriesOutAndTheListsStayAsTheyWere();
  void cancelChangesNothing();
  void theWindowCountsWhatEachPatternLeavesOut();
  void theStoredValuesApplyAtStartAndAreWrittenAtClose();

 private:
  // A working tree up\ and its copy low\ that differ only in .git\ and *.tmp files, plus
  // the same file on both sides.
  void Start(const std::vector<std::pair<std::string, RegValue>>& stored = {});

  // Members are destroyed in reverse order, so the program's windows go before the platform they
  // run on, and the folder goes last.
  std::unique_ptr<QTemporaryDir> temporary_;
  QString root_;
  std::unique_ptr<PosixPlatform> platform_;
  FakeMessageBox messages_;
  std::unique_ptr<ProgramWindows> windows_;
};

void ExcludeTest::init() {
  temporary_ = std::make_unique<QTemporaryDir>();
  QVERIFY(temporary_->isValid());
  // The canonical path has no symbolic links in it, so the drive is mapped to the folder's real
  // place.
  root_ = QDir(temporary_->path()).canonicalPath();
}

void ExcludeTest::cleanup() {
  // The order counts: the windows were started on the platform, and the platform's drive C lies in
  // the temporary folder.
  windows_.reset();
  platform_.reset();
  temporary_.reset();
}

void ExcludeTest::Start(const std::vector<std::pair<std::string, RegValue>>& stored) {
  QDir root(root_);
  for (const char* path : {"up/proj/.git/refs", "low/proj/.git/refs", "up/proj/src",
                           "low/proj/src", "config"})
    QVERIFY(root.mkpath(QString::fromLatin1(path)));
  for (const char* side : {"up", "low"}) {
    const QString base = root_ + "/" + side;
    QVERIFY(WriteFile(base + "/same.txt", 1'000'000'000));
    QVERIFY(WriteFile(base + "/proj/src/main.c", 1'000'000'000));
  }
  // What differs: the repository's own files, and temporary files on one side.
  QVERIFY(WriteFile(root_ + "/up/proj/.git/HEAD", 1'000'000'000));
  // Both HEAD files hold the same single byte; their times, 500 seconds apart, are what makes them
  // differ.
  QVERIFY(WriteFile(root_ + "/low/proj/.git/HEAD", 1'000'000'500));
  QVERIFY(WriteFile(root_ + "/up/proj/src/main.tmp", 1'000'000'000));
  QVERIFY(WriteFile(root_ + "/up/note.tmp", 1'000'000'000));
  // Set before the platform is made, so that settings are kept in the test's own config folder and
  // not in the user's.
  qputenv("XDG_CONFIG_HOME", (root_ + QStringLiteral("/config")).toUtf8());
  platform_ = std::make_unique<PosixPlatform>(
      std::vector<DriveEntry>{DriveEntry{'C', root_.toStdString(), DRIVE_FIXED}});
  StoreFolders(*platform_, "C:\\up\\", "C:\\low\\");
  // Stored and closed before StartProgram, which reads the settings as it starts.
  if (!stored.empty()) {
    const auto key = platform_->OpenCurrentUserKey(kSettingsKey);
    for (const auto& [name, value] : stored) key->Set(name, value);
    key->Close();
  }
  windows_ = StartProgram(*platform_, messages_);
  QVERIFY(windows_);
  windows_->main->show();
  QVERIFY(QTest::qWaitForWindowExposed(windows_->main.get()));
}

void ExcludeTest::okLeavesEntriesOutAndTheListsStayAsTheyWere() {
  Start();
  TfrmMain& w = *windows_->main;
  // Waiting for the differing state first gives the later InStep its meaning: it must come from
  // the new patterns and not from the first run.
  QTRY_COMPARE(StepOf(w.ListView1, "proj").State, StepState::DiffersInside);
  const std::size_t upperCount = w.ListView1->Items().Count();

  ExcludeDialog* dialog = OpenDialog(w);
  QVERIFY(dialog);
  dialog->PatternList->setPlainText(QStringLiteral(".git\\\n*.tmp"));
  dialog->Buttons->button(QDialogButtonBox::Ok)->click();

  // The states are worked out again at once: the folder that differs only there is in step.
  QTRY_COMPARE(StepOf(w.ListView1, "proj").State, StepState::InStep);
  QCOMPARE(StepOf(w.ListView2, "proj").State, StepState::InStep);
  QCOMPARE(w.Exclude(), (ExcludeSettings{{".git\\", "*.tmp"}, false}));

  // Every entry is still listed and marked as before.
  QCOMPARE(w.ListView1->Items().Count(), upperCount);
  const TListItem* note = EntryNamed(w.ListView1->Items(), "note.tmp");
  QVERIFY(note);
  QCOMPARE(note->ImageIndex, static_cast<int>(cmNoNamesake));
  QCOMPARE(EntryNamed(w.ListView1->Items(), "same.txt")->ImageIndex, static_cast<int>(cmSame));

  // The entry left out is dimmed and says so after its mark words; the others are as they were.
  QVERIFY(StepOf(w.ListView1, "note.tmp").Excluded);
  QVERIFY(!StepOf(w.ListView1, "same.txt").Excluded);
  QCOMPARE(IndexOf(w.ListView1, "note.tmp").data(Qt::AccessibleDescriptionRole).toString(),
           QStringLiteral("相手ディレクトリには存在しないファイル，除外"));
  QCOMPARE(IndexOf(w.ListView1, "same.txt").data(Qt::AccessibleDescriptionRole).toString(),
           QStringLiteral("相手ディレクトリと同じファイル"));
  // An entry that is not left out gives no colour of its own, so the view draws it in its normal
  // text colour.
  QVERIFY(IndexOf(w.ListView1, "note.tmp").data(Qt::ForegroundRole).isValid());
  QVERIFY(!IndexOf(w.ListView1, "same.txt").data(Qt::ForegroundRole).isValid());
  w.M_V_Detail1->trigger();
  QTest::qWait(20);
  SaveScreenshot(&w, QStringLiteral("exclude-dimmed"));
  // The entry with normal text comes first as a control: it shows that dark pixels can be found,
  // so finding none for note.tmp means that it is dimmed.
  QVERIFY(DrawnInDarkText(w.ListView1, "same.txt"));
  QVERIFY(!DrawnInDarkText(w.ListView1, "note.tmp"));
}

void ExcludeTest::cancelChangesNothing() {
  Start();
  TfrmMain& w = *windows_->main;
  QTRY_COMPARE(StepOf(w.ListView1, "proj").State, StepState::DiffersInside);
  // Taken once the states have settled. An unchanged number after Cancel shows that they were not
  // worked out again, which equal states alone would not prove.
  const std::uint64_t generation = w.FolderStepGeneration();
  ExcludeDialog* dialog = OpenDialog(w);
  QVERIFY(dialog);
  // Both settings are changed, so that either one getting through Cancel would show.
  dialog->PatternList->setPlainText(QStringLiteral("*"));
  dialog->GitOption->setChecked(true);
  dialog->Buttons->button(QDialogButtonBox::Cancel)->click();
  QTRY_VERIFY(!w.findChild<ExcludeDialog*>());
  QCOMPARE(w.Exclude(), ExcludeSettings{});
  QCOMPARE(w.FolderStepGeneration(), generation);
  QCOMPARE(StepOf(w.ListView1, "proj").State, StepState::DiffersInside);
  QVERIFY(!StepOf(w.ListView1, "note.tmp").Excluded);
}

void ExcludeTest::theWindowCountsWhatEachPatternLeavesOut() {
  Start();
  TfrmMain& w = *windows_->main;
  ExcludeDialog* dialog = OpenDialog(w);
  QVERIFY(dialog);
  QCOMPARE(dialog->Counts->text(), QStringLiteral("表示中のフォルダで除かれる項目：\nなし"));
  dialog->PatternList->setPlainText(QStringLiteral("*.tmp\nPROJ\\\n!proj\n*.none"));
  QCOMPARE(dialog->Counts->text(),
           QStringLiteral("表示中のフォルダで除かれる項目：\n*.tmp：1項目\nPROJ\\：0項目\n"
                          "!proj：2項目を戻す\n*.none：0項目"));
  dialog->Buttons->button(QDialogButtonBox::Cancel)->click();
}

void ExcludeTest::theStoredValuesApplyAtStartAndAreWrittenAtClose() {
  // The patterns are stored as one string parted by semicolons, while the window shows them one to
  // a line. The explicit length 4 keeps the zero bytes, at which a plain literal would end.
  Start({{"Exclude", RegValue{REG_SZ, ".git\\;*.tmp"}}, {"ExcludeGit", RegValue{REG_DWORD, std::string("\0\0\0\0", 4)}}});
  TfrmMain& w = *windows_->main;
  QCOMPARE(w.Exclude(), (ExcludeSettings{{".git\\", "*.tmp"}, false}));
  QTRY_COMPARE(StepOf(w.ListView1, "proj").State, StepState::InStep);
  ExcludeDialog* dialog = OpenDialog(w);
  QVERIFY(dialog);
  QCOMPARE(dialog->PatternList->toPlainText(), QStringLiteral(".git\\\n*.tmp"));
  dialog->GitOption->setChecked(true);
  dialog->Buttons->button(QDialogButtonBox::Ok)->click();
  // The main window must have taken the new setting before it is closed, since closing is what
  // writes it.
  QTRY_VERIFY(w.Exclude().Git);
  w.close();
  const auto key = platform_->OpenCurrentUserKey(kSettingsKey);
  QCOMPARE(key->Get("Exclude"), std::optional<RegValue>(RegValue{REG_SZ, ".git\\;*.tmp"}));
  // The DWORD is stored with its lowest byte first, so a ticked option, 1, reads as the bytes 1,
  // 0, 0, 0.
  QCOMPARE(key->Get("ExcludeGit"),
           std::optional<RegValue>(RegValue{REG_DWORD, std::string("\1\0\0\0", 4)}));
}

QTEST_MAIN(ExcludeTest)
#include "test_exclude.moc"
