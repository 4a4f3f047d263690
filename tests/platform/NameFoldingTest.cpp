// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a folder's file system takes names that differ only in case for one name, and which
// entry a name then reaches: told from the mount table, and seen on sticks and disks made and
// mounted for real; the in-memory platform says the same of a folder said to fold case.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/posix/PosixPlatform.h"
#include "platform/posix/PosixText.h"
#include "platform/posix/volumes/CaseFolding.h"
#include "tests/fake/FakePlatform.h"
#include "tests/platform/HostFiles.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel::posixtest {
namespace {

using Kind = ScratchVolume::Kind;

TEST(NameFolding, TheMountTableTellsWhichFileSystemsFoldCase) {
  const struct {
    const char* type;
    const char* options;
    const char* device;  // what the device holds, for a bare fuseblk
    MountFolding expected;
  } cases[] = {
      {"vfat", "rw,fmask=0022,utf8", "", MountFolding::Folded},
      {"msdos", "rw", "", MountFolding::Folded},
      {"exfat", "rw,iocharset=utf8", "", MountFolding::Folded},
      {"fuse.fusefat", "rw,user_id=0", "", MountFolding::Folded},
      {"fuse.exfat", "rw", "", MountFolding::Folded},
      {"fuseblk", "rw,blksize=4096", "exfat", MountFolding::Folded},
      {"fuseblk", "rw", "vfat", MountFolding::Folded},
      {"fuseblk", "rw", "ntfs", MountFolding::Unsure},  // ntfs-3g or lowntfs-3g: ask the folder
      {"fuseblk", "rw", "", MountFolding::Unsure},      // a device this user may not read
      {"fuse.ntfs-3g", "rw", "", MountFolding::Unsure},
      {"ntfs3", "rw,uid=0,nocase", "", MountFolding::Folded},
      {"ntfs3", "rw,uid=0", "", MountFolding::Exact},
      {"ntfs3", "rw,nocase_x", "", MountFolding::Exact},
      {"ext4", "rw,relatime", "", MountFolding::Exact},
      {"tmpfs", "rw", "", MountFolding::Exact},
      {"fuse.sshfs", "rw", "", MountFolding::Exact},
      {"nfs4", "rw", "", MountFolding::Exact},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FoldingOfMount(c.type, c.options, c.device), c.expected)
        << c.type << " " << c.options << " " << c.device;
}

TEST(NameFolding, SimpleCaseFoldingIsOneCharacterForOne) {
  const struct {
    const char* text;
    const char* folded;
  } cases[] = {
      {"README.TXT", "readme.txt"},
      {"\xC3\x84rger.txt", "\xC3\xA4rger.txt"},          // Ärger
      {"\xCE\xA3\xCF\x82", "\xCF\x83\xCF\x83"},          // Σς: both sigma
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},                  // full-width Ａ
      {"\xE2\x84\xAA", "k"},                             // Kelvin sign
      {"stra\xC3\x9F" "e", "stra\xC3\x9F" "e"},          // ß stays ß (no SS)
      {"\xFF" "A\xC3", "\xFF" "a\xC3"},                  // bytes that are no character stay
      {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},  // テスト
  };
  for (const auto& c : cases) EXPECT_EQ(posix::FoldCaseUtf8(c.text), c.folded) << c.text;
}

struct StickCase {
  const char* title;
  Kind kind;
  bool ignoreCase;
  const char* name;
  const char* otherSpelling;
  bool folds;
};

class StickFoldingTest : public ::testing::TestWithParam<StickCase> {};

TEST_P(StickFoldingTest, TheLayerAndTheFakeKnowWhichEntryANameReaches) {
  const StickCase& c = GetParam();
  TempFolder home;
  std::string whyNot;
  ScratchVolume::Options options;
  options.ignoreCase = c.ignoreCase;
  const auto volume = ScratchVolume::Make(c.kind, home / "stick", whyNot, options);
  if (!volume) {
    if (MountsMustWork()) FAIL() << whyNot;
    GTEST_SKIP() << whyNot;
  }
  WriteBytes(volume->MountPoint() + "/" + c.name, "on the stick");
  PosixPlatform platform({{'C', home.Path(), DRIVE_FIXED}, {'D', volume->MountPoint(), DRIVE_REMOVABLE}});
  const auto search = platform.FindFirst("D:\\*.*", faAnyFile);
  ASSERT_NE(search, nullptr);
  std::string listed;
  for (SearchRec rec; search->FindNext(rec);)
    if (!(rec.Attr & faDirectory)) listed = rec.Name;
  ASSERT_FALSE(listed.empty());

  const NameFolding folding = platform.FoldingOfNames("D:\\");
  EXPECT_EQ(folding != nullptr, c.folds);
  EXPECT_EQ(platform.FoldingOfNames("C:\\"), nullptr);
  EXPECT_EQ(platform.StoredName(std::string("D:\\") + c.name), listed);
  EXPECT_EQ(platform.StoredName(std::string("D:\\") + c.otherSpelling), c.folds ? listed : "");
  EXPECT_EQ(platform.StoredName("D:\\nothing.txt"), "");

  // The in-memory platform, its folder said to fold case or not, says the same.
  FakePlatform fake;
  fake.AddDrive('D');
  fake.AddFile("D:\\" + listed, 0, 0, faArchive, "on the stick");
  if (c.folds) fake.SetFoldsCase("D:\\");
  EXPECT_EQ(fake.FoldingOfNames("D:\\") != nullptr, c.folds);
  EXPECT_EQ(fake.StoredName(std::string("D:\\") + c.otherSpelling),
            platform.StoredName(std::string("D:\\") + c.otherSpelling));
  if (folding) {
    EXPECT_EQ(fake.FoldingOfNames("D:\\")(c.name), folding(c.name));
    EXPECT_EQ(folding(c.name), folding(c.otherSpelling));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, StickFoldingTest,
    ::testing::Values(
        StickCase{"exfat", Kind::Exfat, false, "\xC3\x84rger.txt", "\xC3\xA4RGER.TXT", true},
        // fusefat takes no names beyond ASCII.
        StickCase{"fat", Kind::Fat, false, "Report.txt", "REPORT.TXT", true},
        StickCase{"ntfs", Kind::Ntfs, false, "\xC3\x84rger.txt", "\xC3\xA4rger.txt", false},
        StickCase{"ntfs_ignoring_case", Kind::Ntfs, true, "\xC3\x84rger.txt", "\xC3\xA4RGER.TXT",
                  true},
        StickCase{"ext4", Kind::Ext4, false, "\xC3\x84rger.txt", "\xC3\xA4rger.txt", false},
        StickCase{"tmpfs", Kind::Tmpfs, false, "\xC3\x84rger.txt", "\xC3\xA4rger.txt", false}),
    [](const auto& stick) { return std::string(stick.param.title); });

}  // namespace
}  // namespace tandrel::posixtest
