// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ResultText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tandrel {

namespace {

// Shows a read-only text in a scroll area and keeps one string, the offsets of its line starts and
// a selection given by two offsets, anchor and cursor. A new text or font goes through Restart(),
// which finds the lines, drops old measurements and sets the scroll ranges. XOf() turns a column
// into pixels and ColumnAt() turns pixels back into a column; painting, mouse, keyboard and
// accessibility all rest on this pair. Long lines go through cached checkpoints, short ones are
// measured afresh. FontChanged() must have run before anything is measured, since it fills the
// width table.
constexpr int kMargin = 4;        // around the text, as in an ordinary text box
constexpr int kTabColumns = 8;
// Lines up to this many characters are measured as they are painted; longer ones keep their
// checkpoints.
constexpr qsizetype kMeasuredAsPainted = 4096;
// How many of the longest lines are measured for the sideways scroll range at the start.
constexpr std::size_t kLongestMeasured = 32;

// Presents the widget to assistive tools through Qt's text interface. It keeps no state: each
// answer is read from the ResultText, and offsets are UTF-16 positions in its whole text.
class ResultTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ResultTextAccessible(ResultText* text)
      : QAccessibleWidget(text, QAccessible::EditableText) {}

  ResultText* Text() const { return static_cast<ResultText*>(widget()); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters because the result is a void pointer: the text interface is the second
    // base, so its address differs from that of the object itself.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
  }
  QString text(QAccessible::Text t) const override {
    // The whole text serves as the value; other kinds of text, such as the name, come from the
    // base class.
    if (t == QAccessible::Value) return Text()->toPlainText();
    return QAccessibleWidget::text(t);
  }

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    // There is at most one selection, so any index but 0 gets the empty range set above.
    if (selectionIndex != 0) return;
    const auto [from, to] = std::minmax(Text()->AnchorPosition(), Text()->CursorPosition());
    *startOffset = static_cast<int>(from);
    *endOffset = static_cast<int>(to);
  }
  int selectionCount() const override {
    return Text()->AnchorPosition() != Text()->CursorPosition() ? 1 : 0;
  }
  // With room for a single selection, adding one replaces the present one.
  void addSelection(int startOffset, int endOffset) override {
    setSelection(0, startOffset, endOffset);
  }
  void removeSelection(int selectionIndex) override {
    // Both ends go to the cursor, which clears the selection without moving the cursor.
    if (selectionIndex == 0) Text()->SetSelection(Text()->CursorPosition(), Text()->CursorPosition());
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    // The start becomes the anchor and the end the cursor; SetSelection() clamps both to the text.
    if (selectionIndex == 0) Text()->SetSelection(startOffset, endOffset);
  }
  int cursorPosition() const override { return static_cast<int>(Text()->CursorPosition()); }
  void setCursorPosition(int position) override { Text()->SetSelection(position, position); }
  QString text(int startOffset, int endOffset) const override {
    const QString& all = Text()->toPlainText();
    const qsizetype from = std::clamp<qsizetype>(startOffset, 0, all.size());
    // Clamping the end to no less than `from` keeps the length from going negative: for 5
    // characters, offsets 3 and 1 give 3 and 3, an empty string.
    const qsizetype to = std::clamp<qsizetype>(endOffset, from, all.size());
    return all.mid(from, to - from);
  }
  int characterCount() const override { return static_cast<int>(Text()->toPlainText().size()); }
  QRect characterRect(int offset) const override {
    const QRect rect = Text()->CharacterRect(offset);
    // Only the corner needs mapping to the screen, as the size is the same in both systems.
    return QRect(Text()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return static_cast<int>(Text()->OffsetAt(Text()->viewport()->mapFromGlobal(point)));
  }
  // Only the start is brought into view; the end of the substring is ignored.
  void scrollToSubstring(int startIndex, int) override { Text()->EnsureVisible(startIndex); }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    // The text has no formatting to report, so the range is empty and the string too.
    return {};
  }
};

// Qt asks installed factories about objects of other classes as well; a null answer leaves those
// to the next factory.
QAccessibleInterface* ResultTextAccessibleFactory(const QString&, QObject* object) {
  if (auto* text = qobject_cast<ResultText*>(object)) return new ResultTextAccessible(text);
  return nullptr;
}

}  // namespace

