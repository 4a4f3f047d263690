// SPDX-License-Identifier: GPL-3.0-or-later
// Why the newest copy failed, kept for the thread that reports it (a copy may be made on a
// thread of its own), and the cause of an error number in the user's terms.
#pragma once

#include <mutex>
#include <string>

#include "platform/Platform.h"

namespace tandrel::posix {

class CopyFailureLog {
 public:
  void Set(const CopyFailure& failure) {
    OfThisThread() = failure;
    std::lock_guard lock(mutex_);
    failure_ = failure;
  }
  CopyFailure Get() const {
    std::lock_guard lock(mutex_);
    return failure_;
  }
  // The newest failure set on the calling thread (by any log).
  static CopyFailure& OfThisThread() {
    thread_local CopyFailure failure;
    return failure;
  }

 private:
  mutable std::mutex mutex_;
  CopyFailure failure_;
};

// The cause of a failed file operation by its error number. `folder` is a host folder of the
// drive concerned: an input/output error there counts as a drive gone when the folder itself
// can no longer be looked at. `nameOperation` tells that the call made or renamed a name, where
// "invalid argument" means that the file system refuses the name.
CopyFailureCause CauseOfError(int error, const std::string& folder, bool nameOperation);

// Whether a name holds a character that Windows file systems do not take in a name (control
// characters and " * / : < > ? \ |).
bool HasWindowsForbiddenCharacter(const std::string& name);

}  // namespace tandrel::posix
