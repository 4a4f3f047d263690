// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fake/FakePlatform.h"

#include <iconv.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <cstdio>

#include "platform/posix/PosixText.h"

namespace tandrel {

namespace {

// CP932 starts a two-byte character only in these two ranges. The bytes 0xA1 to 0xDF between them
// are single-byte katakana, so they must not swallow the byte that follows.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

// Needs pos < s.size(). A stray continuation byte, a cut sequence or a wrong continuation byte
// counts as one byte, so callers that step by the result still move on: "\xE3\x81" announces three
// bytes but has two, and gives 1.
std::size_t Utf8Length(const std::string& s, std::size_t pos) {
  const auto c = static_cast<unsigned char>(s[pos]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || pos + n > s.size()) return 1;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[pos + i]) & 0xC0) != 0x80) return 1;
  return n;
}

// Folds a-z to A-Z, leaving the bytes of two-byte characters alone when `cp932` is set.
std::string FoldCase(const std::string& text, bool cp932) {
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The second byte of a CP932 character can have the value of a letter, as in 0x83 0x61.
    // Folding it would turn the character into another one, so the pair is stepped over whole.
    if (cp932 && IsLeadByte(static_cast<unsigned char>(out[i]))) {
      ++i;
      continue;
    }
    out[i] = UpperLetter(out[i]);
  }
  return out;
}

// The folding of names under CP932: the letters A-Z as a-z, two-byte characters as they are.
std::string FoldCp932(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(out[i]))) {
      ++i;
      continue;
    }
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 0x20);
  }
  return out;
}

// Walks a list of records built before the search began, so files added or removed during the walk
// change neither what it returns nor its position.
class FakeSearch : public FileSearch {
 public:
  explicit FakeSearch(std::vector<SearchRec> entries) : entries_(std::move(entries)) {}
  bool FindNext(SearchRec& rec) override {
    if (next_ >= entries_.size()) return false;
    rec = entries_[next_++];
    return true;
  }

 private:
  std::vector<SearchRec> entries_;
  std::size_t next_ = 0;
};

// Works on a private copy of one key: Set changes only the copy, and nothing reaches the owner's
// registry until Close. A store dropped without Close leaves no trace of its values.
class FakeRegistryStore : public RegistryStore {
 public:
  // values_ is filled through the member keyPath_, because the parameter has been moved from by
  // then. This depends on keyPath_ being declared before values_.
  FakeRegistryStore(FakePlatform& owner, std::string keyPath)
      : owner_(owner), keyPath_(std::move(keyPath)), values_(owner.registry[keyPath_]) {}

  std::optional<RegValue> Get(const std::string& name) const override {
    const auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  void Set(const std::string& name, const RegValue& value) override {
    values_[name] = value;
    written_.push_back(name);
  }
  void Close() override {
    // Throws before anything is stored, so a failed save leaves the registry, the list of writes
    // and the count of closes as they were.
    if (owner_.failRegistrySave) throw ERegistryException("Failed to save settings to " + Location());
    // The whole key is replaced by this copy, not merged with it: of two stores open on one key,
    // the last to close decides its values.
    owner_.registry[keyPath_] = values_;
    owner_.registryWrites.insert(owner_.registryWrites.end(), written_.begin(), written_.end());
    ++owner_.registryCloses;
  }
  std::string Location() const override { return "HKEY_CURRENT_USER\\" + keyPath_; }

 private:
  FakePlatform& owner_;
  std::string keyPath_;
  std::map<std::string, RegValue> values_;
  std::vector<std::string> written_;
};

}  // namespace

// Compares the names byte for byte. Lookups that must respect a folder's case folding go through
// ChildOf instead.
FakePlatform::Entry* FakePlatform::Entry::Child(const std::string& childName) const {
  for (const auto& c : children)
    if (c->name == childName) return c.get();
  return nullptr;
}

FileTime FakePlatform::Time(std::int64_t unixSeconds, std::int64_t nanoseconds) {
  return FileTimeFromUnix(unixSeconds, nanoseconds);
}

FileTime FakePlatform::Time(int year, int month, int day, int hour, int minute, int second,
                            int milliseconds) {
  // Days from civil (proleptic Gregorian), after H. Hinnant's algorithm.
  const int y = year - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted by 399 first to round the
  // 400-year era down.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Years are counted from March here, which puts the leap day at the end and keeps the month
  // lengths in one formula. For 5 March 2024: era 5, yoe 24, doy 4, doe 8760 + 6 - 0 + 4 = 8770,
  // and days 730485 + 8770 - 719468 = 19787 since 1 January 1970.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
  return Time(days * 86400 + hour * 3600 + minute * 60 + second,
              static_cast<std::int64_t>(milliseconds) * 1000000);
}

