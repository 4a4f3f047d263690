// SPDX-License-Identifier: GPL-3.0-or-later
// Locales for tests: one the machine lacks is made from the C library's sources (the locales
// package) into a folder of the test's own, which LOCPATH then names for the test's time.
#pragma once

#include <locale.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "HostFiles.h"

namespace tandrel::posixtest {

// LC_ALL set to `name` ("ja_JP.UTF-8", "ja_JP.eucJP", "C") until the end of the scope.
class ScopedLocale {
 public:
  explicit ScopedLocale(const std::string& name) {
    if (!Loads(name)) Make(name);
    available_ = Loads(name);
    all_.emplace("LC_ALL", name);
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  // False when the locale could not be had (no sources for it): the caller says so and skips.
  bool Available() const { return available_; }

 private:
  static bool Loads(const std::string& name) {
    locale_t probe = ::newlocale(LC_ALL_MASK, name.c_str(), locale_t{});
    if (probe) ::freelocale(probe);
    return probe != locale_t{};
  }

  void Make(const std::string& name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return;
    const std::string source = name.substr(0, dot);
    std::string charmap = name.substr(dot + 1);
    if (charmap == "eucJP") charmap = "EUC-JP";
    if (charmap == "utf8") charmap = "UTF-8";
    folder_ = std::make_unique<TempFolder>();
    const std::string command = "localedef -i '" + source + "' -f '" + charmap + "' '" +
                                *folder_ / name + "' >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(command.c_str());  // 1 for mere warnings
    path_.emplace("LOCPATH", folder_->Path());
  }

  std::unique_ptr<TempFolder> folder_;
  std::optional<ScopedEnv> path_;
  std::optional<ScopedEnv> all_;
  bool available_ = false;
};

}  // namespace tandrel::posixtest
