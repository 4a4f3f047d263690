// SPDX-License-Identifier: GPL-3.0-or-later
// tandrel-instep-bench steps [--threads N] [--background] [--exclude PATTERN]... [--exclude-git]
//                            UPPER LOWER
// tandrel-instep-bench walk UPPER LOWER
//
// steps: what the program does for two folders: both lists filled and marked, then every pair
// of namesake folder entries worked out in step or not (FolderStepWork, as many threads as the
// program takes unless --threads says otherwise, at normal priority unless --background); ends
// once every pair has its final state. --exclude and --exclude-git leave entries out as the
// program's exclusion does.
// walk: the same question answered by a plain walk on one thread: both trees read with
// readdir and fstatat, one entry after the other, files compared by their last-write second.
//
// Both print one line per top-level pair (name, state, files that differ, entries on one side
// only) on standard output, so the two can be checked against each other, and on standard
// error the time from the start to the last state, the peak memory of the process and the
// memory it still holds once the work has ended.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/FileList.h"
#include "core/FolderStepWork.h"
#include "core/Marking.h"
#include "platform/MemoryUse.h"
#include "platform/posix/PosixPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;

int Usage() {
  std::fprintf(stderr,
               "usage: tandrel-instep-bench steps [--threads N] [--background]\n"
               "           [--exclude PATTERN]... [--exclude-git] UPPER LOWER\n"
               "       tandrel-instep-bench walk UPPER LOWER\n");
  return 2;
}

const char* StateName(tandrel::StepState state) {
  switch (state) {
    case tandrel::StepState::InStep: return "in-step";
    case tandrel::StepState::DiffersInside: return "differs";
    case tandrel::StepState::OnlyHere: return "only-here";
    case tandrel::StepState::Unreadable: return "unreadable";
    case tandrel::StepState::LinksNotFollowed: return "links-not-followed";
    case tandrel::StepState::TooDeep: return "too-deep";
    default: return "none";
  }
}

long PeakKilobytes() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The memory the process holds now (resident), -1 where the system does not tell.
long ResidentKilobytes() {
  long size = 0, resident = -1;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(statm);
  }
  return resident < 0 ? -1 : resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct Summary {
  std::string state;
  unsigned differing = 0;
  unsigned oneSided = 0;
};

void Report(const std::map<std::string, Summary>& pairs, Clock::time_point start) {
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  for (const auto& [name, s] : pairs)
    std::printf("%s\t%s\t%u\t%u\n", name.c_str(), s.state.c_str(), s.differing, s.oneSided);
  std::fprintf(stderr, "last state after %.1f ms, peak memory %ld KiB, after the work %ld KiB\n",
               ms, PeakKilobytes(), ResidentKilobytes());
}

int Steps(const char* upperArg, const char* lowerArg, unsigned threads, bool background,
          const tandrel::ExcludeSettings& exclude) {
  const auto start = Clock::now();
  tandrel::PosixPlatform platform;
  std::string folders[2];
  const char* args[2] = {upperArg, lowerArg};
  for (int i = 0; i < 2; ++i) {
    char resolved[PATH_MAX];
    if (!::realpath(args[i], resolved)) return Usage();
    const auto drivePath = platform.DrivePath(resolved);
    if (!drivePath) return Usage();
    folders[i] = *drivePath;
    if (folders[i].back() != '\\') folders[i] += '\\';
  }
  tandrel::ListItems upper, lower;
  tandrel::FillFileList(platform, folders[0], upper);
  tandrel::FillFileList(platform, folders[1], lower);
  tandrel::MarkListPair(upper, lower);

  tandrel::TopFolders top = tandrel::PairTopFolders(upper, lower);
  std::map<std::string, Summary> pairs;
  for (const std::uint32_t row : top.UpperAlone) pairs[upper[row].Caption] = {"only-here", 0, 0};
  for (const std::uint32_t row : top.LowerAlone) pairs[lower[row].Caption] = {"only-here", 0, 0};
  tandrel::FolderStepRequest request;
  request.UpperFolder = folders[0];
  request.LowerFolder = folders[1];
  request.Pairs = std::move(top.Pairs);
  request.Exclude = std::make_shared<tandrel::ExcludeFilter>(platform, exclude, folders[0],
                                                             folders[1]);
  constexpr tandrel::FileTime kReference = tandrel::kFileTimeTicksPerSecond * 86400 * 365 * 400;
  request.LocalOffset = platform.FileTimeToLocalFileTime(kReference) - kReference;
  std::mutex mutex;
  {
    tandrel::FolderStepWork work(platform, tandrel::FolderStepWork::Options{threads, background});
    work.Start(request, [&](std::uint64_t, const tandrel::FolderStepResult& r) {
      const std::lock_guard<std::mutex> lock(mutex);
      pairs[upper[r.UpperRow].Caption] = {StateName(r.Step.State), r.Step.Differing,
                                          r.Step.OneSided};
    });
    work.Wait();
  }
  Report(pairs, start);
  return 0;
}

