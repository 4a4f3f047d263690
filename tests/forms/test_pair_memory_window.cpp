// SPDX-License-Identifier: GPL-3.0-or-later
// The window keeps a pair in step over time, on real folders, the desktop's trash of the test's
// own and the memory of the pair in its state folder: a pair brought in step by a run in the
// window, then a file deleted, one moved, one edited on both sides, one deleted on one side and
// edited on the other; the preview's rows, reasons and checks; the run deletes into the trash,
// moves, and records the memory; Ctrl+Z brings everything back; the File menu forgets the
// memory; a side that looks wiped and a memory that cannot be read are said above the table.
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "forms/PlanPreview.h"
#include "forms/PlanTableModel.h"
#include "forms/PlanTexts.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/forms/support/FormsTestSupport.h"
#include "tests/forms/support/PreviewTestSupport.h"
#include "tests/platform/HostFiles.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

constexpr std::int64_t kBase = 1'600'000'000;

bool HostExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The row of the preview's table whose path reads `path`, or -1.
int RowOf(const PlanPreview& preview, const QString& path) {
  const PlanTableModel& model = *preview.Model;
  for (int row = 0; row < model.rowCount(); ++row)
    if (model.index(row, PlanTableModel::kPath).data().toString() == path) return row;
  return -1;
}

QString Cell(const PlanPreview& preview, int row, int column) {
  return preview.Model->index(row, column).data().toString();
}

bool Checked(const PlanPreview& preview, int row) {
  return preview.Model->index(row, PlanTableModel::kPath).data(Qt::CheckStateRole).toInt() ==
         Qt::Checked;
}

}  // namespace

class PairMemoryWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void changesSinceTheLastRunAreToldApartRunAndUndone();
  void deletionsRunOnlyWithTheTrash();
  void aPlanWithNothingToDoIsRemembered();
  void theFileMenuForgetsTheMemoryAfterAQuestion();
  void aMemoryThatCannotBeWrittenIsSaidInTheClosingBox();
  void anUndoInANewWindowPutsBackTheMemoryFromBeforeTheRun();
  void aWipedSideOrAnUnreadableMemoryIsSaidAboveTheTable_data();
  void aWipedSideOrAnUnreadableMemoryIsSaidAboveTheTable();

 private:
  std::string Up(const std::string& path) const { return root_ + "/up/" + path; }
  std::string Low(const std::string& path) const { return root_ + "/low/" + path; }
  std::string PairsFolder() const { return home_.path().toStdString() + "/state/Quorrin/pairs"; }
  // The memory files of the pairs folder (not the memories kept beside them for an undo).
  std::vector<std::string> MemoryFiles() const {
    std::vector<std::string> files;
    for (std::string& name : posixtest::FolderNames(PairsFolder()))
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".pair") == 0)
        files.push_back(std::move(name));
    return files;
  }
  std::string Trashed(const std::string& name) const {
    return home_.path().toStdString() + "/data/Trash/files/" + name;
  }
  // a.txt b.txt c.txt d.txt e.txt f.txt and o1.txt to o4.txt, the same on both sides but
  // o1.txt, which is above only until the first run.
  void MakeFolders();
  void Start();
  PlanPreview* OpenWholePreview() { return test::OpenWholePreview(*w_); }
  // Runs the preview's plan and answers its closing box; the box's text.
  QString RunAndClose(PlanPreview* preview);
  // The pair brought in step by a run in the window (o1.txt copied down), its memory recorded.
  void BringInStep();

  QTemporaryDir home_;
  std::string root_;
  std::unique_ptr<PosixPlatform> platform_;
  FakeMessageBox messages_;
  std::unique_ptr<ProgramWindows> windows_;
  TfrmMain* w_ = nullptr;
};

void PairMemoryWindowTest::initTestCase() {
  QVERIFY(home_.isValid());
  UseHomeOfItsOwn(home_.path());
}

void PairMemoryWindowTest::init() {
  root_ = home_.path().toStdString() + "/drive";
  posixtest::RemoveTree(root_);
  posixtest::RemoveTree(PairsFolder());
  posixtest::RemoveTree(home_.path().toStdString() + "/data/Trash");
  QCOMPARE(::mkdir(root_.c_str(), 0755), 0);
  messages_ = FakeMessageBox{};
  MakeFolders();
}

