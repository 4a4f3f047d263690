// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PlanPathText.h"

namespace tandrel {

namespace {

bool Continuation(std::string_view text, std::size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// The length of the valid UTF-8 character at `i` (no overlong form, no surrogate, nothing past
// U+10FFFF), 0 where none begins.
std::size_t CharacterLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return 1;
  const auto second = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
  std::size_t length = 0;
  bool secondFits = false;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    secondFits = true;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    secondFits = lead == 0xE0 ? second >= 0xA0 : lead == 0xED ? second <= 0x9F : true;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    secondFits = lead == 0xF0 ? second >= 0x90 : lead == 0xF4 ? second <= 0x8F : true;
  }
  if (length == 0 || !secondFits) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if (!Continuation(text, i + k)) return 0;
  return length;
}

void AppendEscapedByte(std::string& out, unsigned char byte) {
  out += '\\';
  out += '#';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// Whether a character of two or more bytes is written escaped: the C1 controls, which
// terminals act on, and the separators that some programs take for the end of a line.
bool EscapedCharacter(std::string_view text, std::size_t i, std::size_t length) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  const auto b1 = static_cast<unsigned char>(text[i + 1]);
  if (length == 2) return b0 == 0xC2 && b1 <= 0x9F;  // U+0080-U+009F
  if (length == 3) {
    const auto b2 = static_cast<unsigned char>(text[i + 2]);
    return b0 == 0xE2 && b1 == 0x80 && (b2 == 0xA8 || b2 == 0xA9);  // U+2028, U+2029
  }
  return false;
}

// Calls `name` for each name of a path in the program's form, the last one empty for a path
// that ends with a backslash.
template <typename Each>
void ForEachName(std::string_view path, Each each) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = path.find('\\', start);
    if (cut == std::string_view::npos) {
      each(path.substr(start), true);
      return;
    }
    each(path.substr(start, cut - start), false);
    start = cut + 1;
  }
}

}  // namespace

void AppendEscapedName(std::string& out, std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    const std::size_t length = CharacterLength(name, i);
    if (length == 0) {
      AppendEscapedByte(out, c);
      ++i;
      continue;
    }
    if (length == 1) {
      const bool escaped = c < 0x20 || c == 0x7F || c == '\\' || (c == '#' && i == 0) ||
                           (c == '>' && i >= 2 && name[i - 1] == '-' && name[i - 2] == ' ');
      if (escaped)
        AppendEscapedByte(out, c);
      else
        out += static_cast<char>(c);
    } else if (EscapedCharacter(name, i, length)) {
      for (std::size_t k = 0; k < length; ++k)
        AppendEscapedByte(out, static_cast<unsigned char>(name[i + k]));
    } else {
      out.append(name, i, length);
    }
    i += length;
  }
}

std::string EscapedPlanPath(Platform& platform, std::string_view path) {
  std::string out;
  out.reserve(path.size());
  ForEachName(path, [&](std::string_view name, bool last) {
    AppendEscapedName(out, platform.HostName(name));
    if (!last) out += '\\';
  });
  return out;
}

std::string RawPlanPath(Platform& platform, std::string_view path) {
  std::string out;
  out.reserve(path.size());
  ForEachName(path, [&](std::string_view name, bool last) {
    out += platform.HostName(name);
    if (!last) out += '/';
  });
  return out;
}

}  // namespace tandrel
