// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message boxes and the result window of the comparison.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "forms/FC.h"
#include "forms/QtMessageBox.h"
#include "settings/Settings.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

// Drives the program's modal windows from inside and checks what their callers get back. Most
// tests first hand a callback to WhenModal and then make the blocking call, MessageBox, exec or
// StartProgram; the callback looks at the open window and closes it, which lets the call return.
// The order matters, as nothing after the blocking call runs while the window is open. What the
// callback saw is kept in local variables and checked afterwards.
class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void messageBoxAnswers_data();
  void messageBoxAnswers();
  void messageBoxBelongsToItsOwner();
  void resultWindowFollowsItsDesign();
  void resultWindowEmptiesItsTextWhenClosed_data();
  void resultWindowEmptiesItsTextWhenClosed();
  void resultWindowKeys();
  void failedStartIsAnErrorBoxOfTheApplication();
};

// A box with OK alone answers IDOK even to Escape and the close box, since it has no other answer
// to give. With a Cancel button both of these answer IDCANCEL.
void DialogsTest::messageBoxAnswers_data() {
  QTest::addColumn<unsigned>("type");
  QTest::addColumn<int>("key");  // 0: the close box
  QTest::addColumn<int>("answer");
  QTest::newRow("OK: Enter") << unsigned(MB_OK) << int(Qt::Key_Return) << int(IDOK);
  QTest::newRow("OK: Escape") << unsigned(MB_OK) << int(Qt::Key_Escape) << int(IDOK);
  QTest::newRow("OK: close box") << unsigned(MB_OK) << 0 << int(IDOK);
  QTest::newRow("OK and Cancel: Enter takes OK") << unsigned(MB_OKCANCEL) << int(Qt::Key_Return)
                                                 << int(IDOK);
  QTest::newRow("OK and Cancel: Escape") << unsigned(MB_OKCANCEL) << int(Qt::Key_Escape)
                                         << int(IDCANCEL);
  QTest::newRow("OK and Cancel: close box") << unsigned(MB_OKCANCEL) << 0 << int(IDCANCEL);
}

void DialogsTest::messageBoxAnswers() {
  QFETCH(unsigned, type);
  QFETCH(int, key);
  QFETCH(int, answer);
  QtMessageBox boxes;
  // A failed check in the callback returns from the callback alone. This flag is set after the
  // checks, so the test function can tell that the callback ran and got past them.
  bool seen = false;
  WhenModal([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Tandrel"));
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    QCOMPARE(box->text(), QStringLiteral("内部論理エラー"));
    const QList<QAbstractButton*> buttons = box->buttons();
    // MB_OKCANCEL gives two buttons and MB_OK one; OK is the default in both, which is why Enter
    // answers IDOK.
    QCOMPARE(buttons.size(), type == MB_OKCANCEL ? 2 : 1);
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
    QCOMPARE(box->button(QMessageBox::Cancel) != nullptr, type == MB_OKCANCEL);
    seen = true;
    if (key)
      QTest::keyClick(box, Qt::Key(key));
    else
      box->close();
  });
  QCOMPARE(boxes.MessageBox("内部論理エラー", type), answer);
  QVERIFY(seen);
}

void DialogsTest::messageBoxBelongsToItsOwner() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  QtMessageBox boxes(&program.Main());
  QWidget* parent = nullptr;
  WhenModal([&](QWidget* dialog) {
    // The parent is read while the box is open, because the box may be gone once MessageBox
    // returns.
    parent = dialog->parentWidget();
    QTest::mouseClick(qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Ok), Qt::LeftButton);
  });
  QCOMPARE(boxes.MessageBox("x", MB_OK), int(IDOK));
  QCOMPARE(parent, static_cast<QWidget*>(&program.Main()));
}

void DialogsTest::resultWindowFollowsItsDesign() {
  // Start without showing anything is enough here, and it lets the first check see the result
  // window still hidden.
  ProgramFixture program;
  QVERIFY(program.Start());
  TfrmFC& fc = program.FC();
  QVERIFY(!fc.isVisible());  // hidden until a comparison
  QCOMPARE(fc.windowTitle(), QStringLiteral("ファイルの比較結果"));
  QCOMPARE(fc.Button1->text(), QStringLiteral("O   K"));
  QCOMPARE(fc.Button2->text(), QStringLiteral("印  刷"));
  QVERIFY(fc.Button1->isDefault());
  QVERIFY(!fc.Button2->isDefault());
  QCOMPARE(fc.Panel1->height(), 39);  // 49
  QCOMPARE(fc.Button1->geometry(), QRect(32, 6, 58, 26));
  QCOMPARE(fc.Button2->geometry(), QRect(128, 6, 58, 26));
  QCOMPARE(fc.font(), program.Main().font());
  // The text's place is checked after the window is shown, when the layout has given it its size.
  fc.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fc));
  // QRect's bottom is the last row inside the rectangle, top + height - 1, so the text begins one
  // row further down. A panel 39 high at row 0 ends at row 38, and the text starts at 39.
  QCOMPARE(fc.RichEdit1->geometry().top(), fc.Panel1->geometry().bottom() + 1);
  QCOMPARE(fc.RichEdit1->geometry().bottom(), fc.rect().bottom());
  // Tab order: OK, print, text.
  QCOMPARE(fc.Button1->nextInFocusChain(), static_cast<QWidget*>(fc.Button2));
  fc.RichEdit1->setPlainText(QStringLiteral("Comparing files A and B\n***** A\nline\n"));
  SaveScreenshot(&fc, QStringLiteral("result-window"));
  fc.hide();
}

