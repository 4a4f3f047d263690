// SPDX-License-Identifier: GPL-3.0-or-later
// The main window following the disk: both lists read again on F5 and when a pane's folder
// changes, without losing the user's place in them.
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <array>

#include "core/ListRefill.h"
#include "forms/FC.h"
#include "forms/MainFrm.h"
#include "platform/MemoryUse.h"
#include "widgets/BusyCursor.h"
#include "widgets/PaneWatch.h"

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

TfrmMain::ListRead TfrmMain::BeginListRead(const std::string& folder) {
  ListRead read;
  read.folder = folder;
  read.heardWhole = paneWatch_->HearsEverything(folder);
  read.heard = paneWatch_->Heard();
  return read;
}

bool TfrmMain::ListUnchanged(std::size_t list, const ListRead& now) const {
  const ListRead& last = listReads_[list];
  const ListItems& items = (list == 0 ? ListView1 : ListView2)->Items();
  return last.heardWhole && now.heardWhole && last.folder == now.folder &&
         last.heard == now.heard && last.generation == items.Generation();
}

void TfrmMain::ReadListsAgain() {
  StopBackgroundReading();
  const std::array<TListView*, 2> lists{ListView1, ListView2};
  std::array<PreparedList, 2> prepared;
  {
    const BusyCursor busy;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      const std::string folder = PanelFolder(static_cast<int>(i));
      readingNow_[i] = BeginListRead(folder);
      RefillSource source{folder, StartListSearch(platform_, folder), &lists[i]->Items(), nullptr};
      PrepareList(platform_, source, prepared[i]);
    }
  }
  ShowPrepared(prepared);
}

void TfrmMain::ShowPrepared(std::array<PreparedList, 2>& prepared) {
  const std::array<TListView*, 2> lists{ListView1, ListView2};
  std::array<ListPlace, 2> places;
  for (std::size_t i = 0; i < lists.size(); ++i) places[i] = PlaceOf(*lists[i]);
  // Both lists change before the window paints again, each in one step, and are marked.
  std::array<Applied, 2> applied{};
  for (std::size_t i = 0; i < lists.size(); ++i) {
    applied[i] = ApplyPrepared(std::move(prepared[i]), lists[i]->Items());
    if (applied[i] != Applied::Dropped) {
      listReads_[i] = readingNow_[i];
      listReads_[i].generation = lists[i]->Items().Generation();
    }
  }
  MarkListPair(ListView1->Items(), ListView2->Items());
  // What the reading and the old entries took goes back to the system.
  GiveBackFreeMemory();
  // A list changed in place kept its selection and scroll position.
  for (std::size_t i = 0; i < lists.size(); ++i)
    if (applied[i] == Applied::Replaced) Restore(*lists[i], places[i]);
  emit ListsReadAgain();
}

void TfrmMain::ReadListsInBackground() {
  if (backgroundRefill_->Running()) {
    readAgainAfter_ = true;
    return;
  }
  StartBackgroundReading();
}

bool TfrmMain::ReadingInBackground() const {
  return backgroundRefill_->Running() || readAgainAfter_;
}

void TfrmMain::StartBackgroundReading() {
  readAgainAfter_ = false;
  std::vector<RefillSource> sources;
  const std::array<TListView*, 2> lists{ListView1, ListView2};
  for (std::size_t i = 0; i < lists.size(); ++i) {
    // The search starts here, where the drive table is kept; the reading goes on elsewhere.
    const std::string folder = PanelFolder(static_cast<int>(i));
    readingNow_[i] = BeginListRead(folder);
    // A list that the watch says is as the disk has it is read for its names first, and whole
    // only where they are not the names shown.
    std::unique_ptr<FileSearch> names;
    if (ListUnchanged(i, readingNow_[i])) names = StartNamesSearch(platform_, folder);
    sources.push_back(RefillSource{folder, StartListSearch(platform_, folder), &lists[i]->Items(),
                                   std::move(names)});
  }
  readingClock_.start();
  backgroundRefill_->Start(platform_, std::move(sources), [this] {
    QMetaObject::invokeMethod(this, [this] { BackgroundReadingDone(); }, Qt::QueuedConnection);
  });
}

void TfrmMain::BackgroundReadingDone() {
  if (!backgroundRefill_->Running()) return;  // stopped since: a list was filled meanwhile
  if (Busy()) {
    // The lists do not change under a menu, a dialog or a command: asked again shortly.
    QTimer::singleShot(PaneWatch::kBusyRetryMs, this, [this] { BackgroundReadingDone(); });
    return;
  }
  lastReadingMs_ = readingClock_.elapsed();
  std::vector<PreparedList> taken = backgroundRefill_->Take();
  const bool again = readAgainAfter_;
  readAgainAfter_ = false;
  if (taken.size() == 2 && taken[0].folder == PanelFolder(0) && taken[1].folder == PanelFolder(1) &&
      taken[0].generation == ListView1->Items().Generation() &&
      taken[1].generation == ListView2->Items().Generation()) {
    std::array<PreparedList, 2> prepared{std::move(taken[0]), std::move(taken[1])};
    ShowPrepared(prepared);
  }
  // Changes that came in meanwhile are read once more; a folder this slow to read is read at
  // most every other moment, so the reading never takes the processor for good.
  if (again)
    QTimer::singleShot(static_cast<int>(std::min<qint64>(lastReadingMs_, 10000)), this, [this] {
      if (!backgroundRefill_->Running()) ReadListsInBackground();
    });
}

void TfrmMain::StopBackgroundReading() {
  if (backgroundRefill_) backgroundRefill_->Stop();
}

bool TfrmMain::Busy() const {
  return !isEnabled() || commandDepth_ > 0 || QApplication::activePopupWidget() != nullptr ||
         QApplication::activeModalWidget() != nullptr || (frmFC && frmFC->isVisible());
}

}  // namespace tandrel
