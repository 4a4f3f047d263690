// SPDX-License-Identifier: GPL-3.0-or-later
// Real folder trees for the folder-state tests: files with given times, folders and symbolic
// links, made below the folders u\T\ and l\T\ of drive C:, and the state worked out for that
// one pair.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/FolderStepWork.h"
#include "tests/platform/PosixTestSupport.h"

namespace tandrel::steptest {

constexpr std::int64_t kBase = 1'000'000'000;  // seconds since 1970

struct Node {
  enum Kind { File, Folder, Link } kind = File;
  std::string path;            // below the pair's folder, with '/'
  std::int64_t seconds = kBase;
  long nanoseconds = 0;
  std::string target;          // for a link
  std::string contents = "x";  // for a file
};

inline Node F(std::string path, std::int64_t seconds = kBase, long nanoseconds = 0) {
  return Node{Node::File, std::move(path), seconds, nanoseconds, {}};
}
// A file with contents of its own (a size other than the others').
inline Node FC(std::string path, std::string contents, std::int64_t seconds = kBase) {
  Node n = F(std::move(path), seconds);
  n.contents = std::move(contents);
  return n;
}
inline Node D(std::string path) { return Node{Node::Folder, std::move(path), kBase, 0, {}}; }
inline Node L(std::string path, std::string target) {
  return Node{Node::Link, std::move(path), kBase, 0, std::move(target)};
}

inline void Build(const std::string& root, const std::vector<Node>& nodes) {
  ::mkdir(root.c_str(), 0755);
  for (const Node& n : nodes) {
    const std::string path = root + "/" + n.path;
    // Parents first, as a path names them.
    for (std::size_t slash = path.find('/', root.size() + 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
      ::mkdir(path.substr(0, slash).c_str(), 0755);
    switch (n.kind) {
      case Node::File: {
        posixtest::WriteBytes(path, n.contents);
        const struct timespec times[2] = {{n.seconds, n.nanoseconds}, {n.seconds, n.nanoseconds}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        break;
      }
      case Node::Folder: ::mkdir(path.c_str(), 0755); break;
      case Node::Link: ASSERT_EQ(::symlink(n.target.c_str(), path.c_str()), 0); break;
    }
  }
}

// The pair of folders u\T\ and l\T\ on drive C: (a test may put either elsewhere), and the
// work over them.
class FolderPairTest : public posixtest::PosixPlatformTest {
 protected:
  void Make(const std::vector<Node>& upper, const std::vector<Node>& lower) {
    for (const std::string* root : {&upperRoot_, &lowerRoot_})
      for (std::size_t slash = root->find('/'); slash != std::string::npos;
           slash = root->find('/', slash + 1))
        ::mkdir(Host(root->substr(0, slash)).c_str(), 0755);
    Build(Host(upperRoot_), upper);
    Build(Host(lowerRoot_), lower);
  }
  // The drive path of a side's folder, ending with a backslash.
  std::string DriveFolder(const std::string& root) const {
    std::string path = "C:\\";
    path.append(root).append(1, '\\');
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

  // The host folders of the pair below drive C:.
  std::string upperRoot_ = "u/T";
  std::string lowerRoot_ = "l/T";

  FolderStepRequest Request(std::uint32_t attributes = faAnyFile) const {
    FolderStepRequest request;
    request.UpperFolder = "C:\\u\\";
    request.LowerFolder = "C:\\l\\";
    request.Pairs = {FolderPair{0, 0, "T", "T"}};
    request.Attributes = attributes;
    return request;
  }

  FolderStep Run(FolderStepRequest request, FolderStepWork::Options options = {}) {
    FolderStepWork work(platform_, options);
    std::mutex mutex;
    std::vector<FolderStepResult> results;
    work.Start(std::move(request), [&](std::uint64_t, const FolderStepResult& r) {
      const std::lock_guard<std::mutex> lock(mutex);
      results.push_back(r);
    });
    work.Wait();
    EXPECT_EQ(results.size(), 1u);
    return results.empty() ? FolderStep{} : results.front().Step;
  }
};

}  // namespace tandrel::steptest
