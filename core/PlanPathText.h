// SPDX-License-Identifier: GPL-3.0-or-later
// How the lines of `--plan` (and whatever else prints paths for scripts) write a path, so that
// no file name can forge a line or reach the terminal raw: one entry is always one line, and
// the line leads back to the exact bytes of every name.
//
// In a line, a byte is written `\#` and three octal digits (`\#012` for a line feed) when it is
// a control character (0x00-0x1F, 0x7F, and the two-byte characters U+0080-U+009F), part of a
// line or paragraph separator (U+2028, U+2029), a backslash inside a name (`\#134`), no part of
// a valid UTF-8 character, a `#` that begins a name (`\#043`), or a `>` that follows " -" in a
// name (`\#076`, so that " -> " between two paths is never part of a name). Every other
// backslash separates two names, as in the window's paths; a folder's path ends with one.
// Reading a line back: `\#ooo` is the byte ooo, any other backslash a separator.
#pragma once

#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace tandrel {

// Appends one name (a host name's own bytes) as a line writes it.
void AppendEscapedName(std::string& out, std::string_view name);

// A path in the program's form (names separated by backslashes, as PlanItem and drive paths
// keep them) as a line writes it: each name as the file system holds it, escaped.
std::string EscapedPlanPath(Platform& platform, std::string_view path);

// The same path as the file system names it, for entries ended by NUL bytes: the names' own
// bytes, unescaped, separated by '/' (a folder's path ends with one).
std::string RawPlanPath(Platform& platform, std::string_view path);

}  // namespace tandrel
