// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/EntryDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace tandrel {

namespace {

// Sizes and paints list entries, and breaks their names into lines. Each drawing or measuring step
// first fills a copy of the view's option from the model (Prepared), wraps the name to the entry's
// width (Label, WrapLabel) and fits a box around the lines (Box), so measuring and painting agree.
// paint() draws the picture and then the name, unless the whole name needs more lines than the
// entry has room for; the view must then call PaintLabel itself. The margins here enter both the
// fixed entry height and the box, so they must change together.
constexpr int kMargin = 2;  // around the picture and the name
constexpr int kPad = 2;     // between the name and the edge of its highlight

QPalette::ColorGroup Group(const QStyleOptionViewItem& option) {
  if (!(option.state & QStyle::State_Enabled)) return QPalette::Disabled;
  return (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

QRect IconRect(const QStyleOptionViewItem& option) {
  const QSize side = option.decorationSize;
  return QRect(option.rect.left() + (option.rect.width() - side.width()) / 2,
               option.rect.top() + kMargin, side.width(), side.height());
}

int TextWidth(const QStyleOptionViewItem& option) {
  // An entry 100 pixels wide leaves 100 - 4 - 4 = 92 for the name; a very narrow one still gets 1,
  // so the wrapping has a positive width.
  return std::max(1, option.rect.width() - 2 * kMargin - 2 * kPad);
}

// A line broken at a space keeps that space at its end; left there, it would widen the measured
// box and push the centred text off the middle.
QString WithoutTrailingSpace(QString line) {
  while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
  return line;
}

}  // namespace

QSize EntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // A set size is returned without measuring the entry or reading the model.
  return size_.isValid() ? size_ : QStyledItemDelegate::sizeHint(option, index);
}

QStringList WrapLabel(const QString& text, const QFont& font, int width, int maxLines) {
  QTextLayout layout(text, font);
  QTextOption wrap;
  wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(wrap);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    const int start = line.textStart();
    const bool leftOver = start + line.textLength() < text.size();
    // With maxLines 2 this is met at the second line if text remains after it. The ellipsis is
    // made from all the remaining text, not just this line's part, so that the cut fills the
    // width. With maxLines 0 it is never met and every line is kept.
    if (maxLines > 0 && lines.size() + 1 == maxLines && leftOver) {
      lines << QFontMetrics(font).elidedText(text.mid(start), Qt::ElideRight, width);
      break;
    }
    lines << WithoutTrailingSpace(text.mid(start, line.textLength()));
  }
  layout.endLayout();
  // There is at least one line, so an empty name still gets a box one line high for its highlight
  // and focus frame.
  if (lines.isEmpty()) lines << QString();
  return lines;
}

int IconEntryDelegate::EntryHeight(const QFont& font, int iconSide) {
  // For a 32-pixel picture and a line spacing of 15: 2 + 32 + 2 + 30 + 4 + 2 = 72. Box() starts 36
  // below the entry's top and is 34 high for two lines, ending at 70, which leaves the bottom
  // margin.
  return kMargin + iconSide + kMargin + kShortLines * QFontMetrics(font).lineSpacing() + 2 * kPad +
         kMargin;
}

QStyleOptionViewItem IconEntryDelegate::Prepared(const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const {
  QStyleOptionViewItem prepared = option;
  initStyleOption(&prepared, index);
  return prepared;
}

QStringList IconEntryDelegate::Label(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  const QStyleOptionViewItem prepared = Prepared(option, index);
  return WrapLabel(prepared.text, prepared.font, TextWidth(prepared),
                   ShowsWhole(index) ? 0 : kShortLines);
}

QRect IconEntryDelegate::LabelRect(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  return Box(Prepared(option, index), Label(option, index));
}

QRect IconEntryDelegate::Box(const QStyleOptionViewItem& option, const QStringList& lines) {
  const QFontMetrics metrics(option.font);
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  const int width = std::min(widest, TextWidth(option)) + 2 * kPad;
  const int height = static_cast<int>(lines.size()) * metrics.lineSpacing() + 2 * kPad;
  // QRect::bottom() is the last row inside the picture, so 1 is added to get past it.
  const int top = IconRect(option).bottom() + 1 + kMargin;
  return QRect(option.rect.left() + (option.rect.width() - width) / 2, top, width, height);
}

bool IconEntryDelegate::LabelOverflows(const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  // The cheap question comes first: an entry not shown whole is held to kShortLines and need not
  // be wrapped to know that it fits.
  return ShowsWhole(index) && Label(option, index).size() > kShortLines;
}

void IconEntryDelegate::PaintLabel(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  const QStyleOptionViewItem prepared = Prepared(option, index);
  // Label() takes the view's own option and prepares it itself, while Box() must be given the
  // prepared one, whose font it measures with.
  const QStringList lines = Label(option, index);
  const QRect box = Box(prepared, lines);
  const bool selected = prepared.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = Group(prepared);
  painter->save();
  if (selected)
    painter->fillRect(box, prepared.palette.brush(group, QPalette::Highlight));
  else if (lines.size() > kShortLines)  // drawn over the entries below: hide them
    painter->fillRect(box, prepared.palette.brush(group, QPalette::Base));
  painter->setFont(prepared.font);
  painter->setPen(prepared.palette.color(group, selected ? QPalette::HighlightedText
                                                         : QPalette::Text));
  const int line = QFontMetrics(prepared.font).lineSpacing();
  QRect row(box.left() + kPad, box.top() + kPad, box.width() - 2 * kPad, line);
  for (const QString& text : lines) {
    painter->drawText(row, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    row.translate(0, line);
  }
  if (prepared.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    // Copies only the part common to all style options, such as state and palette; the rectangle
    // is then replaced, so the frame goes round the name and not the whole entry.
    focus.QStyleOption::operator=(prepared);
    focus.rect = box;
    // Some styles draw the focus frame only when this flag is set.
    focus.state |= QStyle::State_KeyboardFocusChange;
    focus.backgroundColor = prepared.palette.color(group, selected ? QPalette::Highlight
                                                                   : QPalette::Base);
    const QWidget* widget = prepared.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
  }
  painter->restore();
}

void IconEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const QStyleOptionViewItem prepared = Prepared(option, index);
  const QIcon::Mode mode = !(prepared.state & QStyle::State_Enabled) ? QIcon::Disabled
                           : (prepared.state & QStyle::State_Selected) ? QIcon::Selected
                                                                       : QIcon::Normal;
  prepared.icon.paint(painter, IconRect(prepared), Qt::AlignCenter, mode, QIcon::Off);
  // A whole name longer than the entry's place is drawn by the view after every entry.
  if (!LabelOverflows(option, index)) PaintLabel(painter, option, index);
}

}  // namespace tandrel
