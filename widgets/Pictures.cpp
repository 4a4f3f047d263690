// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/Platform.h"
#include "widgets/PaintedIconEngine.h"

namespace tandrel {

namespace {

// Draws the program's pictures as vector shapes on a grid of 16 or 32 units, so the same strokes
// serve any size. DrawPicture is the way in: it saves the painter, maps the grid onto the target
// box, picks the drawing function and restores the painter. The drawing functions leave pen and
// brush changed and rely on that. Icons get there through PictureEngine, plain pixmaps through
// RenderPicture. An icon's name is this prefix and the picture's number, which PictureOf reads
// back, so both must use the same prefix.
const QString kIconNamePrefix = QStringLiteral("tandrel-picture-");

// Sets up the painter so that one unit is one pixel of a picture designed `grid` pixels wide.
void UseGrid(QPainter& p, const QRectF& box, int grid) {
  // The move comes before the scaling, so the box's corner counts in the caller's units. With a
  // 32-wide box at (10, 20) and a grid of 16, grid point (1, 1) lands on (12, 22).
  p.translate(box.topLeft());
  p.scale(box.width() / grid, box.height() / grid);
  p.setRenderHint(QPainter::Antialiasing, true);
}

// The width is in grid units and grows with the picture. A one-unit stroke reaches half a unit to
// each side, so the outlines run on half coordinates: a line at y 6.5 fills the row from 6 to 7
// and stays crisp at 16 pixels. Flat caps end a line exactly at its end points.
QPen Pen(const QColor& color, qreal width = 1.0) {
  QPen pen(color, width);
  pen.setJoinStyle(Qt::MiterJoin);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

// --- folders (16-pixel grid) ---------------------------------------------------------------

const QColor kFolderFill(0xF6, 0xCF, 0x57);
const QColor kFolderBack(0xE0, 0xAE, 0x32);
// Used twice: for the front of the open folder and for the highlight along the closed one.
const QColor kFolderFront(0xFC, 0xE3, 0x8A);
const QColor kFolderLine(0x9A, 0x6A, 0x10);

void DrawClosedFolder(QPainter& p) {
  const QPolygonF back{{1.5, 13.5}, {1.5, 3.5}, {2.5, 2.5}, {6.5, 2.5}, {7.5, 3.5},
                       {14.5, 3.5}, {14.5, 13.5}};
  p.setPen(Pen(kFolderLine));
  p.setBrush(kFolderBack);
  p.drawPolygon(back);
  // The outline pen is still set, so the front gets the same border. It covers the back from y 5.5
  // down and leaves the tab and a strip above it showing.
  p.setBrush(kFolderFill);
  p.drawRect(QRectF(1.5, 5.5, 13, 8));
  p.setPen(Pen(kFolderFront));
  p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
}

void DrawOpenFolder(QPainter& p) {
  const QPolygonF back{{1.5, 13.5}, {1.5, 3.5}, {2.5, 2.5}, {6.5, 2.5},
                       {7.5, 3.5}, {12.5, 3.5}, {12.5, 7.5}};
  p.setPen(Pen(kFolderLine));
  p.setBrush(kFolderBack);
  p.drawPolygon(back);
  // The back closes with a slanted edge from (12.5, 7.5) to (1.5, 13.5). The front hides that
  // edge, so it has to be drawn second.
  const QPolygonF front{{1.5, 13.5}, {4.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}};
  p.setBrush(kFolderFront);
  p.drawPolygon(front);
}

// --- mark faces ----------------------------------------------------------------------------

struct FaceColors {
  // The initialisers below depend on this order. Only the large disc uses `light`, as the inner
  // colour of its shading.
  QColor fill, light, line;
};

const FaceColors kBlueFace{QColor(0x3B, 0x7D, 0xDD), QColor(0x9C, 0xC8, 0xFF), QColor(0x17, 0x3F, 0x86)};
// Shared by the frowning and the laughing face, which differ only in their features; a change here
// recolours both.
const FaceColors kRedFace{QColor(0xE2, 0x3B, 0x32), QColor(0xFF, 0xA8, 0x9C), QColor(0x86, 0x17, 0x12)};
const FaceColors kGreyFace{QColor(0xA4, 0xA4, 0xA4), QColor(0xE2, 0xE2, 0xE2), QColor(0x55, 0x55, 0x55)};
const QColor kFeature(0x1C, 0x1C, 0x1C);

// Every face is drawn on a 16-unit grid; `large` (32 pixels and above) adds shading and uses
// finer strokes, since each unit is then two pixels or more.
void DrawFaceDisc(QPainter& p, const FaceColors& c, bool large) {
  const QRectF disc(1.5, 1.5, 13, 13);
  if (large) {
    // The gradient starts up and to the left of the disc's centre (8, 8), which puts the highlight
    // there. Its radius of 9.5 takes the darkened colour nearly to the far rim at the lower right.
    QRadialGradient g(QPointF(6, 5.5), 9.5);
    g.setColorAt(0, c.light);
    g.setColorAt(0.55, c.fill);
    g.setColorAt(1, c.fill.darker(115));
    p.setBrush(g);
    p.setPen(Pen(c.line, 0.75));
  } else {
    p.setBrush(c.fill);
    p.setPen(Pen(c.line));
  }
  p.drawEllipse(disc);
}

void DrawEyes(QPainter& p, bool large) {
  p.setPen(Qt::NoPen);
  p.setBrush(kFeature);
  // Small eyes are slightly larger in grid units, to stay visible at 16 pixels. They sit 2.25
  // units to either side of the middle, x 8.
  const qreal r = large ? 1.0 : 1.1;
  p.drawEllipse(QPointF(5.75, 6.5), r, r * 1.3);
  p.drawEllipse(QPointF(10.25, 6.5), r, r * 1.3);
}

QPen FeaturePen(bool large) {
  // At 16 pixels the stroke is 1.2 pixels wide, at 32 pixels 1.8.
  QPen pen(kFeature, large ? 0.9 : 1.2);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

void DrawSmilingFace(QPainter& p, bool large) {
  DrawFaceDisc(p, kBlueFace, large);
  DrawEyes(p, large);
  QPainterPath smile;
  smile.moveTo(4.5, 9.5);
  // y grows downwards, so a control point below the ends bends the mouth into a smile. The curve
  // goes only halfway to it: its lowest point is at y 11.5, not 13.5.
  smile.quadTo(8, 13.5, 11.5, 9.5);
  p.setBrush(Qt::NoBrush);
  p.setPen(FeaturePen(large));
  p.drawPath(smile);
}

void DrawFrowningFace(QPainter& p, bool large) {
  DrawFaceDisc(p, kRedFace, large);
  DrawEyes(p, large);
  QPainterPath frown;
  frown.moveTo(4.75, 12.25);
  // Here the control point lies above the ends, and the middle of the mouth rises to y 10.5.
  frown.quadTo(8, 8.75, 11.25, 12.25);
  p.setBrush(Qt::NoBrush);
  p.setPen(FeaturePen(large));
  p.drawPath(frown);
  // brows drawn down towards the nose
  p.drawLine(QPointF(4.0, 4.0), QPointF(6.75, 5.0));
  p.drawLine(QPointF(12.0, 4.0), QPointF(9.25, 5.0));
}

void DrawFaceBehindBars(QPainter& p, bool large) {
  DrawFaceDisc(p, kGreyFace, large);
  DrawEyes(p, large);
  p.setBrush(Qt::NoBrush);
  p.setPen(FeaturePen(large));
  p.drawLine(QPointF(5.5, 11.0), QPointF(10.5, 11.0));
  // the bars: four posts between two rails
  const auto drawBars = [&p] {
    // Drawn with whatever pen is set, since the bars are laid down twice: first as the halo, then
    // dark.
    for (qreal x : {2.5, 6.5, 9.5, 13.5}) p.drawLine(QPointF(x, 0.5), QPointF(x, 15.5));
    p.drawLine(QPointF(0.5, 1.5), QPointF(15.5, 1.5));
    p.drawLine(QPointF(0.5, 14.5), QPointF(15.5, 14.5));
  };
  const qreal width = large ? 1.25 : 1.0;
  // Beyond the face the dark bars lie on the list's own background: a light halo there keeps
  // them seen on a dark palette, and is lost in a light one.
  p.save();
  QPainterPath beyondFace;
  beyondFace.addRect(QRectF(0, 0, 16, 16));
  QPainterPath face;
  face.addEllipse(QRectF(1.5, 1.5, 13, 13));
  // Intersecting keeps a clip the caller may have set. The path is the picture's square less the
  // disc, so the halo cannot spill onto the face or out of the picture.
  p.setClipPath(beyondFace.subtracted(face), Qt::IntersectClip);
  // The extra 1.5 units leave 0.75 showing on each side of the dark bar drawn over it.
  p.setPen(Pen(QColor(0xF4, 0xF4, 0xF4, 0xD0), width + 1.5));
  drawBars();
  p.restore();
  // The restore has lifted the clip, so these bars cross the face as well.
  p.setPen(Pen(QColor(0x30, 0x30, 0x38), width));
  drawBars();
}

void DrawLaughingFace(QPainter& p, bool large) {
  DrawFaceDisc(p, kRedFace, large);
  // eyes shut with laughter
  QPainterPath eyes;
  eyes.moveTo(4.0, 7.0);
  eyes.quadTo(5.5, 4.5, 7.0, 7.0);
  eyes.moveTo(9.0, 7.0);
  eyes.quadTo(10.5, 4.5, 12.0, 7.0);
  p.setBrush(Qt::NoBrush);
  p.setPen(FeaturePen(large));
  p.drawPath(eyes);
  // the open mouth, with its tongue
  QPainterPath mouth;
  mouth.moveTo(3.75, 8.75);
  mouth.lineTo(12.25, 8.75);
  // The arc's circle has its centre at (8, 8.75) and radius 4.25, so angle 0 is the point where
  // the line above ended. Negative angles run clockwise: the arc passes through the bottom at y 13
  // and comes back to the mouth's left corner.
  mouth.arcTo(QRectF(3.75, 4.5, 8.5, 8.5), 0, -180);
  mouth.closeSubpath();
  p.setBrush(QColor(0x5A, 0x0A, 0x0A));
  p.drawPath(mouth);
  if (large) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0x7A, 0x7A));
    p.drawEllipse(QRectF(6.25, 10.75, 3.5, 1.75));
  }
}

// --- view styles (16-pixel grid) -----------------------------------------------------------

const QColor kViewIcon(0x2F, 0x6F, 0xD0);
const QColor kViewText(0x40, 0x40, 0x40);

// Draws one entry of a list in miniature: a square icon and, if textLength is above 0, a line for
// its name, one unit to the right. Without text the painter is left with no pen, so a caller that
// draws lines next must set one.
void Item(QPainter& p, qreal x, qreal y, qreal size, qreal textLength) {
  p.setPen(Qt::NoPen);
  p.setBrush(kViewIcon);
  p.drawRect(QRectF(x, y, size, size));
  if (textLength > 0) {
    p.setPen(Pen(kViewText));
    // Rounding down and adding a half puts the line on the middle of a pixel row: a square of 3 at
    // y 2 gives 3.5, one of 2 at y 6 gives 7.5.
    const qreal mid = y + std::floor(size / 2) + 0.5;
    p.drawLine(QPointF(x + size + 1, mid), QPointF(x + size + 1 + textLength, mid));
  }
}

void DrawViewSmallIcons(QPainter& p) {
  // The squares have no outline, so whole coordinates fill whole pixels. The first column's text
  // ends at x 8, one unit short of the second column.
  for (qreal y : {2.0, 7.0, 12.0}) {
    Item(p, 1, y, 3, 3);
    Item(p, 9, y, 3, 3);
  }
}

void DrawViewLargeIcons(QPainter& p) {
  Item(p, 2, 1, 5, 0);
  Item(p, 9, 1, 5, 0);
  // Needed after each pair of icons, because Item without text leaves no pen set.
  p.setPen(Pen(kViewText));
  p.drawLine(QPointF(1, 7.5), QPointF(8, 7.5));
  p.drawLine(QPointF(9, 7.5), QPointF(15, 7.5));
  Item(p, 2, 9, 5, 0);
  Item(p, 9, 9, 5, 0);
  p.setPen(Pen(kViewText));
  p.drawLine(QPointF(1, 15.5), QPointF(8, 15.5));
  p.drawLine(QPointF(9, 15.5), QPointF(15, 15.5));
}

void DrawViewList(QPainter& p) {
  for (qreal y : {1.0, 5.0, 9.0, 13.0}) Item(p, 1, y, 2, 4);
  for (qreal y : {1.0, 5.0, 9.0}) Item(p, 9, y, 2, 4);
}

void DrawViewDetails(QPainter& p) {
  p.setPen(Pen(QColor(0x70, 0x70, 0x70)));
  p.setBrush(QColor(0xD8, 0xD8, 0xD8));
  p.drawRect(QRectF(0.5, 1.5, 15, 2));
  p.drawLine(QPointF(8.5, 1.5), QPointF(8.5, 3.5));
  for (qreal y : {6.0, 9.0, 12.0}) {
    Item(p, 1, y, 2, 4);
    p.setPen(Pen(kViewText));
    // The offset of 1.5 is what Item works out for a square of 2, so both columns of a row line
    // up.
    p.drawLine(QPointF(10, y + 1.5), QPointF(15, y + 1.5));
  }
}

// --- handshake (32-pixel grid) -------------------------------------------------------------

void DrawHandshake(QPainter& p) {
  const QColor skin(0xF5, 0xC8, 0x94), skinShade(0xDE, 0xA0, 0x66), skinLine(0x86, 0x50, 0x24);
  const QColor cuff(0xF6, 0xF6, 0xF6), cuffLine(0x80, 0x80, 0x88);
  const QColor leftSleeve(0x2E, 0x62, 0xC0), leftSleeveLine(0x16, 0x30, 0x68);
  const QColor rightSleeve(0x5C, 0x5C, 0x66), rightSleeveLine(0x28, 0x28, 0x2E);

  // the two forearms, coming in from the left and the right edge
  p.setPen(Pen(leftSleeveLine));
  p.setBrush(leftSleeve);
  // The sleeves and cuffs of the two arms mirror each other about x 16, so a point moved on one
  // side needs its partner moved too. Sleeve and cuff share an edge.
  p.drawPolygon(QPolygonF{{0.5, 14.5}, {6.5, 12.5}, {8.5, 21.5}, {0.5, 23.5}});
  p.setPen(Pen(rightSleeveLine));
  p.setBrush(rightSleeve);
  p.drawPolygon(QPolygonF{{31.5, 14.5}, {25.5, 12.5}, {23.5, 21.5}, {31.5, 23.5}});
  p.setPen(Pen(cuffLine));
  p.setBrush(cuff);
  p.drawPolygon(QPolygonF{{6.5, 12.5}, {9.5, 11.5}, {11.5, 20.5}, {8.5, 21.5}});
  p.drawPolygon(QPolygonF{{25.5, 12.5}, {22.5, 11.5}, {20.5, 20.5}, {23.5, 21.5}});

  // the left hand, held from below: palm and the thumb laid over the other hand
  QPainterPath left;
  left.moveTo(9.5, 11.5);
  left.cubicTo(13.0, 10.0, 17.0, 10.0, 20.5, 12.0);
  left.lineTo(22.0, 13.5);
  left.cubicTo(22.5, 15.0, 21.0, 15.5, 19.5, 14.5);
  left.lineTo(16.5, 13.5);
  left.lineTo(11.5, 20.5);
  left.closeSubpath();
  p.setPen(Pen(skinLine));
  p.setBrush(skinShade);
  p.drawPath(left);

  // the right hand closing round it from above, four fingers curled over the back
  QPainterPath right;
  right.moveTo(22.5, 11.5);
  right.lineTo(20.5, 20.5);
  right.cubicTo(17.0, 23.0, 13.0, 22.5, 10.5, 20.0);
  right.cubicTo(9.0, 18.5, 9.5, 16.5, 11.0, 15.5);
  right.cubicTo(12.5, 14.0, 14.5, 13.0, 16.5, 13.0);
  right.cubicTo(18.5, 12.0, 20.5, 11.0, 22.5, 11.5);
  right.closeSubpath();
  // Only the fill changes; the outline pen is still the left hand's. Drawn later, this hand
  // overlaps the other.
  p.setBrush(skin);
  p.drawPath(right);

  // the gaps between the curled fingers
  QPen finger = Pen(skinLine, 0.9);
  finger.setCapStyle(Qt::RoundCap);
  p.setPen(finger);
  // With a brush set, drawPath would fill these open curves as if they were closed.
  p.setBrush(Qt::NoBrush);
  QPainterPath gaps;
  gaps.moveTo(12.0, 17.0);
  gaps.cubicTo(13.5, 17.5, 14.0, 19.0, 13.5, 21.5);
  gaps.moveTo(14.0, 15.0);
  gaps.cubicTo(15.5, 15.5, 16.5, 17.5, 16.0, 22.0);
  gaps.moveTo(16.5, 13.5);
  gaps.cubicTo(18.0, 14.5, 19.0, 16.5, 18.5, 21.5);
  p.drawPath(gaps);
  // the left thumb's nail end
  p.drawLine(QPointF(19.5, 12.5), QPointF(21.0, 13.5));
}

// --- drives (16-pixel grid) ----------------------------------------------------------------

const QColor kCase(0xD4, 0xD4, 0xD8), kCaseLine(0x55, 0x55, 0x5C), kCaseFront(0xB4, 0xB4, 0xBC);

void DriveBox(QPainter& p, qreal top, qreal height) {
  p.setPen(Pen(kCaseLine));
  p.setBrush(kCase);
  // The outline is inset by half a unit to stay within the rows given: top 5 and height 7 cover y
  // 5 to 12, and the front strip below fills y 9 to 11, just above the bottom line.
  p.drawRect(QRectF(1.5, top + 0.5, 13, height - 1));
  p.setPen(Qt::NoPen);
  p.setBrush(kCaseFront);
  p.drawRect(QRectF(2, top + height - 3, 12, 2));
}

// The callers pass y as the box's top + height - 3, the upper row of its front strip, so the light
// has to move along with the box.
void Led(QPainter& p, qreal x, qreal y, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRect(QRectF(x, y, 2, 1));
}

void DrawDriveFixed(QPainter& p) {
  DriveBox(p, 5, 7);
  Led(p, 11, 9, QColor(0x2C, 0xC0, 0x3A));
}

void DrawDriveRemovable(QPainter& p) {
  DriveBox(p, 5, 7);
  p.setPen(Pen(QColor(0x20, 0x20, 0x20)));
  p.drawLine(QPointF(3, 7.5), QPointF(10, 7.5));
  Led(p, 11, 9, QColor(0xE8, 0xA0, 0x20));
}

void DrawDriveRemote(QPainter& p) {
  // The box sits higher than in the other drives to leave room below for the cable and its joint,
  // which is centred on the crossing at (7.5, 12.5).
  DriveBox(p, 1, 7);
  Led(p, 11, 5, QColor(0x2C, 0xC0, 0x3A));
  p.setPen(Pen(QColor(0x20, 0x50, 0xA0)));
  p.drawLine(QPointF(7.5, 8), QPointF(7.5, 12.5));
  p.drawLine(QPointF(1, 12.5), QPointF(15, 12.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x20, 0x50, 0xA0));
  p.drawRect(QRectF(6, 11, 3, 3));
}

void DrawDriveCdRom(QPainter& p) {
  QRadialGradient g(QPointF(8, 8), 7);
  g.setColorAt(0, QColor(0xF8, 0xF8, 0xFF));
  g.setColorAt(0.5, QColor(0xC8, 0xD8, 0xF0));
  g.setColorAt(0.8, QColor(0xF0, 0xD0, 0xF0));
  g.setColorAt(1, QColor(0xB8, 0xC0, 0xD0));
  p.setPen(Pen(QColor(0x60, 0x60, 0x70)));
  p.setBrush(g);
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  // The hub is painted white, not cut out, so the background does not show through it.
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
}

void DrawDriveRamDisk(QPainter& p) {
  p.setPen(Pen(QColor(0x70, 0x70, 0x70)));
  // The pins end where the board's outline begins, at y 4 and y 12.
  for (qreal x : {3.5, 5.5, 7.5, 9.5, 11.5}) {
    p.drawLine(QPointF(x, 2), QPointF(x, 4));
    p.drawLine(QPointF(x, 12), QPointF(x, 14));
  }
  p.setPen(Pen(QColor(0x14, 0x40, 0x18)));
  p.setBrush(QColor(0x2E, 0x7D, 0x32));
  p.drawRect(QRectF(1.5, 4.5, 12, 7));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1A, 0x1A, 0x1A));
  p.drawRect(QRectF(4, 6, 6, 4));
}

