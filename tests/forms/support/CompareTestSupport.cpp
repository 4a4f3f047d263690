// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/forms/support/CompareTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "forms/CompareProgress.h"
#include "tests/forms/support/FormsTestSupport.h"

namespace tandrel::test {

// Handles modal windows while the call that opened them is still blocking the test. A 10 ms timer
// keeps ticking inside the dialog's own event loop, passes the active modal widget to `look_` and
// then closes it, which lets the blocked call return. RunCompareCommand builds on this to read the
// result text.
ModalWatch::ModalWatch(std::function<void(QWidget* dialog)> look) : look_(std::move(look)) {
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    QWidget* dialog = QApplication::activeModalWidget();
    // `busy_` matters because `look_` or the click may process events: a nested tick would count
    // and close the same dialog twice.
    if (!dialog || !dialog->isVisible() || busy_) return;
    // A compare that takes long shows its progress until it ends; that is no window to close.
    if (dialog->objectName() == QLatin1String(WatchedCompareWaiter::kWindowName)) return;
    busy_ = true;
    ++opened;
    if (look_) look_(dialog);
    if (auto* fc = qobject_cast<TfrmFC*>(dialog))
      QTest::mouseClick(fc->Button1, Qt::LeftButton);
    else
      dialog->close();
    busy_ = false;
  });
  timer_.start();
}

bool ClickEntry(TfrmMain& main, TListView* list, const std::string& name) {
  const ListItems& items = list->Items();
  for (std::size_t i = 0; i < items.Count(); ++i) {
    if (items[i].Caption != name) continue;
    QAbstractItemView* view = list->CurrentView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, EntryCentre(view, static_cast<int>(i)));
    return items.Selected() == static_cast<int>(i) && main.ActiveControl() == list;
  }
  return false;
}

std::optional<QString> RunCompareCommand(TfrmMain& main, TfrmFC& fc,
                                         const std::function<void()>& whileOpen) {
  std::optional<QString> shown;
  ModalWatch watch([&](QWidget* dialog) {
    if (dialog != &fc) return;
    shown = fc.RichEdit1->toPlainText();
    if (whileOpen) whileOpen();
  });
  // The watch must already be running here, since a modal window can hold up this call until
  // something closes it.
  main.M_P_Compare->trigger();
  return shown;
}

}  // namespace tandrel::test
