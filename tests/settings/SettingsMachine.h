// SPDX-License-Identifier: GPL-3.0-or-later
// A machine of the in-memory platform whose settings key the tests fill, read and write.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "settings/Settings.h"
#include "tests/fake/FakePlatform.h"
#include "tests/settings/SettingsValues.h"

namespace tandrel::testing {

using Values = std::map<std::string, RegValue>;

// The given drives (by default a fixed C: alone) and the system folder C:\WINDOWS\SYSTEM.
struct SettingsMachine {
  explicit SettingsMachine(
      std::initializer_list<std::pair<char, unsigned>> drives = {{'C', DRIVE_FIXED}}) {
    for (const auto& [letter, type] : drives) fake.AddDrive(letter, type);
    fake.SetSystemDirectory("C:\\WINDOWS\\SYSTEM");
  }
  Values& Stored() { return fake.registry[kSettingsKey]; }
  LoadedSettings Load() { return LoadSettings(fake, DesignedPlacement(), registry); }

  FakePlatform fake;
  std::unique_ptr<TRegistry> registry;
};

// The window as a close sees it with a font and both folders at C:\, the rest as designed.
inline SettingsSnapshot PlainWindow() {
  SettingsSnapshot s;
  s.FontName = "Arial";
  s.Path1 = s.Path2 = "C:\\";
  return s;
}

}  // namespace tandrel::testing
