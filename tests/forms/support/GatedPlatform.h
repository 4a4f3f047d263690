// SPDX-License-Identifier: GPL-3.0-or-later
// This machine's platform, except that each copy holds still after its first piece until the
// test lets it go on: a copy or a run is then surely still going when its progress window shows.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/posix/PosixPlatform.h"

namespace tandrel::test {

class GatedPlatform : public PosixPlatform {
 public:
  using PosixPlatform::PosixPlatform;

  std::unique_ptr<PreparedCopy> PrepareCopy(const std::string& source, const std::string& target,
                                            const CopyProgress& progress) override {
    bool first = true;
    return PosixPlatform::PrepareCopy(
        source, target, [&](std::uint64_t done, std::uint64_t total) {
          if (first) {
            first = false;
            std::unique_lock<std::mutex> lock(mutex_);
            // Never for good: a test that fails to open the gate still ends.
            opened_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
          }
          return !progress || progress(done, total);
        });
  }

  // Lets every held copy go on.
  void Open() {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace tandrel::test
