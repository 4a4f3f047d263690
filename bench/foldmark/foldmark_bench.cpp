// SPDX-License-Identifier: GPL-3.0-or-later
// tandrel-foldmark-bench MODE COUNT ROUNDS
//
// Marks two lists of COUNT files each, ROUNDS times, as the window does after a fill:
//   plain      neither folder folds case; the names differ in Ä/ä, so none pair
//   folds-same the lower folder folds case; the names are the same bytes, so the walk pairs all
//   folds-all  the lower folder folds case; the names differ in Ä/ä, so every name is folded
//              and paired by the second pass (the most that pass can cost)
// Prints the marks counted, so that the work cannot be left out; time it with hyperfine.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ListItems.h"
#include "core/Marking.h"
#include "platform/posix/PosixText.h"

namespace {

std::vector<tandrel::TListItem> Files(const char* first, std::size_t count) {
  std::vector<tandrel::TListItem> files(count);
  char name[64];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "%snderung-%07zu.txt", first, i);
    files[i].Caption = name;
    files[i].SubItem1 = "2024/01/01 10:00:00";
    files[i].Data = static_cast<std::int8_t>(tandrel::ekFile);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tandrel-foldmark-bench plain|folds-same|folds-all COUNT ROUNDS\n");
    return 2;
  }
  const std::string mode = argv[1];
  const auto count = static_cast<std::size_t>(std::atol(argv[2]));
  const int rounds = std::atoi(argv[3]);
  const bool folds = mode != "plain";
  const char* upperFirst = "\xC3\x84";                                   // Ä
  const char* lowerFirst = mode == "folds-same" ? "\xC3\x84" : "\xC3\xA4";  // Ä or ä
  tandrel::ListItems upper, lower;
  upper.Assign(Files(upperFirst, count));
  lower.Assign(Files(lowerFirst, count), 0, folds ? &tandrel::posix::FoldCaseUtf8 : nullptr);
  std::size_t same = 0;
  for (int round = 0; round < rounds; ++round) {
    tandrel::MarkListPair(upper, lower);
    same += static_cast<std::size_t>(upper[count / 2].ImageIndex == tandrel::cmSame);
  }
  std::printf("%s: %zu of %d rounds paired the middle file\n", mode.c_str(), same, rounds);
  return 0;
}
