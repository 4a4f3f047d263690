// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PairMemory.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tandrel {

namespace {

constexpr std::string_view kFirstLine = "Tandrel pair memory 1\n";
// No memory file is larger than this once unpacked (about ten million files).
constexpr std::uint64_t kMaxPayload = std::uint64_t{1} << 30;

enum : std::uint8_t {
  kFolder = 0x01,
  kLowerAsUpper = 0x02,  // the lower file has the upper one's size and time
};

void PutNumber(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>(static_cast<std::uint8_t>(value) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

// A signed difference, small either way.
void PutDifference(std::string& out, std::int64_t value) {
  PutNumber(out, (static_cast<std::uint64_t>(value) << 1) ^
                     static_cast<std::uint64_t>(value >> 63));
}

std::int64_t Between(std::uint64_t a, std::uint64_t b) {
  return static_cast<std::int64_t>(a - b);  // wraps both ways; read back by the same wrap
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Number(std::uint64_t& value) {
    value = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
      if (at_ >= bytes_.size()) return false;
      const auto byte = static_cast<std::uint8_t>(bytes_[at_++]);
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) return true;
    }
    return false;
  }
  bool Difference(std::int64_t& value) {
    std::uint64_t raw = 0;
    if (!Number(raw)) return false;
    value = static_cast<std::int64_t>((raw >> 1) ^ (~(raw & 1) + 1));
    return true;
  }
  bool Text(std::uint64_t length, std::string_view& text) {
    if (length > bytes_.size() - at_) return false;
    text = bytes_.substr(at_, length);
    at_ += length;
    return true;
  }
  bool Byte(std::uint8_t& value) {
    if (at_ >= bytes_.size()) return false;
    value = static_cast<std::uint8_t>(bytes_[at_++]);
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }
  std::size_t At() const { return at_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

std::string Payload(const PairMemory& memory) {
  std::string out;
  out.reserve(memory.Entries().size() * 24 + memory.UpperPlace.size() + memory.LowerPlace.size());
  PutNumber(out, memory.UpperPlace.size());
  out += memory.UpperPlace;
  PutNumber(out, memory.LowerPlace.size());
  out += memory.LowerPlace;
  PutNumber(out, memory.Entries().size());
  std::string_view before;
  RememberedSide upperBefore, lowerBefore;
  for (const PairMemory::Entry& entry : memory.Entries()) {
    const std::string_view path = memory.PathOf(entry);
    const std::size_t limit = std::min(path.size(), before.size());
    std::size_t shared = 0;
    while (shared < limit && path[shared] == before[shared]) ++shared;
    PutNumber(out, shared);
    PutNumber(out, path.size() - shared);
    out.append(path.substr(shared));
    const bool lowerAsUpper =
        entry.Upper.Size == entry.Lower.Size && entry.Upper.Time == entry.Lower.Time;
    out += static_cast<char>((entry.Folder ? kFolder : 0) | (lowerAsUpper ? kLowerAsUpper : 0));
    if (!entry.Folder) {
      PutNumber(out, static_cast<std::uint64_t>(entry.Upper.Size));
      PutDifference(out, Between(entry.Upper.Time, upperBefore.Time));
      if (!lowerAsUpper) {
        PutNumber(out, static_cast<std::uint64_t>(entry.Lower.Size));
        PutDifference(out, Between(entry.Lower.Time, entry.Upper.Time));
      }
      upperBefore.Time = entry.Upper.Time;
    }
    PutDifference(out, Between(entry.Upper.Id, upperBefore.Id));
    PutDifference(out, Between(entry.Lower.Id, lowerBefore.Id));
    upperBefore.Id = entry.Upper.Id;
    lowerBefore.Id = entry.Lower.Id;
    before = path;
  }
  return out;
}

// Reads the entries into `memory`; with `measureOnly`, only adds up the bytes of their paths into
// `pathBytes`, so that a second reading can hold them without growing (which would hold two
// copies of a memory of a million files at once).
bool ReadPayload(std::string_view payload, PairMemory& memory, std::size_t& pathBytes,
                 bool measureOnly) {
  Reader in(payload);
  std::uint64_t length = 0, count = 0;
  std::string_view text;
  if (!in.Number(length) || !in.Text(length, text)) return false;
  memory.UpperPlace = text;
  if (!in.Number(length) || !in.Text(length, text)) return false;
  memory.LowerPlace = text;
  // Each entry takes five bytes at least.
  if (!in.Number(count) || count > payload.size() / 5) return false;
  if (!measureOnly) memory.Reserve(static_cast<std::size_t>(count), pathBytes);
  std::string path, before;
  RememberedSide upperBefore, lowerBefore;
  for (std::uint64_t k = 0; k < count; ++k) {
    std::uint64_t shared = 0;
    std::uint8_t flags = 0;
    if (!in.Number(shared) || shared > before.size() || !in.Number(length) ||
        !in.Text(length, text) || !in.Byte(flags) || (flags & ~(kFolder | kLowerAsUpper)))
      return false;
    path.assign(before, 0, shared);
    path += text;
    // Strictly in order, so every path is there once; a folder's path ends with a backslash.
    const bool folder = (flags & kFolder) != 0;
    if (path.empty() || (k > 0 && path <= before) || (path.back() == '\\') != folder)
      return false;
    RememberedSide upper, lower;
    std::int64_t difference = 0;
    if (!folder) {
      std::uint64_t size = 0;
      if (!in.Number(size) || size > static_cast<std::uint64_t>(INT64_MAX) ||
          !in.Difference(difference))
        return false;
      upper.Size = static_cast<std::int64_t>(size);
      upper.Time = upperBefore.Time + static_cast<FileTime>(difference);
      lower = upper;
      if (!(flags & kLowerAsUpper)) {
        if (!in.Number(size) || size > static_cast<std::uint64_t>(INT64_MAX) ||
            !in.Difference(difference))
          return false;
        lower.Size = static_cast<std::int64_t>(size);
        lower.Time = upper.Time + static_cast<FileTime>(difference);
      }
      upperBefore.Time = upper.Time;
    }
    if (!in.Difference(difference)) return false;
    upper.Id = upperBefore.Id + static_cast<std::uint64_t>(difference);
    if (!in.Difference(difference)) return false;
    lower.Id = lowerBefore.Id + static_cast<std::uint64_t>(difference);
    upperBefore.Id = upper.Id;
    lowerBefore.Id = lower.Id;
    if (measureOnly)
      pathBytes += path.size();
    else
      memory.Add(path, folder, upper, lower);
    before.swap(path);
  }
  return in.AtEnd();
}

}  // namespace

void PairMemory::Add(std::string_view path, bool folder, const RememberedSide& upper,
                     const RememberedSide& lower) {
  Entry entry;
  entry.PathStart = static_cast<std::uint32_t>(paths_.size());
  entry.PathLength = static_cast<std::uint32_t>(path.size());
  entry.Folder = folder;
  entry.Upper = upper;
  entry.Lower = lower;
  paths_.append(path);
  entries_.push_back(entry);
}

void PairMemory::Reserve(std::size_t entries, std::size_t pathBytes) {
  entries_.reserve(entries);
  paths_.reserve(pathBytes);
}

void PairMemory::Seal() {
  const auto byPath = [this](const Entry& a, const Entry& b) { return PathOf(a) < PathOf(b); };
  // Entries mostly come in path order (a plan's walk, a memory read back), with a few added
  // after: only the part out of order is sorted, then merged in. Both keep entries of the same
  // path in the order they were added.
  const auto sortedEnd = std::is_sorted_until(entries_.begin(), entries_.end(), byPath);
  if (sortedEnd != entries_.end()) {
    std::stable_sort(sortedEnd, entries_.end(), byPath);
    std::inplace_merge(entries_.begin(), sortedEnd, entries_.end(), byPath);
  }
  // Of the same path, the one added last.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < entries_.size(); ++k)
    if (k + 1 == entries_.size() || PathOf(entries_[k]) != PathOf(entries_[k + 1]))
      entries_[kept++] = entries_[k];
  entries_.resize(kept);
  files_ = static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.Folder; }));
}