// --- the one-thread walk ---------------------------------------------------------------------

struct Entry {
  std::string name;
  bool folder;
  bool link;
  std::int64_t second;
};

unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }

bool NameLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return Fold(static_cast<unsigned char>(x)) < Fold(static_cast<unsigned char>(y));
  });
}

bool NameEqual(const std::string& a, const std::string& b) {
  return !NameLess(a, b) && !NameLess(b, a);
}

bool ReadFolder(const std::string& path, std::vector<Entry>& out) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  const int fd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    if (::fstatat(fd, e->d_name, &st, 0) != 0 &&
        ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    out.push_back(Entry{e->d_name, S_ISDIR(st.st_mode), e->d_type == DT_LNK, st.st_mtim.tv_sec});
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    return a.folder != b.folder ? a.folder < b.folder : NameLess(a.name, b.name);
  });
  return true;
}

void WalkPair(const std::string& upper, const std::string& lower, Summary& s) {
  std::vector<Entry> u, l;
  if (!ReadFolder(upper, u) || !ReadFolder(lower, l)) {
    s.state = "unreadable";
    return;
  }
  std::size_t i = 0, j = 0;
  while (i < u.size() || j < l.size()) {
    if (j == l.size() || (i < u.size() && (u[i].folder < l[j].folder ||
                                           (u[i].folder == l[j].folder && NameLess(u[i].name, l[j].name))))) {
      ++s.oneSided;
      ++i;
    } else if (i == u.size() || u[i].folder != l[j].folder || !NameEqual(u[i].name, l[j].name)) {
      ++s.oneSided;
      ++j;
    } else {
      if (!u[i].folder) {
        if (u[i].second != l[j].second) ++s.differing;
      } else if (!u[i].link && !l[j].link) {
        WalkPair(upper + "/" + u[i].name, lower + "/" + l[j].name, s);
      }
      ++i;
      ++j;
    }
  }
}

int Walk(const char* upperArg, const char* lowerArg) {
  const auto start = Clock::now();
  std::vector<Entry> u, l;
  if (!ReadFolder(upperArg, u) || !ReadFolder(lowerArg, l)) return Usage();
  std::map<std::string, Summary> pairs;
  for (const Entry& e : u)
    if (e.folder) pairs[e.name] = {"only-here", 0, 0};
  for (const Entry& e : l) {
    if (!e.folder) continue;
    const auto match = std::find_if(u.begin(), u.end(), [&](const Entry& x) {
      return x.folder && NameEqual(x.name, e.name);
    });
    if (match == u.end()) {
      pairs[e.name] = {"only-here", 0, 0};
      continue;
    }
    Summary s;
    WalkPair(std::string(upperArg) + "/" + match->name, std::string(lowerArg) + "/" + e.name, s);
    if (s.state.empty()) s.state = s.differing || s.oneSided ? "differs" : "in-step";
    pairs[match->name] = s;
  }
  Report(pairs, start);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tandrel::KeepLargeBlocksInHeap();  // as the program does
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  unsigned threads = 0;
  bool background = false;
  tandrel::ExcludeSettings exclude;
  std::vector<const char*> folders;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--threads" && i + 1 < argc)
      threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    else if (arg == "--background")
      background = true;
    else if (arg == "--exclude" && i + 1 < argc)
      exclude.Patterns.emplace_back(argv[++i]);
    else if (arg == "--exclude-git")
      exclude.Git = true;
    else
      folders.push_back(argv[i]);
  }
  if (folders.size() != 2) return Usage();
  if (mode == "steps") return Steps(folders[0], folders[1], threads, background, exclude);
  if (mode == "walk") return Walk(folders[0], folders[1]);
  return Usage();
}