FakePlatform::FakePlatform() {
  // Either side may be null, since RunCompare passes on what Find returned. With the lower file
  // missing, the text reads "compared a.txt with ?".
  compareOutput = [](const Entry* upper, const Entry* lower) {
    return "compared " + (upper ? upper->name : std::string("?")) + " with " +
           (lower ? lower->name : std::string("?")) + "\n";
  };
}

FakePlatform::~FakePlatform() = default;

// A drive that already has this letter is dropped with its whole tree, and an empty one takes its
// place. The list stays sorted by letter, which is the order GetLogicalDriveStrings reports.
void FakePlatform::AddDrive(char letter, unsigned type) {
  letter = UpperLetter(letter);
  drives_.erase(std::remove_if(drives_.begin(), drives_.end(),
                               [&](const Drive& d) { return d.letter == letter; }),
                drives_.end());
  DrivesChanged();
  auto root = std::make_unique<Entry>();
  root->attr = faDirectory;
  drives_.push_back(Drive{letter, type, std::move(root)});
  std::sort(drives_.begin(), drives_.end(),
            [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
}

// Destroys the drive's tree for good, whereas UnplugDrive keeps it for PlugDrive. A letter that is
// not in the list signals no change.
void FakePlatform::RemoveDrive(char letter) {
  letter = UpperLetter(letter);
  const std::size_t before = drives_.size();
  drives_.erase(std::remove_if(drives_.begin(), drives_.end(),
                               [&](const Drive& d) { return d.letter == letter; }),
                drives_.end());
  if (drives_.size() != before) DrivesChanged();
}

// Moves the drive aside with its files intact. The loop has to end right after the erase, because
// that invalidates the iterator.
void FakePlatform::UnplugDrive(char letter) {
  letter = UpperLetter(letter);
  for (auto it = drives_.begin(); it != drives_.end(); ++it) {
    if (it->letter != letter) continue;
    unplugged_.push_back(std::move(*it));
    drives_.erase(it);
    DrivesChanged();
    return;
  }
}

// Brings back a drive set aside by UnplugDrive with the same entries it had. A letter that was
// never unplugged does nothing and signals nothing.
void FakePlatform::PlugDrive(char letter) {
  letter = UpperLetter(letter);
  for (auto it = unplugged_.begin(); it != unplugged_.end(); ++it) {
    if (it->letter != letter) continue;
    drives_.push_back(std::move(*it));
    unplugged_.erase(it);
    std::sort(drives_.begin(), drives_.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    DrivesChanged();
    return;
  }
}

// Announces a change in two independent ways: the flag is taken by RefreshDrives, and the
// descriptors wake whoever waits on a mount watch. Taking one does not clear the other.
void FakePlatform::DrivesChanged() {
  drivesChanged_ = true;
  const std::uint64_t one = 1;
  // An eventfd accepts only 8-byte values and adds them up, so several changes before a read merge
  // into one wake-up. The odd cast discards a result the compiler may insist on having used.
  for (int fd : *mountWatchFds_) (void)!::write(fd, &one, sizeof one);
}

bool FakePlatform::RefreshDrives() {
  const bool changed = drivesChanged_;
  drivesChanged_ = false;
  return changed;
}

unsigned FakePlatform::GetDriveTypeOfPath(const std::string& path) {
  std::string upper = path;
  if (!upper.empty()) upper[0] = UpperLetter(upper[0]);
  std::size_t longest = 0;
  unsigned type = path.size() < 3 ? unsigned{DRIVE_NO_ROOT_DIR} : GetDriveType(path.substr(0, 3));
  // A drive that does not exist wins over the mounted folders, so a path below an unplugged drive
  // has no type even if a folder on it is listed.
  if (type == DRIVE_NO_ROOT_DIR) return type;
  for (const auto& [folder, folderType] : mountedFolders) {
    // The added backslash lets a folder path written without one match its own entry, and keeps
    // "C:\MNT2" from matching "C:\MNT\". The longest match wins: with "C:\MNT\" (7) and
    // "C:\MNT\USB\" (11) listed, "C:\MNT\USB\a" takes the type of the second. Only the drive
    // letter is upper-cased, so folders must match in case.
    if (folder.size() > longest && (upper + "\\").compare(0, folder.size(), folder) == 0) {
      longest = folder.size();
      type = folderType;
    }
  }
  return type;
}

// The drive must exist before driveVolumes is asked, so an entry there cannot make a missing drive
// appear. The map is looked up by the upper-case letter, and a drive without an entry has its
// volume present.
DriveVolume FakePlatform::CheckDriveVolume(const std::string& path) {
  if (path.size() < 3 || !FindDrive(path[0])) return DriveVolume::NoDrive;
  const auto it = driveVolumes.find(UpperLetter(path[0]));
  return it == driveVolumes.end() ? DriveVolume::Present : it->second;
}

// The result points into drives_, so it holds only until a drive is added, removed, plugged or
// unplugged.
FakePlatform::Drive* FakePlatform::FindDrive(char letter) const {
  letter = UpperLetter(letter);
  for (const auto& d : drives_)
    if (d.letter == letter) return const_cast<Drive*>(&d);
  return nullptr;
}

// Turns a path into its drive and the names below it. Empty names vanish, so "C:\A\\B\" gives A
// and B, and "C:" as well as "C:\" give no names, meaning the root. A path without a known drive,
// or with "." or ".." in it, is refused.
bool FakePlatform::Split(const std::string& path, Drive*& drive,
                         std::vector<std::string>& components) const {
  if (path.size() < 2 || path[1] != ':') return false;
  drive = FindDrive(path[0]);
  if (!drive) return false;
  components.clear();
  std::string current;
  for (std::size_t i = 2; i < path.size();) {
    // The second byte of a CP932 character may be 0x5C, the backslash, as in 0x83 0x5C. Taking
    // both bytes together keeps such a name from being split in two. A lone lead byte at the end
    // is taken as one byte.
    const std::size_t n = codePage_ == CodePage::Cp932 && IsLeadByte(static_cast<unsigned char>(path[i]))
                              ? std::min<std::size_t>(2, path.size() - i)
                              : 1;
    if (n == 1 && path[i] == '\\') {
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current.append(path, i, n);
    }
    i += n;
  }
  if (!current.empty()) components.push_back(current);
  for (const auto& c : components)
    if (c == "." || c == "..") return false;
  return true;
}

// Returns null when a name is missing or when the path goes on below a file. The entry may be a
// file or a folder, so callers that need one of them check IsFolder themselves.
FakePlatform::Entry* FakePlatform::Find(const std::string& path) const {
  Drive* drive = nullptr;
  std::vector<std::string> components;
  if (!Split(path, drive, components)) return nullptr;
  Entry* e = drive->root.get();
  for (const auto& c : components) {
    if (!e->IsFolder()) return nullptr;
    e = ChildOf(*e, c);
    if (!e) return nullptr;
  }
  return e;
}

NameFolding FakePlatform::Folding() const {
  return codePage_ == CodePage::Cp932 ? &FoldCp932 : &posix::FoldCaseUtf8;
}

FakePlatform::Entry* FakePlatform::ChildOf(const Entry& parent, const std::string& name) const {
  // The exact spelling goes first, so where a folder holds both "a.txt" and "A.TXT", each can
  // still be reached by its own name. Only then, and only if this folder folds case, does another
  // spelling count.
  if (Entry* exact = parent.Child(name)) return exact;
  if (!parent.foldsCase) return nullptr;
  const NameFolding folding = Folding();
  const std::string wanted = folding(name);
  for (const auto& c : parent.children)
    if (folding(c->name) == wanted) return c.get();
  return nullptr;
}

// Marks the folder and the folders now below it. Those made later get the mark from their parent
// in AddFolder.
void FakePlatform::SetFoldsCase(const std::string& folder) {
  Entry* e = Find(folder);
  if (!e || !e->IsFolder()) throw std::invalid_argument("no folder: " + folder);
  std::vector<Entry*> todo{e};
  while (!todo.empty()) {
    Entry* f = todo.back();
    todo.pop_back();
    f->foldsCase = true;
    for (const auto& c : f->children)
      if (c->IsFolder()) todo.push_back(c.get());
  }
}

// Null tells the caller that names here are compared byte for byte; it is also the answer for a
// missing path or a file.
NameFolding FakePlatform::FoldingOfNames(const std::string& folder) {
  const Entry* e = Find(folder);
  return e && e->IsFolder() && e->foldsCase ? Folding() : nullptr;
}

// Gives the spelling kept on the disk for a path written in any case the folder accepts. The
// result is empty for a missing entry and for a drive root, which has no parent.
std::string FakePlatform::StoredName(const std::string& path) {
  std::string leaf;
  const Entry* parent = ParentOf(path, leaf);
  const Entry* e = parent ? ChildOf(*parent, leaf) : nullptr;
  return e ? e->name : std::string();
}

FakePlatform::Entry* FakePlatform::ParentOf(const std::string& path, std::string& leaf) const {
  Drive* drive = nullptr;
  std::vector<std::string> components;
  if (!Split(path, drive, components) || components.empty()) return nullptr;
  // Set before the walk, so leaf is filled even when a folder on the way is missing. AddFile
  // relies on this to tell a missing folder from a path that names no file.
  leaf = components.back();
  Entry* e = drive->root.get();
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    e = ChildOf(*e, components[i]);
    if (!e || !e->IsFolder()) return nullptr;
  }
  return e;
}

// Makes the missing folders on the way with plain attributes, while attr and time go to the last
// one only. If that folder exists already, both are overwritten and its children stay.
FakePlatform::Entry& FakePlatform::AddFolder(const std::string& path, std::uint32_t attr,
                                             FileTime time) {
  Drive* drive = nullptr;
  std::vector<std::string> components;
  if (!Split(path, drive, components)) throw std::invalid_argument("no drive: " + path);
  Entry* e = drive->root.get();
  for (std::size_t i = 0; i < components.size(); ++i) {
    Entry* child = ChildOf(*e, components[i]);
    if (!child) {
      auto made = std::make_unique<Entry>();
      made->name = components[i];
      made->attr = faDirectory;
      made->foldsCase = e->foldsCase;  // as a folder made inside a folder that folds case
      child = made.get();
      e->children.push_back(std::move(made));
    }
    e = child;
  }
  e->attr = attr | faDirectory;
  e->time = time;
  return *e;
}

FakePlatform::Entry& FakePlatform::AddFile(const std::string& path, std::int64_t size,
                                           FileTime time, std::uint32_t attr,
                                           const std::string& contents) {
  std::string leaf;
  Entry* parent = ParentOf(path, leaf);
  if (!parent) {
    // Cuts the path just before its last name: "C:\HOME\odd.txt" has 15 characters and the leaf 7,
    // so the first 8, "C:\HOME\", are the folder to make.
    const auto cut = path.size() - leaf.size();
    if (leaf.empty()) throw std::invalid_argument("not a file path: " + path);
    parent = &AddFolder(path.substr(0, cut), faDirectory, 0);
  }
  Entry* e = ChildOf(*parent, leaf);  // where case folds, the file keeps its own spelling
  if (!e) {
    auto made = std::make_unique<Entry>();
    made->name = leaf;
    e = made.get();
    parent->children.push_back(std::move(made));
  }
  e->attr = attr & ~static_cast<std::uint32_t>(faDirectory);
  // Contents decide the size when there are any. Without them the given size stands, so a test can
  // have a large file without its bytes; ReadWholeFile then reads it as empty.
  e->size = contents.empty() ? size : static_cast<std::int64_t>(contents.size());
  e->time = time;
  e->contents = contents;
  e->detailsUnknown = false;
  e->children.clear();
  return *e;
}

// Takes the entry out of the tree and hands its ownership to the caller, with everything below it.
// A drive root cannot be taken out.
std::unique_ptr<FakePlatform::Entry> FakePlatform::Detach(const std::string& path) {
  std::string leaf;
  Entry* parent = ParentOf(path, leaf);
  if (!parent) return nullptr;
  const Entry* reached = ChildOf(*parent, leaf);
  auto& kids = parent->children;
  for (auto it = kids.begin(); it != kids.end(); ++it) {
    // Compares addresses rather than names, because ChildOf may have reached the entry by another
    // spelling.
    if (it->get() == reached) {
      auto e = std::move(*it);
      kids.erase(it);
      return e;
    }
  }
  return nullptr;
}

bool FakePlatform::Remove(const std::string& path) { return Detach(path) != nullptr; }

std::unique_ptr<FileSearch> FakePlatform::FindFirst(const std::string& pattern,
                                                    std::uint32_t attr) {
  // Recorded before anything can fail, so refused searches are listed too. The hook runs before
  // the folder is looked up, so what it changes in the tree shows in this search.
  searches.push_back(pattern);
  if (onSearch) onSearch(pattern);
  const auto cut = pattern.rfind('\\');
  if (cut == std::string::npos) return nullptr;
  // Only the folder part of the pattern is used: the text after the last backslash does not filter
  // the names.
  const std::string folder = pattern.substr(0, cut + 1);
  if (failingSearches.count(folder)) return nullptr;
  Entry* dir = Find(folder);
  if (!dir || !dir->IsFolder()) return nullptr;
  std::vector<SearchRec> found;
  // An entry is left out if it has an attribute bit within 0x1E that the caller did not ask for.
  // With a = 0x12 and attr = 0x10, the bit 0x02 remains and the entry is dropped; bits outside the
  // mask never hide one.
  auto pass = [&](std::uint32_t a) { return (a & ~attr & 0x1Eu) == 0; };
  // A root such as "C:\" has exactly three characters. It has no parent, so "." and ".." are
  // listed only in folders below it.
  const bool isRoot = folder.size() == 3;
  if (!isRoot && pass(faDirectory)) {
    found.push_back(SearchRec{".", faDirectory, 0, dir->time});
    found.push_back(SearchRec{"..", faDirectory, 0, dir->time});
  }
  for (const auto& c : dir->children)
    if (pass(c->attr)) {
      if (c->detailsUnknown)
        found.push_back(SearchRec{c->name, c->attr, 0, 0, true});
      else
        found.push_back(SearchRec{c->name, c->attr, c->IsFolder() ? 0 : c->size, c->time});
    }
  return std::make_unique<FakeSearch>(std::move(found));
}

std::vector<std::string> FakePlatform::GetLogicalDriveStrings() {
  std::vector<std::string> roots;
  for (const auto& d : drives_) roots.push_back(std::string(1, d.letter) + ":\\");
  return roots;
}

// Accepts "C:" and "C:\" only; a longer path has no drive type here and goes through
// GetDriveTypeOfPath.
unsigned FakePlatform::GetDriveType(const std::string& root) {
  if (root.size() < 2 || root[1] != ':' || root.size() > 3 || (root.size() == 3 && root[2] != '\\'))
    return DRIVE_NO_ROOT_DIR;
  const Drive* d = FindDrive(root[0]);
  return d ? d->type : DRIVE_NO_ROOT_DIR;
}

FileTime FakePlatform::FileTimeToLocalFileTime(FileTime utc) {
  // Modulo 2^64, as the real layer adds it: a time near the end of the range may pass it.
  return utc + static_cast<FileTime>(localOffsetSeconds_ *
                                     static_cast<std::int64_t>(kFileTimeTicksPerSecond));
}

std::string FakePlatform::AnsiUpperCase(const std::string& text) {
  // Under UTF-8 every letter is upper-cased, as the real layer does.
  return codePage_ == CodePage::Cp932 ? FoldCase(text, true) : posix::UpperCaseUtf8(text);
}

std::string FakePlatform::CollationKey(const std::string& text) {
  // Case-insensitive first, then by the bytes: a word sort that still tells case apart.
  std::string key = FoldCase(text, codePage_ == CodePage::Cp932);
  // The zero byte ends the folded part, so a name sorts before longer ones that begin with it.
  // Without it, "a" would give "Aa" and "a b" would give "A Ba b", and the space would put the
  // longer name first.
  key.push_back('\0');
  key += text;
  return key;
}

// The key ends with the text itself, so 0 comes back only for identical bytes: "a" and "A" fold
// alike but still differ in order.
int FakePlatform::lstrcmpA(const std::string& a, const std::string& b) {
  const int c = CollationKey(a).compare(CollationKey(b));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::size_t FakePlatform::CharLength(const std::string& text, std::size_t pos) {
  if (pos >= text.size()) return 1;
  // A lead byte at the very end still gives 2, which reaches past the text. Callers must limit the
  // step to the bytes left, as DisplayText does.
  if (codePage_ == CodePage::Cp932) return IsLeadByte(static_cast<unsigned char>(text[pos])) ? 2 : 1;
  return Utf8Length(text, pos);
}

std::string FakePlatform::DisplayText(const std::string& bytes) {
  std::string out;
  if (codePage_ == CodePage::Utf8) {
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t n = Utf8Length(bytes, i);
      // Utf8Length gives 1 for a high byte only when the sequence is broken, so each such byte
      // becomes its own U+FFFD: "\xE3\x81" is shown as two of them.
      if (n == 1 && static_cast<unsigned char>(bytes[i]) >= 0x80)
        out += "\xEF\xBF\xBD";
      else
        out.append(bytes, i, n);
      i += n;
    }
    return out;
  }
  iconv_t cd = iconv_open("UTF-8", "CP932");
  for (std::size_t i = 0; i < bytes.size();) {
    // Converting one character at a time confines a bad one to a single U+FFFD, and the next
    // begins at a known place.
    std::size_t n = std::min(CharLength(bytes, i), bytes.size() - i);
    char in[2] = {bytes[i], n == 2 ? bytes[i + 1] : '\0'};
    char buf[8];
    char* inp = in;
    char* outp = buf;
    std::size_t inLeft = n, outLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (cd != reinterpret_cast<iconv_t>(-1) &&
        iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1))
      out.append(buf, static_cast<std::size_t>(outp - buf));
    else
      out += "\xEF\xBF\xBD";
    i += n;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return out;
}

// Name stays empty, unlike in TrashedDetails. An entry whose details are unknown still counts as
// found, but only its attributes are filled in, so callers must look at DetailsUnknown before
// using size or time.
bool FakePlatform::GetFileDetails(const std::string& path, SearchRec& details) {
  details = SearchRec{};
  const Entry* e = Find(path);
  if (!e) return false;
  if (e->detailsUnknown) {
    details.Attr = e->attr;
    details.DetailsUnknown = true;
    return true;
  }
  details.Attr = e->attr;
  details.Size = e->IsFolder() ? 0 : e->size;
  details.Time = e->time;
  return true;
}

// Zero means that the drive has no coarse step. fatDrives must hold upper-case letters, because
// the path's letter is upper-cased before the lookup.
FileTime FakePlatform::WriteTimeStep(const std::string& path) {
  if (path.empty()) return 0;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  return fatDrives.count(letter) ? 2 * kFileTimeTicksPerSecond : 0;
}

namespace {

// A copy held aside until it is put in place, like the temporary file beside the target.
class FakePreparedCopy : public PreparedCopy {
 public:
  // Copies the source's data while it is being prepared, so a later change to the source, or its
  // removal, does not alter what Commit writes. The owner is held by reference and must outlive
  // the copy.
  FakePreparedCopy(FakePlatform& owner, std::string target, const FakePlatform::Entry& source)
      : owner_(owner), target_(std::move(target)), source_{source.name, source.attr, source.size,
                                                           source.time, source.contents, false, {}, false} {}
  const std::string& ReplacedPath() const override { return target_; }
  void SetCheckedTarget(const CheckedTarget& checked) override { checked_ = checked; }
  bool Commit() override {
    if (done_) return false;
    // This refusal comes before done_ is set, so Commit can be tried again once failCommit is
    // cleared. After any later refusal, as after success, another call returns false.
    if (owner_.failCommit) {
      owner_.lastCopyFailure = owner_.copyFailure;
      return false;
    }
    done_ = true;
    // The target is looked up now rather than during preparation, so a file that appeared,
    // vanished or changed in between is noticed.
    const FakePlatform::Entry* old = owner_.Find(target_);
    // Only the file that was checked is replaced, as on a real disk.
    if (checked_ && (checked_->exists != (old != nullptr) ||
                     (old && (old->size != checked_->size || old->time != checked_->time)))) {
      owner_.lastCopyFailure = CopyFailure{CopyFailureCause::TargetChanged};
      return false;
    }
    // Only a plain file without the read-only attribute is replaced, as on a real disk.
    if (old && (old->IsFolder() || (old->attr & faReadOnly))) {
      owner_.lastCopyFailure = CopyFailure{old->IsFolder() ? CopyFailureCause::Unknown
                                                           : CopyFailureCause::TargetNotWritable};
      return false;
    }
    owner_.AddFile(target_, source_.size, source_.time, source_.attr, source_.contents);
    return true;
  }

 private:
  FakePlatform& owner_;
  std::string target_;
  FakePlatform::Entry source_;
  std::optional<CheckedTarget> checked_;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<PreparedCopy> FakePlatform::PrepareCopy(const std::string& source,
                                                        const std::string& target,
                                                        const CopyProgress& progress) {
  // Attempts are recorded even if they fail. Clearing the last failure next keeps the cause of an
  // earlier copy from being taken for this one's.
  copies.push_back(CopyRecord{source, target});
  lastCopyFailure = {};
  if (failCopy) {
    lastCopyFailure = copyFailure;
    return nullptr;
  }
  const Entry* src = Find(source);
  if (!src || src->IsFolder()) return nullptr;
  std::string leaf;
  Entry* parent = ParentOf(target, leaf);
  if (!parent) return nullptr;
  const Entry* old = ChildOf(*parent, leaf);
  // Onto itself, or onto a folder: there is nothing a copy could replace.
  if (old && (old == src || old->IsFolder())) return nullptr;
  // Where case folds, the name may reach a file of another spelling: that file is replaced,
  // under its own name, as on a real disk.
  const std::string replaced =
      old ? target.substr(0, target.size() - leaf.size()) + old->name : target;
  if (progress) {
    const auto total = static_cast<std::uint64_t>(src->size);
    // Reports each full piece and then the total once more: a size of two and a half pieces gives
    // three calls, and an empty file gives the one call (0, 0). A false answer at any of them
    // abandons the copy before the target is touched.
    for (std::int64_t done = kCopyPiece; done <= src->size; done += kCopyPiece)
      if (!progress(static_cast<std::uint64_t>(done), total)) return nullptr;
    if (!progress(total, total)) return nullptr;
  }
  return std::make_unique<FakePreparedCopy>(*this, replaced, *src);
}

// Gives no place back and records none, so RestoreFromTrash cannot reach an entry that came here
// this way.
bool FakePlatform::MoveToRecycleBin(const std::string& path) {
  if (failTrash) return false;
  // Folders go to the trash too, as on a real desktop.
  auto entry = Detach(path);
  if (!entry) return false;
  trash.push_back(std::move(entry));
  trashed.push_back(path);
  return true;
}

std::string FakePlatform::MoveToTrash(const std::string& path) {
  if (failTrash) return {};
  // Runs before the entry is taken out, so a test can change or remove the file at the last moment
  // and see how the caller copes.
  if (beforeTrash) beforeTrash(path);
  auto entry = Detach(path);
  if (!entry) return {};
  // The counter keeps places apart when files of one name are trashed repeatedly, as in
  // "/trash/files/1/a.txt" and "/trash/files/2/a.txt".
  const std::string place =
      "/trash/files/" + std::to_string(++trashCounter_) + "/" + entry->name;
  // The address is noted before ownership moves into trash. Moving the pointer does not move the
  // entry, so the address stays right; trashPlaces_ itself owns nothing.
  trashPlaces_[place] = entry.get();
  trash.push_back(std::move(entry));
  trashed.push_back(path);
  return place;
}

// The noted address is only compared with the entries in trash and is not followed, since its
// entry may have been destroyed.
FakePlatform::Entry* FakePlatform::TrashedEntry(const std::string& place) const {
  const auto it = trashPlaces_.find(place);
  if (it == trashPlaces_.end()) return nullptr;
  // Tests may empty the trash: an entry counts only while it is still there.
  for (const auto& e : trash)
    if (e.get() == it->second) return e.get();
  return nullptr;
}

bool FakePlatform::TrashedDetails(const std::string& place, SearchRec& details) {
  details = SearchRec{};
  const Entry* e = TrashedEntry(place);
  if (!e) return false;
  details.Name = e->name;
  details.Attr = e->attr;
  details.Size = e->IsFolder() ? 0 : e->size;
  details.Time = e->time;
  return true;
}

bool FakePlatform::RestoreFromTrash(const std::string& place, const std::string& path) {
  // Counts down, so a value of 2 makes the next two restores fail and lets the third go ahead.
  if (failRestores > 0) {
    --failRestores;
    return false;
  }
  const Entry* e = TrashedEntry(place);
  std::string leaf;
  Entry* parent = ParentOf(path, leaf);
  // Never over a file: nothing may be there under any spelling the folder takes for it.
  if (!e || !parent || !parent->IsFolder() || leaf.empty() || ChildOf(*parent, leaf)) return false;
  for (auto it = trash.begin(); it != trash.end(); ++it) {
    if (it->get() != e) continue;
    auto entry = std::move(*it);
    trash.erase(it);
    trashPlaces_.erase(place);
    // The entry takes its name from the path asked for, so it can return under another name or in
    // another folder. That folder must exist already; it is not made here.
    entry->name = leaf;
    parent->children.push_back(std::move(entry));
    return true;
  }
  return false;
}

bool FakePlatform::CreateFolder(const std::string& path) {
  if (failCreateFolder) return false;
  std::string trimmed = path;
  while (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
  std::string leaf;
  Entry* parent = ParentOf(trimmed, leaf);
  // Stricter than AddFolder: the parent must exist, and anything already there under the name,
  // file or folder, makes this fail.
  if (!parent || leaf.empty() || ChildOf(*parent, leaf)) return false;
  AddFolder(trimmed);
  return true;
}

bool FakePlatform::RemoveFolder(const std::string& path) {
  std::string trimmed = path;
  while (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
  const Entry* e = Find(trimmed);
  // Only an empty folder goes. An empty drive root passes this test too, but Remove then returns
  // false because a root has no parent.
  if (!e || !e->IsFolder() || !e->children.empty()) return false;
  return Remove(trimmed);
}

bool FakePlatform::AppendToLog(const std::string& lines) {
  if (failLog) return false;
  log += lines;
  if (log.size() > kLogLimit) {
    // Keeps roughly the newer half and starts it on a whole line. With 100 bytes over the limit
    // and the first line end from byte 50 on at 57, 58 bytes go and 42 stay. If there is no line
    // end in that half, the log is emptied.
    const std::size_t lineStart = log.find('\n', log.size() / 2);
    log.erase(0, lineStart == std::string::npos ? log.size() : lineStart + 1);
  }
  return true;
}

bool FakePlatform::DeleteFile(const std::string& path) {
  // Records the request before looking for the file, so the list also holds deletions that were
  // refused.
  deleted.push_back(path);
  const Entry* e = Find(path);
  if (!e || e->IsFolder()) return false;
  return Remove(path);
}

// The folder must end in a backslash, as the name is simply appended to it. The counter runs on
// between calls and is written in hexadecimal: at 10, the prefix "cmp" gives "cmpA.tmp". The empty
// file is made at once, so the name is taken.
std::string FakePlatform::GetTempFileName(const std::string& folder, const std::string& prefix) {
  if (failTempFile || !Find(folder)) return {};
  for (;;) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", ++tempCounter_);
    const std::string path = folder + prefix + hex + ".tmp";
    if (!Exists(path)) {
      AddFile(path, 0, 0, faArchive);
      tempFilesMade.push_back(path);
      return path;
    }
  }
}

// Both failure paths and a forced result leave bytes as the caller passed it, even when the forced
// result is Ok.
ReadResult FakePlatform::ReadWholeFile(const std::string& path, std::string& bytes) {
  if (forcedReadResult) return *forcedReadResult;
  const Entry* e = Find(path);
  if (!e || e->IsFolder()) return ReadResult::CannotOpen;
  bytes = e->contents;
  return ReadResult::Ok;
}

CompareRun FakePlatform::RunCompare(const std::string& upperPath, const std::string& lowerPath,
                                    const std::string& outputPath,
                                    const std::function<bool()>&) {
  runs.push_back(RunRecord{upperPath, lowerPath, outputPath});
  CompareRun run;
  if (compareStartError != 0) {
    run.startError = compareStartError;
    return run;
  }
  const Entry* upper = Find(upperPath);
  const Entry* lower = Find(lowerPath);
  // Only folders are refused. A missing file goes on as a null entry, and compareOutput has to
  // cope with it.
  if ((upper && upper->IsFolder()) || (lower && lower->IsFolder())) {
    run.notFiles = true;
    return run;
  }
  run.exitStatus = compareExitStatus;
  if (removeOutputOnCompare) {
    Remove(outputPath);
    return run;
  }
  const std::string text = compareOutput(upper, lower);
  // Writes only into an output file that already exists, such as one made by GetTempFileName. If
  // it is gone, the run still returns its exit status but leaves no text.
  if (Exists(outputPath)) AddFile(outputPath, 0, 0, faArchive, text);
  return run;
}

std::unique_ptr<RegistryStore> FakePlatform::OpenCurrentUserKey(const std::string& keyPath) {
  ++registryOpens;
  return std::make_unique<FakeRegistryStore>(*this, keyPath);
}

namespace {

// Only notes which folders were asked for. Each call to Watch replaces the list in the platform's
// watchedFolders, and no change is ever reported.
class FakeFolderWatch : public FolderWatch {
 public:
  explicit FakeFolderWatch(std::vector<std::string>& record) : record_(record) {}
  void Watch(const std::vector<std::string>& folders) override { record_ = folders; }
  int WaitDescriptor() const override { return -1; }
  bool TakeChanges() override { return false; }

 private:
  std::vector<std::string>& record_;
};

}  // namespace

std::unique_ptr<FolderWatch> FakePlatform::CreateFolderWatch() {
  return std::make_unique<FakeFolderWatch>(watchedFolders);
}

namespace {

// Readable while a change of the drive list waits to be taken.
class FakeMountWatch : public MountWatch {
 public:
  explicit FakeMountWatch(std::shared_ptr<std::vector<int>> fds)
      : fds_(std::move(fds)), fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // Only a valid descriptor is registered for DrivesChanged to write to. If none could be made,
    // the watch reports -1 and no changes.
    if (fd_ >= 0) fds_->push_back(fd_);
  }
  ~FakeMountWatch() override {
    if (fd_ < 0) return;
    // Taken off the list before it is closed: the system may reuse the number, and DrivesChanged
    // would then write into an unrelated descriptor.
    fds_->erase(std::remove(fds_->begin(), fds_->end(), fd_), fds_->end());
    ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  FakeMountWatch(const FakeMountWatch&) = delete;
  FakeMountWatch& operator=(const FakeMountWatch&) = delete;
  int WaitDescriptor() const override { return fd_; }
  bool WakesByPriority() const override { return false; }
  // The read resets the counter to zero, so any number of changes since the last call give one
  // true, and the next call gives false until another change. The descriptor is non-blocking, so
  // with nothing waiting the read fails at once.
  bool TakeChanges() override {
    std::uint64_t count = 0;
    return fd_ >= 0 && ::read(fd_, &count, sizeof count) == sizeof count && count > 0;
  }

 private:
  // Shared with the platform, so the list is still there for the destructor if the platform goes
  // first.
  std::shared_ptr<std::vector<int>> fds_;
  int fd_;
};

}  // namespace

std::unique_ptr<MountWatch> FakePlatform::CreateMountWatch() {
  return std::make_unique<FakeMountWatch>(mountWatchFds_);
}

int FakeMessageBox::MessageBox(const std::string& text, unsigned type) {
  shown.push_back(Shown{text, type});
  // Runs after the message is recorded and before the answers are looked at, so the hook can
  // inspect the message and still queue the answer to it. Answers are used up from the front, and
  // IDOK stands in when none are left.
  if (onShow) onShow();
  if (answers.empty()) return IDOK;
  const int answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

}  // namespace tandrel
