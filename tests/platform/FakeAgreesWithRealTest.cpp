// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory platform of the tests keeps the same file rules as the real layer on real
// folders: names told apart by case, every letter upper-cased, no copy onto itself, folders
// into the trash, a read-only target never replaced.
#include <sys/stat.h>

#include <functional>
#include <utility>
#include <vector>

#include "PosixTestSupport.h"
#include "tests/fake/FakePlatform.h"

namespace tandrel {
namespace {

using posixtest::WriteBytes;

// The same checks, on one platform whose drive C: holds a folder "d".
void CheckFileRules(Platform& platform, const std::function<void(const std::string&, const std::string&)>& addFile,
                    const std::function<void(const std::string&)>& addFolder,
                    const std::function<void(const std::string&)>& makeReadOnly) {
  addFile("d\\Report.txt", "upper case");
  addFile("d\\report.txt", "lower case");
  addFile("d\\ro.txt", "read only");
  addFile("d\\src.txt", "source");
  addFolder("d\\folder");
  makeReadOnly("d\\ro.txt");

  std::string bytes;
  ASSERT_EQ(platform.ReadWholeFile("C:\\d\\Report.txt", bytes), ReadResult::Ok);
  EXPECT_EQ(bytes, "upper case") << "names that differ in case name two files";
  EXPECT_EQ(platform.FoldingOfNames("C:\\d\\"), nullptr) << "the home disk folds no case";
  EXPECT_EQ(platform.StoredName("C:\\d\\report.txt"), "report.txt");
  EXPECT_EQ(platform.StoredName("C:\\d\\REPORT.TXT"), "") << "a name reaches only itself";
  EXPECT_EQ(platform.AnsiUpperCase("\xC3\xBC" "ber \xC3\x9F"), "\xC3\x9C" "BER \xC3\x9F")
      << "every letter is upper-cased, one to one";
  EXPECT_FALSE(platform.CopyFile("C:\\d\\src.txt", "C:\\d\\src.txt")) << "a copy onto itself";
  EXPECT_FALSE(platform.CopyFile("C:\\d\\src.txt", "C:\\d\\ro.txt")) << "a read-only target";
  ASSERT_EQ(platform.ReadWholeFile("C:\\d\\ro.txt", bytes), ReadResult::Ok);
  EXPECT_EQ(bytes, "read only");
  EXPECT_FALSE(platform.CopyFile("C:\\d\\src.txt", "C:\\d\\folder")) << "a folder as the target";
  EXPECT_TRUE(platform.CopyFile("C:\\d\\src.txt", "C:\\d\\report.txt"));
  ASSERT_EQ(platform.ReadWholeFile("C:\\d\\Report.txt", bytes), ReadResult::Ok);
  EXPECT_EQ(bytes, "upper case") << "the other name is left alone";
  EXPECT_TRUE(platform.MoveToRecycleBin("C:\\d\\folder")) << "a folder goes to the trash";
  SearchRec details;
  EXPECT_FALSE(platform.GetFileDetails("C:\\d\\folder", details));

  // A copy tells how far it has come in the same pieces, and one stopped leaves no copy.
  const std::string big((20 << 20) + 3, 'b');
  addFile("d\\big.bin", big);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  EXPECT_TRUE(platform.PrepareCopy("C:\\d\\big.bin", "C:\\d\\src.txt",
                                   [&](std::uint64_t done, std::uint64_t total) {
                                     reports.emplace_back(done, total);
                                     return true;
                                   }));
  const std::uint64_t size = big.size(), piece = 8 << 20;
  EXPECT_EQ(reports, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                         {piece, size}, {2 * piece, size}, {size, size}}));
  EXPECT_FALSE(platform.PrepareCopy("C:\\d\\big.bin", "C:\\d\\src.txt",
                                    [](std::uint64_t, std::uint64_t) { return false; }));
  ASSERT_EQ(platform.ReadWholeFile("C:\\d\\src.txt", bytes), ReadResult::Ok);
  EXPECT_EQ(bytes, "source") << "a stopped copy leaves the old file";

