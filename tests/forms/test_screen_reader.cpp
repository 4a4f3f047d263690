// SPDX-License-Identifier: GPL-3.0-or-later
// What a real screen reader says of the file lists: Orca listens to the program through the
// accessibility bus, with its speech off and its debug log on (under-screen-reader.sh), and
// the log tells what it would have said. Arrowing through the upper list in each view style, it
// says every entry's name with its mark in words, announces the list as a list of its true
// count, and says of a folder that it is one only once.
#include <QAction>
#include <QTest>

#include <memory>

#include "tests/forms/support/FormsTestSupport.h"
#include "tests/forms/support/SpeechLog.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

const char* const kStyleItems[] = {"M_V_BigIcon1", "M_V_SmallIcon1", "M_V_List1", "M_V_Detail1"};

// The upper pane's entries (C:\Up\, see AddPairFolders) and their marks in words.
const QList<QPair<QString, QString>> kEntries{
    {"Sub", "ﾌｧｲﾙ ﾌｫﾙﾀﾞ"},
    {"alone.txt", "相手ディレクトリには存在しないファイル"},
    {"newer.txt", "相手ディレクトリより新しいファイル"},
    {"older.txt", "相手ディレクトリより古いファイル"},
    {"same.txt", "相手ディレクトリと同じファイル"},
};

}  // namespace

class ScreenReaderTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void entriesAreSaidByNameAndMark_data();
  void entriesAreSaidByNameAndMark();

 private:
  QString logPath_;
  // One window for every view style: Orca follows one window as a user's session would.
  std::unique_ptr<ProgramFixture> program_;
};

void ScreenReaderTest::initTestCase() {
  logPath_ = qEnvironmentVariable("TANDREL_ORCA_LOG");
  if (logPath_.isEmpty()) QSKIP("runs under tests/forms/under-screen-reader.sh");
  program_ = std::make_unique<ProgramFixture>();
  AddPairFolders(program_->platform);
  StoreFolders(program_->platform, "C:\\Up\\", "C:\\Low\\");
  QVERIFY(program_->StartShown());
}

void ScreenReaderTest::cleanupTestCase() { program_.reset(); }

void ScreenReaderTest::entriesAreSaidByNameAndMark_data() {
  QTest::addColumn<int>("style");
  QTest::newRow("small icons") << int(vsSmallIcon);
  QTest::newRow("large icons") << int(vsIcon);
  QTest::newRow("list") << int(vsList);
  QTest::newRow("details") << int(vsReport);
}

void ScreenReaderTest::entriesAreSaidByNameAndMark() {
  QFETCH(int, style);
  SpeechLog log(logPath_);
  QVERIFY(log.Open());
  TfrmMain& w = program_->Main();
  TListView* list = w.ListView1;
  QCOMPARE(list->Items().Count(), std::size_t(kEntries.size()));

  // The focus goes to the upper tree, the list takes the style, and the focus comes into the
  // list from the tree, as by the Tab key.
  w.TreeView1->setFocus(Qt::TabFocusReason);
  QVERIFY(log.WaitFor([](const QString& said) { return said.contains("上段-フォルダツリー"); }));
  Child<QAction>(&w, kStyleItems[style])->trigger();
  list->Items().SetSelected(0);
  log.SkipAll();
  QTest::keyClick(w.TreeView1, Qt::Key_Tab);
  // The accessibility bus hears of every key first, and hands it on when it has answered.
  QTRY_VERIFY_WITH_TIMEOUT(list->CurrentView()->hasFocus(), kDeadline);
  // The list by its name, as a list of its entries; then its first entry.
  QVERIFY2(log.WaitFor([](const QString& said) { return said.contains("Sub"); }),
           qPrintable(log.Said().join(" | ")));
  const QString entered = log.Said().join(QLatin1Char(' '));
  QVERIFY2(entered.contains("上段-ファイルリスト") &&
               entered.contains(QStringLiteral("list with %1 items").arg(kEntries.size()),
                                Qt::CaseInsensitive),
           qPrintable(entered));
  QVERIFY2(!entered.contains("tree"), qPrintable(entered));
  QCOMPARE(entered.count("ﾌｧｲﾙ ﾌｫﾙﾀﾞ"), 1);

  // Each arrow key: the entry's name and its mark in words, nothing of a hidden view.
  const int key = style == vsSmallIcon || style == vsIcon ? Qt::Key_Right : Qt::Key_Down;
  for (qsizetype row = 1; row < kEntries.size(); ++row) {
    log.SkipAll();
    QTest::keyClick(list->CurrentView(), Qt::Key(key));
    QTRY_COMPARE_WITH_TIMEOUT(list->Items().Selected(), int(row), kDeadline);
    const QString name = kEntries[row].first;
    const QString words = kEntries[row].second;
    QVERIFY2(log.WaitFor([&](const QString& said) { return said.contains(words); }),
             qPrintable(name + ": " + log.Said().join(" | ")));
    const QString step = log.Said().join(QLatin1Char(' '));
    QVERIFY2(step.contains(name), qPrintable(name + ": " + step));
    QVERIFY2(!step.contains("tree") && !step.contains("ﾌｧｲﾙ ﾌｫﾙﾀﾞ"), qPrintable(step));
  }
}

QTEST_MAIN(ScreenReaderTest)
#include "test_screen_reader.moc"
