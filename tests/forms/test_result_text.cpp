// SPDX-License-Identifier: GPL-3.0-or-later
// The text of the result window as a user meets it: lines that are never wrapped and reach
// the sideways scroll range, a click that lands on the character under the mouse (tabs and
// megabyte lines too), selection with the keyboard and the mouse, and copying.
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include "widgets/ResultText.h"

using namespace tandrel;

namespace {

// The number wraps at 1000, so each thousand words comes to 7,890 characters: ten of 6, ninety of
// 7 and nine hundred of 8, each with its trailing space. LongLine(300'000) is therefore 2,367,000
// characters with no line break.
QString LongLine(int words) {
  QString line;
  for (int i = 0; i < words; ++i) line += QStringLiteral("word%1 ").arg(i % 1000);
  return line;
}

// A shown text of the given contents, 400x200.
struct ShownText {
  // A failed QVERIFY only returns from the function it stands in, so here it would leave the
  // constructor and let the test run on. The result is kept in ok, and each test checks that
  // before it asks for positions.
  explicit ShownText(const QString& contents) {
    text.resize(400, 200);
    text.setPlainText(contents);
    text.show();
    ok = QTest::qWaitForWindowExposed(&text);
  }
  ResultText text;
  bool ok = false;
};

}  // namespace

class ResultTextTest : public QObject {
  Q_OBJECT

 private slots:
  void appendingMakesAParagraphOfItsOwn();
  void aClickLandsOnTheCharacterUnderTheMouse_data();
  void aClickLandsOnTheCharacterUnderTheMouse();
  void theSidewaysRangeReachesTheEndOfTheLongestLine();
  void keyboardSelectsAndCopies();
  void mouseDragSelects();
  void keysThatAreNotTheTextsReachTheWindow();
};

// The first append to an empty text adds no break before it, and a break inside appended text
// starts a line of its own, so two calls give three lines. A cleared text still counts one empty
// line.
void ResultTextTest::appendingMakesAParagraphOfItsOwn() {
  ResultText text;
  text.appendPlainText(QStringLiteral("first"));
  text.appendPlainText(QStringLiteral("second\nthird"));
  QCOMPARE(text.toPlainText(), QStringLiteral("first\nsecond\nthird"));
  QCOMPARE(text.LineCount(), qsizetype(3));
  text.clear();
  QVERIFY(text.toPlainText().isEmpty());
  QCOMPARE(text.LineCount(), qsizetype(1));
}