  // A file sent to the trash is found there, and comes back only where nothing is in its way.
  addFile("d\\back.txt", "back");
  const std::string place = platform.MoveToTrash("C:\\d\\back.txt");
  ASSERT_FALSE(place.empty());
  EXPECT_TRUE(platform.TrashedDetails(place, details));
  EXPECT_EQ(details.Size, 4);
  EXPECT_EQ(platform.MoveToTrash("C:\\d\\back.txt"), "") << "nothing left to trash";
  addFile("d\\back.txt", "written since");
  EXPECT_FALSE(platform.RestoreFromTrash(place, "C:\\d\\back.txt")) << "never over a file";
  ASSERT_EQ(platform.ReadWholeFile("C:\\d\\back.txt", bytes), ReadResult::Ok);
  EXPECT_EQ(bytes, "written since");
  EXPECT_TRUE(platform.DeleteFile("C:\\d\\back.txt"));
  EXPECT_TRUE(platform.RestoreFromTrash(place, "C:\\d\\back.txt"));
  ASSERT_EQ(platform.ReadWholeFile("C:\\d\\back.txt", bytes), ReadResult::Ok);
  EXPECT_EQ(bytes, "back");
  EXPECT_FALSE(platform.TrashedDetails(place, details)) << "its place in the trash is empty";

  // Folders are made and removed one at a time, only empty ones removed.
  EXPECT_TRUE(platform.CreateFolder("C:\\d\\made\\"));
  EXPECT_FALSE(platform.CreateFolder("C:\\d\\made\\"));
  EXPECT_FALSE(platform.CreateFolder("C:\\d\\none\\made\\"));
  EXPECT_FALSE(platform.RemoveFolder("C:\\d\\"));

  // Two folders are one, one inside the other, or apart; one that is not there lies apart.
  EXPECT_EQ(platform.FoldersOverlap("C:\\d\\", "C:\\d\\made\\"), FolderOverlap::SecondInside);
  EXPECT_EQ(platform.FoldersOverlap("c:\\d\\made\\", "C:\\d"), FolderOverlap::FirstInside);
  EXPECT_EQ(platform.FoldersOverlap("C:\\d\\made\\", "c:\\d\\made"), FolderOverlap::Same);
  EXPECT_EQ(platform.FoldersOverlap("C:\\d\\made\\", "C:\\d\\MADE\\"), FolderOverlap::Apart)
      << "a name reaches only itself";
  EXPECT_EQ(platform.FoldersOverlap("C:\\d\\", "C:\\d\\none\\"), FolderOverlap::Apart);
  EXPECT_TRUE(platform.RemoveFolder("C:\\d\\made\\"));
  EXPECT_FALSE(platform.GetFileDetails("C:\\d\\made", details));
}

TEST(FakeAgreesWithReal, OnTheRealLayer) {
  const std::string root = posixtest::TrashTestHome() + "/agreeing";
  ::mkdir(root.c_str(), 0755);
  PosixPlatform platform({{'C', root, DRIVE_FIXED}});
  const auto host = [&](std::string path) {
    for (char& c : path)
      if (c == '\\') c = '/';
    return root + "/" + path;
  };
  ::mkdir(host("d").c_str(), 0755);
  CheckFileRules(
      platform, [&](const std::string& path, const std::string& text) { WriteBytes(host(path), text); },
      [&](const std::string& path) { ::mkdir(host(path).c_str(), 0755); },
      [&](const std::string& path) { ::chmod(host(path).c_str(), 0444); });
}

TEST(FakeAgreesWithReal, OnTheFake) {
  FakePlatform fake;
  fake.AddDrive('C');
  fake.AddFolder("C:\\d");
  CheckFileRules(
      fake,
      [&](const std::string& path, const std::string& text) {
        fake.AddFile("C:\\" + path, static_cast<std::int64_t>(text.size()), 0, faArchive, text);
      },
      [&](const std::string& path) { fake.AddFolder("C:\\" + path); },
      [&](const std::string& path) { fake.Find("C:\\" + path)->attr |= faReadOnly; });
}

}  // namespace
}  // namespace tandrel
