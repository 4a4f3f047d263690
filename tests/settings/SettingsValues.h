// SPDX-License-Identifier: GPL-3.0-or-later
// Stored values as the settings key holds them, spelled out byte by byte.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/regfile/Registry.h"
#include "settings/Settings.h"

namespace tandrel::testing {

inline std::string Bytes(std::initializer_list<unsigned> bytes) {
  std::string out;
  for (unsigned b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

inline RegValue Sz(const std::string& text) { return RegValue{REG_SZ, text}; }
inline RegValue ExpandSz(const std::string& text) { return RegValue{REG_EXPAND_SZ, text}; }
inline RegValue Binary(const std::string& data) { return RegValue{REG_BINARY, data}; }
inline RegValue Dword(std::uint32_t v) {
  return RegValue{REG_DWORD, Bytes({v & 0xFFu, (v >> 8) & 0xFFu, (v >> 16) & 0xFFu, v >> 24})};
}

// 10.9, 11.0 and 9.0 as little-endian IEEE doubles.
inline const std::string kDouble10_9 = Bytes({0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x25, 0x40});
inline const std::string kDouble11 = Bytes({0, 0, 0, 0, 0, 0, 0x26, 0x40});
inline const std::string kDouble9 = Bytes({0, 0, 0, 0, 0, 0, 0x22, 0x40});

// A placement record: length, flags, showCmd, min x/y, max x/y, normal left/top/right/bottom.
inline std::string Record(std::initializer_list<std::uint32_t> fields) {
  std::string out;
  for (std::uint32_t v : fields)
    out += Bytes({v & 0xFFu, (v >> 8) & 0xFFu, (v >> 16) & 0xFFu, v >> 24});
  return out;
}

// The placement the window has before the settings are applied (its design).
inline WindowPlacement DesignedPlacement() {
  WindowPlacement p;
  p.length = 44;
  p.flags = 0;
  p.showCmd = SW_SHOWNORMAL;
  p.minX = p.minY = p.maxX = p.maxY = -1;
  p.left = 0;
  p.top = -1;
  p.right = 588;
  p.bottom = 388;
  return p;
}

inline const char* const kWriteOrder[] = {"WndPlace", "Height1",  "Width1", "Width2",
                                          "FontSize", "FontName", "Path1",  "Path2"};

}  // namespace tandrel::testing
