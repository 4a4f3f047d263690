// SPDX-License-Identifier: GPL-3.0-or-later
// The picture list of a folder tree: 0 a closed folder, 1 an open folder, then one picture per
// drive, appended in drive order so that drive k's picture stands at index k + 2.
#pragma once

#include <cstddef>
#include <string>

namespace tandrel {

class TreeImageList {
 public:
  virtual ~TreeImageList() = default;
  virtual std::size_t Count() const = 0;
  // Appends the picture of the drive with the given root and drive type.
  virtual void AddDriveImage(const std::string& root, unsigned driveType) = 0;
};

}  // namespace tandrel
