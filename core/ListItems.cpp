#include "core/ListItems.h"

namespace tandrel {

void ListItems::Assign(std::vector<TListItem>&& items, FileTime timeStep) {
  items_ = std::move(items);
  steps_.clear();
  timeStep_ = timeStep;
  selected_ = -1;
  if (observer_) observer_->ListReset();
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
