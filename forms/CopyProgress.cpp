// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/CopyProgress.h"

#include <QLocale>
#include <QProgressDialog>

#include <algorithm>
#include <atomic>

#include "widgets/WorkBeside.h"

namespace tandrel {

namespace {

// What the copying thread and the window share.
struct CopyState {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<bool> stop{false};
};

// The last name of a drive path, as text to show; a backslash inside a two-byte character is
// no separator.
QString ShownName(Platform& platform, const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size();) {
    if (path[i] == '\\') start = i + 1;
    i += std::max<std::size_t>(1, platform.CharLength(path, i));
  }
  return QString::fromStdString(platform.DisplayText(path.substr(start)));
}

// "1,048,576 / 3,145,728 バイト"
QString AmountText(std::uint64_t done, std::uint64_t total) {
  const QLocale digits(QLocale::English);  // groups of three with a comma
  return digits.toString(static_cast<qulonglong>(done)) + QStringLiteral(" / ") +
         digits.toString(static_cast<qulonglong>(total)) + QStringLiteral(" バイト");
}

}  // namespace

MadeCopy WatchedCopyMaker::Make(Platform& platform, const std::string& source,
                                const std::string& target) {
  const QString name = ShownName(platform, target);
  CopyState state;
  // The whole size is shown from the start; the copy's first report comes after a piece.
  SearchRec details;
  if (platform.GetFileDetails(source, details) && !details.DetailsUnknown && details.Size > 0)
    state.total = static_cast<std::uint64_t>(details.Size);
  std::unique_ptr<PreparedCopy> copy;

  ProgressWatch watch;
  watch.ObjectName = kWindowName;
  watch.Update = [&](QProgressDialog& window) {
    const std::uint64_t done = state.done, total = state.total;
    window.setLabelText(name + QLatin1Char('\n') + AmountText(done, total));
    window.setValue(total == 0 ? 0 : static_cast<int>(done * 1000 / total));
  };
  watch.Cancelled = [&](QProgressDialog&) { state.stop = true; };
  RunBesideEvents(
      owner_.data(),
      [&] {
        try {
          copy = platform.PrepareCopy(source, target,
                                      [&state](std::uint64_t done, std::uint64_t total) {
                                        state.done = done;
                                        state.total = total;
                                        return !state.stop;
                                      });
        } catch (...) {
          copy.reset();  // no copy, as for any other failure
        }
      },
      &watch);

  // A Cancel that came after the copy's last report still counts: the copy is thrown away.
  if (state.stop) return MadeCopy{nullptr, true};
  return MadeCopy{std::move(copy), false};
}

}  // namespace tandrel