void PairMemoryWindowTest::cleanup() {
  windows_.reset();
  w_ = nullptr;
  platform_.reset();
  posixtest::RemoveTree(root_);
}

void PairMemoryWindowTest::MakeFolders() {
  for (const char* folder : {"up", "low"})
    QCOMPARE(::mkdir((root_ + "/" + folder).c_str(), 0755), 0);
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "o2.txt",
                           "o3.txt", "o4.txt"}) {
    QVERIFY(WriteHostFile(Up(name), std::string("file ") + name, kBase));
    QVERIFY(WriteHostFile(Low(name), std::string("file ") + name, kBase));
  }
  QVERIFY(WriteHostFile(Up("o1.txt"), "file o1.txt", kBase));
}

void PairMemoryWindowTest::Start() {
  StartOnRealUpAndLow(root_, platform_, messages_, windows_);
  if (QTest::currentTestFailed()) return;
  w_ = windows_->main.get();
}

QString PairMemoryWindowTest::RunAndClose(PlanPreview* preview) {
  const std::size_t before = messages_.shown.size();
  QTest::mouseClick(preview->RunButton, Qt::LeftButton);
  if (!QTest::qWaitFor([&] { return messages_.shown.size() > before; }, 10000)) return {};
  if (!QTest::qWaitFor([&] { return !w_->PlanPreviewWindow(); }, 10000)) return {};
  return QString::fromStdString(messages_.shown.back().text);
}

void PairMemoryWindowTest::BringInStep() {
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  QCOMPARE(preview->Model->rowCount(), 1);
  QVERIFY(preview->MemoryNotice->isHidden());
  QVERIFY(RunAndClose(preview).startsWith(QStringLiteral("下へ 1 個，上へ 0 個のファイルをコピーしました．")));
  QCOMPARE(ReadHostFile(Low("o1.txt")), std::string("file o1.txt"));
  QVERIFY(HostExists(PairsFolder()));
  QCOMPARE(MemoryFiles().size(), std::size_t{1});
}

