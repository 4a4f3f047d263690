// SPDX-License-Identifier: GPL-3.0-or-later
// The identities by which volumes keep their letters: what names one volume, what names none
// (a FUSE driver's own name, a shared or empty source, an identity two devices show at once),
// and the device behind a FUSE driver as /proc shows it.
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "PosixTestSupport.h"
#include "platform/posix/volumes/DriveLetters.h"
#include "platform/posix/volumes/FuseDriver.h"
#include "platform/posix/volumes/MountKey.h"
#include "platform/posix/volumes/VolumeIdentity.h"

namespace tandrel {
namespace {

using posixtest::TempFolder;
using posixtest::WriteBytes;

void MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) break;
  }
}

MountInfoLine Mount(unsigned minor, const std::string& point, const std::string& type,
                    const std::string& source, const std::string& root = "/") {
  MountInfoLine mount{minor < 100 ? 0u : 8u, minor, root, point, type, source};
  mount.MountId = 100 + minor;
  return mount;
}

// Devices and what they say of themselves; the FUSE drivers that can be seen, by mount point.
VolumeProbes TestProbes() {
  VolumeProbes probes;
  probes.tagsOf = [](const std::string& device) {
    static const std::map<std::string, BlockTags> tags = {
        {"/dev/sdb1", {"1234-ABCD", "STICK", 1000}},
        {"/dev/sdc1", {"", "NOUUID", 2048}},
        {"/proc/7/fd/3", {"ABCD-0001", "FATSTICK", 4096}},
        {"/proc/8/fd/3", {"", "", 4096}},
    };
    const auto it = tags.find(device);
    return it == tags.end() ? BlockTags{} : it->second;
  };
  probes.fuseDeviceOf = [](const MountInfoLine& mount) -> std::string {
    if (mount.MountPoint == "/media/seen") return "/proc/7/fd/3";
    if (mount.MountPoint == "/media/blank") return "/proc/8/fd/3";
    return {};
  };
  probes.mountKeyOf = [](const MountInfoLine& mount) {
    return "key " + std::to_string(mount.MountId);
  };
  return probes;
}

TEST(VolumeIdentity, WhatNamesOneVolumeAndWhatNamesOnlyTheMount) {
  struct Case {
    MountInfoLine mount;
    std::string identity;
  } cases[] = {
      // Block file systems by what they say of themselves.
      {Mount(117, "/media/a/STICK", "vfat", "/dev/sdb1"), "uuid 1234-ABCD"},
      {Mount(117, "/mnt/part", "vfat", "/dev/sdb1", "/sub"), "uuid 1234-ABCD folder /sub"},
      {Mount(133, "/mnt/c", "ext2", "/dev/sdc1"), "label NOUUID size 2048"},
      {Mount(117, "/media/x", "fuseblk", "/dev/sdb1"), "uuid 1234-ABCD"},
      // A block device that says nothing of itself: only this mount.
      {Mount(149, "/mnt/d", "ext4", "/dev/sdd1"), "this mount key 249"},
      // Sources that name the share or the image.
      {Mount(50, "/mnt/net", "fuse.sshfs", "me@host:/x"), "source fuse.sshfs me@host:/x"},
      {Mount(51, "/mnt/share", "cifs", "//srv/share"), "source cifs //srv/share"},
      {Mount(52, "/mnt/img", "fuse", "/tmp/a.img"), "source fuse /tmp/a.img"},
      {Mount(53, "/mnt/cloud", "fuse.rclone", "gdrive:"), "source fuse.rclone gdrive:"},
      {Mount(54, "/mnt/nfs", "nfs4", "server:/x", "/y"), "source nfs4 server:/x folder /y"},
      // A driver that gives its own name: the stick behind it, where its driver shows it.
      {Mount(60, "/media/seen", "fuse.fusefat", "fusefat"), "uuid ABCD-0001"},
      {Mount(61, "/media/blank", "fuse.fusefat", "fusefat"), "this mount key 161"},
      {Mount(62, "/media/hidden", "fuse.fusefat", "fusefat"), "this mount key 162"},
      {Mount(63, "/mnt/s3", "fuse.s3fs", "s3fs"), "this mount key 163"},
      {Mount(64, "/mnt/g", "fuse.gvfsd-fuse", "gvfsd-fuse"), "this mount key 164"},
      {Mount(65, "/mnt/f", "fuse", "fuse"), "this mount key 165"},
      // Empty and shared sources.
      {Mount(70, "/mnt/e", "fuse.sshfs", ""), "this mount key 170"},
      {Mount(71, "/mnt/n", "nfs", "none"), "this mount key 171"},
      {Mount(72, "/mnt/ram", "tmpfs", "tmpfs"), "this mount key 172"},
  };
  const VolumeProbes probes = TestProbes();
  for (const auto& c : cases) {
    EXPECT_EQ(VolumeIdentity(c.mount, probes), c.identity) << c.mount.MountPoint;
    EXPECT_EQ(IsOneMountIdentity(c.identity), c.identity.rfind("this mount ", 0) == 0);
  }
}

