// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of bringing a pair in step fits its screen: it opens inside the screen's work
// area with its buttons on the screen at any scale (run at scale 1 and 2 on a 1280×1024 X
// screen under a window manager, and offscreen), and where the screen is 1280 pixels wide its
// columns show their dates, sizes and reasons whole.
#include <sys/stat.h>

#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "forms/PlanPreview.h"
#include "forms/PlanTableModel.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/forms/support/FormsTestSupport.h"
#include "tests/forms/support/PreviewTestSupport.h"
#include "tests/platform/HostFiles.h"

using namespace tandrel;
using namespace tandrel::test;

class PlanWindowFitTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void opensInsideTheScreen();

 private:
  QTemporaryDir home_;
  std::unique_ptr<PosixPlatform> platform_;
  FakeMessageBox messages_;
  std::unique_ptr<ProgramWindows> windows_;
};

void PlanWindowFitTest::initTestCase() {
  QVERIFY(home_.isValid());
  UseHomeOfItsOwn(home_.path());
  const std::string root = home_.path().toStdString() + "/drive";
  for (const char* folder : {"", "/up", "/low", "/up/a folder with a longer name"})
    QCOMPARE(::mkdir((root + folder).c_str(), 0755), 0);
  // A conflict of 27 and 35 bytes at one time, a file newer above, one below only, one made
  // an hour apart (a clock change).
  QVERIFY(WriteHostFile(root + "/up/clash.txt", std::string(27, 'u'), 1'650'000'000));
  QVERIFY(WriteHostFile(root + "/low/clash.txt", std::string(35, 'l'), 1'650'000'000));
  QVERIFY(WriteHostFile(root + "/up/a folder with a longer name/report.txt",
                        std::string(1'234'567, 'r'), 1'700'000'000));
  QVERIFY(WriteHostFile(root + "/low/only.txt", "only below", 1'600'000'000));
  QVERIFY(WriteHostFile(root + "/up/hour.txt", "same", 1'600'003'600));
  QVERIFY(WriteHostFile(root + "/low/hour.txt", "same", 1'600'000'000));
  StartOnRealUpAndLow(root, platform_, messages_, windows_);
}

void PlanWindowFitTest::cleanupTestCase() {
  windows_.reset();
  platform_.reset();
}

void PlanWindowFitTest::opensInsideTheScreen() {
  TfrmMain& w = *windows_->main;
  w.M_F_Align->trigger();
  auto* preview = qobject_cast<PlanPreview*>(w.PlanPreviewWindow());
  QVERIFY(preview);
  QVERIFY(QTest::qWaitFor([preview] { return preview->Complete(); }, 20000));
  QVERIFY(QTest::qWaitForWindowExposed(preview));
  QCOMPARE(preview->Model->rowCount(), 5);
  QScreen* screen = preview->screen();
  const QRect room = screen->availableGeometry();
  // The window manager's frame comes a little after the window shows.
  QTest::qWait(200);
  const QRect outer = preview->frameGeometry();
  const QString where = QStringLiteral("window %1,%2 %3×%4 in %5,%6 %7×%8 at scale %9")
                            .arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())
                            .arg(room.x()).arg(room.y()).arg(room.width()).arg(room.height())
                            .arg(screen->devicePixelRatio());
  QVERIFY2(outer.width() <= room.width() && outer.height() <= room.height(), qPrintable(where));
  QVERIFY2(room.contains(outer), qPrintable(where));
  for (QPushButton* button : {preview->RunButton, preview->CancelButton}) {
    const QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
    QVERIFY2(room.contains(shown), qPrintable(button->objectName() + ": " + where));
  }
  // The width each column's texts want (QTableView's own measure is kept to itself).
  const auto wanted = [view = static_cast<QAbstractItemView*>(preview->Table)](int column) {
    return view->sizeHintForColumn(column);
  };
  if (room.width() >= 1200) {
    // A screen 1280 pixels wide: every column shown whole, no scrolling sideways.
    QCOMPARE(preview->Table->horizontalScrollBar()->maximum(), 0);
    for (int column = 0; column < PlanTableModel::kColumns; ++column) {
      if (column == PlanTableModel::kPath) continue;
      QVERIFY2(wanted(column) <= preview->Table->columnWidth(column),
               qPrintable(QStringLiteral("column %1: %2 wanted, %3 given")
                              .arg(column)
                              .arg(wanted(column))
                              .arg(preview->Table->columnWidth(column))));
    }
    // Width given to the window goes to the paths; the other columns keep theirs.
    const int path = preview->Table->columnWidth(PlanTableModel::kPath);
    const int reason = preview->Table->columnWidth(PlanTableModel::kReason);
    preview->resize(preview->width() - 100, preview->height());
    QTRY_COMPARE(preview->Table->columnWidth(PlanTableModel::kPath), path - 100);
    QCOMPARE(preview->Table->columnWidth(PlanTableModel::kReason), reason);
  }
  preview->reject();
}

QTEST_MAIN(PlanWindowFitTest)
#include "test_plan_window_fit.moc"