ResultText::ResultText(QWidget* parent) : QAbstractScrollArea(parent) {
  // A static local is initialised once, so the factory is installed with the first ResultText and
  // not again for later ones.
  static const bool installed = [] {
    QAccessible::installFactory(ResultTextAccessibleFactory);
    return true;
  }();
  (void)installed;
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  // The vertical bar counts lines, not pixels, so a single step is one line.
  verticalScrollBar()->setSingleStep(1);
  // This fills the width table and the line height, which start out empty and 1; CharAdvance()
  // indexes the table without a check.
  FontChanged();
}

// --- the text and its lines -------------------------------------------------------------------

void ResultText::setPlainText(const QString& text) {
  text_ = text;
  Restart();
}

// The line break goes only between two texts: "a" then "b" gives "a\nb", while an empty text gets
// no leading break. Restart() scans the whole text again and returns the cursor and the view to
// the start.
void ResultText::appendPlainText(const QString& text) {
  if (!text_.isEmpty()) text_ += QLatin1Char('\n');
  text_ += text;
  Restart();
}

// Rebuilds everything derived from text_ and must follow each change of it, since line starts and
// cached geometries are plain numbers that would point into the old text.
void ResultText::Restart() {
  lineStarts_.assign(1, 0);
  const QStringView all(text_);
  for (qsizetype at = all.indexOf(QLatin1Char('\n')); at >= 0;
       at = all.indexOf(QLatin1Char('\n'), at + 1))
    lineStarts_.push_back(at + 1);
  anchor_ = cursor_ = 0;
  preferredX_ = -1;
  // The cache is keyed by line number, so it has to be emptied before XOf() below measures lines
  // of the new text.
  geometries_.clear();

  // The sideways range from the longest lines by their number of characters; a line found
  // wider when it is painted widens it.
  std::vector<std::pair<qsizetype, qsizetype>> longest;  // (length, line)
  // std::greater makes this a min-heap: its front is the shortest line kept, and a longer one
  // takes its place. One pass with a heap of fixed size avoids sorting or measuring all lines.
  for (qsizetype line = 0; line < LineCount(); ++line) {
    const qsizetype length = LineEnd(line) - LineStart(line);
    if (longest.size() < kLongestMeasured) {
      longest.emplace_back(length, line);
      std::push_heap(longest.begin(), longest.end(), std::greater<>());
    } else if (length > longest.front().first) {
      std::pop_heap(longest.begin(), longest.end(), std::greater<>());
      longest.back() = {length, line};
      std::push_heap(longest.begin(), longest.end(), std::greater<>());
    }
  }
  widest_ = 0;
  for (const auto& entry : longest) widest_ = std::max(widest_, XOf(entry.second, entry.first));
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
}

// The next line's start less one leaves out the line break; the last line has none and ends with
// the text. For "ab\ncd" the ends are 2 and 5.
qsizetype ResultText::LineEnd(qsizetype line) const {
  return line + 1 < LineCount() ? LineStart(line + 1) - 1 : text_.size();
}

qsizetype ResultText::LineOf(qsizetype offset) const {
  const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  return static_cast<qsizetype>(after - lineStarts_.begin()) - 1;
}

QStringView ResultText::LineText(qsizetype line) const {
  return QStringView(text_).mid(LineStart(line), LineEnd(line) - LineStart(line));
}

// --- measuring --------------------------------------------------------------------------------

qreal ResultText::CharAdvance(char16_t c) const {
  // The table has an entry for each of the 65536 values of a char16_t, so any unit is a valid
  // index. It is filled on first use, even from const methods.
  float& advance = advances_[c];
  if (advance < 0) advance = static_cast<float>(QFontMetricsF(textFont_).horizontalAdvance(QChar(c)));
  return advance;
}

// `x` must be the true distance from the line's start, not 0 for a later piece, because the width
// of a tab depends on where it begins.
qreal ResultText::Advance(QStringView run, qreal x) const {
  // Character by character from a table, so that a line of megabytes is measured in
  // milliseconds; the text is drawn without kerning to match.
  for (qsizetype i = 0; i < run.size(); ++i) {
    const char16_t c = run[i].unicode();
    if (c == u'\t') {
      // Moves to the next stop strictly beyond x: with stops every 56 pixels, 0 goes to 56 and 56
      // to 112. The small addend counts an x that rounding left just short of a stop as being on
      // it.
      x = (std::floor(x / tabWidth_ + 1e-6) + 1) * tabWidth_;
    } else if (QChar::isHighSurrogate(c) && i + 1 < run.size() &&
               QChar::isLowSurrogate(run[i + 1].unicode())) {
      // The two halves of a surrogate pair form one character and are measured together; a lone
      // half falls through to the table.
      x += QFontMetricsF(textFont_).horizontalAdvance(run.sliced(i, 2).toString());
      ++i;
    } else {
      x += CharAdvance(c);
    }
  }
  return x;
}

