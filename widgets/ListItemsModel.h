// SPDX-License-Identifier: GPL-3.0-or-later
// The entries of one file list (core's ListItems) as a Qt table model: name, size text and time
// text, the mark picture of each entry, and the list's one selected entry kept in step with a
// selection model that every view of the list shares.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QItemSelectionModel>

#include <vector>

#include "core/ListItems.h"
#include "widgets/ImageLists.h"
#include "platform/Platform.h"

namespace tandrel {

class ListItemsModel : public QAbstractTableModel, public ListItems::Observer {
  Q_OBJECT

 public:
  enum Column { ColName = 0, ColSize = 1, ColTime = 2, ColumnCount = 3 };

  // `smallImages` (16 pixels) and `largeImages` (32 pixels) hold the mark pictures by mark
  // number; a view asking for 32-pixel pictures gets those of `largeImages`.
  ListItemsModel(Platform& platform, ListItems& items, const QtImageList& smallImages,
                 const QtImageList& largeImages, QObject* parent = nullptr);
  ~ListItemsModel() override;

  ListItems& Items() const { return items_; }
  // The selection shared by every view of the list.
  QItemSelectionModel* SelectionModel() const { return selection_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // ListItems::Observer
  void ListReset() override;
  void MarksChanged() override;
  void SelectionChanged() override;
  void StepsChanged(std::size_t first, std::size_t last) override;
  void EntriesChanged() override;

 signals:
  // Every file entry has just been marked afresh (the marking of both lists ran).
  void MarksRenewed();

 private:
  void ViewSelectionChanged();
  QString Text(const std::string& bytes) const;
  // The in-step state of a folder entry in words; empty while it has none.
  QString StepDescription(std::size_t row) const;

  Platform& platform_;
  ListItems& items_;
  std::vector<QIcon> markIcons_;
  std::vector<QIcon> stepIcons_;  // the folder picture with each state's sign, by state
  QItemSelectionModel* selection_;
  bool syncing_ = false;
};

// The column headers, widths (design pixels) and alignment of the details view.
struct ListColumn {
  const char* header;
  int designWidth;
  Qt::Alignment alignment;
};
extern const ListColumn kListColumns[ListItemsModel::ColumnCount];

}  // namespace tandrel
