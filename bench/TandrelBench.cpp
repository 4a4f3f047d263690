// SPDX-License-Identifier: GPL-3.0-or-later
// tandrel-bench [--rounds N] [--modes auto,one,ring,threads] [--cold] UPPER LOWER
// tandrel-bench --list [--modes auto|one|ring|threads] UPPER LOWER
// tandrel-bench --floor UPPER LOWER
// tandrel-bench --fill [--modes auto|one|ring|threads] UPPER LOWER
//
// Fills and marks the two lists of two host folders through the POSIX platform, as the program
// does when both panes are read, and times each phase against a bare readdir + fstatat pass over
// the same two folders, one entry after the other on one thread (the floor):
//   read  the search of both folders, and the making of the list entries (names, size and time
//         texts), which comes after the sort;
//   sort  the upper-case keys and the sort of both lists;
//   mark  the marking walk over both lists.
// The lists are made once in each round for every way the search can read entries' details:
// the program's own choice for each folder (auto), one at a time, through io_uring, by threads
// (--modes picks some of them; the program's choice is always among them). Every round (5 unless --rounds says otherwise) runs the floor
// first in odd rounds and last in even ones, and the ways take turns in going first; the first
// round also pays for memory the process touches for the first time. With --cold (root only)
// the caches are emptied before the floor and before each way. The best round of each is
// reported, then the peak memory of the process; the last line, for the way the program takes,
// reads
//   fill+sort+mark <ms> ms, floor <ms> ms, ratio <r>
//
// These rounds are a second figure: the one a user meets is the first fill of a new process,
// the whole process, which bench/first-fill.sh times beside the floor and rsync.
//
// With --floor it makes only the floor's pass over both folders, once, as a process of its own.
// With --fill it fills and marks both lists once, as a new window's first fill does, and prints
// only how many entries each list holds and how many carry each mark: the process that
// first-fill.sh times, with nothing of its own beside the fill.
// With --list it prints both lists in list order instead (read the way --modes names first, or
// the program's way), upper list first, one entry a line:
// U or L, caption, sub-item 0, sub-item 1, kind, mark, separated by tabs, with a backslash, a
// tab and a newline inside a field written as \\, \t and \n; other bytes as they are.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileList.h"
#include "core/ListItems.h"
#include "core/Marking.h"
#include "platform/MemoryUse.h"
#include "platform/posix/PosixPlatform.h"

namespace {

using tandrel::ListItems;
using tandrel::Platform;
using tandrel::TListItem;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

int Usage() {
  std::fprintf(stderr,
               "usage: tandrel-bench [--rounds N] [--modes auto,one,ring,threads] [--cold] UPPER "
               "LOWER\n"
               "       tandrel-bench --list [--modes auto|one|ring|threads] UPPER LOWER\n"
               "       tandrel-bench --floor UPPER LOWER\n"
               "       tandrel-bench --fill [--modes auto|one|ring|threads] UPPER LOWER\n");
  return 2;
}

// The drive path ("C:\...\") of a host folder given on the command line.
std::optional<std::string> FolderOf(tandrel::PosixPlatform& platform, const char* arg,
                                    std::string& host) {
  char resolved[PATH_MAX];
  if (!::realpath(arg, resolved)) {
    std::fprintf(stderr, "tandrel-bench: %s: %s\n", arg, std::strerror(errno));
    return std::nullopt;
  }
  host = resolved;
  auto drivePath = platform.DrivePath(host);
  if (!drivePath) {
    std::fprintf(stderr, "tandrel-bench: %s lies on no drive\n", resolved);
    return std::nullopt;
  }
  if (drivePath->empty() || drivePath->back() != '\\') *drivePath += '\\';
  return drivePath;
}

// The floor: every name of the folder read and looked at once, nothing kept.
std::size_t BarePass(const std::string& host, std::int64_t& checksum) {
  const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return 0;
  }
  std::size_t count = 0;
  while (const struct dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    struct stat st;
    if (::fstatat(fd, name, &st, 0) == 0) {
      checksum += static_cast<std::int64_t>(st.st_size) + st.st_mtim.tv_sec;
      ++count;
    }
  }
  ::closedir(dir);
  return count;
}

void AppendField(std::string& line, std::string_view field) {
  line += '\t';
  for (const char c : field) {
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '\t': line += "\\t"; break;
      case '\n': line += "\\n"; break;
      default: line += c; break;
    }
  }
}

