// SPDX-License-Identifier: GPL-3.0-or-later
// The undo of the last run in a new window (after the program was closed or killed), from the
// log alone, and the closing boxes' true reasons: a drive gone, told once; a source changed
// while it was copied; an old file the trash no longer holds.
#include <QAction>
#include <QShortcut>
#include <QTest>

#include <memory>

#include "forms/PlanTexts.h"
#include "ops/PlanRun.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

// A run over the pair C:\Up\ and C:\Low\ of the fake: newer.txt replaced below (its old file
// to the trash), alone.txt copied where nothing was.
RunReport RunOverThePair(FakePlatform& platform) {
  // The plan is filled by hand from what the fake disk holds. Both items go from upper to lower,
  // so the two folders and the file name are enough to tell where each copy lands.
  PairPlan plan;
  plan.UpperFolder = "C:\\Up\\";
  plan.LowerFolder = "C:\\Low\\";
  for (const char* name : {"newer.txt", "alone.txt"}) {
    PlanItem item;
    item.UpperPath = item.LowerPath = name;
    item.Direction = PlanDirection::UpperToLower;
    SearchRec upper, lower;
    platform.GetFileDetails(std::string("C:\\Up\\") + name, upper);
    // The upper side is marked present with the size and time just read; both names are expected
    // to exist in C:\Up\.
    item.Upper = PlanSide{true, upper.Size, upper.Time};
    // For alone.txt the lookup fails and Lower keeps its default, which is how the plan says that
    // nothing is replaced there.
    if (platform.GetFileDetails(std::string("C:\\Low\\") + name, lower))
      item.Lower = PlanSide{true, lower.Size, lower.Time};
    plan.Items.push_back(item);
  }
  RunOptions options;
  // The replaced newer.txt has to go to the trash, since its old content can come back only from
  // there.
  options.ToTrash = true;
  return RunPlan(platform, plan, {}, options);
}

// A missing file gives -1, which no real size can equal; an empty file still gives 0.
std::int64_t SizeOf(FakePlatform& platform, const std::string& path) {
  SearchRec details;
  return platform.GetFileDetails(path, details) ? details.Size : -1;
}

}  // namespace

class RunAfterRestartTest : public QObject {
  Q_OBJECT

 private slots:
  void aNewWindowOffersTheUndoOfTheLastRunInTheLog() {
    Panes panes;
    // The run is made before the window is started, so the window can know of it only through the
    // platform they share.
    const RunReport run = RunOverThePair(panes.program.platform);
    // Both copies count here: the replaced newer.txt and the new alone.txt.
    QCOMPARE(run.ToLower, 2u);
    QVERIFY(panes.Start());
    TfrmMain& w = *panes.w;
    QVERIFY(w.M_F_Undo->isEnabled());
    QVERIFY(w.UndoAlignment->isEnabled());
    // Emptied so that index 0 below is the undo question and index 1 the summary, whatever was
    // shown earlier.
    panes.program.messageBoxes.shown.clear();
    w.M_F_Undo->trigger();
    QTRY_COMPARE(panes.program.messageBoxes.shown.size(), std::size_t{2});
    // The question read back from the log names the run's pair, as after a run in this window.
    const std::string& question = panes.program.messageBoxes.shown[0].text;
    // rfind with position 0 tests for a prefix: the text must begin with the question, and the
    // folders follow it.
    QVERIFY2(question.rfind(kUndoQuestion, 0) == 0, question.c_str());
    QVERIFY2(question.find("\n上：C:\\Up\\") != std::string::npos, question.c_str());
    // One file put back is newer.txt from the trash; one taken away is alone.txt, which had no
    // lower file before the run.
    QCOMPARE(QString::fromStdString(panes.program.messageBoxes.shown[1].text),
             QStringLiteral("1 個のファイルを元に戻し，1 個を取り除きました（ファイルはごみ箱へ）．"));
    std::string restored;
    QCOMPARE(panes.program.platform.ReadWholeFile("C:\\Low\\newer.txt", restored), ReadResult::Ok);
    QCOMPARE(restored, std::string("lower newer"));
    QCOMPARE(SizeOf(panes.program.platform, "C:\\Low\\alone.txt"), std::int64_t{-1});
    // The undo uses up the offer: the same run can't be undone twice.
    QVERIFY(!w.M_F_Undo->isEnabled());
  }