void DialogsTest::resultWindowEmptiesItsTextWhenClosed_data() {
  QTest::addColumn<bool>("byButton");
  QTest::newRow("OK button") << true;
  QTest::newRow("Enter") << false;
}

void DialogsTest::resultWindowEmptiesItsTextWhenClosed() {
  QFETCH(bool, byButton);
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmFC& fc = program.FC();
  fc.RichEdit1->setPlainText(QStringLiteral("output"));
  WhenModal([&](QWidget* dialog) {
    QCOMPARE(dialog, &fc);
    // The text must still be there while the window is open; otherwise the empty text checked
    // after exec would not show that closing removed it.
    QCOMPARE(fc.RichEdit1->toPlainText(), QStringLiteral("output"));
    if (byButton)
      QTest::mouseClick(fc.Button1, Qt::LeftButton);
    else
      QTest::keyClick(&fc, Qt::Key_Return);
  });
  // The button and Enter have to end the same way, as an accepted dialog.
  QCOMPARE(fc.exec(), int(QDialog::Accepted));
  QVERIFY(fc.RichEdit1->toPlainText().isEmpty());
  QVERIFY(!fc.isVisible());
}

void DialogsTest::resultWindowKeys() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmFC& fc = program.FC();
  fc.RichEdit1->setPlainText(QStringLiteral("output"));
  QWidget* afterTab = nullptr;
  QWidget* afterBacktab = nullptr;
  // Both flags start as false, so the test also fails if the callback stops before it reaches the
  // Escape steps.
  bool openAfterEscapeInText = false;
  bool openAfterEscapeOnButton = false;
  WhenModal([&](QWidget*) {
    // Focus moves within the active window only: on a busy machine the box is shown before
    // it is made active.
    QVERIFY(QTest::qWaitForWindowActive(&fc));
    fc.RichEdit1->setFocus(Qt::TabFocusReason);
    // The text keeps Tab and Shift+Tab.
    QTest::keyClick(fc.RichEdit1, Qt::Key_Tab);
    // The focus is noted after each key and compared after exec. Had Tab or Shift+Tab moved it, a
    // button would be noted here in place of the text.
    afterTab = QApplication::focusWidget();
    QTest::keyClick(fc.RichEdit1, Qt::Key_Backtab, Qt::ShiftModifier);
    afterBacktab = QApplication::focusWidget();
    // There is no cancel button: Escape leaves the window open, in the text and on a button.
    QTest::keyClick(fc.RichEdit1, Qt::Key_Escape);
    openAfterEscapeInText = fc.isVisible();
    fc.Button2->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fc.Button2, Qt::Key_Escape);
    openAfterEscapeOnButton = fc.isVisible();
    // Enter in the text still presses the default button.
    fc.RichEdit1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fc.RichEdit1, Qt::Key_Return);
    if (fc.isVisible()) fc.reject();  // keeps the test going when Enter failed
  });
  // A plain QDialog gives Accepted on accept and Rejected on reject, so closing by the fallback
  // reject above does not pass for a working Enter.
  QCOMPARE(fc.exec(), int(QDialog::Accepted));
  QCOMPARE(afterTab, static_cast<QWidget*>(fc.RichEdit1));
  QCOMPARE(afterBacktab, static_cast<QWidget*>(fc.RichEdit1));
  QVERIFY(openAfterEscapeInText);
  QVERIFY(openAfterEscapeOnButton);
  QVERIFY(!fc.isVisible());
}

void DialogsTest::failedStartIsAnErrorBoxOfTheApplication() {
  FakePlatform platform;
  BuildSampleDisk(platform);
  // One stored value of a kind the start is expected to turn down: Height1 as REG_BINARY with four
  // zero bytes. The sample disk is otherwise ready, so the error has to name this value.
  platform.registry[kSettingsKey]["Height1"] = RegValue{REG_BINARY, std::string(4, '\0')};
  // Copied after the bad value is in place, so the last comparison shows that a failed start
  // leaves the stored values as it found them.
  const auto before = platform.registry;
  QtMessageBox boxes;
  bool seen = false;
  WhenModal([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    QVERIFY(box);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    // This QtMessageBox was made without an owner, as there is no main window yet to own the error
    // box.
    QCOMPARE(box->parentWidget(), static_cast<QWidget*>(nullptr));
    QCOMPARE(box->windowTitle(), QStringLiteral("Tandrel"));
    QVERIFY2(box->text().contains(QStringLiteral("Height1")), qPrintable(box->text()));
    QCOMPARE(box->buttons().size(), 1);
    seen = true;
    QTest::keyClick(box, Qt::Key_Return);
  });
  // A failed start returns a null result, and does so after the error box is closed.
  QVERIFY(!StartProgram(platform, boxes));
  QVERIFY(seen);
  QVERIFY(platform.registry == before);
}

QTEST_MAIN(DialogsTest)
#include "test_dialogs.moc"
