// SPDX-License-Identifier: GPL-3.0-or-later
// Picture lists of fixed image size, as the windows' designs use them: the tree lists
// (ImageList1, ImageList2: folders, then one picture per drive), the mark lists (ImageList3 at
// 16 pixels, ImageList4 at 32) and the tool bar's view-style list (ImageList5).
#pragma once

#include <QIcon>

#include <cstddef>
#include <string>
#include <vector>

#include "tree/TreeImageList.h"

namespace tandrel {

class QtImageList {
 public:
  explicit QtImageList(int imageSize) : size_(imageSize) {}
  int ImageSize() const { return size_; }
  std::size_t Count() const { return icons_.size(); }
  void Add(const QIcon& icon) { icons_.push_back(icon); }
  // The picture at `index`; a null icon for an index outside the list (such as -1).
  QIcon Icon(int index) const;

 private:
  int size_;
  std::vector<QIcon> icons_;
};

// The pictures of a folder tree: 0 a closed folder, 1 an open folder, then one picture per
// drive in the order the drives were added.
class QtTreeImageList : public TreeImageList {
 public:
  QtTreeImageList();
  std::size_t Count() const override { return images_.Count(); }
  // The icon theme's picture for the drive type when the desktop has one, our own otherwise.
  void AddDriveImage(const std::string& root, unsigned driveType) override;
  QIcon Icon(int index) const { return images_.Icon(index); }
  const QtImageList& Images() const { return images_; }

 private:
  QtImageList images_{16};
};

// The icon of a drive type: from the desktop's icon theme, or our own drawing.
QIcon DriveIcon(unsigned driveType);

// The mark pictures 0..4 at the given image size (16 or 32).
QtImageList MarkImageList(int imageSize);

// The view-style drawings: 0 small icons, 1 large icons, 2 list, 3 details, and 4..7 again.
QtImageList ViewStyleImageList();

}  // namespace tandrel
