#include "core/FileList.h"

#include <algorithm>
#include <bit>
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
  if (value >= 1000 && value < 10000) {
    p = PutNumber(p, value / 100);
    return PutNumber(p, value % 100);
  }
  return std::to_chars(p, p + 12, value).ptr;
}

std::size_t PutUnknownTime(char* out) {
  const std::size_t n = std::strlen(kUnknownTimeText);
  std::memcpy(out, kUnknownTimeText, n);
  return n;
}

// Writes the time text of a local file time into `out` (room for 48 bytes); returns its length.
std::size_t FormatLocalTime(FileTime local, char* out) {
  SystemTime st;
  if (!FileTimeToSystemTime(local, st)) return PutUnknownTime(out);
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

// The local offset of the platform (the one in force now, the same for every time), taken once
// for a whole listing instead of once for every entry.
class LocalOffset {
 public:
  explicit LocalOffset(Platform& platform)
      : ticks_(platform.FileTimeToLocalFileTime(kReference) - kReference) {}
  std::size_t Format(FileTime utc, char* out) const {
    // A time before 1601 (the high bit set) is no time at all, whatever the offset adds to it.
    return utc >> 63 ? PutUnknownTime(out) : FormatLocalTime(utc + ticks_, out);
  }

 private:
  static constexpr FileTime kReference =
      static_cast<FileTime>(kFileTimeEpochOffsetSeconds) * kFileTimeTicksPerSecond;
  FileTime ticks_;  // added modulo 2^64, as the platform adds it
};

// Writes "%dKB" of the size in kilobytes rounded up into `out` (room for 24 bytes).
std::size_t PutSizeText(std::int64_t size, char* out) {
  const std::int64_t kilobytes = size > 0 ? (size - 1) / 1024 + 1 : 1;
  char* p = std::to_chars(out, out + 22, kilobytes).ptr;
  *p++ = 'K';
  *p++ = 'B';
  return static_cast<std::size_t>(p - out);
}

int Sign(int c) { return (c > 0) - (c < 0); }

// The sort key of one entry: its kind and the first sixteen bytes of its upper-case name as
// two big-endian numbers, zero-padded, which settle most comparisons without a memory access.
struct SortKey {
  std::uint64_t head0;
  std::uint64_t head1;
  std::uint32_t index;
  int kind;
};

// Up to eight bytes as a big-endian number, zero-padded.
std::uint64_t BigEndian(const char* bytes, std::size_t length) {
  std::uint64_t v = 0;
  std::memcpy(&v, bytes, std::min<std::size_t>(length, 8));
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = kEveryByte * 0x80;

bool IsAscii(const char* bytes, std::size_t length) {
  std::uint64_t any = 0;
  std::size_t k = 0;
  for (; k + 8 <= length; k += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + k, 8);
    any |= word;
  }
  for (; k < length; ++k) any |= static_cast<unsigned char>(bytes[k]);
  return (any & kHighBits) == 0;
}

// a-z to A-Z in eight ASCII bytes at once: no byte is above 0x7F, so adding to one byte never
// carries into the next.
std::uint64_t UpperAsciiWord(std::uint64_t word) {
  const std::uint64_t atLeastA = word + kEveryByte * (0x80 - 'a');
  const std::uint64_t aboveZ = word + kEveryByte * (0x80 - 'z' - 1);
  const std::uint64_t lower = atLeastA & ~aboveZ & kHighBits;
  return word - (lower >> 2);
}

// Appends the upper-case form of a name of ASCII bytes alone.
void AppendUpperAscii(std::string& out, const char* bytes, std::size_t length) {
  const std::size_t at = out.size();
  out.resize(at + length);
  char* to = out.data() + at;
  std::size_t k = 0;
  for (; k + 8 <= length; k += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + k, 8);
    word = UpperAsciiWord(word);
    std::memcpy(to + k, &word, 8);
  }
  for (; k < length; ++k) {
    const char c = bytes[k];
    to[k] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
  }
}