// Measures a line once and remembers it until the text or font changes. The reference stays valid
// while other lines are added, as unordered_map does not move its elements, but not after
// geometries_ is cleared.
const ResultText::LineGeometry& ResultText::Geometry(qsizetype line) const {
  const auto found = geometries_.find(line);
  if (found != geometries_.end()) return found->second;
  LineGeometry geometry;
  const QStringView textOfLine = LineText(line);
  qreal x = 0;
  for (qsizetype at = 0; at < textOfLine.size(); at += kChunk) {
    // The x is stored before its chunk is measured, so checkpoint n is where character n * kChunk
    // begins. A line of 5000 characters gets 20 of them.
    geometry.checkpoints.push_back(x);
    x = Advance(textOfLine.mid(at, kChunk), x);
  }
  // An empty line still gets one checkpoint, so index 0 can be read for any line.
  if (geometry.checkpoints.empty()) geometry.checkpoints.push_back(0);
  geometry.width = x;
  return geometries_.emplace(line, std::move(geometry)).first->second;
}

qreal ResultText::XOf(qsizetype line, qsizetype column) const {
  const QStringView textOfLine = LineText(line);
  column = std::clamp<qsizetype>(column, 0, textOfLine.size());
  if (textOfLine.size() <= kMeasuredAsPainted) return Advance(textOfLine.first(column), 0);
  const LineGeometry& geometry = Geometry(line);
  // Only the rest of one chunk is measured: column 1000 starts from checkpoint 3, at character
  // 768, and adds 232 characters.
  const qsizetype chunk = column / kChunk;
  // The end of a line whose length is a multiple of kChunk has no checkpoint: 5120 characters have
  // checkpoints 0 to 19, and column 5120 asks for number 20.
  if (static_cast<std::size_t>(chunk) >= geometry.checkpoints.size()) return geometry.width;
  return Advance(textOfLine.mid(chunk * kChunk, column - chunk * kChunk),
                 geometry.checkpoints[static_cast<std::size_t>(chunk)]);
}

// Inverts XOf() by a binary search over columns, which works because x does not decrease along a
// line. For a long line the checkpoints first narrow the search to one chunk.
qsizetype ResultText::ColumnAt(qsizetype line, qreal x) const {
  const QStringView textOfLine = LineText(line);
  qsizetype low = 0;
  qsizetype high = textOfLine.size();
  if (textOfLine.size() > kMeasuredAsPainted) {
    const LineGeometry& geometry = Geometry(line);
    const auto after = std::upper_bound(geometry.checkpoints.begin(), geometry.checkpoints.end(), x);
    // An x left of the line is before the first checkpoint and would give -1, hence the lower
    // limit.
    const qsizetype chunk = std::max<qsizetype>(0, (after - geometry.checkpoints.begin()) - 1);
    low = chunk * kChunk;
    high = std::min(textOfLine.size(), low + kChunk);
  }
  // The last boundary at or before x, then the nearer of it and the next.
  while (low < high) {
    // Rounding up is what ends the loop: with low 0 and high 1 the middle is 1, whereas rounding
    // down would give 0 and leave low unchanged for ever.
    const qsizetype middle = (low + high + 1) / 2;
    if (XOf(line, middle) <= x)
      low = middle;
    else
      high = middle - 1;
  }
  // With boundaries at 10 and 18, an x of 15 is 5 from the first and 3 from the second, so the
  // second wins; a tie stays with the first.
  if (low < textOfLine.size() && x - XOf(line, low) > XOf(line, low + 1) - x) ++low;
  return low;
}

// --- scrolling --------------------------------------------------------------------------------

void ResultText::FontChanged() {
  textFont_ = font();
  textFont_.setKerning(false);
  // The old widths belong to the old font. A negative entry means not yet measured.
  advances_.assign(0x10000, -1.0f);
  const QFontMetricsF metrics(textFont_);
  // Rounded up to whole pixels so that lines fall on the pixel grid, and at least 1 because it is
  // used as a divisor.
  lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
  tabWidth_ = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char(' ')) * kTabColumns);
  geometries_.clear();
  Restart();
}

