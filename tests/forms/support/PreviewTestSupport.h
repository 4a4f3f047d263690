// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the window tests that bring a pair of real folders in step: a home of the test's
// own, the program started on the pair, and the preview of the whole pair.
#pragma once

#include <QString>

#include <memory>
#include <string>

#include "forms/PlanPreview.h"
#include "forms/Startup.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/fake/FakePlatform.h"

namespace tandrel::test {

// Points HOME and the folders of the settings, the data (the trash) and the state (the pairs'
// memory, the log of the runs) into `home`, a folder of the test's own.
void UseHomeOfItsOwn(const QString& home);

// Starts the program as StartOnUpAndLow does, over `platform`, or when that is empty over a real
// platform (kept in it) whose drive C: is the host folder `root`, and checks that the panes
// show C:\up\ and C:\low\. A step that fails fails the test (QTest::currentTestFailed()).
void StartOnRealUpAndLow(const std::string& root, std::unique_ptr<PosixPlatform>& platform,
                         FakeMessageBox& messageBoxes, std::unique_ptr<ProgramWindows>& windows);

// Opens the preview of the whole pair from the File menu and waits until its plan is complete;
// nullptr when it did not open or did not complete in time.
PlanPreview* OpenWholePreview(TfrmMain& w, int timeoutMs = 10000);

}  // namespace tandrel::test