void PairMemoryWindowTest::changesSinceTheLastRunAreToldApartRunAndUndone() {
  Start();
  if (QTest::currentTestFailed()) return;
  BringInStep();
  if (QTest::currentTestFailed()) return;

  QCOMPARE(::unlink(Up("a.txt").c_str()), 0);                            // deleted above
  QCOMPARE(::rename(Up("b.txt").c_str(), Up("b-renamed.txt").c_str()), 0);  // moved above
  QVERIFY(WriteHostFile(Up("c.txt"), "c edited above", kBase + 100));     // edited on both
  QVERIFY(WriteHostFile(Low("c.txt"), "c edited below, longer", kBase + 200));
  QCOMPARE(::unlink(Up("d.txt").c_str()), 0);                            // deleted above,
  QVERIFY(WriteHostFile(Low("d.txt"), "d edited below", kBase + 100));    // edited below
  // Edited below, and older than the file above: it goes up all the same.
  QVERIFY(WriteHostFile(Low("e.txt"), "e put back from a backup", kBase - 1000));
  QCOMPARE(::unlink(Low("f.txt").c_str()), 0);                           // deleted below,
  QVERIFY(WriteHostFile(Up("f.txt"), "f edited above", kBase + 100));     // edited above

  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  struct Row {
    const char* path;
    const char* action;
    const char* reason;
    bool checked;
  };
  const Row rows[] = {
      {"a.txt", "削除（ごみ箱へ）", "前回の揃えの後で上段で削除", true},
      {"b.txt → b-renamed.txt", "移動", "前回の揃えの後で上段で移動", true},
      {"c.txt", "？ 未選択", "前回の揃えの後で両方で変更", false},
      {"d.txt", "？ 未選択", "上段で削除，下段で変更", false},
      {"e.txt", "下から上へ", "前回の揃えの後で下段で変更，新しい方を置き換え", true},
      {"f.txt", "？ 未選択", "下段で削除，上段で変更", false},
  };
  QCOMPARE(preview->Model->rowCount(), int(std::size(rows)));
  for (const Row& r : rows) {
    const int row = RowOf(*preview, QString::fromUtf8(r.path));
    QVERIFY2(row >= 0, r.path);
    QCOMPARE(Cell(*preview, row, PlanTableModel::kDirection), QString::fromUtf8(r.action));
    QCOMPARE(Cell(*preview, row, PlanTableModel::kReason), QString::fromUtf8(r.reason));
    QCOMPARE(Checked(*preview, row), r.checked);
  }
  // Deletions and moves have pictures of their own; a screen reader hears the whole row.
  const int a = RowOf(*preview, QStringLiteral("a.txt"));
  const int b = RowOf(*preview, QStringLiteral("b.txt → b-renamed.txt"));
  QVERIFY(!preview->Model->index(a, PlanTableModel::kDirection).data(Qt::DecorationRole).isNull());
  QVERIFY(!preview->Model->index(b, PlanTableModel::kDirection).data(Qt::DecorationRole).isNull());
  QCOMPARE(preview->Model->index(b, PlanTableModel::kPath).data(Qt::AccessibleTextRole).toString(),
           QStringLiteral("b.txt → b-renamed.txt，移動，前回の揃えの後で上段で移動"));
  QCOMPARE(preview->Totals->text(),
           QStringLiteral("下へ 0 個（0 バイト），上へ 1 個（24 バイト），削除 1 個，移動 1 個"));
  QVERIFY(preview->MemoryNotice->isHidden());
  QVERIFY(preview->NoDeletions->isHidden());

  // An edit on both sides is picked a direction; an edit against a deletion is kept or deleted.
  struct Pick {
    const char* path;
    bool directions;  // the direction buttons apply, else keep and delete
  };
  for (const Pick& p : {Pick{"c.txt", true}, Pick{"d.txt", false}, Pick{"f.txt", false},
                        Pick{"a.txt", false}}) {
    const int row = RowOf(*preview, QString::fromUtf8(p.path));
    preview->Table->setCurrentIndex(preview->Model->index(row, PlanTableModel::kPath));
    const bool conflict = std::string(p.path) != "a.txt";
    QCOMPARE(preview->PickDown->isEnabled(), conflict && p.directions);
    QCOMPARE(preview->PickUp->isEnabled(), conflict && p.directions);
    QCOMPARE(preview->PickKeep->isEnabled(), conflict && !p.directions);
    QCOMPARE(preview->PickDelete->isEnabled(), conflict && !p.directions);
  }
  QCOMPARE(preview->PickKeep->text(), QStringLiteral("残す(&K)"));
  QCOMPARE(preview->PickDelete->text(), QStringLiteral("削除する(&E)"));
  // d.txt kept (copied back up), f.txt deleted above too; by their keys.
  QVERIFY(ShowActive(*preview));
  const int d = RowOf(*preview, QStringLiteral("d.txt"));
  preview->Table->setCurrentIndex(preview->Model->index(d, PlanTableModel::kPath));
  preview->Table->setFocus();
  QTest::keyClick(preview, Qt::Key_E, Qt::AltModifier);
  QTRY_COMPARE(Cell(*preview, d, PlanTableModel::kDirection), QStringLiteral("削除（ごみ箱へ）（選択）"));
  QTest::keyClick(preview, Qt::Key_K, Qt::AltModifier);
  QTRY_COMPARE(Cell(*preview, d, PlanTableModel::kDirection), QStringLiteral("下から上へ（選択）"));
  QVERIFY(Checked(*preview, d));
  const int f = RowOf(*preview, QStringLiteral("f.txt"));
  preview->Table->setCurrentIndex(preview->Model->index(f, PlanTableModel::kPath));
  preview->PickDelete->click();
  QCOMPARE(Cell(*preview, f, PlanTableModel::kDirection), QStringLiteral("削除（ごみ箱へ）（選択）"));
  QVERIFY(Checked(*preview, f));
  QCOMPARE(preview->Totals->text(),
           QStringLiteral("下へ 0 個（0 バイト），上へ 2 個（38 バイト），削除 2 個，移動 1 個"));

  QCOMPARE(RunAndClose(preview),
           QStringLiteral("下へ 0 個，上へ 2 個のファイルをコピーしました．\n"
                          "置き換えた 1 個のファイルをごみ箱に移動しました．\n"
                          "削除した 2 個のファイルをごみ箱に移動しました．\n"
                          "1 個のファイルやフォルダを移動しました．\n"
                          "ﾌｧｲﾙ メニューの「直前の揃えを元に戻す」（Ctrl+Z）で元に戻せます．"));
  QVERIFY(!HostExists(Low("a.txt")));
  QCOMPARE(ReadHostFile(Trashed("a.txt")), std::string("file a.txt"));
  QVERIFY(!HostExists(Low("b.txt")));
  QCOMPARE(ReadHostFile(Low("b-renamed.txt")), std::string("file b.txt"));
  QCOMPARE(ReadHostFile(Up("c.txt")), std::string("c edited above"));
  QCOMPARE(ReadHostFile(Low("c.txt")), std::string("c edited below, longer"));
  QCOMPARE(ReadHostFile(Up("d.txt")), std::string("d edited below"));
  QCOMPARE(ReadHostFile(Up("e.txt")), std::string("e put back from a backup"));
  QVERIFY(!HostExists(Up("f.txt")));
  QCOMPARE(ReadHostFile(Trashed("f.txt")), std::string("f edited above"));

  // Remembered: the next plan holds only the conflict left.
  preview = OpenWholePreview();
  QVERIFY(preview);
  QCOMPARE(preview->Model->rowCount(), 1);
  QCOMPARE(Cell(*preview, 0, PlanTableModel::kPath), QStringLiteral("c.txt"));
  preview->reject();
  QTRY_VERIFY(!w_->PlanPreviewWindow());

  // Ctrl+Z asks, counting the deletions and the move, and brings everything back.
  messages_.shown.clear();
  QVERIFY(ShowActive(*w_));
  w_->ListView1->CurrentView()->setFocus();
  QTest::keyClick(w_->ListView1->CurrentView(), Qt::Key_Z, Qt::ControlModifier);
  QTRY_COMPARE(messages_.shown.size(), std::size_t{2});
  QCOMPARE(QString::fromStdString(messages_.shown[0].text),
           QStringLiteral("直前の揃えを元に戻しますか？\n"
                          "上：C:\\up\\\n"
                          "下：C:\\low\\\n"
                          "コピーした 1 個のファイルをごみ箱に移動します．\n"
                          "置き換えた 1 個のファイルをごみ箱から戻します．\n"
                          "削除した 2 個のファイルをごみ箱から戻します．\n"
                          "移動した 1 個のファイルやフォルダを元の場所に戻します．\n"
                          "その後に変わったファイルはそのままにします．"));
  QCOMPARE(QString::fromStdString(messages_.shown[1].text),
           QStringLiteral("4 個のファイルを元に戻し，1 個を取り除きました（ファイルはごみ箱へ）．"));
  QCOMPARE(ReadHostFile(Low("a.txt")), std::string("file a.txt"));
  QCOMPARE(ReadHostFile(Low("b.txt")), std::string("file b.txt"));
  QVERIFY(!HostExists(Low("b-renamed.txt")));
  QVERIFY(!HostExists(Up("d.txt")));
  QCOMPARE(ReadHostFile(Up("e.txt")), std::string("file e.txt"));
  QCOMPARE(ReadHostFile(Up("f.txt")), std::string("f edited above"));
  // The memory is as before the run: the same plan again.
  preview = OpenWholePreview();
  QVERIFY(preview);
  QCOMPARE(preview->Model->rowCount(), int(std::size(rows)));
  QCOMPARE(Cell(*preview, RowOf(*preview, QStringLiteral("a.txt")), PlanTableModel::kDirection),
           QStringLiteral("削除（ごみ箱へ）"));
  QVERIFY(RowOf(*preview, QStringLiteral("b.txt → b-renamed.txt")) >= 0);
  preview->reject();
  QTRY_VERIFY(!w_->PlanPreviewWindow());
}

