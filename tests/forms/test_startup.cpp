// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start and close: the order of the windows, the restore of both panes from the
// settings, the view defaults, the guard, a stored value of the wrong type, and the settings
// written once at close.
#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstring>

#include "settings/Settings.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

// The reference leads into the fake's own registry, so an assignment through it stores a value. A
// key not there yet is created empty, which lets a test fill it before the start.
std::map<std::string, RegValue>& Key(FakePlatform& platform) {
  return platform.registry[kSettingsKey];
}

RegValue Text(const std::string& text) { return {REG_SZ, text}; }

// Four bytes, lowest first: 210 becomes D2 00 00 00. The cast to unsigned comes before the shift
// so that negative values give their two's complement bytes.
RegValue Dword(std::int32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
  return {REG_DWORD, bytes};
}

// The eight bytes of the number as they lie in memory, under the binary type; the registry has no
// type of its own for a double.
RegValue Double(double value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, 8);
  return {REG_BINARY, bytes};
}

// Direct children only, in the order of the tree.
std::vector<std::string> ChildTexts(const TTreeNode* node) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < node->Count(); ++i) texts.push_back(node->Item(i)->Text());
  return texts;
}

// Gives the first root with this text, or nullptr when there is none.
TTreeNode* Root(TreeNodes& nodes, const std::string& text) {
  for (std::size_t i = 0; i < nodes.RootCount(); ++i)
    if (nodes.Root(i)->Text() == text) return nodes.Root(i);
  return nullptr;
}

// Looks one level down only, so a path is walked with one call for each folder; nullptr when no
// child has the text.
TTreeNode* Child(TTreeNode* node, const std::string& text) {
  for (std::size_t i = 0; i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

}  // namespace

// Each test builds its own program on its own fake platform, so no stored value, message or window
// is carried from one to the next. Stored values have to be put in place before the start, because
// the start is what reads them.
class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartShowsTheSystemDriveInBothPanes();
  void viewDefaultsAfterTheCreationEvent();
  void storedFoldersAreRestoredAndMarked();
  void restoreOpensAncestorsWithoutReadingThemAgain();
  void storedFontReachesTheResultWindow();
  void storedPlacementAndSizesAreApplied();
  void valueOfTheWrongTypeEndsTheStart_data();
  void valueOfTheWrongTypeEndsTheStart();
  void windowIsDisabledUntilTheCreationEventEnds();
  void closeWritesTheSettingsOnce_data();
  void closeWritesTheSettingsOnce();
  void failedSaveIsReportedAndTheWindowCloses();
  void guardGivesTheFocusBack();
  void endingSessionWritesNothing();
  void sessionThatGoesOnStillSaves_data();
  void sessionThatGoesOnStillSaves();
};

void StartupTest::firstStartShowsTheSystemDriveInBothPanes() {
  ProgramFixture program;
  QVERIFY(program.Start());
  TfrmMain& w = program.Main();
  // The global window pointers must lead to the windows of this very start.
  QCOMPARE(frmMain, &w);
  QCOMPARE(frmAbout, &program.About());
  QCOMPARE(frmFC, &program.FC());
  for (TTreeView* tree : {w.TreeView1, w.TreeView2}) {
    TreeNodes& nodes = tree->Items();
    QCOMPARE(nodes.RootCount(), std::size_t(3));
    // The roots are C:, D: and E: in this order, and drive k uses image k + 2, so the drives take
    // images 2 to 4.
    for (std::size_t k = 0; k < 3; ++k) {
      QCOMPARE(nodes.Root(k)->Text(), std::string(1, char('C' + k)) + ":");
      QCOMPARE(nodes.Root(k)->ImageIndex(), int(k) + 2);
    }
    QCOMPARE(nodes.Selected(), nodes.Root(0));
  }
  // Images 0 and 1 come before those of the three drives, which makes five in each list.
  QCOMPARE(w.ImageList1.Count(), std::size_t(5));
  QCOMPARE(w.ImageList2.Count(), std::size_t(5));
  QCOMPARE(w.PanelFolder(0), std::string("C:\\"));
  QCOMPARE(w.PanelFolder(1), std::string("C:\\"));
  QCOMPARE(w.ListView1->Items().Count(), std::size_t(2));  // WINDOWS, Work
  QCOMPARE(w.ListView2->Items().Count(), std::size_t(2));
  // The node model's selection was checked above; this checks that the view on the screen follows
  // it.
  QCOMPARE(w.TreeView1->currentIndex().data().toString(), QStringLiteral("C:"));
}

