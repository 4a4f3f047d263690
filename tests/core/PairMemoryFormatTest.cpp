// SPDX-License-Identifier: GPL-3.0-or-later
// The memory file of a pair: what is written reads back the same, in path order, one entry per
// path; anything else (another file, a cut or damaged one) reads as no memory at all.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/PairMemory.h"
#include "core/PairMemoryStore.h"

namespace tandrel {
namespace {

struct Remembered {
  std::string path;
  bool folder;
  RememberedSide upper, lower;
  bool operator==(const Remembered&) const = default;
};

std::vector<Remembered> All(const PairMemory& memory) {
  std::vector<Remembered> all;
  for (const PairMemory::Entry& e : memory.Entries())
    all.push_back({std::string(memory.PathOf(e)), e.Folder, e.Upper, e.Lower});
  return all;
}

PairMemory Sample() {
  PairMemory memory;
  memory.UpperPlace = "UUID=1234-ABCD\n/photos";
  memory.LowerPlace = std::string("this mount 77\n/backup/\xff\xfe odd", 29);
  // Out of order, a path given twice (the later one holds), times before and after 1601 + a
  // step, sizes from 0 to the largest, ids that fall as well as rise, the same or other sides.
  memory.Add("b.txt", false, {5, 1000, 90}, {5, 1000, 12});
  memory.Add("a\\", true, {0, 0, 7}, {0, 0, 0});
  memory.Add("a\\z.bin", false, {INT64_MAX, 0, UINT64_MAX}, {0, INT64_MAX, 1});
  memory.Add("a\\y.txt", false, {1, 17, 3}, {2, 4, 3});
  memory.Add("b.txt", false, {6, 2000, 91}, {6, 2000, 13});
  memory.Add("\xe3\x81\x82\\", true, {0, 0, 5}, {0, 0, 6});
  memory.Seal();
  return memory;
}

TEST(PairMemoryFormatTest, WhatIsWrittenReadsBackInPathOrder) {
  const PairMemory memory = Sample();
  PairMemory read;
  ASSERT_TRUE(DecodeMemory(EncodeMemory(memory), read));
  EXPECT_EQ(read.UpperPlace, memory.UpperPlace);
  EXPECT_EQ(read.LowerPlace, memory.LowerPlace);
  const std::vector<Remembered> expected = {
      {"a\\", true, {0, 0, 7}, {0, 0, 0}},
      {"a\\y.txt", false, {1, 17, 3}, {2, 4, 3}},
      {"a\\z.bin", false, {INT64_MAX, 0, UINT64_MAX}, {0, INT64_MAX, 1}},
      {"b.txt", false, {6, 2000, 91}, {6, 2000, 13}},
      {"\xe3\x81\x82\\", true, {0, 0, 5}, {0, 0, 6}},
  };
  EXPECT_EQ(All(read), expected);
  EXPECT_EQ(read.Files(), 3u);
  ASSERT_NE(read.Find("a\\y.txt"), nullptr);
  EXPECT_EQ(read.Find("a\\y.txt")->Lower.Size, 2);
  EXPECT_EQ(read.Find("a\\x.txt"), nullptr);
  EXPECT_EQ(read.Find("a"), nullptr);
}

// Entries come mostly in path order with a few added after; whatever the order, the memory
// ends in path order with the entry added last for each path.
TEST(PairMemoryFormatTest, SealingKeepsTheLastOfEachPathInAnyOrderOfAdding) {
  const std::vector<std::vector<std::string>> orders = {
      {"a", "b", "c"},                 // in order
      {"c", "b", "a"},                 // reversed
      {"a", "b", "b", "c", "b"},       // a path again inside the ordered part and after it
      {"a", "c", "b", "a", "c"},       // ordered part, then the rest out of order
      {"b", "b", "b"},                 // one path only
      {"a", "b", "c", "a", "b", "c"},  // everything twice
  };
  for (const std::vector<std::string>& order : orders) {
    PairMemory memory;
    std::map<std::string, std::int64_t> last;
    for (std::size_t k = 0; k < order.size(); ++k) {
      const auto size = static_cast<std::int64_t>(k);
      memory.Add(order[k], false, {size, 0, 0}, {size, 0, 0});
      last[order[k]] = size;
    }
    memory.Seal();
    std::vector<Remembered> expected;
    for (const auto& [path, size] : last)
      expected.push_back({path, false, {size, 0, 0}, {size, 0, 0}});
    EXPECT_EQ(All(memory), expected) << testing::PrintToString(order);
    EXPECT_EQ(memory.Files(), last.size());
  }
}

TEST(PairMemoryFormatTest, AnEmptyMemoryReadsBack) {
  PairMemory memory;
  memory.UpperPlace = "u";
  memory.LowerPlace = "l";
  PairMemory read;
  ASSERT_TRUE(DecodeMemory(EncodeMemory(memory), read));
  EXPECT_TRUE(read.Empty());
  EXPECT_EQ(read.UpperPlace, "u");
}

TEST(PairMemoryFormatTest, AnythingElseIsNoMemory) {
  const std::string good = EncodeMemory(Sample());
  std::vector<std::pair<std::string, std::string>> bad = {
      {"empty", ""},
      {"another file", "Windows Registry Editor Version 5.00\r\n"},
      {"the first line alone", good.substr(0, good.find('\n') + 1)},
      {"cut short", good.substr(0, good.size() - 3)},
      {"with more after it", good + "x"},
  };
  for (std::size_t at = good.find('\n') + 1; at < good.size(); at += 7) {
    std::string flipped = good;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x20);
    bad.push_back({"a byte changed at " + std::to_string(at), flipped});
  }
  for (const auto& [what, bytes] : bad) {
    PairMemory read;
    read.UpperPlace = "left over";
    EXPECT_FALSE(DecodeMemory(bytes, read)) << what;
    EXPECT_TRUE(read.Empty()) << what;
    EXPECT_TRUE(read.UpperPlace.empty()) << what;
  }
}

TEST(PairMemoryFormatTest, APairsFileIsNamedByItsTwoPlacesInOrder) {
  const std::string ab = MemoryFileName("a", "b");
  EXPECT_EQ(ab, MemoryFileName("a", "b"));
  EXPECT_NE(ab, MemoryFileName("b", "a"));
  EXPECT_NE(ab, MemoryFileName("a", "c"));
  EXPECT_NE(MemoryFileName("ab", ""), MemoryFileName("a", "b"));
  EXPECT_EQ(ab.size(), 21u);
  EXPECT_EQ(ab.substr(16), ".pair");
}

}  // namespace
}  // namespace tandrel