void PairMemoryWindowTest::anUndoInANewWindowPutsBackTheMemoryFromBeforeTheRun() {
  Start();
  if (QTest::currentTestFailed()) return;
  BringInStep();
  if (QTest::currentTestFailed()) return;
  QCOMPARE(::unlink(Up("a.txt").c_str()), 0);                               // deleted above
  QCOMPARE(::rename(Up("b.txt").c_str(), Up("b-renamed.txt").c_str()), 0);  // moved above
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  QCOMPARE(preview->Model->rowCount(), 2);
  QVERIFY(RunAndClose(preview).contains(QStringLiteral("削除した 1 個のファイルをごみ箱に移動しました．")));
  QVERIFY(!HostExists(Low("a.txt")));
  QVERIFY(HostExists(Low("b-renamed.txt")));

  // The program closed and opened again: the undo comes from the log.
  windows_.reset();
  w_ = nullptr;
  Start();
  if (QTest::currentTestFailed()) return;
  QVERIFY(w_->UndoOffered());
  messages_.shown.clear();
  w_->M_F_Undo->trigger();
  QTRY_COMPARE(messages_.shown.size(), std::size_t{2});
  QCOMPARE(QString::fromStdString(messages_.shown[1].text),
           QStringLiteral("2 個のファイルを元に戻し，0 個を取り除きました（ファイルはごみ箱へ）．"));
  QCOMPARE(ReadHostFile(Low("a.txt")), std::string("file a.txt"));
  QCOMPARE(ReadHostFile(Low("b.txt")), std::string("file b.txt"));
  // As before the run: the user's deletion and move are proposed again below, never undone
  // above (a.txt copied back up, b-renamed.txt moved back).
  preview = OpenWholePreview();
  QVERIFY(preview);
  QCOMPARE(preview->Model->rowCount(), 2);
  QCOMPARE(Cell(*preview, RowOf(*preview, QStringLiteral("a.txt")), PlanTableModel::kDirection),
           QStringLiteral("削除（ごみ箱へ）"));
  QCOMPARE(Cell(*preview, RowOf(*preview, QStringLiteral("b.txt → b-renamed.txt")),
                PlanTableModel::kReason),
           QStringLiteral("前回の揃えの後で上段で移動"));
  preview->reject();
  QTRY_VERIFY(!w_->PlanPreviewWindow());
}

