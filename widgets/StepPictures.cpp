// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/StepPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "widgets/PaintedIconEngine.h"

namespace tandrel {

namespace {

// Draws a state's sign as strokes on a 16-unit grid and lays it over an icon. StepIcon wraps the
// picture in an icon engine, whose paint draws the picture first and then calls DrawStepSign on a
// smaller square. StepState::None adds nothing on either path.
QPen Stroke(const QColor& color, qreal width) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// On a 16-unit grid: a disc with a white rim, so that it stands apart from the folder.
void Disc(QPainter& p, const QColor& fill) {
  // The rim reaches 0.75 beyond the ellipse on each side, so the disc spans 0.75 to 15.25 and
  // stays inside the grid.
  p.setPen(Stroke(Qt::white, 1.5));
  p.setBrush(fill);
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
}

}  // namespace

void DrawStepSign(QPainter& painter, StepState state, const QRectF& box) {
  if (state == StepState::None || box.isEmpty()) return;
  painter.save();
  painter.translate(box.topLeft());
  // Pen widths scale too: in a box of 9 pixels the factor is 0.5625, and the 2.25 mark comes out
  // about 1.27 pixels wide.
  painter.scale(box.width() / 16, box.height() / 16);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QPen mark = Stroke(Qt::white, 2.25);
  switch (state) {
    case StepState::InStep: {
      Disc(painter, QColor(0x2E, 0x9E, 0x44));
      painter.setPen(mark);
      painter.setBrush(Qt::NoBrush);
      painter.drawPolyline(QPolygonF{{4.75, 8.25}, {7.0, 10.5}, {11.25, 5.5}});
      break;
    }
    case StepState::DiffersInside: {
      Disc(painter, QColor(0xD9, 0x41, 0x2B));
      painter.setPen(mark);
      painter.drawLine(QPointF(8, 4.5), QPointF(8, 8.5));
      // With a round cap a point is drawn as a dot as wide as the pen.
      painter.drawPoint(QPointF(8, 11.5));
      break;
    }
    case StepState::OnlyHere: {
      Disc(painter, QColor(0x2F, 0x6F, 0xD0));
      painter.setPen(mark);
      painter.drawLine(QPointF(8, 4.75), QPointF(8, 11.25));
      painter.drawLine(QPointF(4.75, 8), QPointF(11.25, 8));
      break;
    }
    case StepState::Reading: {
      Disc(painter, QColor(0xB8, 0xB8, 0xB8));
      painter.setPen(Stroke(QColor(0x30, 0x30, 0x30), 2.0));
      // Dots 2 units wide at a spacing of 3 leave gaps of 1 unit.
      for (const qreal x : {5.0, 8.0, 11.0}) painter.drawPoint(QPointF(x, 8));
      break;
    }
    case StepState::Unreadable: {
      Disc(painter, QColor(0x70, 0x70, 0x70));
      painter.setPen(Stroke(Qt::white, 1.75));
      painter.setBrush(Qt::NoBrush);
      QPainterPath hook;
      hook.moveTo(5.75, 6.25);
      hook.quadTo(5.75, 4.0, 8.0, 4.0);
      hook.quadTo(10.25, 4.0, 10.25, 6.0);
      hook.quadTo(10.25, 7.5, 8.0, 8.5);
      hook.lineTo(8.0, 9.25);
      painter.drawPath(hook);
      painter.setPen(Stroke(Qt::white, 2.0));
      painter.drawPoint(QPointF(8, 11.75));
      break;
    }
    case StepState::LinksNotFollowed: {
      // Two links of a chain, on amber: not known, as the links were not followed.
      Disc(painter, QColor(0xC8, 0x7F, 0x0A));
      painter.setPen(Stroke(Qt::white, 1.5));
      // Disc leaves its fill brush set; with it the second link would cover the end of the first
      // where they overlap, from -0.75 to 0.75.
      painter.setBrush(Qt::NoBrush);
      // Moves the origin to the disc's centre, so that the links turn about it; the final restore
      // undoes this.
      painter.translate(8, 8);
      painter.rotate(-45);
      painter.drawRoundedRect(QRectF(-5.25, -1.75, 6.0, 3.5), 1.75, 1.75);
      painter.drawRoundedRect(QRectF(-0.75, -1.75, 6.0, 3.5), 1.75, 1.75);
      break;
    }
    case StepState::TooDeep: {
      // An arrow down onto a floor, on amber: not known, as the folders lie too deep.
      Disc(painter, QColor(0xC8, 0x7F, 0x0A));
      painter.setPen(mark);
      painter.setBrush(Qt::NoBrush);
      painter.drawLine(QPointF(8, 4.0), QPointF(8, 9.5));
      painter.drawPolyline(QPolygonF{{5.5, 7.25}, {8, 9.75}, {10.5, 7.25}});
      painter.drawLine(QPointF(5.0, 12.0), QPointF(11.0, 12.0));
      break;
    }
    case StepState::None: break;
  }
  painter.restore();
}

namespace {

class StepIconEngine : public PaintedIconEngine {
 public:
  StepIconEngine(QIcon picture, StepState state) : picture_(std::move(picture)), state_(state) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    picture_.paint(painter, rect, Qt::AlignCenter, mode, state);
    const qreal side = std::min(rect.width(), rect.height());
    // The centred square that the picture is fitted to: a 32 by 16 rectangle gives a side of 16,
    // starting 8 in from the left. The sign's side is then 9; a side of 24 gives 13.5, rounded to
    // 14.
    const QRectF square(rect.x() + (rect.width() - side) / 2,
                        rect.y() + (rect.height() - side) / 2, side, side);
    // The lower right part, a little over half the picture's side, on whole pixels.
    const qreal sign = std::round(side * 9 / 16);
    painter->save();
    // The picture gets its disabled look from the mode passed to it, but DrawStepSign knows no
    // mode, so the sign is faded here. Multiplying keeps an opacity the caller has set: 0.5
    // becomes 0.2.
    if (mode == QIcon::Disabled) painter->setOpacity(painter->opacity() * 0.4);
    DrawStepSign(*painter, state_,
                 QRectF(square.right() + 1 - sign, square.bottom() + 1 - sign, sign, sign));
    painter->restore();
  }

  QString key() const override { return QStringLiteral("TandrelStep"); }
  // QIcon clones the engine when a shared icon has to detach, so both the picture and the state
  // must go along.
  QIconEngine* clone() const override { return new StepIconEngine(picture_, state_); }

 private:
  QIcon picture_;
  StepState state_;
};

}  // namespace

QIcon StepIcon(const QIcon& picture, StepState state) {
  if (state == StepState::None) return picture;
  // The QIcon takes ownership of the engine.
  return QIcon(new StepIconEngine(picture, state));
}

}  // namespace tandrel
