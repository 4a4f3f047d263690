// SPDX-License-Identifier: GPL-3.0-or-later
// The entry that a name reaches in a folder whose file system folds case: the name may be
// spelt otherwise than the entry it reaches (Ä.txt reaches ä.txt on a stick).
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/Platform.h"

namespace tandrel::posix {

// The name under which the folder `dirFd` holds the file that `name` reached (`reached`, as
// lstat saw it): `name` itself when the folder holds that very name; else the one entry whose
// folding by `folding` equals the name's, or failing that the one entry that is the very same
// file. `name` itself when no single entry answers.
std::string StoredNameIn(int dirFd, const std::string& name, const struct stat& reached,
                         NameFolding folding);

}  // namespace tandrel::posix
