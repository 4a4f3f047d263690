// SPDX-License-Identifier: GPL-3.0-or-later
// Times the file list's views with many entries: the refill of the list, the first paint in
// each view style, switching styles, selecting the last entry and showing it, a new marking
// and a refill while each style is shown.
//
//   tandrel-view-bench [entries] [rounds]      (defaults: 100000 entries, 3 rounds)
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ListItems.h"
#include "widgets/ImageLists.h"
#include "widgets/ListViews.h"
#include "platform/posix/PosixPlatform.h"

using namespace tandrel;

namespace {

std::vector<TListItem> Entries(int count, int round) {
  std::vector<TListItem> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    TListItem item;
    const bool folder = i < count / 50;
    item.Caption = (folder ? "folder " : "report-") + std::to_string(1000000 + i) +
                   (folder ? "" : "-r" + std::to_string(round) + ".txt");
    item.SubItem0 = folder ? "ﾌｧｲﾙ ﾌｫﾙﾀﾞ" : std::to_string(1 + i % 977) + "KB";
    item.SubItem1 = "2024/01/15 18:05:42";
    item.Data = static_cast<std::int8_t>(folder ? ekFolder : ekFile);
    item.ImageIndex = static_cast<std::int8_t>(folder ? cmNone : 1 + i % 4);
    entries.push_back(std::move(item));
  }
  return entries;
}

// Runs `step` and returns its time in milliseconds.
template <typename Step>
double Time(Step step) {
  QElapsedTimer clock;
  clock.start();
  step();
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Lets the view do its delayed layout, then paints it at once.
void Paint(TListView& list) {
  QApplication::processEvents();
  list.CurrentView()->viewport()->repaint();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

  std::unique_ptr<Platform> platform = CreatePosixPlatform();
  ListItems items;
  const QtImageList small = MarkImageList(16);
  const QtImageList large = MarkImageList(32);
  TListView list(*platform, items, small, large);
  list.resize(760, 420);
  list.show();
  QApplication::processEvents();

  const TViewStyle styles[] = {vsSmallIcon, vsIcon, vsList, vsReport};
  const char* const names[] = {"small icons", "large icons", "list", "details"};

  std::printf("%d entries, %d rounds; times in ms (best of the rounds)\n\n", count, rounds);
  std::printf("%-12s %10s %10s %10s %10s %10s\n", "style", "refill", "switch", "select-last",
              "re-mark", "scroll");
  for (int s = 0; s < 4; ++s) {
    double refill = 1e18, change = 1e18, select = 1e18, remark = 1e18, scroll = 1e18;
    for (int round = 0; round < rounds; ++round) {
      list.SetViewStyle(vsReport == styles[s] ? vsSmallIcon : vsReport);
      items.Clear();
      Paint(list);
      std::vector<TListItem> entries = Entries(count, round);
      // Refill while the style is shown: the reset and the first paint.
      list.SetViewStyle(styles[s]);
      refill = std::min(refill, Time([&] {
                          items.Assign(std::move(entries));
                          Paint(list);
                        }));
      // Switching to the style from another one, with the entries in place.
      list.SetViewStyle(styles[(s + 1) % 4]);
      Paint(list);
      change = std::min(change, Time([&] {
                          list.SetViewStyle(styles[s]);
                          Paint(list);
                        }));
      // Selecting the last entry and bringing it into view.
      select = std::min(select, Time([&] {
                          items.SetSelected(count - 1);
                          list.CurrentView()->scrollTo(list.SelectionModel()->currentIndex());
                          Paint(list);
                        }));
      // A new marking of every entry.
      remark = std::min(remark, Time([&] {
                          for (std::size_t i = 0; i < items.Count(); ++i)
                            items.SetImageIndex(i, 1 + static_cast<int>((i + 1) % 4));
                          items.NotifyMarksChanged();
                          Paint(list);
                        }));
      // Back to the top.
      scroll = std::min(scroll, Time([&] {
                          list.CurrentView()->scrollToTop();
                          Paint(list);
                        }));
    }
    // The extent laid out, as a check that the whole list was laid out.
    const QAbstractItemView* view = list.CurrentView();
    const int extent = std::max(view->verticalScrollBar()->maximum(),
                                view->horizontalScrollBar()->maximum());
    std::printf("%-12s %10.1f %10.1f %10.1f %10.1f %10.1f   (scroll range %d)\n", names[s],
                refill, change, select, remark, scroll, extent);
  }
  return 0;
}
