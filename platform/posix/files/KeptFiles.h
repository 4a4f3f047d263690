// SPDX-License-Identifier: GPL-3.0-or-later
// Files of the program's own that may be symbolic links or may hold something that is not
// ours: where a link leads, and keeping a file that is not ours under another name beside it.
#pragma once

#include <string>

namespace tandrel::posix {

// Follows symbolic links from `path` to the name that is no link (which need not exist); the
// folders on the way are resolved only when a link was followed, so messages name the real
// place. Returns false with errno set when a link cannot be read or the links go round.
bool FollowLinks(const std::string& path, std::string& target);

// Renames the regular file `file` to "<file>.bad-<date>-<time>" beside itself (a number is
// added when that name is taken), never replacing another file. Returns the new name, or an
// empty text with errno set when it could not be renamed.
std::string KeepAside(const std::string& file);

}  // namespace tandrel::posix