void StartupTest::viewDefaultsAfterTheCreationEvent() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QVERIFY(w.isEnabled());
  for (QAction* item : {w.M_V_ToolBar, w.M_V_StatusBar, w.M_V_SmallIcon1, w.M_V_SmallIcon2})
    QVERIFY(item->isChecked());
  for (QAction* item : {w.M_V_BigIcon1, w.M_V_List1, w.M_V_Detail1, w.M_V_BigIcon2, w.M_V_List2,
                        w.M_V_Detail2})
    QVERIFY(!item->isChecked());
  QCOMPARE(w.ListView1->ViewStyle(), vsSmallIcon);
  QCOMPARE(w.ListView2->ViewStyle(), vsSmallIcon);
  QVERIFY(w.ToolButton2->isChecked());
  QVERIFY(w.ToolButton7->isChecked());
  for (QToolButton* b : {w.ToolButton3, w.ToolButton4, w.ToolButton5, w.ToolButton8,
                         w.ToolButton9, w.ToolButton10})
    QVERIFY(!b->isChecked());
  // The upper panel starts at half of the window's outer width, rounded down.
  QCOMPARE(w.PanelWidth(0), w.frameGeometry().width() / 2);
}

void StartupTest::storedFoldersAreRestoredAndMarked() {
  ProgramFixture program;
  // Two different folders that share a name, a.txt, so that the marks between the lists can be
  // told apart.
  Key(program.platform)["Path1"] = Text("C:\\Work\\Docs\\");
  Key(program.platform)["Path2"] = Text("E:\\Share\\Docs\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QCOMPARE(w.PanelFolder(0), std::string("C:\\Work\\Docs\\"));
  QCOMPARE(w.PanelText(1), QStringLiteral("E:\\Share\\Docs\\"));
  QCOMPARE(ShownNames(w.ListView1->CurrentView()), (QStringList{"a.txt", "b.txt"}));
  QCOMPARE(ShownNames(w.ListView2->CurrentView()), (QStringList{"a.txt"}));
  // Both lists are marked against each other: the upper a.txt is older than the lower one.
  QCOMPARE(w.ListView1->Items()[0].ImageIndex, int(cmOlder));
  // b.txt exists only in the upper folder, so it has no namesake to be compared with.
  QCOMPARE(w.ListView1->Items()[1].ImageIndex, int(cmNoNamesake));
  // The same pair seen from below: what is older above is newer here.
  QCOMPARE(w.ListView2->Items()[0].ImageIndex, int(cmNewer));
  // The views show the restored node selected, its ancestors open.
  const QModelIndex docs = w.TreeView1->currentIndex();
  QCOMPARE(docs.data().toString(), QStringLiteral("Docs"));
  QVERIFY(w.TreeView1->selectionModel()->isSelected(docs));
  // Docs lies two levels under its drive, so both Work and C: have to be open for it to be seen.
  QVERIFY(w.TreeView1->isExpanded(docs.parent()));
  QVERIFY(w.TreeView1->isExpanded(docs.parent().parent()));
  QCOMPARE(w.TreeView2->currentIndex().data().toString(), QStringLiteral("Docs"));
  QVERIFY(w.TreeView2->isExpanded(w.TreeView2->currentIndex().parent()));
  SaveScreenshot(&w, QStringLiteral("restored"));
}

void StartupTest::restoreOpensAncestorsWithoutReadingThemAgain() {
  ProgramFixture program;
  Key(program.platform)["Path1"] = Text("C:\\Work\\Docs\\");
  Key(program.platform)["Path2"] = Text("E:\\Share\\");
  // The hidden folder tells the two ways of reading apart: the restore leaves it out, while an
  // opening by hand lists it.
  program.platform.AddFolder("C:\\Work\\.hidden", faDirectory | faHidden);
  QVERIFY(program.Start());
  TfrmMain& w = program.Main();
  // A reference to the fake's running record of searches, not a copy, so each call of reads counts
  // up to that moment.
  const auto& searches = program.platform.searches;
  // The descent reads C:\ once, and C:\Work\ for its probe and its level; nothing reads them
  // again while the restore opens them.
  const auto reads = [&](const char* pattern) {
    return std::count(searches.begin(), searches.end(), std::string(pattern));
  };
  // Opening C: during the restore would read it a second time if it were treated like an opening
  // by the user.
  QCOMPARE(reads("C:\\*.*"), std::ptrdiff_t(1));
  QCOMPARE(reads("C:\\Work\\*.*"), std::ptrdiff_t(2));
  TTreeNode* c = Root(w.TreeView1->Items(), "C:");
  TTreeNode* work = Child(c, "Work");
  QVERIFY(c->Expanded() && work->Expanded());
  // Hidden folders are not listed by the descent, only by a later opening.
  auto children = ChildTexts(work);
  QCOMPARE(std::count(children.begin(), children.end(), std::string(".hidden")), 0);
  // After start-up, opening a node reads it afresh. (Closing it passes the selection from
  // Docs to Work, which lists Work.)
  w.TreeView1->collapse(w.TreeView1->NodeModel()->IndexOf(work));
  QVERIFY(!work->Expanded());
  QCOMPARE(w.PanelFolder(0), std::string("C:\\Work\\"));
  // Counted after the collapse, because the selection that moves to Work has already listed that
  // folder. The expand alone must then add exactly one read.
  const auto before = reads("C:\\Work\\*.*");
  w.TreeView1->expand(w.TreeView1->NodeModel()->IndexOf(work));
  QVERIFY(work->Expanded());
  QCOMPARE(reads("C:\\Work\\*.*"), before + 1);
  children = ChildTexts(work);
  QCOMPARE(std::count(children.begin(), children.end(), std::string(".hidden")), 1);
}

void StartupTest::storedFontReachesTheResultWindow() {
  ProgramFixture program;
  // The fraction is cut off, not rounded: 12.9 gives 12 points, where rounding would give 13.
  Key(program.platform)["FontSize"] = Double(12.9);
  Key(program.platform)["FontName"] = Text("DejaVu Serif");
  QVERIFY(program.Start());
  QCOMPARE(program.Main().font().pointSize(), 12);
  QCOMPARE(program.Main().font().family(), QStringLiteral("DejaVu Serif"));
  QCOMPARE(program.FC().font(), program.Main().font());
  // The controls inside the result window are checked too, as the text and the button have to show
  // the font and not just their window hold it.
  QCOMPARE(program.FC().RichEdit1->font(), program.Main().font());
  QCOMPARE(program.FC().Button1->font(), program.Main().font());
}

void StartupTest::storedPlacementAndSizesAreApplied() {
  ProgramFixture program;
  WindowPlacement placement;
  placement.length = 99;  // applied as if it were 44
  placement.showCmd = SW_SHOWNORMAL;
  placement.left = 100;
  placement.top = 50;
  // The record holds edges, not sizes: 740 - 100 = 640 wide and 530 - 50 = 480 high, the rectangle
  // expected below.
  placement.right = 740;
  placement.bottom = 530;
  const std::string record = EncodePlacement(placement);
  Key(program.platform)["WndPlace"] = {REG_BINARY, record};
  Key(program.platform)["Height1"] = Dword(210);
  Key(program.platform)["Width1"] = Dword(150);
  Key(program.platform)["Width2"] = Dword(90);
  QVERIFY(program.Start());
  TfrmMain& w = program.Main();
  QVERIFY(w.isVisible());  // the placement shows the window already
  // The window system may apply the geometry a little later, so the test polls for it.
  QTRY_COMPARE(w.frameGeometry(), QRect(100, 50, 640, 480));
  QCOMPARE(w.Panel1Height(), 210);
  QCOMPARE(w.TreeWidth1(), 150);
  QCOMPARE(w.TreeWidth2(), 90);
  // The snapshot must give back the same edges that were stored, or the window would wander from
  // one session to the next.
  const SettingsSnapshot state = w.Snapshot();
  QCOMPARE(state.Placement.left, 100);
  QCOMPARE(state.Placement.bottom, 530);
  QCOMPARE(state.Height1, 210);
}

void StartupTest::valueOfTheWrongTypeEndsTheStart_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("type");
  QTest::addColumn<int>("size");
  // The type is right here and the length is wrong: a placement record takes 44 bytes.
  QTest::newRow("Height1 as binary") << "Height1" << int(REG_BINARY) << 4;
  QTest::newRow("WndPlace of 48 bytes") << "WndPlace" << int(REG_BINARY) << 48;
  // The size is kept as the eight bytes of a double, so a DWORD is refused though it is a number.
  QTest::newRow("FontSize as a number") << "FontSize" << int(REG_DWORD) << 4;
  QTest::newRow("Path1 as a number") << "Path1" << int(REG_DWORD) << 4;
}

