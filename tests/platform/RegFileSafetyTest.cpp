// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file as a Linux file: a symbolic link is written through while it names
// settings (a file it names that is no settings is never renamed nor replaced), a path that is no
// regular file (or a file too large to be settings) is never read whole nor replaced, stale
// temporary files of a cut-short save are removed, and a failed flush leaves the old file whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>

#include "platform/regfile/RegFileStore.h"
#include "tests/platform/HostFiles.h"

namespace tandrel {
namespace {

using posixtest::Exists;
using posixtest::FolderNames;
using posixtest::ReadBytes;
using posixtest::TempFolder;
using posixtest::WriteBytes;

// Opens a store on a real path, changes one value, closes it, and then looks at the file system
// rather than at the store. The fixture has two folders: one holds the settings path, the other
// holds what a symbolic link at that path names. Most tests are tables whose rounds share those
// paths, so a round has to remove what it made before the next one starts. A store either saves to
// the file it read or reports that it leaves the path alone, in which case Close() throws and the
// file must be found as it was.
const std::string kKey = "Software\\Quorrin\\Tandrel";
// The old value that the tests look for after opening, or after a save that must not have
// happened. Backslashes are doubled once for C++ and once more for the file format.
const std::string kOld =
    "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel]\n"
    "\"Path1\"=\"D:\\\\OLD\\\\\"\n\n";

// readlink() adds no terminating zero, so the string is made from the returned length. A path that
// is no link gives an empty string.
std::string LinkText(const std::string& path) {
  char buffer[4096];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

bool IsLink(const std::string& path) {
  struct stat st;
  // lstat() looks at the link itself; stat() would follow it and report the target's type.
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Both folders are made before a test starts, but neither the settings file nor a link target is,
// so a test can choose what stands there.
class RegFileSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(Folder().c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Elsewhere().c_str(), 0700), 0);
  }
  std::string Folder() const { return dir_ / "Quorrin"; }
  std::string Elsewhere() const { return dir_ / "dotfiles"; }
  std::string File() const { return dir_ / "Quorrin/Tandrel.reg"; }
  // Sets Path1 to a value that differs from kOld and saves. Close() throws on a failed save, so a
  // test that calls this fails there without a check of its own.
  void SaveNewValue(RegFileStore& store) {
    store.Set("Path1", {REG_SZ, "C:\\NEW\\"});
    store.Close();
  }

