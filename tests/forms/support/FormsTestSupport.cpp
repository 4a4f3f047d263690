// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/forms/support/FormsTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>

#include "settings/Settings.h"

namespace tandrel::test {

// Prepares disks and stored folders for window tests, starts the program on them and works its
// widgets as a user would. The sample disk goes into a FakePlatform, StartProgram builds the
// windows over it, and the lookup helpers turn a caption into the row or node that the mouse
// helpers act on. Helpers that use QVERIFY return only from themselves on failure, so their
// callers carry on.
void BuildSampleDisk(FakePlatform& p) {
  const FileTime t1 = FakePlatform::Time(2023, 5, 1, 9, 30, 0);
  const FileTime t2 = FakePlatform::Time(2024, 1, 15, 18, 5, 42);
  p.AddDrive('C', DRIVE_FIXED);
  p.AddDrive('D', DRIVE_CDROM);
  p.AddDrive('E', DRIVE_REMOTE);
  p.AddFolder("C:\\WINDOWS\\SYSTEM");
  p.AddFolder("C:\\Work\\Docs");
  p.AddFolder("C:\\Work\\Src");
  p.AddFile("C:\\Work\\readme.txt", 1200, t1);
  p.AddFile("C:\\Work\\Docs\\a.txt", 10, t1);
  p.AddFile("C:\\Work\\Docs\\b.txt", 5000, t2);
  p.AddFolder("D:\\Setup");
  p.AddFolder("E:\\Share\\Docs");
  p.AddFile("E:\\Share\\Docs\\a.txt", 10, t2);
}

ProgramFixture::ProgramFixture() { BuildSampleDisk(platform); }

// The windows are destroyed in the body, before any member goes, so the platform and message boxes
// they were started with outlive them.
ProgramFixture::~ProgramFixture() { windows_.reset(); }

bool ProgramFixture::Start(const StartFolders& folders) {
  windows_ = StartProgram(platform, messageBoxes, folders);
  return windows_ != nullptr;
}

bool ProgramFixture::StartShown() { return Start() && ShowActive(Main()); }

bool ShowActive(QWidget& window) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

// Expects a C: drive with folders `up` and `low` at its root. A failed check leaves this function
// early, possibly with `windows` null, so a caller should test for failure before using it.
void StartOnUpAndLow(Platform& platform, FakeMessageBox& messageBoxes,
                     std::unique_ptr<ProgramWindows>& windows) {
  windows = StartProgram(platform, messageBoxes);
  QVERIFY(windows);
  TfrmMain& w = *windows->main;
  QVERIFY(ShowActive(w));
  for (auto [tree, folder] : {std::pair{w.TreeView1, "up"}, std::pair{w.TreeView2, "low"}}) {
    TreeNodes& nodes = tree->Items();
    TTreeNode* c = NodeNamed(nodes, nullptr, "C:");
    // C: is expanded before the folder is looked up, because NodeNamed sees only the children a
    // node has at that moment.
    QVERIFY(c && nodes.Expand(c));
    nodes.Select(NodeNamed(nodes, c, folder));
  }
}

// Call this before the step that opens the dialog; it returns at once and acts on one dialog only.
// The action has to close the dialog itself. If none appears within `timeoutMs`, the timer ends
// silently and the action never runs, so a test should check that it did.
void WhenModal(std::function<void(QWidget* dialog)> action, int timeoutMs) {
  auto* timer = new QTimer(qApp);
  auto* clock = new QElapsedTimer;
  clock->start();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action, timeoutMs] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog && dialog->isVisible()) {
      // Stopped before the action, which may process events: another tick would run the action
      // again and read the deleted clock.
      timer->stop();
      timer->deleteLater();
      delete clock;
      action(dialog);
      return;
    }
    if (clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
      delete clock;
    }
  });
  timer->start();
}

QPoint EntryCentre(QAbstractItemView* view, int row) {
  const QModelIndex index = view->model()->index(row, 0);
  // Scrolling comes first because visualRect depends on the scroll position; a row out of view
  // would give a point outside the viewport.
  view->scrollTo(index);
  return view->visualRect(index).center();
}

