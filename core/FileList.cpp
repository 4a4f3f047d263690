// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileList.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/MemoryUse.h"

namespace tandrel {

// Ten half-width characters, 28 bytes of UTF-8 (the source and execution character set).
const char* const kFolderLabel = "ﾌｧｲﾙ ﾌｫﾙﾀﾞ";

const char* const kUnknownTimeText = "----/--/-- --:--:--";
const char* const kUnreadableSizeText = "?";
// "????/??/?? ??:??:??", escaped so that no two question marks start a trigraph.
const char* const kUnreadableTimeText = "?\?\?\?/?\?/?\? ?\?:?\?:?\?";

namespace {

// Kept beside the attribute bits of a found entry: its details could not be read; only its
// name and kind were asked for (a search for names); its details may change unheard.
constexpr std::uint32_t kDetailsUnknownBit = 0x80000000u;
constexpr std::uint32_t kDetailsSkippedBit = 0x40000000u;
constexpr std::uint32_t kChangesUnheardBit = 0x20000000u;

// The two digits of every number from 0 to 99.
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* PutTwoDigits(char* p, int value) {
  std::memcpy(p, kTwoDigits + 2 * value, 2);
  return p + 2;
}

// "%02d": at least two digits, more when the number needs them.
char* PutNumber(char* p, int value) {
  if (value >= 0 && value < 100) return PutTwoDigits(p, value);
  if (value >= 1000 && value < 10000)
    return PutTwoDigits(PutTwoDigits(p, value / 100), value % 100);
  return std::to_chars(p, p + 12, value).ptr;
}

std::size_t PutUnknownTime(char* out) {
  const std::size_t n = std::strlen(kUnknownTimeText);
  std::memcpy(out, kUnknownTimeText, n);
  return n;
}

// The calendar fields of a file time down to the second, as FileTimeToSystemTime gives them,
// in unsigned arithmetic with divisions by constants only (this runs once for every entry of a
// list). False for the times FileTimeToSystemTime refuses (the high bit set).
bool SplitFileTime(FileTime time, SystemTime& st) {
  if (time >> 63) return false;
  const std::uint64_t seconds = time / kFileTimeTicksPerSecond;
  const auto days = static_cast<std::uint32_t>(seconds / 86400);  // since 1601-01-01
  const auto second = static_cast<std::uint32_t>(seconds % 86400);
  // Civil date from the days since 0000-03-01 (H. Hinnant's algorithm, where every quantity
  // is non-negative from 1601 on).
  const std::uint32_t z = days + 584694;
  const std::uint32_t era = z / 146097;
  const std::uint32_t doe = z - era * 146097;
  const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint32_t mp = (5 * doy + 2) / 153;
  const std::uint32_t month = mp < 10 ? mp + 3 : mp - 9;
  st.Year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  st.Month = static_cast<int>(month);
  st.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  st.Hour = static_cast<int>(second / 3600);
  st.Minute = static_cast<int>(second / 60 % 60);
  st.Second = static_cast<int>(second % 60);
  return true;
}

// Writes the time text of a local file time into `out` (room for 48 bytes); returns its length.
std::size_t FormatLocalTime(FileTime local, char* out) {
  SystemTime st;
  if (!SplitFileTime(local, st)) return PutUnknownTime(out);
  // Every field but the year is below 100.
  char* p = PutNumber(out, st.Year);
  p[0] = '/';
  PutTwoDigits(p + 1, st.Month);
  p[3] = '/';
  PutTwoDigits(p + 4, st.Day);
  p[6] = ' ';
  PutTwoDigits(p + 7, st.Hour);
  p[9] = ':';
  PutTwoDigits(p + 10, st.Minute);
  p[12] = ':';
  PutTwoDigits(p + 13, st.Second);
  p += 15;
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

// The size and time texts of a found entry: the fixed texts for a folder's size and for an
// entry whose details could not be read, else the texts written into the two buffers.
struct EntryTexts {
  std::string_view size;
  std::string_view time;
};

EntryTexts TextsOf(std::uint32_t attr, std::int64_t size, FileTime time, const LocalOffset& offset,
                   char (&sizeText)[24], char (&timeText)[48]) {
  const bool folder = (attr & faDirectory) != 0;
  const bool unknown = (attr & kDetailsUnknownBit) != 0;
  return {folder    ? std::string_view(kFolderLabel)
          : unknown ? std::string_view(kUnreadableSizeText)
                    : std::string_view(sizeText, PutSizeText(size, sizeText)),
          unknown ? std::string_view(kUnreadableTimeText)
                  : std::string_view(timeText, offset.Format(time, timeText))};
}

int Sign(int c) { return (c > 0) - (c < 0); }

// An entry kind or mark as a list entry keeps it.
std::int8_t KindByte(int value) { return static_cast<std::int8_t>(value); }

// The sort key of one entry: the first sixteen bytes of its upper-case name as two big-endian
// numbers, zero-padded, which settle most comparisons without a memory access; the entry; and
// where the rest of its upper-case name lies: 0 for a name of ASCII bytes alone (its own bytes,
// folded as they are read), else 1 + its place among the names upper-cased by the platform.
struct SortKey {
  std::uint64_t head0;
  std::uint64_t head1;
  std::uint32_t index;
  std::uint32_t form;
};

// Up to eight bytes as a big-endian number, zero-padded.
std::uint64_t BigEndian(const char* bytes, std::size_t length) {
  std::uint64_t v = 0;
  if (length >= 8) {
    std::memcpy(&v, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
  }
  for (std::size_t k = 0; k < length; ++k)
    v |= std::uint64_t{static_cast<unsigned char>(bytes[k])} << (56 - 8 * k);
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

// A byte of an upper-case form: folded when the form is a name of ASCII bytes read as it is.
unsigned FormByte(char c, bool fold) {
  const auto b = static_cast<unsigned char>(c);
  return fold && b >= 'a' && b <= 'z' ? b - 0x20u : b;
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
// again and again. Keys are moved within `keys` (no second array: a folder read again while its
// list is shown already holds one list's worth of memory).
template <class Less>
void RadixSort(SortKey* keys, std::size_t n, unsigned depth, const Less& less) {
  for (;;) {
    if (n < 32 || depth == 16) {
      std::sort(keys, keys + n, less);
      return;
    }
    std::size_t count[256] = {};
    unsigned low = 255, high = 0;
    std::uint64_t differ0 = 0, differ1 = 0;  // the bits in which any head differs from the first
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned b = HeadByte(keys[i], depth);
      ++count[b];
      low = std::min(low, b);
      high = std::max(high, b);
      differ0 |= keys[i].head0 ^ keys[0].head0;
      differ1 |= keys[i].head1 ^ keys[0].head1;
    }
    if (low == high) {  // all alike here: go on at the first byte in which any differ
      depth = differ0 != 0   ? static_cast<unsigned>(std::countl_zero(differ0)) / 8
              : differ1 != 0 ? 8 + static_cast<unsigned>(std::countl_zero(differ1)) / 8
                             : 16;
      continue;
    }
    std::size_t next[256];
    std::size_t at = 0;
    for (unsigned b = low; b <= high; ++b) {
      next[b] = at;
      at += count[b];
    }
    // Each key is swapped straight into the next free place of its group until every group's
    // place holds keys of that group.
    std::size_t end[256];
    for (unsigned b = low; b <= high; ++b) end[b] = next[b] + count[b];
    for (unsigned b = low; b <= high; ++b) {
      while (next[b] < end[b]) {
        SortKey key = keys[next[b]];
        unsigned kb = HeadByte(key, depth);
        while (kb != b) {
          std::swap(key, keys[next[kb]++]);
          kb = HeadByte(key, depth);
        }
        keys[next[b]++] = key;
      }
    }
    at = 0;
    for (unsigned b = low; b <= high; ++b) {
      if (count[b] > 1) RadixSort(keys + at, count[b], depth + 1, less);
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
  timeStep_ = platform.WriteTimeStep(folder);
  folding_ = platform.FoldingOfNames(folder);
  const std::unique_ptr<FileSearch> search = platform.FindFirst(folder + "*.*", faAnyFile);
  if (!search) return false;
  return Read(*search, 0, 0);
}

bool FolderListing::Read(FileSearch& search, std::size_t expected, std::size_t nameBytes,
                         const std::atomic<bool>* stop) {
  names_.clear();
  found_.clear();
  order_.clear();
  print_ = {};
  folders_ = 0;
  if (expected > 0) {
    // A little more than expected, for the entries that came since.
    found_.reserve(expected + expected / 64 + 16);
    names_.reserve(nameBytes + nameBytes / 64 + 16 * 64);
    AdviseHugePages(found_.data(), found_.capacity() * sizeof(Found));
  }
  SearchRec rec;
  while (search.FindNext(rec)) {
    if (stop && (found_.size() & 1023) == 0 && stop->load(std::memory_order_relaxed))
      return false;
    const std::string& name = rec.Name;
    if (name.size() <= 2 && name[0] == '.' && (name.size() == 1 || name[1] == '.')) continue;
    found_.push_back(Found{names_.size(), static_cast<std::uint32_t>(name.size()),
                           rec.Attr | (rec.DetailsUnknown ? kDetailsUnknownBit : 0u) |
                               (rec.DetailsSkipped ? kDetailsSkippedBit : 0u) |
                               (rec.ChangesUnheard ? kChangesUnheardBit : 0u),
                           rec.Size, rec.Time});
    names_ += name;
    print_.Add(name, (rec.Attr & faDirectory) != 0);
    if (rec.Attr & faDirectory) ++folders_;
    // The next search entry costs a system call, which stalls a store that misses the cache;
    // ask for the lines the next entries go to now, while the call runs.
    if (found_.size() + 8 < found_.capacity())
      __builtin_prefetch(found_.data() + found_.size() + 8, 1);
    if (names_.size() + 256 < names_.capacity())
      __builtin_prefetch(names_.data() + names_.size() + 256, 1);
  }
  print_.Complete();
  return true;
}

void FolderListing::Sort(Platform& platform) {
  const std::size_t n = found_.size();
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) order_[i] = static_cast<std::uint32_t>(i);
  if (n < 2) return;

  // The upper-case form of every name, made once. A name of ASCII bytes alone is upper-cased
  // here, a-z to A-Z, which is what the upper-casing of every code page does to it; every other
  // name is upper-cased by the platform, into one buffer. Folders come first.
  struct Span {
    std::size_t offset;
    std::size_t length;
  };
  std::vector<Span> upperForms;  // in `upper`
  std::string upper;
  std::string name;
  std::vector<SortKey> keys(n);
  std::size_t nextFolder = 0, nextFile = folders_;
  for (std::size_t i = 0; i < n; ++i) {
    const Found& f = found_[i];
    const char* bytes = names_.data() + f.nameOffset;
    SortKey key{0, 0, static_cast<std::uint32_t>(i), 0};
    if (IsAscii(bytes, f.nameLength)) {
      key.head0 = UpperAsciiWord(BigEndian(bytes, f.nameLength));
      key.head1 = f.nameLength > 8 ? UpperAsciiWord(BigEndian(bytes + 8, f.nameLength - 8)) : 0;
    } else {
      name.assign(bytes, f.nameLength);
      const std::size_t offset = upper.size();
      upper += platform.AnsiUpperCase(name);
      const std::size_t length = upper.size() - offset;
      upperForms.push_back(Span{offset, length});
      key.form = static_cast<std::uint32_t>(upperForms.size());
      key.head0 = BigEndian(upper.data() + offset, length);
      key.head1 = length > 8 ? BigEndian(upper.data() + offset + 8, length - 8) : 0;
    }
    keys[(f.attr & faDirectory) ? nextFolder++ : nextFile++] = key;
  }

  // Keys whose heads agree (rare): the rest of the upper-case names, then the names themselves.
  const auto tieLess = [&](const SortKey& x, const SortKey& y) {
    const Found& nx = found_[x.index];
    const Found& ny = found_[y.index];
    const auto form = [&](const SortKey& k, const Found& f) {
      return k.form == 0 ? Span{f.nameOffset, f.nameLength} : upperForms[k.form - 1];
    };
    const Span sx = form(x, nx);
    const Span sy = form(y, ny);
    const char* bx = (x.form == 0 ? names_.data() : upper.data()) + sx.offset;
    const char* by = (y.form == 0 ? names_.data() : upper.data()) + sy.offset;
    const std::size_t common = std::min(sx.length, sy.length);
    for (std::size_t k = std::min<std::size_t>(16, common); k < common; ++k) {
      const unsigned cx = FormByte(bx[k], x.form == 0);
      const unsigned cy = FormByte(by[k], y.form == 0);
      if (cx != cy) return cx < cy;
    }
    if (sx.length != sy.length) return sx.length < sy.length;
    const int c = CompareBytes(names_.data() + nx.nameOffset, nx.nameLength,
                               names_.data() + ny.nameOffset, ny.nameLength);
    if (c != 0) return c < 0;
    return x.index < y.index;
  };
  const auto less = [&](const SortKey& x, const SortKey& y) {
    if (x.head0 != y.head0) return x.head0 < y.head0;
    if (x.head1 != y.head1) return x.head1 < y.head1;
    return tieLess(x, y);
  };
  RadixSort(keys.data(), folders_, 0, less);
  RadixSort(keys.data() + folders_, n - folders_, 0, less);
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
  AdviseHugePages(entries.data(), n * sizeof(TListItem));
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
    const bool unknown = (f.attr & kDetailsUnknownBit) != 0;
    const EntryTexts texts = TextsOf(f.attr, f.size, f.time, offset, sizeText, timeText);
    entries.emplace_back(std::string(names_.data() + f.nameOffset, f.nameLength), texts.size,
                         texts.time, KindByte(folder ? ekFolder : ekFile), KindByte(cmNone),
                         (f.attr & kChangesUnheardBit) != 0, -1,
                         folder || unknown ? FileTime{0} : f.time);
  }
  Release();
  return entries;
}

void FolderListing::Release() {
  names_ = {};
  found_ = {};
  order_ = {};
  folders_ = 0;
}

namespace {

// The upper-case form of a name, as the sort makes it.
void UpperForm(Platform& platform, std::string_view name, std::string& out) {
  if (IsAscii(name.data(), name.size())) {
    out.assign(name);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  } else {
    out = platform.AnsiUpperCase(std::string(name));
  }
}

// The order of the sort: folders first, then by the upper-case form, then by the bytes.
int SortOrder(int kindA, const std::string& upperA, std::string_view nameA, int kindB,
              const std::string& upperB, std::string_view nameB) {
  if (kindA != kindB) return kindA < kindB ? -1 : 1;
  if (const int c = CompareBytes(upperA.data(), upperA.size(), upperB.data(), upperB.size()))
    return c;
  return CompareBytes(nameA.data(), nameA.size(), nameB.data(), nameB.size());
}

}  // namespace

void FolderListing::TakeChanges(Platform& platform, const std::vector<TListItem>& shown,
                                std::vector<int>& from, std::vector<TListItem>& fresh) {
  const std::size_t n = found_.size();
  if (order_.size() != n) {
    order_.resize(n);
    for (std::size_t k = 0; k < n; ++k) order_[k] = static_cast<std::uint32_t>(k);
  }
  from.clear();
  from.reserve(n);
  fresh.clear();
  const LocalOffset offset(platform);
  char timeText[48];
  char sizeText[24];
  std::string foundUpper, shownUpper;
  std::size_t i = 0;                  // the first entry of `shown` not yet passed
  std::size_t shownUpperOf = SIZE_MAX;  // the entry shownUpper belongs to
  for (std::size_t k = 0; k < n; ++k) {
    const Found& f = found_[order_[k]];
    const std::string_view name(names_.data() + f.nameOffset, f.nameLength);
    const int kind = (f.attr & faDirectory) != 0 ? ekFolder : ekFile;
    const auto [size, time] = TextsOf(f.attr, f.size, f.time, offset, sizeText, timeText);
    const bool unheard = (f.attr & kChangesUnheardBit) != 0;
    UpperForm(platform, name, foundUpper);
    int kept = -1;
    while (i < shown.size()) {
      const TListItem& old = shown[i];
      if (shownUpperOf != i) {
        UpperForm(platform, old.Caption, shownUpper);
        shownUpperOf = i;
      }
      const int c = SortOrder(old.Data, shownUpper, old.Caption, kind, foundUpper, name);
      if (c > 0) break;  // this entry is new
      ++i;
      if (c == 0) {
        if (old.SubItem0 == size && old.SubItem1 == time && old.ChangesUnheard == unheard)
          kept = static_cast<int>(i - 1);
        break;
      }
    }
    from.push_back(kept);
    if (kept < 0)
      fresh.emplace_back(std::string(name), size, time, KindByte(kind), KindByte(cmNone), unheard,
                         -1,
                         kind == ekFolder || (f.attr & kDetailsUnknownBit) ? FileTime{0} : f.time);
  }
  Release();
}

bool FolderListing::TakeSameNames(Platform& platform, const std::vector<TListItem>& shown,
                                  std::vector<int>& from, std::vector<TListItem>& fresh) {
  const std::size_t n = found_.size();
  // The few entries whose details were read again, by name.
  std::unordered_map<std::string_view, std::uint32_t> read;
  for (std::size_t i = 0; i < n; ++i)
    if ((found_[i].attr & kDetailsSkippedBit) == 0)
      read.emplace(std::string_view(names_.data() + found_[i].nameOffset, found_[i].nameLength),
                   static_cast<std::uint32_t>(i));
  from.assign(n, -1);
  fresh.clear();
  const LocalOffset offset(platform);
  char timeText[48];
  char sizeText[24];
  std::size_t matched = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const TListItem& old = shown[k];
    if (!old.ChangesUnheard) {
      from[k] = static_cast<int>(k);
      continue;
    }
    // An entry whose details may have changed unheard and were not read: read it whole.
    const auto at = read.find(old.Caption);
    if (at == read.end()) return false;
    ++matched;
    const Found& f = found_[at->second];
    const auto [size, time] = TextsOf(f.attr, f.size, f.time, offset, sizeText, timeText);
    const bool unheard = (f.attr & kChangesUnheardBit) != 0;
    if (old.SubItem0 == size && old.SubItem1 == time && old.ChangesUnheard == unheard) {
      from[k] = static_cast<int>(k);
      continue;
    }
    fresh.emplace_back(old.Caption, size, time, old.Data, KindByte(cmNone), unheard, -1,
                       old.Data == ekFolder || (f.attr & kDetailsUnknownBit) ? FileTime{0} : f.time);
  }
  // Details read of an entry shown as one whose details do not change unheard: read it whole.
  if (matched != read.size()) return false;
  Release();
  return true;
}

bool FolderListing::TakeUnchanged(Platform& platform, const std::vector<TListItem>& shown,
                                  const NamesPrint& shownPrint, std::vector<int>& from,
                                  std::vector<TListItem>& fresh) {
  const std::size_t n = found_.size();
  if (n != shown.size()) return false;
  if (print_.Matches(shownPrint) && TakeSameNames(platform, shown, from, fresh)) return true;
  // The shown entries by name, in an open table of twice their number: no sort, no copy of a
  // name.
  std::size_t slots = 16;
  while (slots < 2 * n) slots *= 2;
  const std::size_t mask = slots - 1;
  std::vector<std::uint32_t> table(slots, 0);  // 1 + position in `shown`; 0: free
  const std::hash<std::string_view> hash;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t at = hash(shown[k].Caption) & mask;
    while (table[at] != 0) at = (at + 1) & mask;
    table[at] = static_cast<std::uint32_t>(k + 1);
  }
  // For each shown entry, the found entry of its name.
  std::vector<std::uint32_t> match(n, UINT32_MAX);
  for (std::size_t i = 0; i < n; ++i) {
    const Found& f = found_[i];
    const std::string_view name(names_.data() + f.nameOffset, f.nameLength);
    std::size_t at = hash(name) & mask;
    for (;; at = (at + 1) & mask) {
      if (table[at] == 0) return false;  // a name the list does not show
      const std::size_t k = table[at] - 1;
      if (shown[k].Caption == name) {
        const int kind = (f.attr & faDirectory) != 0 ? ekFolder : ekFile;
        // Named twice, of another kind, or a plain file whose details may have changed unheard.
        if (match[k] != UINT32_MAX || shown[k].Data != kind) return false;
        if ((f.attr & kDetailsSkippedBit) != 0 && shown[k].ChangesUnheard) return false;
        match[k] = static_cast<std::uint32_t>(i);
        break;
      }
    }
  }
  // Every name is as shown, in the same places: the entries whose details were read again
  // take the place of those shown where their texts changed.
  from.assign(n, -1);
  fresh.clear();
  const LocalOffset offset(platform);
  char timeText[48];
  char sizeText[24];
  for (std::size_t k = 0; k < n; ++k) {
    const Found& f = found_[match[k]];
    if ((f.attr & kDetailsSkippedBit) != 0) {
      from[k] = static_cast<int>(k);
      continue;
    }
    const auto [size, time] = TextsOf(f.attr, f.size, f.time, offset, sizeText, timeText);
    const bool unheard = (f.attr & kChangesUnheardBit) != 0;
    const TListItem& old = shown[k];
    if (old.SubItem0 == size && old.SubItem1 == time && old.ChangesUnheard == unheard) {
      from[k] = static_cast<int>(k);
      continue;
    }
    fresh.emplace_back(old.Caption, size, time, old.Data, KindByte(cmNone), unheard, -1,
                       old.Data == ekFolder || (f.attr & kDetailsUnknownBit) ? FileTime{0} : f.time);
  }
  Release();
  return true;
}

void FillFileList(Platform& platform, const std::string& folder, ListItems& items) {
  FolderListing listing;
  // An empty folder text names no folder of this program (it would be the working folder).
  if (!folder.empty() && listing.Read(platform, folder)) listing.Sort(platform);
  const FileTime timeStep = listing.TimeStep();
  const NameFolding folding = listing.Folding();
  const NamesPrint print = listing.Print();
  items.Assign(listing.TakeEntries(platform), timeStep, folding);
  items.SetReadPrint(print);
}

}  // namespace tandrel
