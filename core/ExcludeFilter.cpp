// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ExcludeFilter.h"

namespace tandrel {

// Settles whether an entry is left out by asking the name patterns first and Git second. A
// matching pattern ends the question even if it is a `!` one, so Git cannot overrule it.
// CountExcluded puts the entries of both lists through Rule and uses the result, when not
// negative, as an index into the per-pattern counts.
ExcludeFilter::ExcludeFilter(Platform& platform, const ExcludeSettings& settings,
                             const std::string& upperFolder, const std::string& lowerFolder)
    : patterns_(settings.Patterns) {
  if (!settings.Git) return;
  // A path shorter than a drive root such as `C:\` leaves its slot null, which Rule passes over.
  if (upperFolder.size() >= 3) git_[0] = platform.OpenGitIgnore(upperFolder);
  if (lowerFolder.size() >= 3) git_[1] = platform.OpenGitIgnore(lowerFolder);
}

int ExcludeFilter::Rule(std::string_view relative, bool folder) const {
  const int pattern = patterns_.LastMatch(relative, folder);
  if (pattern >= 0) return pattern;
  for (const std::shared_ptr<GitIgnore>& git : git_)
    if (git && git->IsIgnored(relative, folder)) return kGitRule;
  return kNoRule;
}

ExcludeCounts CountExcluded(const ExcludeFilter& rules, const ListItems& upper,
                            const ListItems& lower) {
  ExcludeCounts counts;
  counts.Patterns.resize(rules.Patterns().Count());
  for (const ListItems* items : {&upper, &lower})
    for (const TListItem& item : items->Items()) {
      const int rule = rules.Rule(item.Caption, item.Data == ekFolder);
      if (rule == ExcludeFilter::kGitRule)
        ++counts.Git;
      else if (rule >= 0)
        ++counts.Patterns[static_cast<std::size_t>(rule)];
    }
  return counts;
}

}  // namespace tandrel
