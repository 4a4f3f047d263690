// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ImageLists.h"

#include "widgets/Pictures.h"
#include "platform/Platform.h"

namespace tandrel {

// Holds the icons that trees, marks and view styles pick by number. The lists are filled in a
// fixed order, and that order is what the numbers mean, so an icon added in between shifts those
// after it. Drive icons try the desktop's theme before the built-in drawing.
QIcon QtImageList::Icon(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= icons_.size()) return QIcon();
  return icons_[static_cast<std::size_t>(index)];
}

QtTreeImageList::QtTreeImageList() {
  images_.Add(PictureIcon(Picture::ClosedFolder));
  images_.Add(PictureIcon(Picture::OpenFolder));
}

void QtTreeImageList::AddDriveImage(const std::string&, unsigned driveType) {
  // The root is not used: two drives of one type each get an entry, with the same icon. The first
  // drive added gets number 2, after the two folders.
  images_.Add(DriveIcon(driveType));
}

QIcon DriveIcon(unsigned driveType) {
  const char* themeName = nullptr;
  switch (driveType) {
    case DRIVE_FIXED: themeName = "drive-harddisk"; break;
    case DRIVE_REMOVABLE: themeName = "drive-removable-media"; break;
    case DRIVE_REMOTE: themeName = "folder-remote"; break;
    case DRIVE_CDROM: themeName = "drive-optical"; break;
    case DRIVE_RAMDISK: themeName = "media-flash"; break;
    default: break;
  }
  // An unlisted type has no theme name and goes straight to the built-in drawing, as does a name
  // the theme lacks.
  if (themeName && QIcon::hasThemeIcon(QLatin1String(themeName)))
    return QIcon::fromTheme(QLatin1String(themeName));
  return PictureIcon(DrivePicture(driveType));
}

QtImageList MarkImageList(int imageSize) {
  QtImageList list(imageSize);
  for (int mark = 0; mark <= 4; ++mark) list.Add(MarkIcon(mark));
  return list;
}

QtImageList ViewStyleImageList() {
  QtImageList list(16);
  for (int round = 0; round < 2; ++round) {
    list.Add(PictureIcon(Picture::ViewSmallIcons));
    list.Add(PictureIcon(Picture::ViewLargeIcons));
    list.Add(PictureIcon(Picture::ViewList));
    list.Add(PictureIcon(Picture::ViewDetails));
  }
  return list;
}

}  // namespace tandrel