std::vector<PairMemory::Entry>::const_iterator PairMemory::LowerBound(
    std::string_view prefix) const {
  return std::lower_bound(entries_.begin(), entries_.end(), prefix,
                          [this](const Entry& e, std::string_view p) { return PathOf(e) < p; });
}

const PairMemory::Entry* PairMemory::Find(std::string_view path) const {
  const auto it = LowerBound(path);
  return it != entries_.end() && PathOf(*it) == path ? &*it : nullptr;
}

std::string EncodeMemory(const PairMemory& memory) {
  const std::string payload = Payload(memory);
  std::string out(kFirstLine);
  PutNumber(out, payload.size());
  uLongf packed = compressBound(static_cast<uLong>(payload.size()));
  const std::size_t head = out.size();
  out.resize(head + packed);
  // A fast level: the memory is written after every run.
  if (compress2(reinterpret_cast<Bytef*>(out.data() + head), &packed,
                reinterpret_cast<const Bytef*>(payload.data()),
                static_cast<uLong>(payload.size()), 3) != Z_OK)
    return {};
  out.resize(head + packed);
  return out;
}

bool DecodeMemory(std::string_view bytes, PairMemory& memory) {
  memory = PairMemory();
  if (bytes.substr(0, kFirstLine.size()) != kFirstLine) return false;
  Reader head(bytes.substr(kFirstLine.size()));
  std::uint64_t size = 0;
  if (!head.Number(size) || size > kMaxPayload) return false;
  const std::string_view packed = bytes.substr(kFirstLine.size() + head.At());
  std::string payload(static_cast<std::size_t>(size), '\0');
  uLongf unpacked = static_cast<uLongf>(size);
  uLong taken = static_cast<uLong>(packed.size());
  // The whole rest is the one compressed stream: nothing may follow it.
  if (uncompress2(reinterpret_cast<Bytef*>(payload.data()), &unpacked,
                  reinterpret_cast<const Bytef*>(packed.data()), &taken) != Z_OK ||
      unpacked != size || taken != packed.size()) {
    memory = PairMemory();
    return false;
  }
  std::size_t pathBytes = 0;
  // Paths are found by 32-bit offsets: a memory whose paths take more is not one of ours.
  if (!ReadPayload(payload, memory, pathBytes, true) || pathBytes > UINT32_MAX ||
      !ReadPayload(payload, memory, pathBytes, false)) {
    memory = PairMemory();
    return false;
  }
  memory.Seal();
  return true;
}

}  // namespace tandrel
