// SPDX-License-Identifier: GPL-3.0-or-later
// A folder state claims no more than was read: links to folders below a pair are not followed
// and make the pair not known (with their count), folders past the depth limit make it too deep
// (with the level), a folder that cannot be read makes it unreadable. On real folders, run as a
// user without the power to read past permissions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/FolderStepWork.h"
#include "tests/core/FolderPairTrees.h"

namespace tandrel {
namespace {

using namespace steptest;

class FolderStepLimitsTest : public FolderPairTest {};

// The state in one line, so that a failing row shows all of it.
std::string Describe(const FolderStep& step) {
  static const char* const names[] = {"none",       "reading", "in step",
                                      "differs",    "only here", "unreadable",
                                      "links not followed", "too deep"};
  return std::string(names[static_cast<int>(step.State)]) +
         ", differing " + std::to_string(step.Differing) +
         ", one-sided " + std::to_string(step.OneSided) +
         ", links " + std::to_string(step.LinksNotFollowed) +
         ", too deep from level " + std::to_string(step.TooDeepLevel) +
         ", unreadable '" + step.Unreadable + "'";
}

FolderStep Expected(StepState state, std::uint32_t differing, std::uint32_t oneSided,
                    std::uint32_t links, std::uint32_t tooDeepLevel,
                    std::string unreadable = {}) {
  FolderStep step;
  step.State = state;
  step.Differing = differing;
  step.OneSided = oneSided;
  step.LinksNotFollowed = links;
  step.TooDeepLevel = tooDeepLevel;
  step.Unreadable = std::move(unreadable);
  return step;
}

// A chain of `levels` folders below the pair, a file at the bottom with `seconds`.
std::vector<Node> Chain(unsigned levels, std::int64_t seconds = kBase) {
  std::vector<Node> nodes;
  std::string path;
  for (unsigned k = 0; k < levels; ++k) {
    path += (k ? "/d" : "d");
    nodes.push_back(D(path));
  }
  nodes.push_back(F(path + "/f", seconds));
  return nodes;
}

std::vector<Node> Join(std::vector<Node> nodes, const std::vector<Node>& more) {
  nodes.insert(nodes.end(), more.begin(), more.end());
  return nodes;
}

struct LimitCase {
  const char* name;
  std::vector<Node> upper;        // below u/T
  std::vector<Node> lower;        // below l/T
  std::vector<Node> upperBeside;  // below u/behind, where links may point
  std::vector<Node> lowerBeside;  // below l/behind
  const char* shut;               // a folder (below the root) no one may read, or null
  FolderStep expected;
};

TEST_F(FolderStepLimitsTest, AStateNamesWhatWasNotRead) {
  const unsigned limit = Request().MaxDepth;
  ASSERT_EQ(limit, 64u);
  const std::vector<Node> newer{F("f.txt", kBase + 4 * 365 * 86400)};
  const std::vector<Node> older{F("f.txt", kBase)};
  const std::vector<LimitCase> cases{
      {"a linked folder below the pair on each side, other files behind the links",
       {D("lk"), L("lk/data", "../../behind")}, {D("lk"), L("lk/data", "../../behind")},
       older, newer, nullptr, Expected(StepState::LinksNotFollowed, 0, 0, 1, 0)},
      {"the same files behind the links are not known either",
       {L("data", "../behind"), L("more", "../behind")},
       {L("data", "../behind"), L("more", "../behind")}, older, older, nullptr,
       Expected(StepState::LinksNotFollowed, 0, 0, 2, 0)},
      {"a link opposite a real folder", {L("data", "../behind")}, {D("data"), F("data/f.txt")},
       older, {}, nullptr, Expected(StepState::LinksNotFollowed, 0, 0, 1, 0)},
      {"a known difference beside a link", {F("a", kBase), L("data", "../behind")},
       {F("a", kBase + 60), L("data", "../behind")}, older, newer, nullptr,
       Expected(StepState::DiffersInside, 1, 0, 1, 0)},
      {"exactly the depth limit is read to the bottom", Chain(limit), Chain(limit), {}, {},
       nullptr, Expected(StepState::InStep, 0, 0, 0, 0)},
      {"a file differing at the depth limit is found", Chain(limit), Chain(limit, kBase + 60),
       {}, {}, nullptr, Expected(StepState::DiffersInside, 1, 0, 0, 0)},
      {"one level past the limit is too deep, however readable", Chain(limit + 1),
       Chain(limit + 1), {}, {}, nullptr, Expected(StepState::TooDeep, 0, 0, 0, limit + 1)},
      {"too deep and links both named", Join(Chain(limit + 1), {L("data", "../behind")}),
       Join(Chain(limit + 1), {L("data", "../behind")}), older, older, nullptr,
       Expected(StepState::TooDeep, 0, 0, 1, limit + 1)},
      {"an unreadable folder is still unreadable", {D("open"), D("open/shut"), F("open/shut/g")},
       {D("open"), D("open/shut"), F("open/shut/g")}, {}, {}, "l/T/open/shut",
       Expected(StepState::Unreadable, 0, 0, 0, 0, "C:\\l\\T\\open\\shut\\")},
      {"an unreadable folder beside a link", {D("shut"), L("data", "../behind")},
       {D("shut"), L("data", "../behind")}, older, older, "u/T/shut",
       Expected(StepState::Unreadable, 0, 0, 1, 0, "C:\\u\\T\\shut\\")},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    posixtest::RemoveTree(Host("u"));
    posixtest::RemoveTree(Host("l"));
    Make(c.upper, c.lower);
    Build(Host("u/behind"), c.upperBeside);
    Build(Host("l/behind"), c.lowerBeside);
    if (c.shut) ::chmod(Host(c.shut).c_str(), 0);
    posixtest::GiveToUnprivilegedUser(root_.Path());
    // Unprivileged, so that a permission stops the read as it would for any user.
    const std::string outcome =
        posixtest::RunUnprivileged([&] { return Describe(Run(Request())); });
    if (c.shut) ::chmod(Host(c.shut).c_str(), 0755);
    EXPECT_EQ(outcome, Describe(c.expected));
  }
}

}  // namespace
}  // namespace tandrel
