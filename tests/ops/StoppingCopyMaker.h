// SPDX-License-Identifier: GPL-3.0-or-later
// A maker of copies that watches the copy as the window does and stops it at a given report,
// as a user's Cancel would.
#pragma once

#include "ops/CopyCommand.h"

namespace tandrel::opstest {

class StoppingCopyMaker : public CopyMaker {
 public:
  // Stops at the report `stopAt` (1 the first); 0 never stops.
  explicit StoppingCopyMaker(int stopAt) : stopAt_(stopAt) {}

  MadeCopy Make(Platform& platform, const std::string& source,
                const std::string& target) override {
    bool stopped = false;
    auto copy = platform.PrepareCopy(source, target, [&](std::uint64_t, std::uint64_t) {
      ++reports;
      stopped = stopped || reports == stopAt_;
      return !stopped;
    });
    return MadeCopy{std::move(copy), stopped};
  }

  int reports = 0;

 private:
  int stopAt_;
};

}  // namespace tandrel::opstest