void StartupTest::valueOfTheWrongTypeEndsTheStart() {
  QFETCH(QString, name);
  QFETCH(int, type);
  QFETCH(int, size);
  ProgramFixture program;
  // Just this one value is stored. The others are absent, which by itself doesn't stop a start, as
  // the first test shows.
  Key(program.platform)[name.toStdString()] =
      RegValue{std::uint32_t(type), std::string(std::size_t(size), '\x01')};
  // A full copy of the registry, compared at the end to show that a start broken off changes
  // nothing in it.
  const auto before = program.platform.registry;
  QVERIFY(!program.Start());
  QCOMPARE(program.messageBoxes.shown.size(), std::size_t(1));
  QVERIFY2(program.messageBoxes.shown[0].text.find(name.toStdString()) != std::string::npos,
           program.messageBoxes.shown[0].text.c_str());
  QCOMPARE(program.messageBoxes.shown[0].type, unsigned(MB_OK | MB_ICONERROR));
  // The windows are gone after a failed start, so the global pointers must not go on pointing at
  // them.
  QVERIFY(frmMain == nullptr);
  QVERIFY(frmAbout == nullptr);
  QVERIFY(frmFC == nullptr);
  QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
          std::none_of(QApplication::topLevelWidgets().begin(),
                       QApplication::topLevelWidgets().end(),
                       [](QWidget* w) { return w->isVisible(); }));
  // The fake counts completed saves here; none may happen.
  QCOMPARE(program.platform.registryCloses, 0);
  QVERIFY(program.platform.registry == before);
}