// Counts lines that fit completely: a height of 100 with lines of 15 gives 92 / 15 = 6. It is at
// least 1, so paging always moves.
int ResultText::VisibleLines() const {
  return std::max(1, (viewport()->height() - 2 * kMargin) / LineHeight());
}

void ResultText::UpdateScrollBars() {
  QScrollBar* vertical = verticalScrollBar();
  // The last position puts the final line at the bottom: 100 lines with 6 visible scroll to 94.
  vertical->setRange(0, static_cast<int>(std::max<qsizetype>(0, LineCount() - VisibleLines())));
  vertical->setPageStep(VisibleLines());
  QScrollBar* horizontal = horizontalScrollBar();
  const int width = viewport()->width();
  // The horizontal bar counts pixels, and the margins on both sides are part of the range: a
  // widest line of 500.2 in a viewport of 300 gives 501 + 8 - 300 = 209.
  horizontal->setRange(0, std::max(0, static_cast<int>(std::ceil(widest_)) + 2 * kMargin - width));
  horizontal->setPageStep(width);
  horizontal->setSingleStep(std::max(1, QFontMetrics(textFont_).averageCharWidth() * 2));
}

void ResultText::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void ResultText::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) FontChanged();
}

void ResultText::EnsureVisible(qsizetype offset) {
  const qsizetype line = LineOf(std::clamp<qsizetype>(offset, 0, text_.size()));
  QScrollBar* vertical = verticalScrollBar();
  if (line < vertical->value()) vertical->setValue(static_cast<int>(line));
  else if (line >= vertical->value() + VisibleLines())
    vertical->setValue(static_cast<int>(line - VisibleLines() + 1));
  const qreal x = XOf(line, offset - LineStart(line));
  QScrollBar* horizontal = horizontalScrollBar();
  const int width = viewport()->width() - 2 * kMargin;
  if (x < horizontal->value()) horizontal->setValue(static_cast<int>(x));
  else if (x > horizontal->value() + width)
    horizontal->setValue(static_cast<int>(std::ceil(x)) - width + 1);
}

// --- painting ---------------------------------------------------------------------------------