void DrawDriveUnknown(QPainter& p) {
  DriveBox(p, 5, 7);
  QPainterPath q;
  q.moveTo(6.0, 3.0);
  q.quadTo(6.0, 0.75, 8.0, 0.75);
  q.quadTo(10.0, 0.75, 10.0, 2.75);
  q.quadTo(10.0, 4.0, 8.0, 5.0);
  // The stem runs down over the top of the box, so the mark has to be drawn after it.
  q.lineTo(8.0, 6.5);
  QPen pen(QColor(0xB0, 0x20, 0x20), 1.25);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(q);
  Led(p, 11, 9, QColor(0x80, 0x80, 0x80));
}

// --- the icon engine ---------------------------------------------------------------------

class PictureEngine : public PaintedIconEngine {
 public:
  explicit PictureEngine(Picture picture) : picture_(picture) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const int side = std::min(rect.width(), rect.height());
    // Centres the square in a rectangle of other proportions: 20 by 16 gives a side of 16, moved 2
    // to the right.
    const QRectF box(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2,
                     side, side);
    painter->save();
    // Multiplied, so that an opacity the caller has set still counts. The other modes are drawn
    // like the normal one.
    if (mode == QIcon::Disabled) painter->setOpacity(painter->opacity() * 0.4);
    DrawPicture(*painter, picture_, box);
    painter->restore();
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    // Sizes to offer when asked; painting is not limited to them.
    return {QSize(16, 16), QSize(32, 32)};
  }

  QString iconName() override { return kIconNamePrefix + QString::number(int(picture_)); }
  QString key() const override { return QStringLiteral("TandrelPicture"); }
  QIconEngine* clone() const override { return new PictureEngine(picture_); }

 private:
  Picture picture_;
};

}  // namespace

