// SPDX-License-Identifier: GPL-3.0-or-later
// The folders of one pair are shared among the work's threads (a thread hands over part of a
// wide folder to a thread that waits): however many threads, every folder is read once and the
// state adds up to the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FolderStepWork.h"
#include "tests/core/FolderPairTrees.h"

namespace tandrel {
namespace {

using namespace steptest;

class FolderStepSharingTest : public FolderPairTest {};

TEST_F(FolderStepSharingTest, AnyNumberOfThreadsGivesTheSameState) {
  // A wide folder of 300 folders, some with folders of their own; every seventh file differs,
  // every eleventh folder holds a file on the upper side only.
  std::vector<Node> upper, lower;
  std::uint32_t differing = 0, oneSided = 0;
  for (int k = 0; k < 300; ++k) {
    const std::string folder = "w/" + std::to_string(k);
    const bool differs = k % 7 == 0;
    upper.push_back(F(folder + "/f"));
    lower.push_back(F(folder + "/f", differs ? kBase + 60 : kBase));
    differing += differs;
    if (k % 11 == 0) {
      upper.push_back(F(folder + "/only"));
      ++oneSided;
    }
    if (k % 5 == 0) {
      upper.push_back(F(folder + "/a/b/g"));
      lower.push_back(F(folder + "/a/b/g"));
    }
  }
  Make(upper, lower);
  for (const unsigned threads : {1u, 2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    const FolderStep step = Run(Request(), FolderStepWork::Options{threads, false});
    EXPECT_EQ(step.State, StepState::DiffersInside);
    EXPECT_EQ(step.Differing, differing);
    EXPECT_EQ(step.OneSided, oneSided);
  }
}

}  // namespace
}  // namespace tandrel
