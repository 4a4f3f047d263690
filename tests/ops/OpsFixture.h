// SPDX-License-Identifier: GPL-3.0-or-later
// Two panes over the fake platform: C:\UP\ above, C:\LOW\ below, lists filled and marked.
#pragma once

#include <gtest/gtest.h>

#include "core/FileList.h"
#include "core/Marking.h"
#include "ops/CopyCommand.h"
#include "tests/ops/CopyMessages.h"
#include "tests/fake/FakePlatform.h"

namespace tandrel {


class OpsFixture : public ::testing::Test {
 protected:
  static constexpr std::int64_t kNoon = 1700000000;

  OpsFixture() {
    fake.AddDrive('C', DRIVE_FIXED);
    fake.AddFolder("C:\\UP");
    fake.AddFolder("C:\\LOW");
    fake.AddFolder("C:\\TEMP");
  }

  void Refill() {
    FillFileList(fake, folder1, list1);
    FillFileList(fake, folder2, list2);
    MarkListPair(list1, list2);
  }

  // Selects `name` in the acting list; fails the test when it is not listed.
  void Select(ListItems& list, const std::string& name) {
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list[i].Caption == name) {
        list.SetSelected(static_cast<int>(i));
        return;
      }
    FAIL() << name << " is not listed";
  }

  static const TListItem* Entry(const ListItems& list, const std::string& name) {
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list[i].Caption == name) return &list[i];
    return nullptr;
  }

  PanePair Panes() { return PanePair{list1, list2, folder1, folder2}; }

  FakePlatform fake;
  FakeMessageBox messages;
  ListItems list1, list2;
  std::string folder1 = "C:\\UP\\";
  std::string folder2 = "C:\\LOW\\";
};

}  // namespace tandrel