// Qt Test runs the test of the same name once per row. The column counts characters from the start
// of the line, starting at 0, with a tab as one: in the tab row, 9 is the last c.
void ResultTextTest::aClickLandsOnTheCharacterUnderTheMouse_data() {
  QTest::addColumn<QString>("contents");
  QTest::addColumn<int>("line");
  QTest::addColumn<int>("column");
  QTest::newRow("a short line") << QStringLiteral("< a changed line\n> another") << 1 << 4;
  QTest::newRow("after tabs") << QStringLiteral("x\ta\tbb\tccc\td") << 0 << 9;
  QTest::newRow("wide characters") << QStringLiteral("比較結果の行です") << 0 << 5;
  QTest::newRow("far into a line of megabytes")
      << (QStringLiteral("1c1\n< ") + LongLine(300'000)) << 1 << 1'234'567;
  // The line before the tab has 15,780 characters, so the tab is at 15,780, T at 15,781 and the
  // target, A, at 15,782. The cast matches the int the column was declared with.
  QTest::newRow("past a tab far into a long line")
      << (LongLine(2'000) + QStringLiteral("\tTAB") + LongLine(10)) << 0
      << int(LongLine(2'000).size()) + 2;
}

void ResultTextTest::aClickLandsOnTheCharacterUnderTheMouse() {
  QFETCH(QString, contents);
  QFETCH(int, line);
  QFETCH(int, column);
  ShownText shown(contents);
  QVERIFY(shown.ok);
  ResultText& text = shown.text;
  qsizetype offset = column;
  // Each earlier line adds its length and one for its break. In the first row that is 16 + 1, and
  // column 4 makes offset 21, the o of "another".
  for (int i = 0; i < line; ++i) offset += contents.section(QLatin1Char('\n'), i, i).size() + 1;
  QVERIFY(offset < contents.size());

  // Scrolling comes before the rectangle is read, since the clicks below use it as a position in
  // the viewport.
  text.EnsureVisible(offset);
  const QRect character = text.CharacterRect(offset);
  QVERIFY2(text.viewport()->rect().contains(character.center()),
           qPrintable(QStringLiteral("character at %1,%2").arg(character.x()).arg(character.y())));
  QVERIFY(character.width() > 0);
  // A click on the left half of the character puts the cursor before it; a drag to its right
  // edge selects that one character.
  QTest::mouseClick(text.viewport(), Qt::LeftButton, {}, QPoint(character.left() + 1, character.center().y()));
  QCOMPARE(text.CursorPosition(), offset);
  // Shift keeps the anchor set by the click before. QRect's right() is the last pixel inside, so
  // one more is the first pixel past the character.
  QTest::mouseClick(text.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    QPoint(character.right() + 1, character.center().y()));
  QCOMPARE(text.SelectedText(), contents.mid(offset, 1));
}

void ResultTextTest::theSidewaysRangeReachesTheEndOfTheLongestLine() {
  const QString longest = QStringLiteral("< ") + LongLine(100'000);
  ShownText shown(QStringLiteral("1c1\n") + longest + QStringLiteral("\n---\n> short\n"));
  QVERIFY(shown.ok);
  ResultText& text = shown.text;
  QScrollBar* sideways = text.horizontalScrollBar();
  // The longest line has 789,002 characters, so this is a loose lower bound that holds for any
  // usual font.
  QVERIFY(sideways->maximum() > 100'000);
  sideways->setValue(sideways->maximum());
  // The line's last character shows at the right edge.
  const qsizetype last = 4 + longest.size() - 1;
  const QRect character = text.CharacterRect(last);
  QVERIFY(text.viewport()->rect().contains(character.center()));
  // Being visible is not enough: a range running past the line's end would leave this character
  // further left.
  QVERIFY(character.right() > text.viewport()->width() / 2);
  // Nothing was wrapped: still four lines and a last empty one.
  QCOMPARE(text.LineCount(), qsizetype(5));
}

void ResultTextTest::keyboardSelectsAndCopies() {
  ShownText shown(QStringLiteral("first line\nsecond line\nthird"));
  QVERIFY(shown.ok);
  ResultText& text = shown.text;
  text.setFocus();
  // The cursor starts at the beginning of the text, so Down lands at the start of the second line.
  QTest::keyClick(&text, Qt::Key_Down);
  QTest::keyClick(&text, Qt::Key_End, Qt::ShiftModifier);
  QCOMPARE(text.SelectedText(), QStringLiteral("second line"));
  QTest::keyClick(&text, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("second line"));
  QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(text.SelectedText(), text.toPlainText());
  QTest::keyClick(&text, Qt::Key_Home, Qt::ControlModifier);
  QCOMPARE(text.CursorPosition(), qsizetype(0));
  QVERIFY(text.SelectedText().isEmpty());
  // Typing changes nothing: the text is read-only.
  QTest::keyClicks(&text, QStringLiteral("xyz"));
  QCOMPARE(text.toPlainText(), QStringLiteral("first line\nsecond line\nthird"));
}

void ResultTextTest::mouseDragSelects() {
  ShownText shown(QStringLiteral("alpha beta\ngamma delta"));
  QVERIFY(shown.ok);
  ResultText& text = shown.text;
  const QRect from = text.CharacterRect(6);   // b of beta
  const QRect to = text.CharacterRect(17);    // d of delta
  QTest::mousePress(text.viewport(), Qt::LeftButton, {}, QPoint(from.left() + 1, from.center().y()));
  // The move is built by hand to report the left button as held while no button changes, as in a
  // real drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(to.left() + 1, to.center().y()),
                   text.viewport()->mapToGlobal(QPointF(to.left() + 1, to.center().y())),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(text.viewport(), &move);
  QTest::mouseRelease(text.viewport(), Qt::LeftButton, {}, QPoint(to.left() + 1, to.center().y()));
  // The release falls on the left half of d, so the selection runs from 6 up to but not including
  // 17: the break at 10 is in it and the d is not.
  QCOMPARE(text.SelectedText(), QStringLiteral("beta\ngamma "));
  QTest::mouseDClick(text.viewport(), Qt::LeftButton, {}, QPoint(to.left() + 2, to.center().y()));
  QCOMPARE(text.SelectedText(), QStringLiteral("delta"));
}

void ResultTextTest::keysThatAreNotTheTextsReachTheWindow() {
  QWidget window;
  auto* text = new ResultText(&window);
  text->setPlainText(QStringLiteral("output"));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  text->setFocus();
  // Qt offers a key press that a widget ignores to its parent. The event ends up unaccepted only
  // if the text ignored it and the plain window did too.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(text, &enter);
  QVERIFY(!enter.isAccepted());
}

// Creates the QApplication that widgets and the clipboard need, then runs the private slots in the
// order they are declared.
QTEST_MAIN(ResultTextTest)
#include "test_result_text.moc"
