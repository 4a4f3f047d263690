#include "core/ListItems.h"

namespace tandrel {

void ListItems::Assign(std::vector<TListItem>&& items, FileTime timeStep) {
  items_ = std::move(items);
  timeStep_ = timeStep;
  selected_ = -1;
  if (observer_) observer_->ListReset();
}

void ListItems::NotifyMarksChanged() {
  if (observer_) observer_->MarksChanged();
}

void ListItems::SetSelected(int index) {
  if (index < -1 || index >= static_cast<int>(items_.size())) index = -1;
  if (index == selected_) return;
  selected_ = index;
  if (observer_) observer_->SelectionChanged();
}

}  // namespace tandrel
