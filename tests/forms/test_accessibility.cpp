// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told: every pane part, tool button and status panel by pane and
// role, each list entry's mark in words, and the texts of a message box and the result window.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTest>
#include <QToolButton>

#include "forms/QtMessageBox.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

QString Name(QObject* object) {
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(object);
  return access ? access->text(QAccessible::Name) : QStringLiteral("<none>");
}

// The accessible cell of a list's entry in the view shown now, found by its name.
QAccessibleInterface* EntryCell(TListView* list, const QString& name) {
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list->CurrentView());
  if (!view) return nullptr;
  for (int i = 0; i < view->childCount(); ++i) {
    QAccessibleInterface* child = view->child(i);
    if (child && child->role() != QAccessible::ColumnHeader &&
        child->text(QAccessible::Name) == name)
      return child;
  }
  return nullptr;
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QAccessible::setActive(true); }
  void controlsSayTheirPaneAndRole();
  void everyControlOfTheWindowsHasAName();
  void entriesTellTheirMarkInWords_data();
  void entriesTellTheirMarkInWords();
  void marksInWordsFollowANewMarking();
  void messageBoxAndResultWindowAreRead();
};

void AccessibilityTest::controlsSayTheirPaneAndRole() {
  ProgramFixture program;
  StoreFolders(program.platform, "C:\\Work\\", "E:\\Share\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  const QList<QPair<QObject*, QString>> expected{
      {w.Panel1, "上段"},
      {w.Panel2, "下段"},
      {w.TreeView1, "上段-フォルダツリー"},
      {w.TreeView2, "下段-フォルダツリー"},
      {w.StatusPanel(0), "上段-現在のフォルダ"},
      {w.StatusPanel(1), "下段-現在のフォルダ"},
      {w.ToolButton2, "上段-小さいアイコン"},
      {w.ToolButton3, "上段-大きいアイコン"},
      {w.ToolButton4, "上段-一覧"},
      {w.ToolButton5, "上段-詳細"},
      {w.ToolButton7, "下段-小さいアイコン"},
      {w.ToolButton8, "下段-大きいアイコン"},
      {w.ToolButton9, "下段-一覧"},
      {w.ToolButton10, "下段-詳細"},
  };
  for (const auto& [object, name] : expected) QCOMPARE(Name(object), name);
  // Every view style of a list, and the list itself, carry the list's name.
  for (auto [list, name] : {QPair<TListView*, QString>{w.ListView1, "上段-ファイルリスト"},
                            QPair<TListView*, QString>{w.ListView2, "下段-ファイルリスト"}}) {
    QCOMPARE(Name(list), name);
    for (TViewStyle style : {vsIcon, vsSmallIcon, vsList, vsReport})
      QCOMPARE(Name(list->View(style)), name);
  }
  // The status panels read out their folder.
  QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(w.StatusPanel(1));
  QCOMPARE(panel->text(QAccessible::Description), QStringLiteral("E:\\Share\\"));
}

void AccessibilityTest::everyControlOfTheWindowsHasAName() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  const QList<QWidget*> windows{&program.Main(), &program.About(), &program.FC()};
  QStringList unnamed;
  for (QWidget* window : windows) {
    for (QWidget* control : window->findChildren<QWidget*>()) {
      QAccessibleInterface* access = QAccessible::queryAccessibleInterface(control);
      // Plain areas (scroll viewports, spacers, frames), Qt's own parts of a control (scroll bars, menus
      // reached through their titles) and the window frame's size grip are left out.
      if (!access || !control->isVisibleTo(window) || access->role() == QAccessible::Client ||
          access->role() == QAccessible::Border ||
          qobject_cast<QSizeGrip*>(control) || qobject_cast<QScrollBar*>(control) ||
          qobject_cast<QMenu*>(control))
        continue;
      if (access->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << window->objectName() + QLatin1Char('.') + control->objectName() +
                       QLatin1Char('/') + QLatin1String(control->metaObject()->className());
    }
  }
  QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
  QCOMPARE(Name(program.About().findChild<QWidget*>(QStringLiteral("Image5"))),
           QStringLiteral("相手ディレクトリには存在しないファイル"));
  QCOMPARE(Name(program.FC().RichEdit1), QStringLiteral("比較結果"));
}

void AccessibilityTest::entriesTellTheirMarkInWords_data() {
  QTest::addColumn<QString>("view");  // view style menu item of the upper list
  QTest::newRow("small icons") << "M_V_SmallIcon1";
  QTest::newRow("details") << "M_V_Detail1";
  QTest::newRow("list") << "M_V_List1";
}

void AccessibilityTest::entriesTellTheirMarkInWords() {
  QFETCH(QString, view);
  ProgramFixture program;
  AddPairFolders(program.platform);
  StoreFolders(program.platform, "C:\\Up\\", "C:\\Low\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  Child<QAction>(&w, view.toLatin1().constData())->trigger();
  const QList<QPair<QString, QString>> expected{
      {"Sub", "ﾌｧｲﾙ ﾌｫﾙﾀﾞ"},
      {"same.txt", "相手ディレクトリと同じファイル"},
      {"newer.txt", "相手ディレクトリより新しいファイル"},
      {"alone.txt", "相手ディレクトリには存在しないファイル"},
      {"older.txt", "相手ディレクトリより古いファイル"},
  };
  for (const auto& [name, words] : expected) {
    QAccessibleInterface* cell = EntryCell(w.ListView1, name);
    QVERIFY2(cell, qPrintable(name));
    QCOMPARE(cell->text(QAccessible::Description), words);
  }
}

void AccessibilityTest::marksInWordsFollowANewMarking() {
  ProgramFixture program;
  AddPairFolders(program.platform);
  StoreFolders(program.platform, "C:\\Up\\", "C:\\Low\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QCOMPARE(EntryCell(w.ListView1, "same.txt")->text(QAccessible::Description),
           QStringLiteral("相手ディレクトリと同じファイル"));
  // The lower pane moves to a folder without namesakes: the upper files are marked again.
  w.TreeView2->Items().Select(NodeNamed(w.TreeView2->Items(), nullptr, "D:"));
  QCOMPARE(EntryCell(w.ListView1, "same.txt")->text(QAccessible::Description),
           QStringLiteral("相手ディレクトリには存在しないファイル"));
}

void AccessibilityTest::messageBoxAndResultWindowAreRead() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QtMessageBox boxes(&w);
  QString boxText;
  WhenModal([&](QWidget* dialog) {
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      const QString name = Name(label);
      if (!name.isEmpty()) boxText += name;
    }
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  boxes.MessageBox("内部論理エラー", MB_OK);
  QVERIFY2(boxText.contains(QStringLiteral("内部論理エラー")), qPrintable(boxText));

  program.FC().RichEdit1->setPlainText(QStringLiteral("--- a\n+++ b\n"));
  QAccessibleInterface* text = QAccessible::queryAccessibleInterface(program.FC().RichEdit1);
  QVERIFY(text && text->textInterface());
  QCOMPARE(text->textInterface()->text(0, text->textInterface()->characterCount()),
           QStringLiteral("--- a\n+++ b\n"));
}

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