  TempFolder dir_;
};

// A save puts a new file in place of the old one. Done at the link's own path, that would turn the
// link into a regular file and leave the target with its old values, so the link has to be
// followed to its end first.
TEST_F(RegFileSafety, ALinkStaysAndTheFileItNamesIsReplacedBesideItself) {
  struct Case {
    const char* name;
    // A relative text counts from the folder that holds the link: "../dotfiles/tandrel.reg" in
    // Quorrin leads to the file in dotfiles.
    std::string link;         // what the link holds
    std::string target;       // the file that is finally written
    std::optional<std::string> viaLink;  // a second link on the way
  };
  const Case cases[] = {
      {"relative", "../dotfiles/tandrel.reg", Elsewhere() + "/tandrel.reg", std::nullopt},
      {"absolute", Elsewhere() + "/tandrel.reg", Elsewhere() + "/tandrel.reg", std::nullopt},
      {"link to a link", Elsewhere() + "/link.reg", Elsewhere() + "/tandrel.reg",
       "tandrel.reg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Mode 0640 is unlike the 0600 a private temporary file would commonly have, so the check
    // further down can tell whether the mode was carried over.
    WriteBytes(c.target, kOld, 0640);
    // The second link holds just "tandrel.reg", which must be resolved against dotfiles, where
    // that link lies, and not against the folder of the first one.
    if (c.viaLink) {
      ASSERT_EQ(::symlink(c.viaLink->c_str(), (Elsewhere() + "/link.reg").c_str()), 0);
    }
    ASSERT_EQ(::symlink(c.link.c_str(), File().c_str()), 0);
    {
      RegFileStore store(File(), kKey);
      EXPECT_EQ(store.Get("Path1"), (RegValue{REG_SZ, "D:\\OLD\\"}));
      SaveNewValue(store);
    }
    EXPECT_TRUE(IsLink(File()));
    EXPECT_EQ(LinkText(File()), c.link);
    // The search text has doubled backslashes because it is compared with the escaped form in the
    // file, not with the value.
    EXPECT_NE(ReadBytes(c.target)->find("C:\\\\NEW\\\\"), std::string::npos);
    struct stat st;
    ASSERT_EQ(::lstat(c.target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps who may read it";
    EXPECT_EQ(FolderNames(Folder()), std::vector<std::string>{"Tandrel.reg"});
    ::unlink(File().c_str());
    ::unlink((Elsewhere() + "/link.reg").c_str());
    ::unlink(c.target.c_str());
    // The link, the second link and the target have just been removed, so a name still found here
    // was left by the save.
    EXPECT_TRUE(FolderNames(Elsewhere()).empty()) << "no temporary file is left";
  }
}

// A dangling link counts as a settings file that does not exist yet: opening reports nothing, and
// saving creates the file the link names instead of replacing the link.
TEST_F(RegFileSafety, ALinkToNoFileYetMakesThatFile) {
  ASSERT_EQ(::symlink("../dotfiles/tandrel.reg", File().c_str()), 0);
  {
    RegFileStore store(File(), kKey);
    EXPECT_EQ(store.OpenNotice().What, RegistryOpenNotice::Kind::None);
    SaveNewValue(store);
  }
  EXPECT_TRUE(IsLink(File()));
  EXPECT_EQ(RegFileStore(File(), kKey).Get("Path1"), (RegValue{REG_SZ, "C:\\NEW\\"}));
  EXPECT_EQ(FolderNames(Elsewhere()), std::vector<std::string>{"tandrel.reg"});
}

// What a file is, to tell whether anything touched it.
struct FileState {
  // Another inode shows that a new file was moved to the path; another modification time shows a
  // write in place, even one that put the same bytes back.
  ino_t inode = 0;
  struct timespec changed {};
  std::optional<std::string> bytes;
  bool operator==(const FileState& o) const {
    return inode == o.inode && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec && bytes == o.bytes;
  }
};

// A path that does not exist gives the default state without bytes, so it never equals the state
// of a file that was read.
FileState StateOf(const std::string& path) {
  FileState state;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return state;
  state.inode = st.st_ino;
  state.changed = st.st_mtim;
  state.bytes = ReadBytes(path);
  return state;
}

// A file at the settings path itself that does not parse is renamed aside. Behind a link it may
// belong to another program, so here the store must report LeftAlone, keep its values in memory
// and refuse to save.
TEST_F(RegFileSafety, AFileThatIsNoSettingsBehindALinkIsNeverRenamedNorReplaced) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"a user's own file", "[ui]\ntheme=dark\n"},
      {"a system file", "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/usr/sbin/nologin\n"},
      {"an export of another key",
       "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Other]\n"
       "\"Path1\"=\"C:\\\\\"\n"},
  };
  const std::string target = Elsewhere() + "/notes.conf";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(target, c.bytes, 0644);
    ASSERT_EQ(::symlink("../dotfiles/notes.conf", File().c_str()), 0);
    // A file beside it named as a save of ours names its files, and old: not ours to remove.
    const std::string besides = Elsewhere() + "/.notes.conf.tdl-a1b2c3";
    WriteBytes(besides, "someone's");
    // One minute past the age limit, so that age alone would not protect the file from the
    // clean-up.
    const std::time_t old = std::time(nullptr) - kStaleTempSeconds - 60;
    const struct timespec times[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, besides.c_str(), times, 0), 0);
    // Both states are taken after the times were set back; taken earlier, they would differ from
    // the later ones without the store having done anything.
    const FileState before = StateOf(target);
    const FileState besidesBefore = StateOf(besides);
    {
      RegFileStore store(File(), kKey);
      const RegistryOpenNotice notice = store.OpenNotice();
      EXPECT_EQ(notice.What, RegistryOpenNotice::Kind::LeftAlone);
      EXPECT_EQ(notice.Location, File());
      // The reason gives the file the link leads to, whereas Location above is the link's own
      // path.
      EXPECT_NE(notice.Reason.find(target), std::string::npos) << notice.Reason;
      EXPECT_NE(notice.Reason.find("シンボリックリンク"), std::string::npos) << notice.Reason;
      EXPECT_FALSE(store.Get("Path1"));
      // This run's settings live in memory.
      store.Set("Path1", {REG_SZ, "C:\\NEW\\"});
      EXPECT_EQ(store.Get("Path1"), (RegValue{REG_SZ, "C:\\NEW\\"}));
      // The value set above has no file to go to, and the caller must learn that it is lost when
      // the program ends.
      EXPECT_THROW(store.Close(), ERegistryException);
    }
    // The store has been destroyed by now, so these checks cover its destructor as well as opening
    // and closing.
    EXPECT_EQ(StateOf(target), before);
    EXPECT_EQ(StateOf(besides), besidesBefore);
    EXPECT_EQ(LinkText(File()), "../dotfiles/notes.conf");
    // The target and the file beside it, and no temporary or renamed file.
    EXPECT_EQ(FolderNames(Elsewhere()).size(), 2u);
    EXPECT_EQ(FolderNames(Folder()), std::vector<std::string>{"Tandrel.reg"});
    ::unlink(File().c_str());
    ::unlink(besides.c_str());
  }
}