void PairMemoryWindowTest::deletionsRunOnlyWithTheTrash() {
  Start();
  if (QTest::currentTestFailed()) return;
  BringInStep();
  if (QTest::currentTestFailed()) return;
  QCOMPARE(::unlink(Up("a.txt").c_str()), 0);
  QCOMPARE(::unlink(Up("d.txt").c_str()), 0);
  QVERIFY(WriteHostFile(Low("d.txt"), "d edited below", kBase + 100));
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  const int a = RowOf(*preview, QStringLiteral("a.txt"));
  const int d = RowOf(*preview, QStringLiteral("d.txt"));
  QVERIFY(a >= 0 && d >= 0);
  preview->Table->setCurrentIndex(preview->Model->index(d, PlanTableModel::kPath));
  preview->PickDelete->click();
  QVERIFY(Checked(*preview, d));
  // Without the trash nothing is deleted: the rows are left out, cannot be kept, and the
  // preview says why.
  preview->TrashOption->setChecked(false);
  QVERIFY(!Checked(*preview, a));
  QVERIFY(!Checked(*preview, d));
  QCOMPARE(Cell(*preview, d, PlanTableModel::kDirection), QStringLiteral("？ 未選択"));
  QVERIFY(!preview->NoDeletions->isHidden());
  QCOMPARE(preview->NoDeletions->text(),
           QStringLiteral("ごみ箱に移動しない設定のため，削除の行は行いません（削除はごみ箱へ移動するときだけ行います）．"));
  QVERIFY(!preview->PickDelete->isEnabled());
  QVERIFY(preview->PickKeep->isEnabled());
  preview->Model->PickDirection(static_cast<std::size_t>(d), PlanDirection::UpperToLower);
  QCOMPARE(Cell(*preview, d, PlanTableModel::kDirection), QStringLiteral("？ 未選択"));
  QVERIFY(!preview->Model->setData(preview->Model->index(a, 0), Qt::Checked, Qt::CheckStateRole) ||
          !Checked(*preview, a));
  QVERIFY(!Checked(*preview, a));
  QVERIFY(!preview->RunButton->isEnabled());
  // With it again, the deletion is kept as at first.
  preview->TrashOption->setChecked(true);
  QVERIFY(Checked(*preview, a));
  QVERIFY(preview->NoDeletions->isHidden());
  QVERIFY(preview->PickDelete->isEnabled());
  // Off once more, and run: a.txt stays.
  preview->TrashOption->setChecked(false);
  QVERIFY(preview->Model->setData(preview->Model->index(RowOf(*preview, QStringLiteral("d.txt")), 0),
                                  Qt::Unchecked, Qt::CheckStateRole));
  QVERIFY(!preview->RunButton->isEnabled());
  preview->reject();
  QTRY_VERIFY(!w_->PlanPreviewWindow());
  QVERIFY(HostExists(Low("a.txt")));
}

