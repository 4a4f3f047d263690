// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/files/CopyFailureLog.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

namespace tandrel::posix {

// Tests names for characters that Windows refuses and sorts errno values into the few causes a
// user can be told; no state is kept, and a stat of the folder settles the errors that fit more
// than one cause.
bool HasWindowsForbiddenCharacter(const std::string& name) {
  // The cast keeps UTF-8 bytes from 0x80 up out of the control range; as signed chars they would
  // be negative, hence below 0x20.
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos)
      return true;
  return false;
}

CopyFailureCause CauseOfError(int error, const std::string& folder, bool nameOperation) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return CopyFailureCause::NoSpace;
    case EROFS:
      return CopyFailureCause::ReadOnlyFileSystem;
    case EILSEQ:
    case ENAMETOOLONG:
      return CopyFailureCause::NameRefused;
    case EINVAL:
      return nameOperation ? CopyFailureCause::NameRefused : CopyFailureCause::Unknown;
    case ENOTCONN:
    case ENODEV:
    case ENXIO:
    case ESHUTDOWN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
    case ECONNABORTED:
    case ECONNRESET:
    case ESTALE:
      return CopyFailureCause::DriveGone;
    case EIO:
    case ENOENT: {
      // A stick pulled out leaves its folder unreadable (or its mount gone altogether).
      struct stat st;
      // With no folder to look at, the drive counts as gone; a folder that still answers makes it
      // Unknown.
      return folder.empty() || ::stat(folder.c_str(), &st) != 0 ? CopyFailureCause::DriveGone
                                                                 : CopyFailureCause::Unknown;
    }
    default:
      return CopyFailureCause::Unknown;
  }
}

}  // namespace tandrel::posix
