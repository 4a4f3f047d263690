#include "core/FileList.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

namespace tandrel {

// Ten half-width characters, 28 bytes of UTF-8 (the source and execution character set).
const char* const kFolderLabel = "ﾌｧｲﾙ ﾌｫﾙﾀﾞ";

const char* const kUnknownTimeText = "----/--/-- --:--:--";

namespace {

// "%02d": at least two digits, more when the number needs them.
char* PutNumber(char* p, int value) {
  if (value >= 0 && value < 100) {
    p[0] = static_cast<char>('0' + value / 10);
    p[1] = static_cast<char>('0' + value % 10);
    return p + 2;
  }
  return std::to_chars(p, p + 12, value).ptr;
}

// Writes the time text of `utc` into `out`; returns its length.
std::size_t FormatTimeText(Platform& platform, FileTime utc, char (&out)[48]) {
  SystemTime st;
  if (utc >> 63 || !FileTimeToSystemTime(platform.FileTimeToLocalFileTime(utc), st)) {
    const std::size_t n = std::strlen(kUnknownTimeText);
    std::memcpy(out, kUnknownTimeText, n);
    return n;
  }
  char* p = PutNumber(out, st.Year);
  *p++ = '/';
  p = PutNumber(p, st.Month);
  *p++ = '/';
  p = PutNumber(p, st.Day);
  *p++ = ' ';
  p = PutNumber(p, st.Hour);
  *p++ = ':';
  p = PutNumber(p, st.Minute);
  *p++ = ':';
  p = PutNumber(p, st.Second);
  return static_cast<std::size_t>(p - out);
}

void AssignSizeText(std::int64_t size, std::string& out) {
  const std::int64_t kilobytes = size > 0 ? (size - 1) / 1024 + 1 : 1;
  char buf[24];
  char* p = std::to_chars(buf, buf + sizeof buf - 2, kilobytes).ptr;
  *p++ = 'K';
  *p++ = 'B';
  out.assign(buf, static_cast<std::size_t>(p - buf));
}

int Sign(int c) { return (c > 0) - (c < 0); }

// The sort key of one entry: its kind, the first eight bytes of its upper-case name as a
// big-endian number (most comparisons end there), and where the whole upper-case name lies.
struct SortKey {
  std::uint64_t prefix;
  std::size_t offset;
  std::uint32_t length;
  std::uint32_t index;
  int kind;
};

std::uint64_t Prefix(const char* bytes, std::size_t length) {
  std::uint64_t v = 0;
  const std::size_t n = std::min<std::size_t>(length, 8);
  for (std::size_t k = 0; k < 8; ++k)
    v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[k]) : 0u);
  return v;
}

int CompareBytes(const char* a, std::size_t na, const char* b, std::size_t nb) {
  const int c = std::memcmp(a, b, std::min(na, nb));
  if (c != 0) return c;
  return na < nb ? -1 : na > nb ? 1 : 0;
}

}  // namespace

std::string SizeText(std::int64_t size) {
  std::string text;
  AssignSizeText(size, text);
  return text;
}

std::string TimeText(Platform& platform, FileTime utc) {
  char buf[48];
  return std::string(buf, FormatTimeText(platform, utc, buf));
}

int ListViewCompare(const TListItem& a, const TListItem& b, Platform& platform) {
  if (a.Data != b.Data) return a.Data < b.Data ? -1 : 1;
  const std::string ka = platform.AnsiUpperCase(a.Caption);
  const std::string kb = platform.AnsiUpperCase(b.Caption);
  return Sign(CompareBytes(ka.data(), ka.size(), kb.data(), kb.size()));
}

bool ReadFolderEntries(Platform& platform, const std::string& folder,
                       std::vector<TListItem>& entries) {
  const std::unique_ptr<FileSearch> search = platform.FindFirst(folder + "*.*", faAnyFile);
  if (!search) return false;
  SearchRec rec;
  char timeText[48];
  while (search->FindNext(rec)) {
    if (rec.Name == "." || rec.Name == "..") continue;
    TListItem& item = entries.emplace_back();
    item.Caption = rec.Name;
    if (rec.Attr & faDirectory) {
      item.SubItem0 = kFolderLabel;
      item.Data = ekFolder;
    } else {
      AssignSizeText(rec.Size, item.SubItem0);
      item.Data = ekFile;
    }
    item.SubItem1.assign(timeText, FormatTimeText(platform, rec.Time, timeText));
    item.ImageIndex = cmNone;
  }
  return true;
}

void SortListOrder(Platform& platform, std::vector<TListItem>& entries) {
  const std::size_t n = entries.size();
  if (n < 2) return;

  // Every upper-case name once, side by side in one buffer.
  std::string upper;
  std::vector<SortKey> keys(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t offset = upper.size();
    upper += platform.AnsiUpperCase(entries[i].Caption);
    keys[i] = SortKey{0, offset, static_cast<std::uint32_t>(upper.size() - offset),
                      static_cast<std::uint32_t>(i), entries[i].Data};
  }
  const char* const base = upper.data();
  for (SortKey& k : keys) k.prefix = Prefix(base + k.offset, k.length);

  std::sort(keys.begin(), keys.end(), [&](const SortKey& x, const SortKey& y) {
    if (x.kind != y.kind) return x.kind < y.kind;
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    int c = CompareBytes(base + x.offset, x.length, base + y.offset, y.length);
    if (c != 0) return c < 0;
    // Equal in list order (Readme and README): a fixed order all the same.
    c = entries[x.index].Caption.compare(entries[y.index].Caption);
    if (c != 0) return c < 0;
    return x.index < y.index;
  });

  // Move the entries into place along the cycles of the permutation: entry k of the result is
  // entry order[k] of the search.
  std::vector<std::uint32_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = keys[k].index;
  keys = {};
  for (std::size_t start = 0; start < n; ++start) {
    if (order[start] == start) continue;
    TListItem held = std::move(entries[start]);
    std::size_t at = start;
    for (;;) {
      const std::size_t from = order[at];
      order[at] = static_cast<std::uint32_t>(at);
      if (from == start) {
        entries[at] = std::move(held);
        break;
      }
      entries[at] = std::move(entries[from]);
      at = from;
    }
  }
}

void FillFileList(Platform& platform, const std::string& folder, ListItems& items) {
  std::vector<TListItem> entries;
  // An empty folder text names no folder of this program (it would be the working folder).
  if (!folder.empty() && ReadFolderEntries(platform, folder, entries))
    SortListOrder(platform, entries);
  items.Assign(std::move(entries));
}

}  // namespace tandrel