void DrawPicture(QPainter& painter, Picture picture, const QRectF& box) {
  // An empty box would scale the grid to nothing.
  if (box.isEmpty()) return;
  painter.save();
  // Measured in the caller's units, before the grid is applied: a 16-unit picture at a pixel ratio
  // of 2 keeps the simpler drawing although it covers 32 device pixels.
  const bool large = box.width() >= 24;
  switch (picture) {
    case Picture::Handshake:
      UseGrid(painter, box, 32);
      DrawHandshake(painter);
      break;
    default:
      UseGrid(painter, box, 16);
      switch (picture) {
        case Picture::ClosedFolder:
        // Both look the same but keep their own numbers, so PictureOf can still tell them apart.
        case Picture::MarkFolder: DrawClosedFolder(painter); break;
        case Picture::OpenFolder: DrawOpenFolder(painter); break;
        case Picture::MarkSame: DrawSmilingFace(painter, large); break;
        case Picture::MarkNewer: DrawFrowningFace(painter, large); break;
        case Picture::MarkNoNamesake: DrawFaceBehindBars(painter, large); break;
        case Picture::MarkOlder: DrawLaughingFace(painter, large); break;
        case Picture::ViewSmallIcons: DrawViewSmallIcons(painter); break;
        case Picture::ViewLargeIcons: DrawViewLargeIcons(painter); break;
        case Picture::ViewList: DrawViewList(painter); break;
        case Picture::ViewDetails: DrawViewDetails(painter); break;
        case Picture::DriveFixed: DrawDriveFixed(painter); break;
        case Picture::DriveRemovable: DrawDriveRemovable(painter); break;
        case Picture::DriveRemote: DrawDriveRemote(painter); break;
        case Picture::DriveCdRom: DrawDriveCdRom(painter); break;
        case Picture::DriveRamDisk: DrawDriveRamDisk(painter); break;
        case Picture::DriveUnknown: DrawDriveUnknown(painter); break;
        // Never reached, as the outer switch takes this picture. With it listed and no default
        // here, a compiler can warn about a picture that has no case.
        case Picture::Handshake: break;
      }
  }
  painter.restore();
}