  // The number picks what happens to the run before the window starts; in each case the Undo
  // command must start out disabled.
  void noOfferOnceUndoneOrWhenNothingCanBeUndone_data() {
    QTest::addColumn<int>("after");
    QTest::newRow("undone") << 0;
    QTest::newRow("the files changed and the trash emptied") << 1;
    QTest::newRow("made without the trash") << 2;
  }
  void noOfferOnceUndoneOrWhenNothingCanBeUndone() {
    QFETCH(int, after);
    Panes panes;
    FakePlatform& platform = panes.program.platform;
    // Only alone.txt is copied, and onto nothing, so no old file is lost; that the run was made
    // without the trash must be enough to withhold the offer.
    if (after == 2) {
      PairPlan plan;
      plan.UpperFolder = "C:\\Up\\";
      plan.LowerFolder = "C:\\Low\\";
      PlanItem item;
      item.UpperPath = item.LowerPath = "alone.txt";
      item.Direction = PlanDirection::UpperToLower;
      SearchRec upper;
      platform.GetFileDetails("C:\\Up\\alone.txt", upper);
      item.Upper = PlanSide{true, upper.Size, upper.Time};
      plan.Items.push_back(item);
      QCOMPARE(RunPlan(platform, plan, {}, RunOptions{false, {}}).ToLower, 1u);
    } else {
      const RunReport run = RunOverThePair(platform);
      // Undone straight on the platform while no window exists, so the new window has to learn of
      // it from what the undo left behind.
      if (after == 0) UndoRun(platform, run);
      // Both steps are needed: without the trash newer.txt can't be put back, and with alone.txt
      // deleted there is no copy left to take away.
      if (after == 1) {
        platform.trash.clear();
        QVERIFY(platform.DeleteFile("C:\\Low\\alone.txt"));
      }
    }
    QVERIFY(panes.Start());
    QVERIFY(!panes.w->M_F_Undo->isEnabled());
    QVERIFY(!panes.w->UndoAlignment->isEnabled());
  }

  void aDriveGoneIsToldOnceAndEveryReasonIsTrue() {
    FakePlatform platform;
    RunReport report;
    // No run is made here; the report is filled by hand. Three DriveGone entries must fold into
    // one sentence with the count 3, while grows.log is named with its own reason and counted as
    // 1.
    report.ToLower = 3;
    report.Skipped = {{"grows.log", SkipCause::SourceChangedWhileCopied},
                      {"b.txt", SkipCause::DriveGone},
                      {"c.txt", SkipCause::DriveGone},
                      {"d\\e.txt", SkipCause::DriveGone}};
    QCOMPARE(QString::fromStdString(RunSummaryText(platform, report)),
             QStringLiteral("下へ 3 個，上へ 0 個のファイルをコピーしました．\n"
                            "ドライブが見つかりません．取り外されたか，接続が切れています．"
                            "残りの 3 個のファイルは行いませんでした．\n"
                            "1 個のファイルは飛ばしました：\n"
                            "grows.log（コピーの途中でコピー元が変わりました）"));
    UndoReport undo;
    // The number of removed files stays at its default and shows as 0. The file gone from the
    // trash is counted apart from the restored one and listed by its path.
    undo.Restored = 1;
    undo.GoneFromTrash = {"C:\\Low\\a.txt"};
    QCOMPARE(QString::fromStdString(UndoSummaryText(platform, undo)),
             QStringLiteral("1 個のファイルを元に戻し，0 個を取り除きました（ファイルはごみ箱へ）．\n"
                            "次の 1 個は元のファイルがもうごみ箱にないため，そのままにしました：\n"
                            "C:\\Low\\a.txt"));
  }
};

QTEST_MAIN(RunAfterRestartTest)
#include "test_run_after_restart.moc"
