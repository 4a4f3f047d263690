// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/git/PosixGitIgnore.h"

#include <git2.h>
#include <stdlib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "platform/posix/HostNames.h"
#include "platform/posix/PosixPlatform.h"

namespace tandrel::posix {

namespace {

// libgit2 is set up once and stays so: its state for each thread that asked it something is
// freed as that thread ends, which the work's threads may do after the last rules are gone.
void SetUpLibrary() {
  static const int setUp = git_libgit2_init();
  (void)setUp;
}

struct RepositoryClose {
  void operator()(git_repository* repo) const { git_repository_free(repo); }
};
using Repository = std::unique_ptr<git_repository, RepositoryClose>;

Repository Open(const std::string& hostFolder, unsigned flags) {
  git_repository* repo = nullptr;
  if (git_repository_open_ext(&repo, hostFolder.c_str(), flags, nullptr) != 0) return nullptr;
  return Repository(repo);
}

// The path of `hostFolder` below the work tree of `repo`, ending with '/' (empty at its top);
// nothing when the folder is not in the work tree (a bare repository, the .git folder).
std::optional<std::string> PathInWorkTree(git_repository* repo, const std::string& hostFolder) {
  if (git_repository_is_bare(repo)) return std::nullopt;
  const char* workdir = git_repository_workdir(repo);
  char* real = realpath(hostFolder.c_str(), nullptr);
  if (!workdir || !real) {
    free(real);
    return std::nullopt;
  }
  std::string folder(real);
  free(real);
  if (folder.back() != '/') folder += '/';
  const std::string tree(workdir);  // ends with '/'
  if (folder.compare(0, tree.size(), tree) != 0) return std::nullopt;
  std::string prefix = folder.substr(tree.size());
  if (prefix.rfind(".git/", 0) == 0) return std::nullopt;
  return prefix;
}

// One work tree's rules as seen from one folder in it. A repository handle serves one thread
// at a time, so each question takes a handle of a small pool and gives it back. Questions are
// few (only what differs is asked about), and each handle reads the config and the ignore
// files anew, so the pool stays small: a thread waits for a handle rather than open a third.
class WorkTree {
 public:
  WorkTree(std::string hostFolder, std::string prefix, Repository first)
      : hostFolder_(std::move(hostFolder)), prefix_(std::move(prefix)) {
    idle_.push_back(std::move(first));
  }

  // `relative` below the folder, backslashes between its components.
  bool IsIgnored(std::string_view relative, bool folder) {
    std::string path = prefix_;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = relative.find('\\', start);
      AppendHostName(path,
                     relative.substr(start, end == std::string_view::npos ? end : end - start));
      if (end == std::string_view::npos) break;
      path += '/';
      start = end + 1;
    }
    // A trailing slash tells a folder, so that libgit2 need not look at the disk.
    if (folder) path += '/';
    Repository repo = Take();
    if (!repo) return false;
    int ignored = 0;
    const int error = git_ignore_path_is_ignored(&ignored, repo.get(), path.c_str());
    Give(std::move(repo));
    return error == 0 && ignored == 1;
  }

 private:
  static constexpr unsigned kMostHandles = 2;

  Repository Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    returned_.wait(lock, [&] { return !idle_.empty() || handles_ < kMostHandles; });
    if (!idle_.empty()) {
      Repository repo = std::move(idle_.back());
      idle_.pop_back();
      return repo;
    }
    ++handles_;
    lock.unlock();
    Repository repo = Open(hostFolder_, 0);
    if (!repo) {
      lock.lock();
      --handles_;
      returned_.notify_one();
    }
    return repo;
  }
  void Give(Repository repo) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      idle_.push_back(std::move(repo));
    }
    returned_.notify_one();
  }

  std::string hostFolder_;
  std::string prefix_;
  std::mutex mutex_;
  std::condition_variable returned_;
  unsigned handles_ = 1;  // open, idle or in use
  std::vector<Repository> idle_;
};

std::unique_ptr<WorkTree> WorkTreeAt(const std::string& hostFolder, unsigned flags) {
  Repository repo = Open(hostFolder, flags);
  if (!repo) return nullptr;
  std::optional<std::string> prefix = PathInWorkTree(repo.get(), hostFolder);
  if (!prefix) return nullptr;
  return std::make_unique<WorkTree>(hostFolder, std::move(*prefix), std::move(repo));
}

// The rules below a folder: those of the work tree that holds it, and below each of its
// folders that is the top of a work tree of its own (a folder of projects), that one's.
class LibGitIgnore final : public GitIgnore {
 public:
  LibGitIgnore(std::string hostFolder, std::unique_ptr<WorkTree> outer)
      : hostFolder_(std::move(hostFolder)), outer_(std::move(outer)) {
    if (hostFolder_.back() != '/') hostFolder_ += '/';
  }

  bool IsIgnored(std::string_view relative, bool folder) override {
    const std::size_t slash = relative.find('\\');
    if (slash != std::string_view::npos)
      if (WorkTree* inner = InnerTree(relative.substr(0, slash)))
        return inner->IsIgnored(relative.substr(slash + 1), folder);
    return outer_ && outer_->IsIgnored(relative, folder);
  }

 private:
  WorkTree* InnerTree(std::string_view top) {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto found = inner_.find(top);
    if (found == inner_.end()) {
      std::string host = hostFolder_;
      AppendHostName(host, top);
      found = inner_.emplace(std::string(top), WorkTreeAt(host, GIT_REPOSITORY_OPEN_NO_SEARCH))
                  .first;
    }
    return found->second.get();
  }

  std::string hostFolder_;  // ends with '/'
  std::unique_ptr<WorkTree> outer_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<WorkTree>, std::less<>> inner_;
};

}  // namespace

std::unique_ptr<GitIgnore> OpenGitIgnoreAt(const std::string& hostFolder) {
  SetUpLibrary();
  return std::make_unique<LibGitIgnore>(hostFolder, WorkTreeAt(hostFolder, 0));
}

}  // namespace tandrel::posix

namespace tandrel {

std::unique_ptr<GitIgnore> PosixPlatform::OpenGitIgnore(const std::string& folder) {
  const std::optional<std::string> host = HostPath(folder);
  return host ? posix::OpenGitIgnoreAt(*host) : nullptr;
}

}  // namespace tandrel