void SaveScreenshot(QWidget* widget, const QString& name) {
  const QString folder = qEnvironmentVariable("TANDREL_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QStringList ShownNames(QAbstractItemView* view) {
  QStringList names;
  const QAbstractItemModel* model = view->model();
  for (int row = 0; row < model->rowCount(); ++row)
    names << model->index(row, 0).data().toString();
  return names;
}

// Writes straight into the fake's map without opening a store, so `registryOpens` and
// `registryWrites` stay as they were. An empty argument leaves the stored value alone rather than
// clearing it.
void StoreFolders(FakePlatform& platform, const std::string& upper, const std::string& lower) {
  auto& key = platform.registry[kSettingsKey];
  if (!upper.empty()) key["Path1"] = RegValue{REG_SZ, upper};
  if (!lower.empty()) key["Path2"] = RegValue{REG_SZ, lower};
}

// Goes through the interface, so it works for any platform; a FakePlatform argument picks the
// overload above by its static type.
void StoreFolders(Platform& platform, const std::string& upper, const std::string& lower) {
  const auto key = platform.OpenCurrentUserKey(kSettingsKey);
  if (!upper.empty()) key->Set("Path1", RegValue{REG_SZ, upper});
  if (!lower.empty()) key->Set("Path2", RegValue{REG_SZ, lower});
  key->Close();
}

const TListItem* EntryNamed(const ListItems& items, const std::string& name) {
  const int row = RowNamed(items, name);
  // The test for -1 must precede the cast, which would turn it into a huge index. The pointer
  // refers into `items`, so don't keep it across a change of the list.
  return row < 0 ? nullptr : &items[static_cast<std::size_t>(row)];
}

// Searches one level only, the roots when `parent` is null, and returns the first match.
TTreeNode* NodeNamed(TreeNodes& nodes, TTreeNode* parent, const std::string& text) {
  const std::size_t count = parent ? parent->Count() : nodes.RootCount();
  for (std::size_t i = 0; i < count; ++i) {
    TTreeNode* node = parent ? parent->Item(i) : nodes.Root(i);
    if (node->Text() == text) return node;
  }
  return nullptr;
}

int RowNamed(const ListItems& items, const std::string& name) {
  for (std::size_t i = 0; i < items.Count(); ++i)
    if (items[i].Caption == name) return static_cast<int>(i);
  return -1;
}

// Only files carry their image index: a file a.txt with image 2 gives "a.txt:2", a folder Docs
// just "Docs".
QStringList NamesAndMarks(const ListItems& items) {
  QStringList texts;
  for (const TListItem& item : items.Items()) {
    QString text = QString::fromStdString(item.Caption);
    if (item.Data == ekFile) text += QStringLiteral(":%1").arg(item.ImageIndex);
    texts << text;
  }
  return texts;
}

// Needs drive C to exist. The names tell how the upper file's time compares with the lower one's:
// newer.txt is 2024 against 2022, older.txt the reverse. same.txt matches in time only, as its
// sizes are 400 and 410. The sizes are not the lengths of the contents.
void AddPairFolders(FakePlatform& p) {
  const FileTime early = FakePlatform::Time(2022, 3, 4, 10, 0, 0);
  const FileTime late = FakePlatform::Time(2024, 6, 7, 11, 30, 0);
  p.AddFolder("C:\\Up\\Sub");
  p.AddFile("C:\\Up\\alone.txt", 100, early, faArchive, "alone");
  p.AddFile("C:\\Up\\newer.txt", 200, late, faArchive, "upper newer");
  p.AddFile("C:\\Up\\older.txt", 300, early, faArchive, "upper older");
  p.AddFile("C:\\Up\\same.txt", 400, early, faArchive, "upper same");
  p.AddFile("C:\\Low\\newer.txt", 210, early, faArchive, "lower newer");
  p.AddFile("C:\\Low\\older.txt", 310, late, faArchive, "lower older");
  p.AddFile("C:\\Low\\same.txt", 410, early, faArchive, "lower same");
}

void RightClickEntry(TListView* list, const std::string& name) {
  QAbstractItemView* view = list->CurrentView();
  const int row = RowNamed(list->Items(), name);
  QVERIFY2(row >= 0, name.c_str());
  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, EntryCentre(view, row));
}

void ChooseMenuItem(QMenu* menu, QAction* item) {
  QVERIFY(menu->isVisible());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

void MouseDoubleClick(QWidget* widget, Qt::MouseButton button, QPoint at) {
  QTest::mousePress(widget, button, {}, at);
  QTest::mouseRelease(widget, button, {}, at);
  QTest::mousePress(widget, button, {}, at);
  QTest::mouseDClick(widget, button, {}, at);
  QTest::mouseRelease(widget, button, {}, at);
}

bool WriteHostFile(const std::string& path, const std::string& bytes, std::int64_t seconds) {
  {
    // The inner block closes the stream before the time is set; a later flush would replace it
    // with the current time.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) return false;
  }
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace tandrel::test
