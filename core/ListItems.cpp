// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ListItems.h"

namespace tandrel {

// A list of a million entries holds a million of these.
static_assert(sizeof(void*) != 8 || sizeof(TListItem) <= 48);

void ListItems::Assign(std::vector<TListItem>&& items, FileTime timeStep, NameFolding folding) {
  if (beforeReplace_) beforeReplace_();
  ++generation_;
  print_ = {};
  items_ = std::move(items);
  steps_.clear();
  timeStep_ = timeStep;
  folding_ = folding;
  selected_ = -1;
  if (observer_) observer_->ListReset();
}

bool ListItems::Rearrange(const std::vector<int>& from, std::vector<TListItem>&& fresh) {
  if (beforeReplace_) beforeReplace_();
  ++generation_;
  print_ = {};
  steps_.clear();
  bool inPlace = from.size() == items_.size();
  for (std::size_t k = 0; inPlace && k < from.size(); ++k)
    inPlace = from[k] < 0 || static_cast<std::size_t>(from[k]) == k;
  if (inPlace) {
    // A folder whose files were only written to: no entry moves, so the views keep their
    // layout, scroll position and selection.
    std::size_t next = 0;
    for (std::size_t k = 0; k < items_.size(); ++k) {
      if (from[k] < 0 && next < fresh.size()) items_[k] = std::move(fresh[next++]);
      items_[k].ImageIndex = static_cast<std::int8_t>(cmNone);
      items_[k].Namesake = -1;
    }
    fresh = {};
    if (observer_) observer_->EntriesChanged();
    return false;
  }
  // The kept entries move to the front in order (the others go), then from the back to their
  // places, the new ones filling the gaps: each entry moves at most twice and no text is
  // copied, so a large list changed in a few places costs no second list.
  const std::size_t count = items_.size();
  std::vector<bool> kept(count, false);
  for (const int at : from)
    if (at >= 0 && static_cast<std::size_t>(at) < count) kept[static_cast<std::size_t>(at)] = true;
  std::size_t write = 0;
  for (std::size_t read = 0; read < count; ++read) {
    if (!kept[read]) continue;
    if (write != read) items_[write] = std::move(items_[read]);
    ++write;
  }
  items_.resize(write);
  const std::size_t total = from.size();
  if (total > items_.capacity()) items_.reserve(total + total / 64 + 16);
  items_.resize(total);
  std::size_t keptLeft = write;  // kept entries not yet in their places
  std::size_t freshLeft = fresh.size();
  for (std::size_t k = total; k-- > 0;) {
    if (from[k] >= 0 && keptLeft > 0) {
      --keptLeft;
      if (keptLeft != k) items_[k] = std::move(items_[keptLeft]);
    } else if (freshLeft > 0) {
      items_[k] = std::move(fresh[--freshLeft]);
    }
    items_[k].ImageIndex = static_cast<std::int8_t>(cmNone);
    items_[k].Namesake = -1;
  }
  fresh = {};
  selected_ = -1;
  if (observer_) observer_->ListReset();
  return true;
}

void ListItems::NotifyMarksChanged() {
  if (observer_) observer_->MarksChanged();
}

void ListItems::SetStep(std::size_t i, FolderStep step) {
  if (i >= items_.size()) return;
  if (steps_.size() != items_.size()) steps_.resize(items_.size());
  steps_[i] = std::move(step);
}

void ListItems::NotifyStepsChanged(std::size_t first, std::size_t last) {
  if (observer_ && first <= last && last < items_.size()) observer_->StepsChanged(first, last);
}

void ListItems::SetSelected(int index) {
  if (index < -1 || index >= static_cast<int>(items_.size())) index = -1;
  if (index == selected_) return;
  selected_ = index;
  if (observer_) observer_->SelectionChanged();
}

}  // namespace tandrel