int CompareBytes(const char* a, std::size_t na, const char* b, std::size_t nb) {
  const int c = std::memcmp(a, b, std::min(na, nb));
  if (c != 0) return c;
  return na < nb ? -1 : na > nb ? 1 : 0;
}

// Byte `depth` (0 to 15) of a key's head.
unsigned HeadByte(const SortKey& key, unsigned depth) {
  const std::uint64_t word = depth < 8 ? key.head0 : key.head1;
  return static_cast<unsigned>(word >> (56 - 8 * (depth & 7))) & 0xFFu;
}

// Sorts keys of one kind by the bytes of their heads from `depth` on, one byte a level (most
// significant first), and hands small groups and groups whose heads are equal to `less`. Names
// of a folder often share long beginnings, where a comparison sort would compare the same bytes
// again and again. `spare` has room for n keys; the sorted keys end up in `keys`.
template <class Less>
void RadixSort(SortKey* keys, SortKey* spare, std::size_t n, unsigned depth, const Less& less) {
  for (;;) {
    if (n < 64 || depth == 16) {
      std::sort(keys, keys + n, less);
      return;
    }
    std::size_t count[256] = {};
    unsigned low = 255, high = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned b = HeadByte(keys[i], depth);
      ++count[b];
      low = std::min(low, b);
      high = std::max(high, b);
    }
    if (low == high) {  // all alike here: look at the next byte
      ++depth;
      continue;
    }
    std::size_t next[256];
    std::size_t at = 0;
    for (unsigned b = low; b <= high; ++b) {
      next[b] = at;
      at += count[b];
    }
    for (std::size_t i = 0; i < n; ++i) spare[next[HeadByte(keys[i], depth)]++] = keys[i];
    std::copy(spare, spare + n, keys);
    at = 0;
    for (unsigned b = low; b <= high; ++b) {
      if (count[b] > 1) RadixSort(keys + at, spare + at, count[b], depth + 1, less);
      at += count[b];
    }
    return;
  }
}

}  // namespace

std::string SizeText(std::int64_t size) {
  char text[24];
  return std::string(text, PutSizeText(size, text));
}

std::string TimeText(Platform& platform, FileTime utc) {
  char buf[48];
  const std::size_t n =
      utc >> 63 ? PutUnknownTime(buf) : FormatLocalTime(platform.FileTimeToLocalFileTime(utc), buf);
  return std::string(buf, n);
}

int ListViewCompare(const TListItem& a, const TListItem& b, Platform& platform) {
  if (a.Data != b.Data) return a.Data < b.Data ? -1 : 1;
  const std::string ka = platform.AnsiUpperCase(a.Caption);
  const std::string kb = platform.AnsiUpperCase(b.Caption);
  return Sign(CompareBytes(ka.data(), ka.size(), kb.data(), kb.size()));
}

bool FolderListing::Read(Platform& platform, const std::string& folder) {
  names_.clear();
  found_.clear();
  order_.clear();
  folders_ = 0;
  const std::unique_ptr<FileSearch> search = platform.FindFirst(folder + "*.*", faAnyFile);
  if (!search) return false;
  SearchRec rec;
  while (search->FindNext(rec)) {
    if (rec.Name == "." || rec.Name == "..") continue;
    found_.push_back(Found{names_.size(), static_cast<std::uint32_t>(rec.Name.size()), rec.Attr,
                           rec.Size, rec.Time});
    names_ += rec.Name;
    if (rec.Attr & faDirectory) ++folders_;
  }
  return true;
}