TEST(VolumeIdentity, AnIdentityTwoDevicesShowAtOnceNamesNeither) {
  const auto key = TestProbes().mountKeyOf;
  struct Case {
    const char* what;
    std::vector<MountInfoLine> mounts;
    std::vector<std::string> identities;
    std::vector<std::string> settled;
  } cases[] = {
      {"two sticks, one the copy of the other",
       {Mount(117, "/media/A", "vfat", "/dev/sdb1"), Mount(133, "/media/B", "vfat", "/dev/sdc1")},
       {"uuid 1234-ABCD", "uuid 1234-ABCD"},
       {"this mount key 217", "this mount key 233"}},
      {"two FAT images through fusefat with one volume id",
       {Mount(60, "/media/A", "fuse.fusefat", "fusefat"),
        Mount(61, "/media/B", "fuse.fusefat", "fusefat")},
       {"uuid ABCD-0001", "uuid ABCD-0001"},
       {"this mount key 160", "this mount key 161"}},
      {"a share mounted twice",
       {Mount(50, "/mnt/a", "cifs", "//srv/x"), Mount(51, "/mnt/b", "cifs", "//srv/x")},
       {"source cifs //srv/x", "source cifs //srv/x"},
       {"this mount key 150", "this mount key 151"}},
      {"one stick at two folders",
       {Mount(117, "/media/A", "vfat", "/dev/sdb1"), Mount(117, "/media/B", "vfat", "/dev/sdb1")},
       {"uuid 1234-ABCD", "uuid 1234-ABCD"},
       {"uuid 1234-ABCD", "uuid 1234-ABCD at /media/B"}},
      {"two sticks of their own",
       {Mount(117, "/media/A", "vfat", "/dev/sdb1"), Mount(133, "/media/B", "ext2", "/dev/sdc1")},
       {"uuid 1234-ABCD", "label NOUUID size 2048"},
       {"uuid 1234-ABCD", "label NOUUID size 2048"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SettleIdentities(c.mounts, c.identities, key), c.settled) << c.what;
}

// A stick remembered at D: and a copy of it plugged in beside it: neither is taken for the
// stick, so neither gets D: (nor the folder stored for it).
TEST(VolumeIdentity, NoneOfTwoVolumesWithOneIdentityTakesItsLetter) {
  const std::string text =
      "29 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "81 29 8:17 / /media/A rw - vfat /dev/sdb1 rw\n"
      "82 29 8:33 / /media/B rw - vfat /dev/sdc1 rw\n";
  std::vector<RememberedLetter> remembered = {{'D', "uuid 1234-ABCD", 10}};
  const auto identityOf = [](const MountInfoLine&) { return std::string("uuid 1234-ABCD"); };
  const auto lettersFor = [&](const std::vector<std::string>& identities) {
    return AssignLetters(identities, remembered, 20);
  };
  const auto table = DriveTableFromMounts(ParseMountInfo(text), "", {}, identityOf, lettersFor,
                                          TestProbes().mountKeyOf);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[1].Letter, 'E');
  EXPECT_EQ(table[1].HostFolder, "/media/A");
  EXPECT_EQ(table[1].Identity, "this mount key 81");
  EXPECT_EQ(table[2].Letter, 'F');
  EXPECT_EQ(remembered.front(), (RememberedLetter{'D', "uuid 1234-ABCD", 10}));
}

TEST(VolumeIdentity, AKeyOfOneMountLastsWhileTheMountIsSeen) {
  // Where the kernel gives no unique mount id (here: no such folder), the key of this run lasts
  // while the mount table shows the mount, and a mount with the same numbers later gets another.
  const MountInfoLine gone = Mount(99, "/nonexistent-tandrel/stick", "fuse.fusefat", "fusefat");
  const std::string key = MountKey(gone);
  EXPECT_EQ(key.rfind("run ", 0), 0u) << key;
  EXPECT_EQ(MountKey(gone), key);
  ForgetMountsGone({gone});
  EXPECT_EQ(MountKey(gone), key);
  ForgetMountsGone({});
  EXPECT_NE(MountKey(gone), key);
  // A mount the kernel gives a unique id is known by it in this boot, on every reading.
  const std::vector<MountInfoLine> mounts = ReadMountTable();
  const MountInfoLine* root = nullptr;  // the last mount on "/", which hides those below it
  for (const auto& mount : mounts)
    if (mount.MountPoint == "/") root = &mount;
  ASSERT_TRUE(root);
  if (UniqueMountId("/") == 0) GTEST_SKIP() << "this kernel gives no unique mount ids";
  const std::string bootId =
      posixtest::ReadBytes("/proc/sys/kernel/random/boot_id").value_or("").substr(0, 36);
  EXPECT_EQ(MountKey(*root), "boot " + bootId + " mount " + std::to_string(UniqueMountId("/")));
}

// A /proc of its own: the driver of each mount point, its arguments, its working folder and the
// files it holds.
class FakeProc {
 public:
  FakeProc() {
    Link("self/ns/mnt", "mnt:[4026531841]");
    WriteBytes(root_ / "image.img", std::string(4096, 'i'));
    WriteBytes(root_ / "notes.txt", "notes");
  }
  void Link(const std::string& at, const std::string& target) {
    const std::string path = root_ / at;
    MakeFolders(path.substr(0, path.find_last_of('/')));
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
  }
  // A process `pid` with these arguments, working folder and open files (fd 3, 4, ...).
  void Process(int pid, const std::vector<std::string>& arguments, const std::string& workFolder,
               const std::vector<std::string>& files,
               const std::string& space = "mnt:[4026531841]") {
    const std::string folder = std::to_string(pid);
    std::string cmdline;
    for (const auto& argument : arguments) cmdline += argument + '\0';
    MakeFolders(root_ / folder);
    WriteBytes(root_ / folder + "/cmdline", cmdline);
    Link(folder + "/ns/mnt", space);
    Link(folder + "/cwd", workFolder);
    for (std::size_t i = 0; i < files.size(); ++i)
      Link(folder + "/fd/" + std::to_string(3 + i), files[i]);
  }
  std::string Path() const { return root_.Path(); }
  std::string Image() const { return root_ / "image.img"; }
  std::string Notes() const { return root_ / "notes.txt"; }

 private:
  TempFolder root_;
};

TEST(VolumeIdentity, TheDeviceOfAFuseDriverIsTheFileItHoldsAndNames) {
  const MountInfoLine stick = Mount(60, "/media/stick", "fuse.fusefat", "fusefat");
  {
    // The image named relative to the driver's working folder, the mount point absolute.
    FakeProc proc;
    const std::string folder = proc.Image().substr(0, proc.Image().find_last_of('/'));
    proc.Process(40, {"fusefat", "-o", "rw+", "image.img", "/media/stick"}, folder,
                 {proc.Image(), "/dev/fuse", proc.Notes()});
    proc.Process(41, {"less", "/media/stick"}, "/", {proc.Notes()});  // holds no /dev/fuse
    proc.Process(42, {"fusefat", proc.Image(), "/media/stick"}, "/", {proc.Image(), "/dev/fuse"},
                 "mnt:[99]");  // another namespace's /media/stick
    EXPECT_EQ(FuseDriverDevice(stick, proc.Path()), proc.Path() + "/40/fd/3");
    EXPECT_EQ(FuseDriverDevice(Mount(61, "/media/other", "fuse.fusefat", "fusefat"), proc.Path()),
              "");
  }
  {
    // The mount point relative to the driver's working folder.
    FakeProc proc;
    proc.Process(40, {"fusefat", proc.Image(), "stick"}, "/media", {"/dev/fuse", proc.Image()});
    EXPECT_EQ(FuseDriverDevice(stick, proc.Path()), proc.Path() + "/40/fd/4");
  }
  {
    // Two drivers that name the mount point: neither is known to be its driver.
    FakeProc proc;
    proc.Process(40, {"fusefat", proc.Image(), "/media/stick"}, "/", {proc.Image(), "/dev/fuse"});
    proc.Process(43, {"fusefat", proc.Image(), "/media/stick/"}, "/", {proc.Image(), "/dev/fuse"});
    EXPECT_EQ(FuseDriverDevice(stick, proc.Path()), "");
  }
  {
    // A driver that holds no file its arguments name.
    FakeProc proc;
    proc.Process(40, {"fusefat", proc.Image(), "/media/stick"}, "/", {proc.Notes(), "/dev/fuse"});
    EXPECT_EQ(FuseDriverDevice(stick, proc.Path()), "");
  }
}

}  // namespace
}  // namespace tandrel
