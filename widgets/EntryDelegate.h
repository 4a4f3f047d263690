// SPDX-License-Identifier: GPL-3.0-or-later
// How a list's entries are drawn in the small-icon, list and large-icon views.
//
// Every entry takes one size, set once per fill (the views lay out 100,000 entries from one
// size). In the small-icon and list views that size fits the widest name, so no name is cut.
// In the large-icon view the name wraps under the picture in at most two lines, the second
// ending in an ellipsis when more is left; an entry that is selected or under the pointer
// shows its whole name, drawn by the view over its neighbours (LabelOverflows, PaintLabel).
#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace tandrel {

class EntryDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit EntryDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

  // The size of every entry; an invalid size lets each entry size itself.
  void SetEntrySize(QSize size) { size_ = size; }
  QSize EntrySize() const { return size_; }
  // The size an entry would take by itself, whatever size is set.
  QSize NaturalSize(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QStyledItemDelegate::sizeHint(option, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QSize size_;
};

// The large-icon view's entries: picture above, name below.
class IconEntryDelegate : public EntryDelegate {
  Q_OBJECT

 public:
  static constexpr int kShortLines = 2;

  explicit IconEntryDelegate(QObject* parent = nullptr) : EntryDelegate(parent) {}

  // Whether an entry shows its whole name now (selected, or under the pointer).
  void SetShowsWhole(std::function<bool(const QModelIndex&)> showsWhole) {
    showsWhole_ = std::move(showsWhole);
  }

  // The lines of the name as the entry shows them now.
  QStringList Label(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  // The box the name is drawn in, in the view's coordinates.
  QRect LabelRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  // True when the entry shows more lines than its place has: the view draws the name last.
  bool LabelOverflows(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void PaintLabel(QPainter* painter, const QStyleOptionViewItem& option,
                  const QModelIndex& index) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  // The height of the picture, its margins and two lines of the name in `font`.
  static int EntryHeight(const QFont& font, int iconSide);

 private:
  bool ShowsWhole(const QModelIndex& index) const { return showsWhole_ && showsWhole_(index); }
  static QRect Box(const QStyleOptionViewItem& prepared, const QStringList& lines);
  QStyleOptionViewItem Prepared(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const;
  std::function<bool(const QModelIndex&)> showsWhole_;
};

// `text` broken into lines of at most `width` pixels: at word boundaries, or anywhere in a word
// too long for a line. With `maxLines` above 0, the last line allowed ends in an ellipsis when
// text is left over.
QStringList WrapLabel(const QString& text, const QFont& font, int width, int maxLines);

}  // namespace tandrel
