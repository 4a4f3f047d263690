// SPDX-License-Identifier: GPL-3.0-or-later
// What a real screen reader says of the preview of bringing a pair in step: Orca listens
// (under-screen-reader.sh) and its debug log tells what it would have said. When the plan is
// complete it hears the conflicts and the totals; on a row, its check box and whether it is
// checked; after Space, the box's new state and the totals; after a conflict's direction is
// picked, the row with its new direction.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "forms/PlanPreview.h"
#include "forms/PlanTableModel.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/forms/support/FormsTestSupport.h"
#include "tests/forms/support/SpeechLog.h"
#include "tests/platform/HostFiles.h"

using namespace tandrel;
using namespace tandrel::test;

class PlanScreenReaderTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void rowsAreHeardWithTheirBoxesAndTheTotals();

 private:
  QString logPath_;
  QTemporaryDir home_;
  std::unique_ptr<PosixPlatform> platform_;
  FakeMessageBox messages_;
  std::unique_ptr<ProgramWindows> windows_;
};

void PlanScreenReaderTest::initTestCase() {
  logPath_ = qEnvironmentVariable("TANDREL_ORCA_LOG");
  if (logPath_.isEmpty()) QSKIP("runs under tests/forms/under-screen-reader.sh");
  QVERIFY(home_.isValid());
  const QByteArray home = home_.path().toLocal8Bit();
  qputenv("XDG_DATA_HOME", home + "/data");
  qputenv("XDG_STATE_HOME", home + "/state");
  const std::string root = home_.path().toStdString() + "/drive";
  for (const char* folder : {"", "/up", "/low"})
    QCOMPARE(::mkdir((root + folder).c_str(), 0755), 0);
  // top.txt newer above, only.txt below only, clash.txt a conflict.
  QVERIFY(WriteHostFile(root + "/up/top.txt", "new top", 1'700'000'000));
  QVERIFY(WriteHostFile(root + "/low/top.txt", "old top", 1'600'000'000));
  QVERIFY(WriteHostFile(root + "/low/only.txt", "only below", 1'600'000'000));
  QVERIFY(WriteHostFile(root + "/up/clash.txt", "short", 1'650'000'000));
  QVERIFY(WriteHostFile(root + "/low/clash.txt", "much longer", 1'650'000'000));
  platform_ = std::make_unique<PosixPlatform>(
      std::vector<DriveEntry>{DriveEntry{'C', root, DRIVE_FIXED}});
  StartOnUpAndLow(*platform_, messages_, windows_);
}

void PlanScreenReaderTest::cleanupTestCase() {
  windows_.reset();
  platform_.reset();
}

void PlanScreenReaderTest::rowsAreHeardWithTheirBoxesAndTheTotals() {
  SpeechLog log(logPath_);
  QVERIFY(log.Open());
  TfrmMain& w = *windows_->main;
  log.SkipAll();
  w.M_F_Align->trigger();
  auto* preview = qobject_cast<PlanPreview*>(w.PlanPreviewWindow());
  QVERIFY(preview);
  QVERIFY(QTest::qWaitFor([preview] { return preview->Complete(); }, kDeadline));
  // The rows in path order: clash.txt, only.txt, top.txt.
  QCOMPARE(preview->Model->index(0, 0).data().toString(), QStringLiteral("clash.txt"));
  QTRY_VERIFY_WITH_TIMEOUT(preview->Table->hasFocus(), kDeadline);

  // The plan complete: its conflicts and the totals.
  QVERIFY2(log.WaitFor([](const QString& said) {
             return said.contains(QStringLiteral("下へ 1 個（7 バイト），上へ 1 個（10 バイト）"));
           }),
           qPrintable(log.Said().join(" | ")));
  QVERIFY2(log.Said().join(' ').contains(QStringLiteral("競合が 1 個あります")),
           qPrintable(log.Said().join(" | ")));

  // A row is heard as a check box with its state; Space toggles it, and Orca says the new
  // state at once, then the totals it made.
  const auto heard = [&log](const QString& words) {
    return log.WaitFor([&words](const QString& said) { return said.contains(words); });
  };
  const auto heardAll = [&log] { return qPrintable(log.Said().join(" | ")); };
  log.SkipAll();
  QTest::keyClick(preview->Table, Qt::Key_Down);
  QTRY_COMPARE_WITH_TIMEOUT(preview->Table->currentIndex().row(), 1, kDeadline);
  QVERIFY2(heard(QStringLiteral("only.txt，下から上へ，上にない check box checked")), heardAll());
  log.SkipAll();
  QTest::keyClick(preview->Table, Qt::Key_Space);
  QTRY_VERIFY_WITH_TIMEOUT(!preview->Model->Chosen(1), kDeadline);
  QVERIFY2(heard(QStringLiteral("not checked")), heardAll());
  QVERIFY2(heard(QStringLiteral("下へ 1 個（7 バイト），上へ 0 個（0 バイト）")), heardAll());
  log.SkipAll();
  QTest::keyClick(preview->Table, Qt::Key_Space);
  QTRY_VERIFY_WITH_TIMEOUT(preview->Model->Chosen(1), kDeadline);
  QVERIFY2(log.WaitFor([](const QString& said) {
             return said.startsWith(QStringLiteral("checked")) ||
                    said.contains(QStringLiteral(" checked"));
           }),
           heardAll());
  QVERIFY2(heard(QStringLiteral("下へ 1 個（7 バイト），上へ 1 個（10 バイト）")), heardAll());

  // The conflict above: heard as one, its box not checked.
  log.SkipAll();
  QTest::keyClick(preview->Table, Qt::Key_Up);
  QTRY_COMPARE_WITH_TIMEOUT(preview->Table->currentIndex().row(), 0, kDeadline);
  QVERIFY2(heard(QStringLiteral("clash.txt，？ 未選択，同じ時刻でサイズが違う，競合 check box not checked")),
           heardAll());

  // Its direction picked by the access key (Alt+D, the focus staying in the table), then by
  // Tab to 下から上へ and Space: each time the row with its new direction, and the totals.
  log.SkipAll();
  QTest::keyClick(preview->Table, Qt::Key_D, Qt::AltModifier);
  QTRY_VERIFY_WITH_TIMEOUT(preview->Model->Chosen(0), kDeadline);
  QVERIFY2(heard(QStringLiteral("clash.txt，上から下へ（選択）")), heardAll());
  QVERIFY2(heard(QStringLiteral("下へ 2 個（12 バイト），上へ 1 個（10 バイト）")), heardAll());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTRY_VERIFY_WITH_TIMEOUT(preview->PickDown->hasFocus(), kDeadline);
  QTest::keyClick(preview->PickDown, Qt::Key_Tab);
  QTRY_VERIFY_WITH_TIMEOUT(preview->PickUp->hasFocus(), kDeadline);
  log.SkipAll();
  QTest::keyClick(preview->PickUp, Qt::Key_Space);
  QTRY_COMPARE_WITH_TIMEOUT(preview->Model->Picked(0), PlanDirection::LowerToUpper, kDeadline);
  QVERIFY2(heard(QStringLiteral("clash.txt，下から上へ（選択）")), heardAll());
  preview->reject();
}

QTEST_MAIN(PlanScreenReaderTest)
#include "test_plan_screen_reader.moc"
