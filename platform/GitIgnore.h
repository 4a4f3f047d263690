// SPDX-License-Identifier: GPL-3.0-or-later
// What Git ignores below one folder of a Git work tree, by Git's own rules: every .gitignore
// on the way down (nested files, negation, folder patterns), .git/info/exclude, the user's
// excludes file, and the .git folder itself.
#pragma once

#include <string_view>

namespace tandrel {

class GitIgnore {
 public:
  virtual ~GitIgnore() = default;
  // Whether Git ignores the entry at `relative` below the folder the rules were opened for
  // (components separated by backslashes, as below a drive path). May be asked from several
  // threads at once.
  virtual bool IsIgnored(std::string_view relative, bool folder) = 0;
};

}  // namespace tandrel
