// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/files/WindowsAttributes.h"

#include <sys/xattr.h>

#include <cerrno>

namespace tandrel::posix {

WindowsAttributesRead ReadWindowsAttributes(const std::string& hostPath,
                                            std::uint32_t& attributes) {
  unsigned char bytes[4];
  const ssize_t n = ::getxattr(hostPath.c_str(), "system.ntfs_attrib_be", bytes, sizeof bytes);
  if (n == 4) {
    // Most significant byte first: 00 00 00 21 gives 0x21, which has the kWindowsReadOnly bit set.
    attributes = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                 std::uint32_t{bytes[2]} << 8 | bytes[3];
    return WindowsAttributesRead::Read;
  }
  // Only these two errors speak for the whole file system; another error, or a value shorter than
  // four bytes, counts as None and leaves `attributes` untouched.
  if (n < 0 && (errno == ENOTSUP || errno == ENOSYS)) return WindowsAttributesRead::NotSupported;
  return WindowsAttributesRead::None;
}

}  // namespace tandrel::posix
