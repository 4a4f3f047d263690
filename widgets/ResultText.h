// SPDX-License-Identifier: GPL-3.0-or-later
// The read-only text of the result window, made for outputs of many megabytes: the text is held
// once, as one string with the start of each line, and only the lines and the part of a line
// that the window shows are measured and painted. Lines are never wrapped; a tab moves to the
// next multiple of eight spaces. The text can be selected with the mouse and the keyboard and
// copied, and it keeps the Tab key to itself.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QString>

#include <unordered_map>
#include <vector>

namespace tandrel {

class ResultText : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit ResultText(QWidget* parent = nullptr);

  void setPlainText(const QString& text);
  // Adds `text` as a paragraph of its own after the present text.
  void appendPlainText(const QString& text);
  QString toPlainText() const { return text_; }
  void clear() { setPlainText(QString()); }

  qsizetype LineCount() const { return static_cast<qsizetype>(lineStarts_.size()); }
  QString SelectedText() const;
  void SelectAll();
  // The place of the text cursor, and the other end of the selection (equal when none).
  qsizetype CursorPosition() const { return cursor_; }
  qsizetype AnchorPosition() const { return anchor_; }
  void SetSelection(qsizetype anchor, qsizetype cursor);
  // The rectangle, in the viewport's coordinates, of the character at `offset`.
  QRect CharacterRect(qsizetype offset) const;
  // The character offset nearest to `point` in the viewport.
  qsizetype OffsetAt(QPoint point) const;
  // Scrolls so that the character at `offset` shows.
  void EnsureVisible(qsizetype offset);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Where a line's characters are, in pixels from the line's start: one checkpoint every
  // kChunk characters, so that a line of megabytes is measured once and then painted and
  // hit-tested from the nearest checkpoint.
  struct LineGeometry {
    std::vector<qreal> checkpoints;  // x of characters 0, kChunk, 2*kChunk, ...
    qreal width = 0;
  };
  static constexpr qsizetype kChunk = 256;

  qsizetype LineStart(qsizetype line) const { return lineStarts_[static_cast<std::size_t>(line)]; }
  qsizetype LineEnd(qsizetype line) const;  // without its line end
  qsizetype LineOf(qsizetype offset) const;
  QStringView LineText(qsizetype line) const;
  const LineGeometry& Geometry(qsizetype line) const;
  // The x of the character boundary before `column` of `line`, from the line's start.
  qreal XOf(qsizetype line, qsizetype column) const;
  // The column of `line` whose boundary is nearest to `x`.
  qsizetype ColumnAt(qsizetype line, qreal x) const;
  // Where a run of characters that starts at `x` ends; tabs go to the next tab stop.
  qreal Advance(QStringView run, qreal x) const;
  qreal CharAdvance(char16_t c) const;

  void Restart();
  void UpdateScrollBars();
  void FontChanged();
  int LineHeight() const { return lineHeight_; }
  int VisibleLines() const;
  void MoveCursor(qsizetype offset, bool select);
  void CopySelection() const;

  QString text_;
  std::vector<qsizetype> lineStarts_{0};
  qsizetype anchor_ = 0;
  qsizetype cursor_ = 0;
  QFont textFont_;  // the widget's font, drawn without kerning
  mutable std::vector<float> advances_;  // by character, -1 until measured
  qreal widest_ = 0;        // the widest line measured so far
  int lineHeight_ = 1;
  qreal tabWidth_ = 1;
  qreal preferredX_ = -1;   // kept while the cursor moves up and down
  mutable std::unordered_map<qsizetype, LineGeometry> geometries_;  // long lines only
};

}  // namespace tandrel
