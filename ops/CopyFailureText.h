// SPDX-License-Identifier: GPL-3.0-or-later
// The message of a failed copy: the fixed first line, and a second line with the cause in the
// user's words where the platform knows it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace tandrel {

// A size for the user: "512 バイト", "1.5 KB", "12.0 MB", "3.25 GB" (units of 1024).
std::string ByteCountText(std::uint64_t bytes);

// "コピーに失敗しました．", followed by a line with the cause when it is known.
std::string CopyFailedText(const CopyFailure& failure);

}  // namespace tandrel
