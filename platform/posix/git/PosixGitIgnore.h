// SPDX-License-Identifier: GPL-3.0-or-later
// Git's ignore rules for a host folder, asked of libgit2. libgit2 (1.5 to at least 1.9) differs
// from Git in one known way: a `!` rule in a nested .gitignore does not take back what a
// .gitignore further up leaves out (a `!` in the same file does).
#pragma once

#include <memory>
#include <string>

#include "platform/GitIgnore.h"

namespace tandrel::posix {

// The rules below the host folder `hostFolder` (absolute): those of the work tree that holds
// it, if any, and below each of its folders that is the top of a work tree, that work tree's.
// Nothing is ignored where no work tree is (also inside a .git folder or a bare repository).
std::unique_ptr<GitIgnore> OpenGitIgnoreAt(const std::string& hostFolder);

}  // namespace tandrel::posix