void PrintList(char side, const ListItems& items) {
  std::string line;
  for (const TListItem& item : items.Items()) {
    line.assign(1, side);
    AppendField(line, item.Caption);
    AppendField(line, item.SubItem0.Spell());
    AppendField(line, item.SubItem1.Spell());
    line += '\t';
    line += std::to_string(item.Data);
    line += '\t';
    line += std::to_string(item.ImageIndex);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

// How many entries of the two lists carry each mark (the image indexes 0 to 4).
void CountMarks(const ListItems& upper, const ListItems& lower, std::size_t (&marked)[5]) {
  std::fill(std::begin(marked), std::end(marked), std::size_t{0});
  for (const ListItems* items : {&upper, &lower})
    for (const TListItem& item : items->Items())
      if (item.ImageIndex >= 0 && item.ImageIndex < 5) ++marked[item.ImageIndex];
}

// Pages the process has touched for the first time so far (minor page faults).
long FirstTouches() {
  struct rusage usage;
  return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : 0;
}

// Processor time of the whole process so far (every thread, the kernel's on its behalf too).
double ProcessorMilliseconds() {
  struct rusage usage;
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  const auto ms = [](const struct timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Round {
  double search = 0, entries = 0, sort = 0, mark = 0, floor = 0;
  double processor = 0;  // processor time of the lists, all threads
  long pageFaults = 0;  // during the lists
  double Read() const { return search + entries; }
  double Total() const { return search + entries + sort + mark; }
};

const char* ModeName(tandrel::SearchDetails mode) {
  switch (mode) {
    case tandrel::SearchDetails::OneAtATime: return "one at a time";
    case tandrel::SearchDetails::Ring: return "io_uring";
    case tandrel::SearchDetails::Threads: return "threads";
    case tandrel::SearchDetails::Auto: break;
  }
  return "the program's way";
}

std::optional<tandrel::SearchDetails> ModeOfName(const std::string& name) {
  if (name == "auto") return tandrel::SearchDetails::Auto;
  if (name == "one") return tandrel::SearchDetails::OneAtATime;
  if (name == "ring") return tandrel::SearchDetails::Ring;
  if (name == "threads") return tandrel::SearchDetails::Threads;
  return std::nullopt;
}

// Empties the page, dentry and inode caches (root only), so the next pass reads the disk.
void DropCaches() {
  ::sync();
  const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
  if (fd < 0 || ::write(fd, "3\n", 2) != 2) {
    std::fprintf(stderr, "tandrel-bench: cannot drop the caches: %s\n", std::strerror(errno));
    std::exit(1);
  }
  ::close(fd);
}

// FillFileList, step by step, for both panes; then the marking. The read phase is the search
// plus the making of the list entries (their texts), which follows the sort.
Round FillSortMark(Platform& platform, const std::string& upperFolder,
                   const std::string& lowerFolder, ListItems& upper, ListItems& lower) {
  Round round;
  tandrel::FolderListing upperListing, lowerListing;
  const long faultsBefore = FirstTouches();
  const double processorBefore = ProcessorMilliseconds();
  auto start = Clock::now();
  upperListing.Read(platform, upperFolder);
  lowerListing.Read(platform, lowerFolder);
  auto now = Clock::now();
  round.search = Milliseconds(now - start);
  start = now;
  upperListing.Sort(platform);
  lowerListing.Sort(platform);
  now = Clock::now();
  round.sort = Milliseconds(now - start);
  start = now;
  upper.Assign(upperListing.TakeEntries(platform), upperListing.TimeStep(),
               upperListing.Folding());
  lower.Assign(lowerListing.TakeEntries(platform), lowerListing.TimeStep(),
               lowerListing.Folding());
  now = Clock::now();
  round.entries = Milliseconds(now - start);
  start = now;
  tandrel::MarkListPair(upper, lower);
  round.mark = Milliseconds(Clock::now() - start);
  round.pageFaults = FirstTouches() - faultsBefore;
  round.processor = ProcessorMilliseconds() - processorBefore;
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  tandrel::KeepLargeBlocksInHeap();  // as the program does
  bool list = false;
  bool fillOnly = false;
  bool floorOnly = false;
  int rounds = 5;
  bool cold = false;
  std::vector<tandrel::SearchDetails> onlyModes;
  std::vector<const char*> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list") {
      list = true;
    } else if (arg == "--fill") {
      fillOnly = true;
    } else if (arg == "--floor") {
      floorOnly = true;
    } else if (arg == "--cold") {
      cold = true;
    } else if (arg == "--modes" && i + 1 < argc) {
      std::string names = argv[++i];
      for (std::size_t at = 0; at <= names.size();) {
        const std::size_t comma = std::min(names.find(',', at), names.size());
        const auto mode = ModeOfName(names.substr(at, comma - at));
        if (!mode) return Usage();
        onlyModes.push_back(*mode);
        at = comma + 1;
      }
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      return Usage();
    } else {
      folders.push_back(argv[i]);
    }
  }
  if (folders.size() != 2) return Usage();

  const std::unique_ptr<Platform> platform = tandrel::CreatePosixPlatform();
  auto* posix = dynamic_cast<tandrel::PosixPlatform*>(platform.get());
  if (!posix) return 1;
  std::string upperHost, lowerHost;
  const auto upperFolder = FolderOf(*posix, folders[0], upperHost);
  const auto lowerFolder = FolderOf(*posix, folders[1], lowerHost);
  if (!upperFolder || !lowerFolder) return 1;

  if (floorOnly) {
    std::int64_t checksum = 0;
    const std::size_t count = BarePass(upperHost, checksum) + BarePass(lowerHost, checksum);
    std::printf("floor: %zu entries (checksum %lld)\n", count, static_cast<long long>(checksum));
    return 0;
  }

  if (list || fillOnly) {
    if (!onlyModes.empty()) posix->SetSearchDetails(onlyModes.front());
    ListItems upper, lower;
    tandrel::FillFileList(*platform, *upperFolder, upper);
    tandrel::FillFileList(*platform, *lowerFolder, lower);
    tandrel::MarkListPair(upper, lower);
    if (fillOnly) {
      std::size_t marked[5];
      CountMarks(upper, lower, marked);
      std::printf("entries upper %zu, lower %zu; marks: none %zu, same %zu, newer %zu, "
                  "no namesake %zu, older %zu\n",
                  upper.Items().size(), lower.Items().size(), marked[0], marked[1], marked[2],
                  marked[3], marked[4]);
      return 0;
    }
    PrintList('U', upper);
    PrintList('L', lower);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  std::printf("upper %s\nlower %s\n", upperFolder->c_str(), lowerFolder->c_str());
  const tandrel::SearchDetails inUse = tandrel::SearchDetails::Auto;
  struct Mode {
    tandrel::SearchDetails mode;
    Round best;
    double bestTotal = 0;
    std::size_t marked[5] = {};
    std::size_t upperCount = 0, lowerCount = 0;
  };
  std::vector<Mode> modes;
  for (const auto mode : {tandrel::SearchDetails::Auto, tandrel::SearchDetails::OneAtATime,
                          tandrel::SearchDetails::Ring, tandrel::SearchDetails::Threads}) {
    if (!onlyModes.empty() && std::find(onlyModes.begin(), onlyModes.end(), mode) ==
                                  onlyModes.end())
      continue;
    modes.push_back(Mode{mode, {}, 0, {}, 0, 0});
  }
  if (std::none_of(modes.begin(), modes.end(), [&](const Mode& m) { return m.mode == inUse; }))
    modes.push_back(Mode{inUse, {}, 0, {}, 0, 0});
  double bestFloor = 0;
  std::size_t floorCount = 0;
  std::int64_t checksum = 0;
  for (int r = 0; r < rounds; ++r) {
    // The floor runs before the lists in odd rounds and after them in even ones, and the modes
    // take turns in going first, so that no side always finds the caches as another left them.
    double floor = 0;
    const auto floorPass = [&] {
      if (cold) DropCaches();
      const auto begin = Clock::now();
      floorCount = BarePass(upperHost, checksum) + BarePass(lowerHost, checksum);
      floor = Milliseconds(Clock::now() - begin);
    };
    if (r % 2 == 0) floorPass();
    for (std::size_t k = 0; k < modes.size(); ++k) {
      Mode& m = modes[(k + static_cast<std::size_t>(r)) % modes.size()];
      posix->SetSearchDetails(m.mode);
      if (cold) DropCaches();
      ListItems upper, lower;
      const Round round = FillSortMark(*platform, *upperFolder, *lowerFolder, upper, lower);
      std::printf("round %d, %s: read %.1f ms (search %.1f, entries %.1f), sort %.1f ms, "
                  "mark %.1f ms (%ld page faults, processor %.1f ms)\n",
                  r + 1, ModeName(m.mode), round.Read(), round.search, round.entries,
                  round.sort, round.mark, round.pageFaults, round.processor);
      CountMarks(upper, lower, m.marked);
      m.upperCount = upper.Count();
      m.lowerCount = lower.Count();
      if (r == 0 || round.Total() < m.bestTotal) {
        m.best = round;
        m.bestTotal = round.Total();
      }
    }
    if (r % 2 == 1) floorPass();
    std::printf("round %d: floor %.1f ms\n", r + 1, floor);
    if (r == 0 || floor < bestFloor) bestFloor = floor;
  }

  const Mode* used = nullptr;
  for (const Mode& m : modes) {
    std::printf("%s: entries upper %zu, lower %zu (floor saw %zu); marks: none %zu, same %zu, "
                "newer %zu, no namesake %zu, older %zu\n",
                ModeName(m.mode), m.upperCount, m.lowerCount, floorCount, m.marked[0],
                m.marked[1], m.marked[2], m.marked[3], m.marked[4]);
    std::printf("%s: best of %d: read %.1f ms (search %.1f, entries %.1f), sort %.1f ms, "
                "mark %.1f ms; fill+sort+mark %.1f ms, ratio to the floor %.2f\n",
                ModeName(m.mode), rounds, m.best.Read(), m.best.search, m.best.entries,
                m.best.sort, m.best.mark, m.bestTotal,
                bestFloor > 0 ? m.bestTotal / bestFloor : 0.0);
    if (m.mode == inUse) used = &m;
  }
  struct rusage usage;
  if (::getrusage(RUSAGE_SELF, &usage) == 0)
    std::printf("peak memory %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::printf("fill+sort+mark %.1f ms, floor %.1f ms, ratio %.2f\n", used->bestTotal, bestFloor,
              bestFloor > 0 ? used->bestTotal / bestFloor : 0.0);
  return 0;
}