// The window is made directly, without the fixture, so that the state between its constructor and
// its creation event can be looked at.
void StartupTest::windowIsDisabledUntilTheCreationEventEnds() {
  FakePlatform platform;
  BuildSampleDisk(platform);
  FakeMessageBox boxes;
  // It starts as true and lives outside the block: if the change event never came, the check at
  // the end would fail instead of passing unnoticed.
  bool enabledDuringChange = true;
  {
    TfrmMain w(platform, boxes);
    QVERIFY(!w.isEnabled());
    QVERIFY(!w.TreeView1->isEnabled());
    QVERIFY(!w.ListView1->CurrentView()->isEnabled());
    QCOMPARE(w.TreeView1->Items().RootCount(), std::size_t(0));  // panes empty until then
    // Hooked in before the creation event, since the restore that selects the first nodes runs
    // inside it.
    w.TreeView1->Items().SetOnChange([&](TTreeNode*) { enabledDuringChange = w.isEnabled(); });
    w.FormCreate(&w);
    QVERIFY(w.isEnabled());
  }
  QVERIFY(!enabledDuringChange);  // the restore ran under the guard
}

void StartupTest::closeWritesTheSettingsOnce_data() {
  QTest::addColumn<bool>("viaExit");
  QTest::newRow("File > Exit") << true;
  QTest::newRow("close box") << false;
}

