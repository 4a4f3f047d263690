// SPDX-License-Identifier: GPL-3.0-or-later
// What is left out below one pair of folders: the user's name patterns and, when asked, what
// Git ignores in either folder's work tree. An entry is left out when the patterns leave it
// out, or (where no pattern decides) when Git ignores its path below either folder, so a pair
// of namesakes is left out or kept as a whole. Safe to ask from several threads at once.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/ExcludePatterns.h"
#include "core/ListItems.h"
#include "platform/Platform.h"

namespace tandrel {

class ExcludeFilter {
 public:
  // What left an entry out (or took it back in): a pattern's position, Git, or nothing.
  static constexpr int kNoRule = -1;
  static constexpr int kGitRule = -2;

  ExcludeFilter() = default;  // leaves nothing out
  // The rules for the pair of `upperFolder` and `lowerFolder` (drive paths ending with a
  // backslash; either may be empty).
  ExcludeFilter(Platform& platform, const ExcludeSettings& settings,
                const std::string& upperFolder, const std::string& lowerFolder);

  // Whether anything can be left out at all.
  bool Active() const { return !patterns_.Empty() || Git(); }
  bool Git() const { return git_[0] || git_[1]; }

  // What decides about the entry at `relative` below the pair's folders (components separated
  // by backslashes, the entry's name last): the last pattern that matches it, or else Git where
  // Git ignores it (or a folder it lies in), or nothing. The patterns look at the entry itself
  // only: a folder they leave out is not looked into.
  int Rule(std::string_view relative, bool folder) const;
  // Whether that entry is left out.
  bool Excludes(std::string_view relative, bool folder) const {
    return Tallied(Decides(Rule(relative, folder)), relative);
  }
  // Whether the patterns alone leave it out (no question to Git).
  bool PatternsExclude(std::string_view relative, bool folder) const {
    return Tallied(Decides(patterns_.LastMatch(relative, folder)), relative);
  }

  // From now on, remembers each entry it is asked about and leaves out (by its path, once),
  // for a count of what a piece of work left out; this filter and its copies share the tally.
  void TallyLeftOut() { tally_ = std::make_shared<Tally>(); }
  // How many different entries were left out since TallyLeftOut (0 without it).
  std::size_t LeftOut() const {
    if (!tally_) return 0;
    const std::lock_guard<std::mutex> lock(tally_->mutex);
    return tally_->paths.size();
  }

  const ExcludePatterns& Patterns() const { return patterns_; }

 private:
  bool Decides(int rule) const {
    return rule == kGitRule ||
           (rule >= 0 && !patterns_.TakesBack(static_cast<std::size_t>(rule)));
  }

  struct Tally {
    std::mutex mutex;
    std::set<std::string, std::less<>> paths;
  };
  bool Tallied(bool out, std::string_view relative) const {
    if (out && tally_) {
      const std::lock_guard<std::mutex> lock(tally_->mutex);
      if (tally_->paths.find(relative) == tally_->paths.end()) tally_->paths.emplace(relative);
    }
    return out;
  }

  ExcludePatterns patterns_;
  std::shared_ptr<GitIgnore> git_[2];
  std::shared_ptr<Tally> tally_;
};

// How many entries of the two lists each rule decides about: per pattern (left out, or taken
// back in by a `!` pattern) and for Git (left out).
struct ExcludeCounts {
  std::vector<std::size_t> Patterns;
  std::size_t Git = 0;
  bool operator==(const ExcludeCounts&) const = default;
};
ExcludeCounts CountExcluded(const ExcludeFilter& rules, const ListItems& upper,
                            const ListItems& lower);

}  // namespace tandrel