void FolderListing::Sort(Platform& platform) {
  const std::size_t n = found_.size();
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) order_[i] = static_cast<std::uint32_t>(i);
  if (n < 2) return;

  // Every upper-case name once, one after the other in one buffer, and the key of each entry,
  // folders first. A name of ASCII bytes alone is upper-cased here, a-z to A-Z, which is what
  // the upper-casing of every code page does to it; every other name goes to the platform.
  std::string upper;
  upper.reserve(names_.size() + names_.size() / 4);
  std::vector<std::size_t> upperOffset(n + 1);
  std::vector<SortKey> keys(n);
  std::size_t nextFolder = 0, nextFile = folders_;
  std::string name;
  for (std::size_t i = 0; i < n; ++i) {
    const Found& f = found_[i];
    const char* bytes = names_.data() + f.nameOffset;
    const std::size_t offset = upper.size();
    upperOffset[i] = offset;
    if (IsAscii(bytes, f.nameLength)) {
      AppendUpperAscii(upper, bytes, f.nameLength);
    } else {
      name.assign(bytes, f.nameLength);
      upper += platform.AnsiUpperCase(name);
    }
    const char* key = upper.data() + offset;
    const std::size_t length = upper.size() - offset;
    const bool folder = (f.attr & faDirectory) != 0;
    keys[folder ? nextFolder++ : nextFile++] =
        SortKey{BigEndian(key, length), length > 8 ? BigEndian(key + 8, length - 8) : 0,
                static_cast<std::uint32_t>(i), folder ? ekFolder : ekFile};
  }
  upperOffset[n] = upper.size();

  // Keys whose heads agree: the rest of the upper-case names, then the names themselves.
  const auto less = [&](const SortKey& x, const SortKey& y) {
    if (x.head0 != y.head0) return x.head0 < y.head0;
    if (x.head1 != y.head1) return x.head1 < y.head1;
    const std::size_t xLength = upperOffset[x.index + 1] - upperOffset[x.index];
    const std::size_t yLength = upperOffset[y.index + 1] - upperOffset[y.index];
    const std::size_t same = std::min<std::size_t>({16, xLength, yLength});
    int c = CompareBytes(upper.data() + upperOffset[x.index] + same, xLength - same,
                         upper.data() + upperOffset[y.index] + same, yLength - same);
    if (c != 0) return c < 0;
    const Found& fx = found_[x.index];
    const Found& fy = found_[y.index];
    c = CompareBytes(names_.data() + fx.nameOffset, fx.nameLength,
                     names_.data() + fy.nameOffset, fy.nameLength);
    if (c != 0) return c < 0;
    return x.index < y.index;
  };
  std::vector<SortKey> spare(n);
  RadixSort(keys.data(), spare.data(), folders_, 0, less);
  RadixSort(keys.data() + folders_, spare.data() + folders_, n - folders_, 0, less);
  for (std::size_t k = 0; k < n; ++k) order_[k] = keys[k].index;
}

std::vector<TListItem> FolderListing::TakeEntries(Platform& platform) {
  const std::size_t n = found_.size();
  if (order_.size() != n) {
    order_.resize(n);
    for (std::size_t i = 0; i < n; ++i) order_[i] = static_cast<std::uint32_t>(i);
  }
  // Made in list order, so that the texts of neighbouring entries lie side by side in memory.
  std::vector<TListItem> entries;
  entries.reserve(n);
  const LocalOffset offset(platform);
  char timeText[48];
  char sizeText[24];
  for (std::size_t k = 0; k < n; ++k) {
    // The found entries are visited out of order: ask for them ahead of time, and then for
    // their names, so that the misses overlap instead of stalling every entry in turn.
    if (k + 16 < n) __builtin_prefetch(&found_[order_[k + 16]]);
    if (k + 8 < n) __builtin_prefetch(names_.data() + found_[order_[k + 8]].nameOffset);
    const Found& f = found_[order_[k]];
    const bool folder = (f.attr & faDirectory) != 0;
    entries.emplace_back(
        std::string(names_.data() + f.nameOffset, f.nameLength),
        folder ? std::string(kFolderLabel) : std::string(sizeText, PutSizeText(f.size, sizeText)),
        std::string(timeText, offset.Format(f.time, timeText)), folder ? ekFolder : ekFile,
        cmNone);
  }
  names_ = {};
  found_ = {};
  order_ = {};
  folders_ = 0;
  return entries;
}

void FillFileList(Platform& platform, const std::string& folder, ListItems& items) {
  FolderListing listing;
  // An empty folder text names no folder of this program (it would be the working folder).
  if (!folder.empty() && listing.Read(platform, folder)) listing.Sort(platform);
  items.Assign(listing.TakeEntries(platform));
}

}  // namespace tandrel