void StartupTest::closeWritesTheSettingsOnce() {
  QFETCH(bool, viaExit);
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  // The lower folder is changed after the start, so that Path2 shows whether the state at the
  // close is written and not the one read at the start.
  w.SetPanelFolder(1, "E:\\Share\\");
  if (viaExit)
    w.M_F_Exit->trigger();
  else
    w.close();
  QVERIFY(!w.isVisible());
  w.FormClose(&w);  // a second close event writes nothing more
  QCOMPARE(program.platform.registryCloses, 1);
  const auto& key = Key(program.platform);
  for (const char* name :
       {"WndPlace", "Height1", "Width1", "Width2", "FontSize", "FontName", "Path1", "Path2"})
    QVERIFY2(key.count(name) == 1, name);
  // The upper pane was never moved, so the folder of the first start is stored.
  QCOMPARE(key.at("Path1"), Text("C:\\"));
  QCOMPARE(key.at("Path2"), Text("E:\\Share\\"));
  QCOMPARE(key.at("Height1"), Dword(w.Panel1Height()));
  QCOMPARE(key.at("FontName"), Text(w.font().family().toStdString()));
  // With no font size stored beforehand, the default of 9 points is written, as a double like any
  // other size.
  QCOMPARE(key.at("FontSize"), Double(9.0));
}

void StartupTest::failedSaveIsReportedAndTheWindowCloses() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  // The save fails, and the close must still go through: one message, a hidden window and no
  // completed save.
  program.platform.failRegistrySave = true;
  program.Main().close();
  QVERIFY(!program.Main().isVisible());
  QCOMPARE(program.messageBoxes.shown.size(), std::size_t(1));
  QCOMPARE(program.platform.registryCloses, 0);
}

void StartupTest::guardGivesTheFocusBack() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  w.ListView2->setFocus();
  QTRY_VERIFY(w.ListView2->hasFocus());
  // Disabling a window takes the focus from the control inside it, so the window has to remember
  // which one had it in order to give it back.
  w.SetEnabled(false);
  QVERIFY(!w.isEnabled());
  QVERIFY(!w.ListView2->hasFocus());
  w.SetEnabled(true);
  QVERIFY(w.ListView2->hasFocus());
  // The window's own record of the active control must agree with the real focus.
  QCOMPARE(w.ActiveControl(), static_cast<QWidget*>(w.ListView2));
}

void StartupTest::endingSessionWritesNothing() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  const auto before = program.platform.registry;
  program.Main().SessionEnding();
  // The session ends: the application is told to quit, and its windows go.
  QEvent quit(QEvent::Quit);
  // The Quit event is what makes the end real. The notice alone isn't enough to drop the save,
  // because a log-off can still be cancelled, as the next test shows.
  QCoreApplication::sendEvent(qApp, &quit);
  program.Main().close();
  QVERIFY(!program.Main().isVisible());
  QCOMPARE(program.platform.registryCloses, 0);
  QVERIFY(program.platform.registry == before);
}

void StartupTest::sessionThatGoesOnStillSaves_data() {
  QTest::addColumn<int>("requests");  // log-offs cancelled or checkpoints before the exit
  QTest::newRow("one cancelled log-off") << 1;
  QTest::newRow("checkpoints") << 3;
}

// No Quit event follows the notices, so the session goes on and the exit must save once, however
// many notices came before it.
void StartupTest::sessionThatGoesOnStillSaves() {
  QFETCH(int, requests);
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  for (int i = 0; i < requests; ++i) w.SessionEnding();
  // Changed after the notices, so the Path2 checked below can come only from the save at the exit.
  w.SetPanelFolder(1, "E:\\Share\\");
  w.M_F_Exit->trigger();
  QVERIFY(!w.isVisible());
  QCOMPARE(program.platform.registryCloses, 1);
  QCOMPARE(Key(program.platform).at("Path2"), Text("E:\\Share\\"));
  QVERIFY(Key(program.platform).count("WndPlace") == 1);
}

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