void ResultText::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette& colors = palette();
  painter.setFont(textFont_);
  const QFontMetricsF metrics(textFont_);
  // Where x 0 of a line lies in the viewport; it goes negative once the view is scrolled sideways
  // past the margin.
  const qreal left = kMargin - horizontalScrollBar()->value();
  const qreal right = viewport()->width();
  const qsizetype first = verticalScrollBar()->value();
  // One line more than fits completely, for the one cut off at the bottom edge.
  const qsizetype last = std::min(LineCount(), first + VisibleLines() + 1);
  const auto [selectionFrom, selectionTo] = std::minmax(anchor_, cursor_);
  bool widened = false;

  for (qsizetype line = first; line < last; ++line) {
    const qreal top = kMargin + static_cast<qreal>((line - first) * LineHeight());
    const QStringView textOfLine = LineText(line);
    const qsizetype start = LineStart(line);

    // The chunk to start painting from: the one holding the left edge of the view.
    qsizetype column = 0;
    qreal x = 0;
    if (textOfLine.size() > kMeasuredAsPainted) {
      const LineGeometry& geometry = Geometry(line);
      if (geometry.width > widest_) { widest_ = geometry.width; widened = true; }
      // -left is the line's x at the viewport's left edge, so painting a huge line starts at most
      // one chunk before what shows.
      const auto after = std::upper_bound(geometry.checkpoints.begin(),
                                          geometry.checkpoints.end(), -left);
      const qsizetype chunk = std::max<qsizetype>(0, (after - geometry.checkpoints.begin()) - 1);
      column = chunk * kChunk;
      x = geometry.checkpoints[static_cast<std::size_t>(chunk)];
    }
    // The selection behind the text.
    if (selectionFrom < selectionTo && selectionTo >= start && selectionFrom <= start + textOfLine.size()) {
      const qreal from = XOf(line, std::max<qsizetype>(0, selectionFrom - start));
      qreal to = XOf(line, std::min(textOfLine.size(), selectionTo - start));
      if (selectionTo > start + textOfLine.size()) to += CharAdvance(u' ');
      painter.fillRect(QRectF(left + from, top, to - from, LineHeight()),
                       colors.brush(QPalette::Highlight));
    }
    // The text, piece by piece (tabs between), until the right edge of the view.
    while (column < textOfLine.size() && left + x < right) {
      qsizetype end = std::min(textOfLine.size(), column + kChunk);
      const qsizetype tab = textOfLine.mid(column, end - column).indexOf(QLatin1Char('\t'));
      // Tabs are never drawn, only stepped over, so that the stops come from Advance() and agree
      // with the measurements.
      if (tab == 0) {
        x = Advance(textOfLine.mid(column, 1), x);
        ++column;
        continue;
      }
      if (tab > 0) end = column + tab;
      const QString piece = textOfLine.mid(column, end - column).toString();
      const qreal width = Advance(piece, x) - x;
      // Pieces that end left of the view are not drawn, but their width still counts towards x.
      if (left + x + width > 0) {
        const qsizetype pieceFrom = start + column;
        const qsizetype pieceTo = start + end;
        painter.setPen(colors.color(QPalette::Text));
        // drawText() takes the baseline, hence the ascent added to the top of the line.
        painter.drawText(QPointF(left + x, top + metrics.ascent()), piece);
        if (selectionFrom < pieceTo && selectionTo > pieceFrom) {
          // The selected part again, in the selection's colour.
          const qreal from = XOf(line, std::max(selectionFrom, pieceFrom) - start);
          const qreal to = XOf(line, std::min(selectionTo, pieceTo) - start);
          painter.save();
          // The whole piece is drawn again under a clip, not just the selected characters, so the
          // glyphs stay exactly where they were. restore() then lifts the clip for the next piece.
          painter.setClipRect(QRectF(left + from, top, to - from, LineHeight()));
          painter.setPen(colors.color(QPalette::HighlightedText));
          painter.drawText(QPointF(left + x, top + metrics.ascent()), piece);
          painter.restore();
        }
      }
      x += width;
      column = end;
    }
    // Only when painting reached the end of the line is x its full width; long lines were already
    // compared by their geometry above.
    if (textOfLine.size() <= kMeasuredAsPainted && column >= textOfLine.size() && x > widest_) {
      widest_ = x;
      widened = true;
    }
  }
  // The text cursor, when the text has the focus.
  if (hasFocus()) {
    const qsizetype line = LineOf(cursor_);
    if (line >= first && line < last) {
      const qreal x = left + XOf(line, cursor_ - LineStart(line));
      const qreal top = kMargin + static_cast<qreal>((line - first) * LineHeight());
      painter.fillRect(QRectF(x, top, 1, LineHeight()), colors.color(QPalette::Text));
    }
  }
  // A single update after the loop covers all the lines found wider.
  if (widened) UpdateScrollBars();
}

// --- selecting and copying --------------------------------------------------------------------

QString ResultText::SelectedText() const {
  // The cursor may lie before the anchor, as after selecting backwards, so the two are put in
  // order first.
  const auto [from, to] = std::minmax(anchor_, cursor_);
  return text_.mid(from, to - from);
}

void ResultText::SelectAll() { SetSelection(0, text_.size()); }

// Unlike MoveCursor(), this leaves the scroll position alone, so selecting everything does not
// jump to the end.
void ResultText::SetSelection(qsizetype anchor, qsizetype cursor) {
  anchor_ = std::clamp<qsizetype>(anchor, 0, text_.size());
  cursor_ = std::clamp<qsizetype>(cursor, 0, text_.size());
  viewport()->update();
}

void ResultText::MoveCursor(qsizetype offset, bool select) {
  cursor_ = std::clamp<qsizetype>(offset, 0, text_.size());
  // When selecting, the anchor stays behind and the range between it and the cursor grows or
  // shrinks.
  if (!select) anchor_ = cursor_;
  EnsureVisible(cursor_);
  viewport()->update();
}

void ResultText::CopySelection() const {
  // Without a selection the clipboard keeps what it holds.
  if (anchor_ != cursor_) QApplication::clipboard()->setText(SelectedText());
}

QRect ResultText::CharacterRect(qsizetype offset) const {
  offset = std::clamp<qsizetype>(offset, 0, text_.size());
  const qsizetype line = LineOf(offset);
  const qsizetype column = offset - LineStart(line);
  const qreal left = kMargin - horizontalScrollBar()->value();
  const qreal x = XOf(line, column);
  // At the end of a line there is no character to measure, so the rectangle is one pixel wide
  // there.
  const qreal next = column < LineText(line).size() ? XOf(line, column + 1) : x + 1;
  const qreal top = kMargin + static_cast<qreal>((line - verticalScrollBar()->value()) * LineHeight());
  return QRectF(left + x, top, next - x, LineHeight()).toAlignedRect();
}