void PairMemoryWindowTest::aPlanWithNothingToDoIsRemembered() {
  QVERIFY(WriteHostFile(Low("o1.txt"), "file o1.txt", kBase));
  Start();
  if (QTest::currentTestFailed()) return;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  QCOMPARE(preview->Model->rowCount(), 0);
  QCOMPARE(preview->Status->text(), QStringLiteral("揃えるものはありません．"));
  QVERIFY(preview->RunButton->isEnabled());
  // Nothing was done: the undo offered before (if any) stays.
  const bool offered = w_->UndoOffered();
  QCOMPARE(RunAndClose(preview), QStringLiteral("揃えるものはありません．"));
  QCOMPARE(MemoryFiles().size(), std::size_t{1});
  QCOMPARE(w_->UndoOffered(), offered);
  // Remembered: a file deleted since is deleted on the other side.
  QCOMPARE(::unlink(Low("a.txt").c_str()), 0);
  preview = OpenWholePreview();
  QVERIFY(preview);
  QCOMPARE(preview->Model->rowCount(), 1);
  QCOMPARE(Cell(*preview, 0, PlanTableModel::kReason), QStringLiteral("前回の揃えの後で下段で削除"));
  preview->reject();
  QTRY_VERIFY(!w_->PlanPreviewWindow());
}

void PairMemoryWindowTest::theFileMenuForgetsTheMemoryAfterAQuestion() {
  Start();
  if (QTest::currentTestFailed()) return;
  QCOMPARE(w_->M_F_Forget->text(), QStringLiteral("前回の揃えの記録を消す(&M)..."));
  // No memory yet: said so, nothing asked.
  w_->M_F_Forget->trigger();
  QCOMPARE(messages_.shown.size(), std::size_t{1});
  QCOMPARE(QString::fromStdString(messages_.shown[0].text),
           QStringLiteral("この組には前回の揃えの記録がありません．"));
  messages_.shown.clear();
  BringInStep();
  if (QTest::currentTestFailed()) return;
  QCOMPARE(::unlink(Up("a.txt").c_str()), 0);

  const QString question = QStringLiteral(
      "前回の揃えの記録を消しますか？\n"
      "上：C:\\up\\\n"
      "下：C:\\low\\\n"
      "次の計画は記録を使わずに作ります（削除や移動は行いません）．");
  // Cancelled: kept.
  messages_.shown.clear();
  messages_.answers = {IDCANCEL};
  w_->M_F_Forget->trigger();
  QCOMPARE(messages_.shown.size(), std::size_t{1});
  QCOMPARE(QString::fromStdString(messages_.shown[0].text), question);
  QCOMPARE(messages_.shown[0].type, unsigned(MB_OKCANCEL));
  QCOMPARE(MemoryFiles().size(), std::size_t{1});
  // OK: forgotten, and the next plan is as at the first run (nothing deleted).
  messages_.shown.clear();
  messages_.answers = {IDOK};
  w_->M_F_Forget->trigger();
  QCOMPARE(messages_.shown.size(), std::size_t{2});
  QCOMPARE(QString::fromStdString(messages_.shown[0].text), question);
  QCOMPARE(QString::fromStdString(messages_.shown[1].text), QStringLiteral("前回の揃えの記録を消しました．"));
  QVERIFY(posixtest::FolderNames(PairsFolder()).empty());
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  QCOMPARE(preview->Model->rowCount(), 1);
  QCOMPARE(Cell(*preview, 0, PlanTableModel::kDirection), QStringLiteral("下から上へ"));
  QCOMPARE(Cell(*preview, 0, PlanTableModel::kReason), QStringLiteral("上にない"));
  preview->reject();
  QTRY_VERIFY(!w_->PlanPreviewWindow());
}

void PairMemoryWindowTest::aMemoryThatCannotBeWrittenIsSaidInTheClosingBox() {
  // A file where the folder of the memories would be: nothing can be written there.
  for (const char* folder : {"/state", "/state/Quorrin"})
    ::mkdir((home_.path().toStdString() + folder).c_str(), 0755);
  QVERIFY(WriteHostFile(PairsFolder(), "in the way", kBase));
  Start();
  if (QTest::currentTestFailed()) return;
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  QCOMPARE(RunAndClose(preview),
           QStringLiteral("下へ 1 個，上へ 0 個のファイルをコピーしました．\n"
                          "ﾌｧｲﾙ メニューの「直前の揃えを元に戻す」（Ctrl+Z）で元に戻せます．\n"
                          "前回の揃えの記録を書き込めませんでした．"));
  QCOMPARE(ReadHostFile(Low("o1.txt")), std::string("file o1.txt"));
  QCOMPARE(ReadHostFile(PairsFolder()), std::string("in the way"));
  ::unlink(PairsFolder().c_str());
}