QPixmap RenderPicture(Picture picture, int logicalSize, qreal devicePixelRatio) {
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // A size of 15 at ratio 1.25 is 18.75 and gives 19 device pixels.
  const int side = static_cast<int>(std::lround(logicalSize * ratio));
  QPixmap pixmap(side, side);
  // A new pixmap's contents are undefined until it is filled.
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.scale(ratio, ratio);
    DrawPicture(painter, picture, QRectF(0, 0, logicalSize, logicalSize));
  }
  // Set only after painting: a painter opened on a pixmap that already has a ratio applies it
  // itself, and the scale above would then count twice.
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

// The icon takes ownership of the engine.
QIcon PictureIcon(Picture picture) { return QIcon(new PictureEngine(picture)); }

QIcon MarkIcon(int mark) {
  // The position in the array is the mark's number, 0 being the folder, so the order must not
  // change.
  static const std::array<Picture, 5> marks{Picture::MarkFolder, Picture::MarkSame,
                                            Picture::MarkNewer, Picture::MarkNoNamesake,
                                            Picture::MarkOlder};
  // Any other mark, such as -1 or 5, gets a null icon.
  if (mark < 0 || mark >= static_cast<int>(marks.size())) return QIcon();
  return PictureIcon(marks[static_cast<std::size_t>(mark)]);
}

Picture DrivePicture(unsigned driveType) {
  switch (driveType) {
    case DRIVE_FIXED: return Picture::DriveFixed;
    case DRIVE_REMOVABLE: return Picture::DriveRemovable;
    case DRIVE_REMOTE: return Picture::DriveRemote;
    case DRIVE_CDROM: return Picture::DriveCdRom;
    case DRIVE_RAMDISK: return Picture::DriveRamDisk;
    default: return Picture::DriveUnknown;
  }
}

int PictureOf(const QIcon& icon) {
  const QString name = icon.name();
  // Icons made elsewhere, and null icons with their empty name, give -1, so callers must check for
  // it before using the result as a Picture.
  if (!name.startsWith(kIconNamePrefix)) return -1;
  bool ok = false;
  const int n = name.mid(kIconNamePrefix.size()).toInt(&ok);
  return ok ? n : -1;
}

}  // namespace tandrel
