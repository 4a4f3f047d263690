// SPDX-License-Identifier: GPL-3.0-or-later
// What the user never keeps in step: name patterns that leave entries out of the folder states
// and the plan of a pair (never out of the lists and their marks), and whether what Git ignores
// is left out as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

struct ExcludeSettings {
  std::vector<std::string> Patterns;  // in the user's order; the last that matches decides
  bool Git = false;                   // also leave out what Git ignores
  bool operator==(const ExcludeSettings&) const = default;
};

// The patterns of a text that separates them with ';' (as the settings keep them): blanks at
// either end of each are dropped, and so are empty ones.
std::vector<std::string> SplitPatterns(std::string_view text);
std::string JoinPatterns(const std::vector<std::string>& patterns);

// The name patterns, ready to match. Each pattern is a shell glob (`*` any run of characters,
// `?` one character, `[...]` one byte of a set, `[!...]` one byte not in it), compared as the
// marking compares names: the letters a to z taken as A to Z, every other byte as it is.
// - A pattern ending with a backslash matches folders only (`.git\`).
// - A pattern with a backslash inside matches the path below the pair's folders, component by
//   component (`docs\build\`; `*` and `?` never match a backslash, `**` matches any number of
//   folders); any other pattern matches an entry's name at any depth.
// - A leading `!` takes an entry back in that an earlier pattern left out.
// Entries inside a folder that is left out are left out with it.
class ExcludePatterns {
 public:
  ExcludePatterns() = default;
  explicit ExcludePatterns(const std::vector<std::string>& patterns);

  bool Empty() const { return patterns_.empty(); }
  // The patterns keep the positions of the list they were made from.
  std::size_t Count() const { return patterns_.size(); }

  // The position of the last pattern that matches the entry at `relative` (its path below the
  // pair's folders, components separated by backslashes, the entry's name last), or -1.
  int LastMatch(std::string_view relative, bool folder) const;
  // Whether the entry is left out: the last pattern that matches it is not a `!` one.
  bool Excludes(std::string_view relative, bool folder) const {
    const int k = LastMatch(relative, folder);
    return k >= 0 && !patterns_[static_cast<std::size_t>(k)].negated;
  }
  // Whether pattern `k` takes entries back in.
  bool TakesBack(std::size_t k) const { return patterns_[k].negated; }

 private:
  struct Pattern {
    std::string glob;  // upper-cased, without its `!`, trailing and leading backslashes
    bool negated = false;
    bool foldersOnly = false;
    bool path = false;  // matched against the whole relative path
    bool never = false;  // a pattern of nothing ("!", "\\")
    // The commonest globs, matched without the general matcher: a name, "*" + an ending, or a
    // beginning + "*" (`fixed` holds the name, ending or beginning).
    enum class Shape : std::uint8_t { Glob, Name, Ending, Beginning } shape = Shape::Glob;
    std::string fixed;
    std::vector<std::string> components;  // of a path pattern
  };
  static bool NameMatches(const Pattern& pattern, std::string_view name);

  std::vector<Pattern> patterns_;
};

// Whether `name` matches the glob `pattern` (both compared with a-z taken as A-Z); `*` and `?`
// never match a backslash.
bool GlobMatches(std::string_view pattern, std::string_view name);

}  // namespace tandrel
