// SPDX-License-Identifier: GPL-3.0-or-later
// For the platform tests that run in several locales: whether a locale could be had. When it
// could not, the test fails with the likely cause and goes on with its other locales.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/Locales.h"

namespace tandrel::posixtest {

inline bool Usable(const ScopedLocale& locale, const std::string& name) {
  if (locale.Available()) return true;
  ADD_FAILURE() << name << " cannot be made here (is the locales package installed?)";
  return false;
}

}  // namespace tandrel::posixtest