// What the link named at opening says nothing about what it names later. The store opens on good
// settings here, and the swap happens before Close(), which has to look again.
TEST_F(RegFileSafety, ALinkThatNamesAnotherFileByTheCloseIsNotWrittenThrough) {
  const std::string settings = Elsewhere() + "/tandrel.reg";
  const std::string notes = Elsewhere() + "/notes.conf";
  struct Case {
    const char* name;
    std::function<void()> during;  // what happens while the program runs
  };
  const Case cases[] = {
      {"the link is pointed at another file",
       [&] {
         ASSERT_EQ(::unlink(File().c_str()), 0);
         ASSERT_EQ(::symlink("../dotfiles/notes.conf", File().c_str()), 0);
       }},
      {"the file it names is replaced by one that is no settings",
       [&] { ASSERT_EQ(::rename(notes.c_str(), settings.c_str()), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(settings, kOld);
    WriteBytes(notes, "[ui]\ntheme=dark\n");
    ASSERT_EQ(::symlink("../dotfiles/tandrel.reg", File().c_str()), 0);
    RegFileStore store(File(), kKey);
    EXPECT_EQ(store.OpenNotice().What, RegistryOpenNotice::Kind::None);
    c.during();
    // sizeof counts the terminating zero, hence the minus one: 12 characters are cut, and
    // "../dotfiles/notes.conf" leaves "notes.conf".
    const std::string named = Elsewhere() + "/" + LinkText(File()).substr(sizeof "../dotfiles/" - 1);
    // Taken after the swap, because the file that must stay untouched is the one now behind the
    // link.
    const FileState before = StateOf(named);
    store.Set("Path1", {REG_SZ, "C:\\NEW\\"});
    try {
      store.Close();
      ADD_FAILURE() << "written through the link";
    } catch (const ERegistryException& e) {
      EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
    }
    EXPECT_EQ(StateOf(named), before);
    EXPECT_EQ(FolderNames(Folder()), std::vector<std::string>{"Tandrel.reg"});
    ::unlink(File().c_str());
    ::unlink(settings.c_str());
    ::unlink(notes.c_str());
    EXPECT_TRUE(FolderNames(Elsewhere()).empty()) << "no temporary file is left";
  }
}

// The kind and size have to be known before reading starts: opening a pipe for reading normally
// waits for a writer, /dev/zero never ends, and /dev/null would look like an empty settings file.
TEST_F(RegFileSafety, WhatIsNoRegularFileOrTooLargeIsNeitherReadNorReplaced) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"a named pipe without a writer",
       [&] { ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0); }, "名前付きパイプ"},
      {"a link to a device that never ends",
       [&] { ASSERT_EQ(::symlink("/dev/zero", File().c_str()), 0); }, "デバイス"},
      {"a link to the null device", [&] { ASSERT_EQ(::symlink("/dev/null", File().c_str()), 0); },
       "デバイス"},
      {"a folder", [&] { ASSERT_EQ(::mkdir(File().c_str(), 0700), 0); }, "フォルダ"},
      {"a file larger than any settings",
       [&] {
         WriteBytes(File(), kOld);
         // One byte over the limit. Growing the file with truncate() fills it with a hole, so it
         // takes almost no disk space, and it still begins with valid settings.
         ASSERT_EQ(::truncate(File().c_str(), kRegFileSizeLimit + 1), 0);  // sparse
       },
       "16 MiB より大きい"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    struct stat before;
    // For the two device cases this describes the link, not the device, so a replaced link would
    // show up as another inode or mode.
    ASSERT_EQ(::lstat(File().c_str(), &before), 0);
    {
      RegFileStore store(File(), kKey);
      const RegistryOpenNotice notice = store.OpenNotice();
      EXPECT_EQ(notice.What, RegistryOpenNotice::Kind::LeftAlone);
      EXPECT_EQ(notice.Location, File());
      EXPECT_NE(notice.Reason.find(c.reason), std::string::npos) << notice.Reason;
      EXPECT_FALSE(store.Get("Path1"));
      store.Set("Path1", {REG_SZ, "C:\\"});
      try {
        store.Close();
        ADD_FAILURE() << "replaced";
      } catch (const ERegistryException& e) {
        EXPECT_NE(std::string(e.what()).find(File()), std::string::npos) << e.what();
      }
    }
    struct stat after;
    ASSERT_EQ(::lstat(File().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(FolderNames(Folder()), std::vector<std::string>{"Tandrel.reg"});
    // The entry may be a pipe, a link, a folder or a file, and unlink() alone would not remove the
    // folder.
    posixtest::RemoveTree(File());
  }
}

TEST_F(RegFileSafety, AFileOfExactlyTheLimitIsRead) {
  // A long remark, then the value: the value is there only when the file is read to its end.
  const std::string head =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\" + kKey + "]\n;";
  const std::string tail = "\n\"Path1\"=\"D:\\\\OLD\\\\\"\n";
  // The filler is the limit less the lengths of head and tail, which makes the sum exactly the
  // limit. It continues the remark begun by the semicolon, so the parser skips it.
  WriteBytes(File(), head + std::string(kRegFileSizeLimit - head.size() - tail.size(), 'x') + tail);
  ASSERT_EQ(ReadBytes(File())->size(), kRegFileSizeLimit);

  RegFileStore store(File(), kKey);
  EXPECT_EQ(store.OpenNotice().What, RegistryOpenNotice::Kind::None) << store.OpenNotice().Reason;
  EXPECT_EQ(store.Get("Path1"), (RegValue{REG_SZ, "D:\\OLD\\"}));
}

// A leftover goes only if its name, age, kind and owner all fit. The table varies these
// conditions, so a rule that was dropped shows up as a wrong removal.
TEST_F(RegFileSafety, StaleTemporaryFilesOfThisUsersSavesAreRemovedAtOpen) {
  WriteBytes(File(), kOld);
  const std::time_t now = std::time(nullptr);
  const std::time_t stale = now - kStaleTempSeconds - 60;
  // Two minutes short of the limit, so the file stays recent even if the test runs slowly; the
  // stale time is a minute beyond it.
  const std::time_t recent = now - kStaleTempSeconds + 120;
  struct Case {
    std::string name;
    std::time_t changed;
    enum { File, Folder, Link } kind;
    bool otherUser;
    bool removed;
  };
  // The suffixes of the removed files are six lower-case letters or digits. "folder", "linkxx" and
  // "nobody" have that shape too, so kind or owner must be what spares them.
  const Case cases[] = {
      {".Tandrel.reg.tdl-a1b2c3", stale, Case::File, false, true},
      {".Tandrel.reg.tdl-zzzzzz", stale, Case::File, false, true},
      {".Tandrel.reg.tdl-d4e5f6", recent, Case::File, false, false},  // a save may be writing it
      {".Tandrel.reg.tdl-a1b2", stale, Case::File, false, false},     // not a name a save makes
      {".Tandrel.reg.tdl-A1B2C3", stale, Case::File, false, false},
      {".Tandrel.reg.tdl-a1b2c3d", stale, Case::File, false, false},
      {"Tandrel.reg.tdl-a1b2c3", stale, Case::File, false, false},
      {".Other.reg.tdl-a1b2c3", stale, Case::File, false, false},
      {".Tandrel.reg.tdl-folder", stale, Case::Folder, false, false},
      {".Tandrel.reg.tdl-linkxx", stale, Case::Link, false, false},
      {".Tandrel.reg.tdl-nobody", stale, Case::File, true, false},  // another user's
  };
  for (const auto& c : cases) {
    const std::string path = Folder() + "/" + c.name;
    switch (c.kind) {
      case Case::File: WriteBytes(path, "partial"); break;
      case Case::Folder: ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); break;
      case Case::Link: ASSERT_EQ(::symlink("Tandrel.reg", path.c_str()), 0); break;
    }
    const struct timespec times[2] = {{c.changed, 0}, {c.changed, 0}};
    // Without AT_SYMLINK_NOFOLLOW the time would be set on Tandrel.reg, and the link would stay
    // new and be spared for its age instead of its kind.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    if (c.otherUser) {
      // Giving a file to another user takes root; otherwise the entry is removed here and skipped
      // in the checks below.
      if (posixtest::RunningAsRoot()) {
        ASSERT_EQ(::lchown(path.c_str(), posixtest::kUnprivilegedId, posixtest::kUnprivilegedId),
                  0);
      } else {
        ::unlink(path.c_str());  // no other user's file can be made
      }
    }
  }
  RegFileStore store(File(), kKey);
  EXPECT_EQ(store.Get("Path1"), (RegValue{REG_SZ, "D:\\OLD\\"}));
  for (const auto& c : cases) {
    if (c.otherUser && !posixtest::RunningAsRoot()) continue;
    // The store is still open and has saved nothing, so the removal is the work of opening alone.
    EXPECT_EQ(Exists(Folder() + "/" + c.name), !c.removed) << c.name;
  }
  EXPECT_TRUE(Exists(File()));
}

// The third constructor argument stands in for the flush and fails as fsync() does, with -1 and
// errno. The failure must come before the new file takes the old one's place, since data that was
// not flushed could be lost.
TEST_F(RegFileSafety, AFailedFlushLeavesTheOldFileWholeAndNoTemporaryFile) {
  WriteBytes(File(), kOld);
  int syncs = 0;
  RegFileStore store(File(), kKey, [&syncs](int) {
    ++syncs;
    errno = EIO;
    return -1;
  });
  store.Set("Path1", {REG_SZ, "C:\\NEW\\"});
  try {
    store.Close();
    ADD_FAILURE() << "the save did not fail";
  } catch (const ERegistryException& e) {
    EXPECT_NE(std::string(e.what()).find(File()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(std::strerror(EIO)), std::string::npos) << e.what();
  }
  // One call shows that the save stops at the first failed flush and does not try again.
  EXPECT_EQ(syncs, 1);
  EXPECT_EQ(ReadBytes(File()), kOld);
  EXPECT_EQ(FolderNames(Folder()), std::vector<std::string>{"Tandrel.reg"});
}

}  // namespace
}  // namespace tandrel
