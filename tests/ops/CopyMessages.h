// SPDX-License-Identifier: GPL-3.0-or-later
// Messages of failed copies as the user reads them.
#pragma once

#include <string>

#include "ops/CopyCommand.h"

namespace tandrel {

// A copy refused because the file to be replaced may not be written.
inline const std::string kReadOnlyTargetMessage =
    std::string(kCopyFailedMessage) + "\nコピー先のファイルは書き込みが許されていません．";

}  // namespace tandrel
