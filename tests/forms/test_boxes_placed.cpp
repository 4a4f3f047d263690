// SPDX-License-Identifier: GPL-3.0-or-later
// Every box and dialog the window opens belongs to the main window: the window system learns
// it as their transient parent (so a Wayland compositor can place them with it), and where the
// program may place windows they open centred on it. Their standard buttons speak the user's
// language through Qt's own translations, Japanese where Qt has none for it.
#include <QApplication>
#include <QFontDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "forms/About.h"
#include "forms/ExcludeDialog.h"
#include "forms/QtMessageBox.h"
#include "forms/QtTranslations.h"
#include "tests/forms/support/FormsTestSupport.h"
#include "widgets/ProgressWindow.h"

using namespace tandrel;
using namespace tandrel::test;

class BoxesPlacedTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void boxesBelongToTheMainWindow();
  void standardButtonsInTheUsersLanguage_data();
  void standardButtonsInTheUsersLanguage();

 private:
  // The window's own checks of one shown dialog.
  // `centred`: whether the program centres it on the main window (the About box keeps to the
  // centre of the screen).
  void CheckPlaced(QWidget* dialog, const char* what, bool centred = true);
  std::unique_ptr<ProgramFixture> program_;
};

void BoxesPlacedTest::initTestCase() {
  program_ = std::make_unique<ProgramFixture>();
  QVERIFY(program_->StartShown());
}

void BoxesPlacedTest::cleanupTestCase() { program_.reset(); }

void BoxesPlacedTest::CheckPlaced(QWidget* dialog, const char* what, bool centred) {
  QWidget& main = program_->Main();
  QVERIFY2(dialog->windowHandle(), what);
  QVERIFY2(dialog->windowHandle()->transientParent() == main.windowHandle(), what);
  // A Wayland compositor alone places windows; elsewhere the program centres them.
  if (!centred || QGuiApplication::platformName() == QLatin1String("wayland")) return;
  if (dialog->width() >= main.width() || dialog->height() >= main.height()) return;
  // A window manager frames and may move a box a moment after it is shown; then the box's
  // frame is centred on the main window's, to the pixel but for rounding (a title bar off is
  // not centred).
  const auto off = [&] { return dialog->frameGeometry().center() - main.frameGeometry().center(); };
  QTRY_VERIFY2_WITH_TIMEOUT(
      off().manhattanLength() <= 4,
      qPrintable(QStringLiteral("%1: %2,%3 from the centre").arg(what).arg(off().x()).arg(off().y())),
      2000);
}

void BoxesPlacedTest::boxesBelongToTheMainWindow() {
  TfrmMain& main = program_->Main();
  // The program's message box.
  QtMessageBox boxes(&main);
  bool seen = false;
  WhenModal([&](QWidget* dialog) {
    QTest::qWait(100);  // the window manager's frame
    CheckPlaced(dialog, "message box");
    seen = true;
    dialog->close();
  });
  boxes.MessageBox("内部論理エラー", MB_OKCANCEL);
  QVERIFY(seen);

  // A progress window.
  const std::unique_ptr<QProgressDialog> progress = MakeProgressWindow(&main, "Progress");
  progress->show();
  QVERIFY(QTest::qWaitForWindowExposed(progress.get()));
  QTest::qWait(100);
  CheckPlaced(progress.get(), "progress window");
  progress->hide();

  // The exclusion's dialog, the About box and the font dialog.
  main.M_V_Exclude->trigger();
  auto* exclude = main.findChild<ExcludeDialog*>();
  QVERIFY(exclude);
  QVERIFY(QTest::qWaitForWindowExposed(exclude));
  QTest::qWait(100);
  CheckPlaced(exclude, "exclusion dialog");
  exclude->reject();

  seen = false;
  WhenModal([&](QWidget* dialog) {
    QTest::qWait(100);
    CheckPlaced(dialog, "About box", false);
    seen = true;
    dialog->close();
  });
  main.M_H_About->trigger();
  QVERIFY(seen);
}

void BoxesPlacedTest::standardButtonsInTheUsersLanguage_data() {
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<QString>("cancel");
  QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << QStringLiteral("キャンセル");
  QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("Abbrechen");
  QTest::newRow("none of Qt's: Japanese") << QLocale::c() << QStringLiteral("キャンセル");
}

void BoxesPlacedTest::standardButtonsInTheUsersLanguage() {
  QFETCH(QLocale, locale);
  QFETCH(QString, cancel);
  QVERIFY(!InstallQtTranslations(locale).isEmpty());
  QMessageBox box;
  QPushButton* button = box.addButton(QMessageBox::Cancel);
  QCOMPARE(button->text().remove(QLatin1Char('&')), cancel);
  QProgressDialog progress;
  QPushButton* progressCancel = progress.findChild<QPushButton*>();
  QVERIFY(progressCancel);
  QCOMPARE(progressCancel->text().remove(QLatin1Char('&')), cancel);
}

QTEST_MAIN(BoxesPlacedTest)
#include "test_boxes_placed.moc"
