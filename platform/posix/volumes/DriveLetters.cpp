// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/volumes/DriveLetters.h"
#include "platform/posix/volumes/VolumeIdentity.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <unordered_map>

#include "platform/posix/files/FileUtil.h"

namespace tandrel {

namespace {

// Keeps letters tied to volume identities in two layers. AssignLetters, SerializeLetters and
// ParseLetters work in memory alone, while AssignLettersInFile wraps them in a cycle of lock,
// read, assign and replace. The remembered list carries the state between the steps: it is parsed
// from the file, changed in place by AssignLetters, then turned into text again to see whether a
// write is due. The lock is held from before the read until after the rename, so two runs cannot
// both start from the same old list.
constexpr std::string_view kHeader = "Tandrel drive letters 1";

// Keeps a record on one line and its fields apart: an identity of a, tab, b becomes the four
// characters a, \, t, b.
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash at the very end has nothing to escape, so the text is refused, as an unknown
    // escape is.
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      default: return false;
    }
  }
  return true;
}

std::string ReadFileFrom(int fd) {
  std::string text;
  char buffer[8192];
  // The size is tested before each read, so the text can pass 1 MiB by less than one buffer.
  while (text.size() < (1u << 20)) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

// Works in two passes over `present`, then sorts. `isPresent` runs parallel to `remembered`, so
// both must grow and shrink together until the sort.
std::vector<char> AssignLetters(const std::vector<std::string>& present,
                                std::vector<RememberedLetter>& remembered, std::int64_t now) {
  std::vector<char> letters(present.size(), '\0');
  std::unordered_map<std::string, std::size_t> firstPresent;
  std::vector<bool> isPresent(remembered.size(), false);
  // Remembered volumes first, so that no new one can take their letters.
  for (std::size_t i = 0; i < present.size(); ++i) {
    if (!firstPresent.emplace(present[i], i).second) continue;  // the same volume again
    for (std::size_t r = 0; r < remembered.size(); ++r) {
      if (remembered[r].Identity != present[i]) continue;
      letters[i] = remembered[r].Letter;
      remembered[r].LastSeen = now;
      isPresent[r] = true;
    }
  }
  for (std::size_t i = 0; i < present.size(); ++i) {
    // Passes over volumes served above and repeats of an identity: with nothing remembered, {A, A}
    // gives 'D' and '\0'.
    if (letters[i] || firstPresent.at(present[i]) != i) continue;
    char free = '\0';
    // Gaps are filled first: with D and F held, E is taken.
    for (char c = kFirstVolumeLetter; c <= kLastVolumeLetter && !free; ++c) {
      const bool held = std::any_of(remembered.begin(), remembered.end(),
                                    [c](const RememberedLetter& r) { return r.Letter == c; });
      if (!held) free = c;
    }
    if (!free) {
      // Every letter is held: the absent volume seen longest ago gives its letter up; first
      // those known by one mount alone, which cannot come back.
      std::size_t oldest = remembered.size();
      // True when `a` should give up its letter before `b`. The letter settles equal times, so the
      // choice does not hang on the list's order.
      const auto before = [&](std::size_t a, std::size_t b) {
        const bool aGoneForGood = IsOneMountIdentity(remembered[a].Identity);
        const bool bGoneForGood = IsOneMountIdentity(remembered[b].Identity);
        if (aGoneForGood != bGoneForGood) return aGoneForGood;
        if (remembered[a].LastSeen != remembered[b].LastSeen)
          return remembered[a].LastSeen < remembered[b].LastSeen;
        return remembered[a].Letter < remembered[b].Letter;
      };
      for (std::size_t r = 0; r < remembered.size(); ++r) {
        if (isPresent[r]) continue;
        // `remembered.size()` stands for "none yet" and must be tested first, since `before` would
        // index past the end with it.
        if (oldest == remembered.size() || before(r, oldest)) oldest = r;
      }
      if (oldest == remembered.size()) continue;  // all 23 letters are on present volumes
      free = remembered[oldest].Letter;
      remembered.erase(remembered.begin() + static_cast<std::ptrdiff_t>(oldest));
      isPresent.erase(isPresent.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
    letters[i] = free;
    remembered.push_back({free, present[i], now});
    // Marked present at once, so a later volume in this loop cannot take the letter just given.
    isPresent.push_back(true);
  }
  // Only now may the order change, as `isPresent` is no longer used.
  std::sort(remembered.begin(), remembered.end(),
            [](const RememberedLetter& a, const RememberedLetter& b) { return a.Letter < b.Letter; });
  return letters;
}

std::string SerializeLetters(const std::vector<RememberedLetter>& letters) {
  std::string text(kHeader);
  text += '\n';
  for (const auto& r : letters) {
    text += r.Letter;
    text += '\t';
    text += std::to_string(r.LastSeen);
    text += '\t';
    text += Escape(r.Identity);
    text += '\n';
  }
  return text;
}

std::vector<RememberedLetter> ParseLetters(std::string_view text) {
  std::vector<RememberedLetter> letters;
  std::size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (first) {
      first = false;
      if (line != kHeader) return {};  // not a file of ours
      continue;
    }
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    // The letter must be exactly one character; this also drops lines without tabs.
    if (tab1 != 1 || tab2 == std::string_view::npos) continue;
    RememberedLetter r;
    r.Letter = line[0];
    if (r.Letter < kFirstVolumeLetter || r.Letter > kLastVolumeLetter) continue;
    const std::string_view seen = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const auto parsed = std::from_chars(seen.data(), seen.data() + seen.size(), r.LastSeen);
    // The number must fill its field: "12x" is refused, and so is a value too large for 64 bits.
    if (parsed.ec != std::errc() || parsed.ptr != seen.data() + seen.size()) continue;
    if (!Unescape(line.substr(tab2 + 1), r.Identity) || r.Identity.empty()) continue;
    // The earlier line wins when two claim the same letter or identity.
    const bool claimed = std::any_of(letters.begin(), letters.end(), [&](const RememberedLetter& o) {
      return o.Letter == r.Letter || o.Identity == r.Identity;
    });
    if (!claimed) letters.push_back(std::move(r));
  }
  return letters;
}

std::string DriveLettersFilePath(const std::string& configHome) {
  std::string path = configHome;
  if (path.empty() || path.back() != '/') path += '/';
  return path + "Quorrin/Tandrel.drives";
}

std::vector<char> AssignLettersInFile(const std::string& path,
                                      const std::vector<std::string>& present, std::int64_t now) {
  std::string folder, name;
  posix::SplitHostPath(path, folder, name);
  std::vector<RememberedLetter> remembered;
  // The folder is made only when there is something to remember.
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0 && !present.empty() && posix::MakeFolders(folder, 0700))
    dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    // The folder is locked rather than the file, because the rename puts a new file under the name
    // and a lock on the old one would no longer keep others out.
    while (::flock(dirFd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // O_NONBLOCK keeps the open from hanging should the name be a pipe; the check for a regular
    // file then passes it over.
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) remembered = ParseLetters(ReadFileFrom(fd));
      ::close(fd);
    }
  }
  const std::string before = SerializeLetters(remembered);
  std::vector<char> letters = AssignLetters(present, remembered, now);
  const std::string after = SerializeLetters(remembered);
  if (dirFd < 0) return letters;
  if (after != before) {
    std::string tempName;
    // Made in the same folder, so the rename stays within one file system.
    const int fd = posix::CreateHiddenTempBeside(dirFd, name, tempName);
    if (fd >= 0) {
      // Flushed before the rename, so that a crash does not leave the name on unwritten contents.
      bool ok = posix::WriteAll(fd, after.data(), after.size()) && ::fsync(fd) == 0;
      if (::close(fd) != 0) ok = false;
      if (ok && ::renameat(dirFd, tempName.c_str(), dirFd, name.c_str()) == 0)
        ::fsync(dirFd);
      else
        ::unlinkat(dirFd, tempName.c_str(), 0);
    }
  }
  ::close(dirFd);  // and with it the lock
  return letters;
}

}  // namespace tandrel
