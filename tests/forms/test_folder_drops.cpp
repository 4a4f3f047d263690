// SPDX-License-Identifier: GPL-3.0-or-later
// Folders dropped on the panes from a file manager, on real folders through this machine's
// platform layer: a folder opens in the pane it is dropped on (tree or list, in any view
// style), a file opens its folder, and what names no folder on a drive changes nothing.
#include <sys/stat.h>

#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include "platform/posix/PosixPlatform.h"
#include "tests/forms/support/FormsTestSupport.h"
#include "tests/platform/HostFiles.h"

using namespace tandrel;
using namespace tandrel::test;

class FolderDropsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void aDropOpensItsFolder_data();
  void aDropOpensItsFolder();

 private:
  QTemporaryDir home_;
  std::string root_;
  std::unique_ptr<PosixPlatform> platform_;
  FakeMessageBox messages_;
  std::unique_ptr<ProgramWindows> windows_;
};

void FolderDropsTest::initTestCase() {
  QVERIFY(home_.isValid());
  const QByteArray home = home_.path().toLocal8Bit();
  qputenv("HOME", home);
  qputenv("XDG_CONFIG_HOME", home + "/config");
  root_ = home_.path().toStdString() + "/drive";
  for (const char* folder : {"", "/up", "/low", "/work", "/work/deep", "/work/.hidden"})
    QCOMPARE(::mkdir((root_ + folder).c_str(), 0755), 0);
  QVERIFY(WriteHostFile(root_ + "/work/deep/f.txt", "f", 1'600'000'000));
  platform_ = std::make_unique<PosixPlatform>(
      std::vector<DriveEntry>{DriveEntry{'C', root_, DRIVE_FIXED}});
  StartOnUpAndLow(*platform_, messages_, windows_);
}

void FolderDropsTest::cleanupTestCase() {
  windows_.reset();
  platform_.reset();
}

void FolderDropsTest::aDropOpensItsFolder_data() {
  QTest::addColumn<int>("panel");
  QTest::addColumn<int>("where");  // -1: the tree; else the list in that view style
  QTest::addColumn<QString>("dropped");  // below the drive's folder; an absolute path as it is
  QTest::addColumn<QString>("opened");   // the pane's folder after
  QTest::newRow("a folder on the lower tree") << 1 << -1 << "/work/deep" << "C:\\work\\deep\\";
  QTest::newRow("a folder on the upper list, details") << 0 << int(vsReport) << "/work"
                                                        << "C:\\work\\";
  QTest::newRow("a hidden folder on the lower list, icons") << 1 << int(vsIcon) << "/work/.hidden"
                                                            << "C:\\work\\.hidden\\";
  QTest::newRow("a file: its folder") << 0 << int(vsList) << "/work/deep/f.txt"
                                      << "C:\\work\\deep\\";
  QTest::newRow("outside every drive: nothing") << 0 << -1 << "@/proc" << "C:\\up\\";
  QTest::newRow("nothing there: nothing") << 1 << -1 << "/work/gone" << "C:\\low\\";
  QTest::newRow("no local file: not taken") << 0 << int(vsSmallIcon) << "http://example.org/"
                                            << "C:\\up\\";
}

void FolderDropsTest::aDropOpensItsFolder() {
  QFETCH(int, panel);
  QFETCH(int, where);
  QFETCH(QString, dropped);
  QFETCH(QString, opened);
  TfrmMain& w = *windows_->main;
  // Each case from the pair's own folders.
  for (auto [tree, folder] : {std::pair{w.TreeView1, "up"}, std::pair{w.TreeView2, "low"}}) {
    TreeNodes& nodes = tree->Items();
    nodes.Select(NodeNamed(nodes, NodeNamed(nodes, nullptr, "C:"), folder));
  }
  QCOMPARE(w.PanelFolder(panel), std::string(panel == 0 ? "C:\\up\\" : "C:\\low\\"));
  QWidget* target;
  if (where < 0) {
    target = (panel == 0 ? w.TreeView1 : w.TreeView2)->viewport();
  } else {
    TListView* list = panel == 0 ? w.ListView1 : w.ListView2;
    target = list->View(TViewStyle(where))->viewport();
  }
  QUrl url;
  if (dropped.startsWith(QLatin1String("http")))
    url = QUrl(dropped);
  else if (dropped.startsWith(QLatin1Char('@')))
    url = QUrl::fromLocalFile(dropped.mid(1));
  else
    url = QUrl::fromLocalFile(QString::fromStdString(root_) + dropped);
  QMimeData data;
  data.setUrls({url});
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QCOMPARE(enter.isAccepted(), url.isLocalFile());
  if (enter.isAccepted()) {
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }
  QTRY_COMPARE(QString::fromStdString(w.PanelFolder(panel)), opened);
  // The other pane stays where it was.
  QCOMPARE(w.PanelFolder(1 - panel), std::string(panel == 0 ? "C:\\low\\" : "C:\\up\\"));
}

QTEST_MAIN(FolderDropsTest)
#include "test_folder_drops.moc"
