// SPDX-License-Identifier: GPL-3.0-or-later
// The entries of one pane's file list, in display order, with the list's selection. The Qt
// views show them through an adapter that listens to the notifications below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/FolderStep.h"
#include "core/NameText.h"
#include "core/NamesPrint.h"
#include "core/ShortText.h"
#include "platform/FileTime.h"
#include "platform/Platform.h"

namespace tandrel {

enum EntryKind : int { ekFolder = 0, ekFile = 1 };

enum CompareMark : int {
  cmNone = 0,     // folders, and files until they are marked
  cmSame = 1,     // same time text as the namesake
  cmNewer = 2,    // later than the namesake
  cmNoNamesake = 3,
  cmOlder = 4,    // earlier than the namesake
};

struct TListItem {
  NameText Caption;      // the entry's name, bytes as stored
  ShortText SubItem0;    // size text, or the folder label
  ShortText SubItem1;    // time text
  // Kept in a byte each, so that an entry of a list of a million takes 48 bytes.
  std::int8_t Data = ekFile;        // EntryKind
  std::int8_t ImageIndex = cmNone;  // CompareMark
  // The entry's details may change while the watch of its folder hears nothing (see
  // SearchRec::ChangesUnheard): a folder read again for its names alone reads them again.
  bool ChangesUnheard = false;
  // Position of the namesake in the other list, as the last marking paired them; -1 for none.
  // Commands build the other folder's path from that entry's own name, which on a file system
  // that tells case apart may differ from this one's.
  int Namesake = -1;
  FileTime Time = 0;  // last write, universal time, as the time text shows it (files only)
};

class ListItems {
 public:
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void ListReset() = 0;       // every entry replaced
    virtual void MarksChanged() = 0;    // image indexes of any entries changed
    virtual void SelectionChanged() = 0;
    // The in-step states of the entries from `first` to `last` changed.
    virtual void StepsChanged(std::size_t /*first*/, std::size_t /*last*/) {}
    // The texts of entries changed in their places; their number, order and the selection
    // stayed. An observer that follows only whole replacements takes it as one.
    virtual void EntriesChanged() { ListReset(); }
  };

  void SetObserver(Observer* observer) { observer_ = observer; }

  std::size_t Count() const { return items_.size(); }
  const TListItem& operator[](std::size_t i) const { return items_[i]; }
  const std::vector<TListItem>& Items() const { return items_; }

  // Replaces every entry (they must already be in list order); the selection is cleared.
  // `timeStep` is the step in which the listed folder's file system keeps last-write times
  // (0: to the second or finer); `folding` how its file system matches names (nullptr: every
  // byte counts).
  void Assign(std::vector<TListItem>&& items, FileTime timeStep = 0, NameFolding folding = nullptr);
  void Clear() { Assign({}); }
  // Replaces every entry in one step, as Assign does, keeping entries of the list where they
  // stay alike: entry k becomes the present entry from[k], or the next of `fresh` where
  // from[k] is -1. The present positions named in `from` must ascend. Every entry's mark and
  // namesake are cleared. Where every entry stays in its place (some with new texts) the
  // selection stays and EntriesChanged is told; otherwise the selection is cleared and
  // ListReset is told. Returns whether the entries were replaced as a whole.
  bool Rearrange(const std::vector<int>& from, std::vector<TListItem>&& fresh);
  // The print of the names of the reading the entries came from (see NamesPrint); unknown
  // until set, and again after every replacement of the entries.
  const NamesPrint& ReadPrint() const { return print_; }
  void SetReadPrint(const NamesPrint& print) { print_ = print; }
  // Counts every replacement of the entries (Assign, Rearrange).
  unsigned long Generation() const { return generation_; }
  // Called before the entries are replaced, so that a reader of them elsewhere can stop first.
  void SetBeforeReplace(std::function<void()> before) { beforeReplace_ = std::move(before); }

  // Sets marks without notifying; call NotifyMarksChanged once after a batch.
  void SetImageIndex(std::size_t i, int mark) {
    items_[i].ImageIndex = static_cast<std::int8_t>(mark);
  }
  void SetNamesake(std::size_t i, int other) { items_[i].Namesake = other; }
  void NotifyMarksChanged();

  // What a folder entry knows of its namesake folder in the other list; None for every entry
  // of a fresh fill. Set without notifying; call NotifyStepsChanged for the entries set.
  const FolderStep& Step(std::size_t i) const {
    static const FolderStep none;
    return i < steps_.size() ? steps_[i] : none;
  }
  void SetStep(std::size_t i, FolderStep step);
  void NotifyStepsChanged(std::size_t first, std::size_t last);

  // The step of last-write times of the folder the entries came from.
  FileTime TimeStep() const { return timeStep_; }
  // How the file system of that folder matches names; nullptr where every byte counts.
  NameFolding Folding() const { return folding_; }

  // Index of the selected entry, or -1.
  int Selected() const { return selected_; }
  void SetSelected(int index);
  const TListItem* SelectedItem() const {
    return selected_ >= 0 ? &items_[static_cast<std::size_t>(selected_)] : nullptr;
  }

 private:
  std::vector<TListItem> items_;
  std::vector<FolderStep> steps_;  // empty until the first state is set
  int selected_ = -1;
  FileTime timeStep_ = 0;
  NameFolding folding_ = nullptr;
  Observer* observer_ = nullptr;
  unsigned long generation_ = 0;
  NamesPrint print_;
  std::function<void()> beforeReplace_;
};

}  // namespace tandrel
