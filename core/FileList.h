// SPDX-License-Identifier: GPL-3.0-or-later
// Turning a folder into the entries of one pane's file list, and the order in which a list
// shows them: folders first, then by the upper-case form of the name, byte by byte.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ListItems.h"
#include "platform/Platform.h"

namespace tandrel {

// Sub-item 0 of a folder entry: "ﾌｧｲﾙ ﾌｫﾙﾀﾞ" (half-width katakana), UTF-8 bytes.
extern const char* const kFolderLabel;

// The time text of a last-write time that the calendar cannot hold (before 1601, or out of
// range after the local offset). It has the width of every other time text and sorts before
// all of them, so such a file counts as older than any file with a real time.
extern const char* const kUnknownTimeText;

// The size and time texts of an entry whose details could not be read (the folder may be read
// but not searched): no size and no time are made up for it, and the marking gives such a file
// no verdict against its namesake.
extern const char* const kUnreadableSizeText;
extern const char* const kUnreadableTimeText;

// "%dKB" of the size in kilobytes rounded up, computed in 64 bits: 0 and 1 byte give 1KB,
// 1025 bytes 2KB, 3 GiB 3145728KB. Sizes below one byte cannot occur and also give 1KB.
std::string SizeText(std::int64_t size);

// The local time ("the offset in force now") as "%02d/%02d/%02d %02d:%02d:%02d" of year,
// month, day, hour, minute and second, e.g. 1998/07/05 09:03:07; fractions are dropped.
std::string TimeText(Platform& platform, FileTime utc);

// The list order of two entries: -1 when `a` goes first, +1 when `b` does, 0 when they are
// equal (same kind, same upper-case name). Folders (Data 0) come before files (Data 1).
int ListViewCompare(const TListItem& a, const TListItem& b, Platform& platform);

// FillFileList step by step, for callers that time the steps: read the folder, put the
// entries into list order, make the list entries.
class FolderListing {
 public:
  // Reads `folder` (a path ending with a backslash) in one search, leaving out "." and "..".
  // False when the folder cannot be searched; the listing is then empty.
  bool Read(Platform& platform, const std::string& folder);
  // Reads the entries of a search already started (the caller may have opened it on another
  // thread). Room for `expected` entries whose names take `nameBytes` is made at once, so that
  // a large folder read again does not grow its buffers step by step; reading ends early, with
  // false, once `stop` is set.
  bool Read(FileSearch& search, std::size_t expected, std::size_t nameBytes,
            const std::atomic<bool>* stop = nullptr);
  // Puts what was read into list order. The upper-case form of each name is made once; names
  // equal under ListViewCompare keep one fixed order (by their bytes).
  void Sort(Platform& platform);
  // The list entries, in the order of Sort (or of the search, without it), marks 0. The
  // listing is empty afterwards.
  std::vector<TListItem> TakeEntries(Platform& platform);
  // The same entries, made to take the place of `shown` (a list in list order) with as little
  // new as possible: an entry of `shown` with the same name, kind and texts is kept. For entry
  // k of the result, `from[k]` is the position in `shown` of the entry kept for it, or -1 when
  // it is the next of `fresh` (new entries, in list order, marks 0). Call after Sort. The
  // listing is empty afterwards.
  void TakeChanges(Platform& platform, const std::vector<TListItem>& shown,
                   std::vector<int>& from, std::vector<TListItem>& fresh);

  // For a listing read from a search for names (FindNames), not sorted: where the folder
  // holds exactly the names of `shown`, of the same kinds, and no plain file whose details were
  // not read may have changed unheard, the entries to take the place of `shown` as TakeChanges
  // makes them, every entry staying in its place (the entries whose details were read again
  // and changed are the fresh ones), and true; the listing is empty afterwards. False where
  // the folder must be read whole instead. Where the print of this reading matches
  // `shownPrint` (that of the reading `shown` came from), the names are not looked up one by
  // one.
  bool TakeUnchanged(Platform& platform, const std::vector<TListItem>& shown,
                     const NamesPrint& shownPrint, std::vector<int>& from,
                     std::vector<TListItem>& fresh);

  // The print of the names read (complete once the search ended).
  const NamesPrint& Print() const { return print_; }

  std::size_t Count() const { return found_.size(); }
  // The step in which the folder's file system keeps last-write times (0: exact), as Read
  // found it; for ListItems::Assign.
  FileTime TimeStep() const { return timeStep_; }
  // How the folder's file system matches names, as Read found it; for ListItems::Assign.
  NameFolding Folding() const { return folding_; }

 private:
  struct Found {
    std::size_t nameOffset;
    std::uint32_t nameLength;
    std::uint32_t attr;
    std::int64_t size;
    FileTime time;
  };
  std::string names_;  // every name, one after the other
  std::vector<Found> found_;
  std::size_t folders_ = 0;  // how many of found_ are folders
  std::vector<std::uint32_t> order_;  // positions in found_, in list order once sorted
  NamesPrint print_;
  FileTime timeStep_ = 0;
  NameFolding folding_ = nullptr;

  void Release();
  // TakeUnchanged where the names are known to be those of `shown`, read in the same order.
  bool TakeSameNames(Platform& platform, const std::vector<TListItem>& shown,
                     std::vector<int>& from, std::vector<TListItem>& fresh);
};

// Replaces the whole list with the entries of `folder`, in list order, with one reset
// notification. A folder that cannot be read, and an empty folder text, give an empty list.
void FillFileList(Platform& platform, const std::string& folder, ListItems& items);

}  // namespace tandrel
