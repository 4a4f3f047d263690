// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's placement on the screen, as the settings keep it: the show state and the
// outer rectangle of the normal state. A window manager tells the frame around the window only
// once it has framed the window, so a rectangle set before then is placed again afterwards;
// from then on the rectangle follows the window in its normal state, and stays as it was while
// the window is maximised or minimised.
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdint>

#include "forms/MainFrm.h"
#include "widgets/ScreenFit.h"

namespace tandrel {

namespace {

constexpr Qt::WindowStates kNotNormal =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// The record's rectangle, at least one pixel each way; wide arithmetic, since a stored record
// may hold any numbers.
QRect OuterOf(const WindowPlacement& p) {
  const auto extent = [](std::int32_t from, std::int32_t to) {
    return static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{to} - std::int64_t{from}, 1, QWIDGETSIZE_MAX));
  };
  return {p.left, p.top, extent(p.left, p.right), extent(p.top, p.bottom)};
}

std::int32_t End(int start, int length) {
  return static_cast<std::int32_t>(std::int64_t{start} + std::int64_t{length});
}

}  // namespace

WindowPlacement TfrmMain::GetPlacement() const {
  WindowPlacement placement;
  placement.length = static_cast<std::uint32_t>(kWindowPlacementSize);
  const Qt::WindowStates state = windowState();
  if (state & Qt::WindowMinimized) {
    placement.showCmd = SW_SHOWMINIMIZED;
    if (state & Qt::WindowMaximized) placement.flags = WPF_RESTORETOMAXIMIZED;
  } else if (state & Qt::WindowMaximized) {
    placement.showCmd = SW_SHOWMAXIMIZED;
  } else {
    placement.showCmd = SW_SHOWNORMAL;
  }
  placement.left = normalOuter_.left();
  placement.top = normalOuter_.top();
  placement.right = End(normalOuter_.left(), normalOuter_.width());
  placement.bottom = End(normalOuter_.top(), normalOuter_.height());
  placement.minX = placement.minY = -1;
  placement.maxX = placement.maxY = -1;
  return placement;
}

void TfrmMain::ApplyPlacement(const WindowPlacement& placement) {
  setWindowState(Qt::WindowNoState);
  SetNormalOuter(OntoNearestScreen(OuterOf(placement), ApplicationScreens()));
  switch (placement.showCmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      // Restored, the window comes back maximised when the record says so.
      if (placement.flags & WPF_RESTORETOMAXIMIZED) setWindowState(Qt::WindowMaximized);
      showMinimized();
      break;
    case SW_SHOWMAXIMIZED:
      showMaximized();
      break;
    case 0:  // SW_HIDE
      break;
    default:
      showNormal();
      break;
  }
}

void TfrmMain::SetNormalOuter(const QRect& outer) {
  normalOuter_ = outer;
  outerPending_ = true;
  PlaceOuter(outer);
}

void TfrmMain::PlaceOuter(const QRect outer) {
  const QMargins frame = FrameMargins();
  normalFrame_ = frame;
  const QSize client(std::max(1, outer.width() - frame.left() - frame.right()),
                     std::max(1, outer.height() - frame.top() - frame.bottom()));
  if (client != size()) resize(client);
  // Last, and through the window, so that the position is the frame's whatever the size did
  // to it: a window system may shift a window whose client area would start above or left of
  // the screen, and the widget learns of that only later.
  if (QWindow* window = windowHandle())
    window->setFramePosition(outer.topLeft());
  else
    move(outer.topLeft());
}

QMargins TfrmMain::FrameMargins() const {
  // Asked of the window each time: the widget's own copy is brought up to date only by moves
  // and resizes, and the frame may have come before them.
  const QWindow* window = windowHandle();
  return window ? window->frameMargins() : QMargins();
}

bool TfrmMain::ShownNormal() const {
  const QWindow* window = windowHandle();
  return isVisible() && window && window->isExposed() && !(windowState() & kNotNormal);
}

void TfrmMain::FollowNormalOuter(bool exposed) {
  if (isVisible() && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
    // The largest geometry of the state, not the last: the window manager may tell the window
    // of its state once more (any change of it) before it has taken in a request for the
    // normal state, and the normal size then comes while the window still counts as
    // maximised. Taken as the maximised size, that would keep the normal rectangle from ever
    // being placed.
    const QRect now = geometry();
    if (fullGeometry_.isNull() ||
        (now.width() >= fullGeometry_.width() && now.height() >= fullGeometry_.height()))
      fullGeometry_ = now;
  }
  if (!ShownNormal()) return;
  const QMargins frame = FrameMargins();
  // Back from maximised, the window keeps its full size until the window manager has given it
  // its normal one; until then nothing here is the normal rectangle, and a rectangle placed
  // then is undone by the window manager's own restoring. The frame tells nothing: the normal
  // frame comes before the normal size.
  if (!fullGeometry_.isNull()) {
    if (geometry().size() == fullGeometry_.size()) return;
    fullGeometry_ = QRect();
  }
  // A frame that changes in the normal state (the window manager framed the window late, or
  // anew) keeps the outer rectangle as it was: the client area gives way.
  if (!outerPending_ && normalFrame_ && frame != *normalFrame_) outerPending_ = true;
  if (!outerPending_) {
    normalFrame_ = frame;
    normalOuter_ = geometry().marginsAdded(frame);
    return;
  }
  if (exposed) {
    // Shown at last: placed before anything else can happen to the window.
    outerPending_ = false;
    PlaceOuter(normalOuter_);
    return;
  }
  if (placingOuter_) return;
  // Once the change of state or place under way has ended: the window system may still be
  // setting the window's geometry, and would undo a placement made inside it.
  placingOuter_ = true;
  QTimer::singleShot(0, this, [this] {
    placingOuter_ = false;
    if (!outerPending_ || !ShownNormal() || !fullGeometry_.isNull()) return;
    outerPending_ = false;
    PlaceOuter(normalOuter_);
  });
}

void TfrmMain::WatchExposure() {
  QWindow* window = windowHandle();
  if (!window) return;
  // A window system that frames the window as it is made tells the frame already: the window
  // then shows at its size from the start. Otherwise it is placed again once exposed.
  if (outerPending_ && !(windowState() & kNotNormal)) PlaceOuter(normalOuter_);
  if (watchingExposure_) return;
  watchingExposure_ = true;
  window->installEventFilter(this);
  // A change of state alone, with no move or resize after it (the normal size came while the
  // window still counted as maximised), is followed as well.
  connect(window, &QWindow::windowStateChanged, this, [this] { FollowNormalOuter(); });
}

}  // namespace tandrel
