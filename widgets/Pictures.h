// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own pictures, drawn with QPainter: folders, the marks of the file lists, the
// view-style drawings of the tool bar, the handshake program icon and drive pictures. Every
// picture is drawn from its shapes at the size asked for, so it stays sharp at any device
// pixel ratio. Pictures designed at 16 pixels are drawn on a 16-unit grid; the marks and the
// handshake also have a drawing of their own for 32 pixels and above.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace tandrel {

enum class Picture {
  ClosedFolder,
  OpenFolder,
  MarkFolder,      // mark 0: a yellow folder
  MarkSame,        // mark 1: a blue smiling face
  MarkNewer,       // mark 2: a red frowning face
  MarkNoNamesake,  // mark 3: a grey face behind bars
  MarkOlder,       // mark 4: a red laughing face
  ViewSmallIcons,
  ViewLargeIcons,
  ViewList,
  ViewDetails,
  Handshake,
  DriveFixed,
  DriveRemovable,
  DriveRemote,
  DriveCdRom,
  DriveRamDisk,
  DriveUnknown,
};

// Draws `picture` into the square `box` (logical coordinates of the painter). The drawing is
// chosen by the box's logical size, so a 16-pixel box on a screen of ratio 2 gets the 16-pixel
// drawing at twice the resolution, its lines still on whole device pixels.
void DrawPicture(QPainter& painter, Picture picture, const QRectF& box);

// The picture as a pixmap of `logicalSize` pixels at `devicePixelRatio`.
QPixmap RenderPicture(Picture picture, int logicalSize, qreal devicePixelRatio = 1.0);

// The picture as an icon that draws itself at every size and ratio it is asked for.
QIcon PictureIcon(Picture picture);
// The picture of a mark (0..4); a null icon for any other number.
QIcon MarkIcon(int mark);
// The drawn picture of a drive type (DRIVE_* of the platform).
Picture DrivePicture(unsigned driveType);

// The picture an icon made by PictureIcon() shows, or -1 for any other icon.
int PictureOf(const QIcon& icon);

}  // namespace tandrel
