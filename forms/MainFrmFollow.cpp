// The main window following the disk: both lists read again on F5 and when a pane's folder
// changes, without losing the user's place in them.
#include <QApplication>
#include <QScrollBar>

#include <array>

#include "forms/FC.h"
#include "forms/MainFrm.h"

namespace tandrel {

namespace {

// Where the user is in a list: the selected entry's name and the scroll position.
struct ListPlace {
  bool selected = false;
  std::string name;
  int horizontal = 0;
  int vertical = 0;
};

ListPlace PlaceOf(const TListView& list) {
  ListPlace place;
  if (const TListItem* entry = list.Items().SelectedItem()) {
    place.selected = true;
    place.name = entry->Caption;
  }
  const QAbstractItemView* view = list.CurrentView();
  place.horizontal = view->horizontalScrollBar()->value();
  place.vertical = view->verticalScrollBar()->value();
  return place;
}

void Restore(TListView& list, const ListPlace& place) {
  ListItems& items = list.Items();
  if (place.selected) {
    for (std::size_t i = 0; i < items.Count(); ++i) {
      if (items[i].Caption == place.name) {
        items.SetSelected(static_cast<int>(i));
        break;
      }
    }
  }
  // The entries are laid out now, so the scroll bars have their new ranges; the position is
  // set after the selection, which may have scrolled to it.
  QAbstractItemView* view = list.CurrentView();
  view->doItemsLayout();
  view->horizontalScrollBar()->setValue(place.horizontal);
  view->verticalScrollBar()->setValue(place.vertical);
}

}  // namespace

void TfrmMain::ReadListsAgain() {
  const std::array<TListView*, 2> lists{ListView1, ListView2};
  std::array<ListPlace, 2> places;
  for (std::size_t i = 0; i < lists.size(); ++i) places[i] = PlaceOf(*lists[i]);
  for (std::size_t i = 0; i < lists.size(); ++i)
    FillFileList(lists[i]->Items(), PanelFolder(static_cast<int>(i)));
  MarkListPair(ListView1->Items(), ListView2->Items());
  for (std::size_t i = 0; i < lists.size(); ++i) Restore(*lists[i], places[i]);
}

bool TfrmMain::Busy() const {
  return !isEnabled() || commandDepth_ > 0 || QApplication::activePopupWidget() != nullptr ||
         QApplication::activeModalWidget() != nullptr || (frmFC && frmFC->isVisible());
}

}  // namespace tandrel
