// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows attributes of a file where the driver shows them. ntfs-3g shows them in the
// extended attribute "system.ntfs_attrib_be" (four bytes, most significant first). The
// kernel's vfat turns the read-only attribute into permission bits without write access, so
// there the bits tell it already.
#pragma once

#include <cstdint>
#include <string>

namespace tandrel::posix {

inline constexpr std::uint32_t kWindowsReadOnly = 0x01;

enum class WindowsAttributesRead {
  Read,          // `attributes` holds them
  None,          // this file has none to show
  NotSupported,  // the file system shows none for any file
};

// Reads the attributes of the file at the host path, following a link.
WindowsAttributesRead ReadWindowsAttributes(const std::string& hostPath,
                                            std::uint32_t& attributes);

}  // namespace tandrel::posix
