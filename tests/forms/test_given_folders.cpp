// SPDX-License-Identifier: GPL-3.0-or-later
// Folders given when the program starts (from its command line) are opened in place of the
// stored ones, through hidden folders too, and saved at close like any other current folder.
#include <QTest>

#include "settings/Settings.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

std::map<std::string, RegValue>& Key(FakePlatform& platform) {
  return platform.registry[kSettingsKey];
}

RegValue Text(const std::string& text) { return {REG_SZ, text}; }

}  // namespace

class GivenFoldersTest : public QObject {
  Q_OBJECT

 private slots:
  void givenFoldersReplaceTheStoredOnes_data();
  void givenFoldersReplaceTheStoredOnes();
  void aGivenFolderIsReachedThroughHiddenFolders();
};

void GivenFoldersTest::givenFoldersReplaceTheStoredOnes_data() {
  QTest::addColumn<QString>("upper");
  QTest::addColumn<QString>("lower");
  QTest::addColumn<QString>("shownUpper");
  QTest::addColumn<QString>("shownLower");
  QTest::newRow("both") << "C:\\Work\\Docs\\" << "D:\\Setup\\" << "C:\\Work\\Docs\\"
                        << "D:\\Setup\\";
  QTest::newRow("upper only") << "E:\\Share\\" << "" << "E:\\Share\\" << "C:\\Work\\";
  QTest::newRow("a drive root") << "D:\\" << "" << "D:\\" << "C:\\Work\\";
  QTest::newRow("none") << "" << "" << "E:\\Share\\Docs\\" << "C:\\Work\\";
}

void GivenFoldersTest::givenFoldersReplaceTheStoredOnes() {
  QFETCH(QString, upper);
  QFETCH(QString, lower);
  QFETCH(QString, shownUpper);
  QFETCH(QString, shownLower);
  ProgramFixture program;
  StoreFolders(program.platform, "E:\\Share\\Docs\\", "C:\\Work\\");
  QVERIFY(program.Start({upper.toStdString(), lower.toStdString()}));
  TfrmMain& w = program.Main();
  QCOMPARE(QString::fromStdString(w.PanelFolder(0)), shownUpper);
  QCOMPARE(QString::fromStdString(w.PanelFolder(1)), shownLower);
  // Each folder is the selected node of its tree, as after a restore.
  QCOMPARE(QString::fromStdString(w.GetNodePath(w.TreeView1->Items().Selected())), shownUpper);
  QCOMPARE(QString::fromStdString(w.GetNodePath(w.TreeView2->Items().Selected())), shownLower);
  QVERIFY(w.isEnabled());

  w.close();
  QCOMPARE(Key(program.platform).at("Path1"), Text(shownUpper.toStdString()));
  QCOMPARE(Key(program.platform).at("Path2"), Text(shownLower.toStdString()));
}

void GivenFoldersTest::aGivenFolderIsReachedThroughHiddenFolders() {
  ProgramFixture program;
  program.platform.AddFolder("C:\\.config", faDirectory | faHidden);
  program.platform.AddFolder("C:\\.config\\tool");
  program.platform.AddFile("C:\\.config\\tool\\settings.ini");
  StoreFolders(program.platform, "C:\\.config\\tool\\", "C:\\.config\\tool\\");
  QVERIFY(program.Start({"C:\\.config\\tool\\", ""}));
  TfrmMain& w = program.Main();
  QCOMPARE(w.PanelFolder(0), std::string("C:\\.config\\tool\\"));
  QCOMPARE(ShownNames(w.ListView1->CurrentView()), QStringList{"settings.ini"});
  // A stored folder still does not pass through a hidden one.
  QCOMPARE(w.PanelFolder(1), std::string());
  QCOMPARE(w.TreeView2->Items().Selected(), nullptr);
}

QTEST_MAIN(GivenFoldersTest)
#include "test_given_folders.moc"