void PairMemoryWindowTest::aWipedSideOrAnUnreadableMemoryIsSaidAboveTheTable_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<QString>("notice");
  QTest::addColumn<int>("deletions");  // unchecked deletion rows
  const QString wiped = QStringLiteral(
      "上のフォルダが空か，前回の揃えの後で大半のファイルがなくなっています（取り付けていない"
      "ドライブや消し間違いかもしれません）．下で削除する %1 個の行はチェックを外してあります．"
      "確かめてから選んでください．");
  QTest::newRow("the upper folder emptied") << "empty" << wiped.arg(10) << 10;
  QTest::newRow("most of the upper files gone") << "most" << wiped.arg(6) << 6;
  QTest::newRow("the memory replaced by garbage")
      << "garbage"
      << QStringLiteral("前回の揃えの記録が読めないため，「*.bad-*」として取っておきました．今回は記録を"
                        "使わずに計画しました（削除や移動は行いません）．")
      << 0;
}

void PairMemoryWindowTest::aWipedSideOrAnUnreadableMemoryIsSaidAboveTheTable() {
  QFETCH(QString, change);
  QFETCH(QString, notice);
  QFETCH(int, deletions);
  Start();
  if (QTest::currentTestFailed()) return;
  BringInStep();
  if (QTest::currentTestFailed()) return;
  const char* all[] = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt",
                       "o1.txt", "o2.txt", "o3.txt", "o4.txt"};
  if (change == "empty" || change == "most")
    for (std::size_t k = 0; k < (change == "empty" ? std::size(all) : 6); ++k)
      QCOMPARE(::unlink(Up(all[k]).c_str()), 0);
  if (change == "garbage") {
    const std::string file = PairsFolder() + "/" + MemoryFiles()[0];
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a memory";
    QCOMPARE(::unlink(Up("a.txt").c_str()), 0);
  }
  PlanPreview* preview = OpenWholePreview();
  QVERIFY(preview);
  QVERIFY(!preview->MemoryNotice->isHidden());
  // `*` in the notice: any text (the name the memory was set aside under).
  const QString pattern =
      QRegularExpression::escape(notice).replace(QStringLiteral("\\*"), QStringLiteral(".*"));
  QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(pattern))
               .match(preview->MemoryNotice->text())
               .hasMatch(),
           qPrintable(preview->MemoryNotice->text()));
  int unchecked = 0;
  for (int row = 0; row < preview->Model->rowCount(); ++row) {
    const PlanItem& item = preview->Model->Item(static_cast<std::size_t>(row));
    if (item.Action != PlanKind::Delete) continue;
    QVERIFY(!Checked(*preview, row));
    QCOMPARE(Cell(*preview, row, PlanTableModel::kDirection), QStringLiteral("削除（ごみ箱へ）"));
    QVERIFY(preview->Model->index(row, PlanTableModel::kPath)
                .data(Qt::AccessibleTextRole)
                .toString()
                .endsWith(QStringLiteral("，確かめてから")));
    ++unchecked;
  }
  QCOMPARE(unchecked, deletions);
  if (change == "garbage") {
    // Today's rules: the file gone above is copied back, nothing deleted.
    QCOMPARE(preview->Model->rowCount(), 1);
    QCOMPARE(Cell(*preview, 0, PlanTableModel::kReason), QStringLiteral("上にない"));
  } else {
    // A deletion from the wiped side is checked only by hand.
    QVERIFY(!preview->RunButton->isEnabled());
    QVERIFY(preview->Model->setData(preview->Model->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(Checked(*preview, 0));
    QVERIFY(preview->RunButton->isEnabled());
  }
  preview->reject();
  QTRY_VERIFY(!w_->PlanPreviewWindow());
  for (const char* name : all) QVERIFY(HostExists(Low(name)));
}

QTEST_MAIN(PairMemoryWindowTest)
#include "test_pair_memory_window.moc"
