// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/forms/support/PreviewTestSupport.h"

#include <QTest>

#include <vector>

#include "tests/forms/support/FormsTestSupport.h"

namespace tandrel::test {

void UseHomeOfItsOwn(const QString& home) {
  // The variables hold for the whole process; a home of /tmp/h gives /tmp/h/config for the
  // settings.
  const QByteArray path = home.toLocal8Bit();
  qputenv("HOME", path);
  qputenv("XDG_CONFIG_HOME", path + "/config");
  qputenv("XDG_DATA_HOME", path + "/data");
  qputenv("XDG_STATE_HOME", path + "/state");
}

void StartOnRealUpAndLow(const std::string& root, std::unique_ptr<PosixPlatform>& platform,
                         FakeMessageBox& messageBoxes, std::unique_ptr<ProgramWindows>& windows) {
  // A platform already given is used as it is, and `root` is then ignored.
  if (!platform)
    platform = std::make_unique<PosixPlatform>(
        std::vector<DriveEntry>{DriveEntry{'C', root, DRIVE_FIXED}});
  StartOnUpAndLow(*platform, messageBoxes, windows);
  // A failed check inside the helper only leaves the helper, so without this return `windows`
  // could be dereferenced while still empty.
  if (QTest::currentTestFailed()) return;
  QCOMPARE(windows->main->PanelFolder(0), std::string("C:\\up\\"));
  QCOMPARE(windows->main->PanelFolder(1), std::string("C:\\low\\"));
}

PlanPreview* OpenWholePreview(TfrmMain& w, int timeoutMs) {
  w.M_F_Align->trigger();
  // The cast gives nullptr both for no window and for one of another type.
  auto* preview = qobject_cast<PlanPreview*>(w.PlanPreviewWindow());
  if (!preview) return nullptr;
  // qWaitFor keeps processing events between its polls.
  if (!QTest::qWaitFor([preview] { return preview->Complete(); }, timeoutMs)) return nullptr;
  return preview;
}

}  // namespace tandrel::test
