// SPDX-License-Identifier: GPL-3.0-or-later
// How a host file name is shown as a name of a drive path, and back. A backslash separates the
// components of a drive path, so a backslash in a host name is shown as U+F05C (a character of
// the private use area). A host name that holds U+F05C itself, or the escape U+F05D, shows that
// character after the escape U+F05D. Every host name thus has exactly one shown form, and the
// shown form leads back to that host name and no other.
#pragma once

#include <string>
#include <string_view>

namespace tandrel::posix {

inline constexpr std::string_view kBackslashStandIn = "\xEF\x81\x9C";  // U+F05C
inline constexpr std::string_view kStandInEscape = "\xEF\x81\x9D";     // U+F05D

// Appends the shown form of one host name (or component).
inline void AppendShownName(std::string& out, std::string_view host) {
  if (host.find('\\') == std::string_view::npos && host.find('\xEF') == std::string_view::npos) {
    out += host;
    return;
  }
  for (std::size_t i = 0; i < host.size();) {
    if (host[i] == '\\') {
      out += kBackslashStandIn;
      ++i;
    } else if (host.compare(i, 3, kBackslashStandIn) == 0 || host.compare(i, 3, kStandInEscape) == 0) {
      out += kStandInEscape;
      out.append(host, i, 3);
      i += 3;
    } else {
      out += host[i++];
    }
  }
}

// Appends the host form of one shown component.
inline void AppendHostName(std::string& out, std::string_view shown) {
  if (shown.find('\xEF') == std::string_view::npos) {
    out += shown;
    return;
  }
  for (std::size_t i = 0; i < shown.size();) {
    if (shown.compare(i, 3, kStandInEscape) == 0 &&
        (shown.compare(i + 3, 3, kBackslashStandIn) == 0 ||
         shown.compare(i + 3, 3, kStandInEscape) == 0)) {
      out.append(shown, i + 3, 3);
      i += 6;
    } else if (shown.compare(i, 3, kBackslashStandIn) == 0) {
      out += '\\';
      i += 3;
    } else {
      out += shown[i++];
    }
  }
}

}  // namespace tandrel::posix