qsizetype ResultText::OffsetAt(QPoint point) const {
  // Places above or below the view give lines outside it, limited to those that exist. With lines
  // of 15, y = -20 gives -24 / 15 = -1, one line above the top; a drag there scrolls, since
  // MoveCursor() makes the cursor visible.
  const qsizetype line = std::clamp<qsizetype>(
      verticalScrollBar()->value() + (point.y() - kMargin) / LineHeight(), 0, LineCount() - 1);
  const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
  return LineStart(line) + ColumnAt(line, x);
}

bool ResultText::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // The text keeps Tab and Shift+Tab: they neither leave it nor reach the window.
    const auto* key = static_cast<QKeyEvent*>(event);
    // Caught here because QWidget::event() would use these keys to move the focus before
    // keyPressEvent() saw them. With Ctrl or Alt they pass on as usual.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // Copy and select-all belong to the text while it has the focus.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
      // Accepting the override makes Qt deliver the key as an ordinary key press, which
      // keyPressEvent() handles, instead of triggering a shortcut of the window.
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void ResultText::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return;
  }
  const bool select = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  const qsizetype line = LineOf(cursor_);
  const qsizetype column = cursor_ - LineStart(line);
  // Moves to another line at the x where the vertical movement began, so the cursor returns to its
  // old place after crossing a shorter line. Targets beyond the text stop at the first or last
  // line.
  const auto toLine = [&](qsizetype target) {
    target = std::clamp<qsizetype>(target, 0, LineCount() - 1);
    if (preferredX_ < 0) preferredX_ = XOf(line, column);
    const qreal keep = preferredX_;
    MoveCursor(LineStart(target) + ColumnAt(target, keep), select);
    preferredX_ = keep;
  };
  switch (event->key()) {
    case Qt::Key_Left:
      // Sideways movement ends the vertical run; the next Up or Down takes its x from the new
      // place.
      preferredX_ = -1;
      // Offsets run across line breaks, so Left at the start of a line goes to the end of the one
      // before; MoveCursor() stops at both ends of the text.
      MoveCursor(cursor_ - 1, select);
      return;
    case Qt::Key_Right:
      preferredX_ = -1;
      MoveCursor(cursor_ + 1, select);
      return;
    case Qt::Key_Up:
      toLine(line - 1);
      return;
    case Qt::Key_Down:
      toLine(line + 1);
      return;
    case Qt::Key_PageUp:
      toLine(line - VisibleLines());
      return;
    case Qt::Key_PageDown:
      toLine(line + VisibleLines());
      return;
    case Qt::Key_Home:
      preferredX_ = -1;
      MoveCursor(control ? 0 : LineStart(line), select);
      return;
    case Qt::Key_End:
      preferredX_ = -1;
      MoveCursor(control ? text_.size() : LineEnd(line), select);
      return;
    default:
      // Everything else (Enter for the default button among them) goes to the window.
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void ResultText::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  preferredX_ = -1;
  // A plain click sets both ends; with Shift the anchor stays and the selection extends to the
  // click.
  MoveCursor(OffsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void ResultText::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  // The anchor is still where the press put it, so dragging selects from there.
  MoveCursor(OffsetAt(event->position().toPoint()), true);
}

void ResultText::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A word: the run of letters and digits around the place clicked.
  const qsizetype at = OffsetAt(event->position().toPoint());
  const qsizetype line = LineOf(at);
  qsizetype from = at;
  qsizetype to = at;
  const auto inWord = [&](qsizetype i) { return text_.at(i).isLetterOrNumber() || text_.at(i) == QLatin1Char('_'); };
  while (from > LineStart(line) && inWord(from - 1)) --from;
  while (to < LineEnd(line) && inWord(to)) ++to;
  // The search stays within the line. Where neither neighbour belongs to a word, both ends are
  // equal and the click just places the cursor.
  SetSelection(from, to);
}

void ResultText::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The cursor is painted only with the focus, so gaining it needs a repaint, and losing it
  // likewise.
  viewport()->update();
}

void ResultText::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

}  // namespace tandrel
