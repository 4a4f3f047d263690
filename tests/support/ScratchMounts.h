// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers for file systems other than the one the tests run on: disk images made by the
// real mkfs tools and mounted through a loop device (ext4 by the kernel; exFAT, FAT and NTFS
// through their FUSE drivers), tmpfs, and an sshfs share of a folder served by an sshd that the
// test starts on 127.0.0.1.
//
// A process that includes this file moves, before main, into a mount namespace of its own
// whose mounts propagate nowhere (when it runs as root): every mount a test makes vanishes with
// the process, whatever happens to the test. Threads started later share that namespace.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/HostFiles.h"

namespace tandrel::posixtest {

namespace scratch_detail {

inline std::string& NamespaceTrouble() {
  static std::string trouble = "the mount namespace was not set up";
  return trouble;
}

inline bool EnterPrivateMountNamespace() {
  std::string& trouble = NamespaceTrouble();
  if (::geteuid() != 0) {
    trouble = "mounting needs root (the tests mount in a private mount namespace)";
    return false;
  }
  if (::unshare(CLONE_NEWNS) != 0) {
    trouble = std::string("cannot make a private mount namespace: ") + std::strerror(errno);
    return false;
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    trouble = std::string("cannot make the mounts private: ") + std::strerror(errno);
    return false;
  }
  trouble.clear();
  return true;
}

// Before main, so that no thread of the process is left in the outer namespace.
inline const bool kInPrivateMountNamespace = EnterPrivateMountNamespace();

}  // namespace scratch_detail

// Empty when this process may mount; otherwise why it may not (for a skip message).
inline const std::string& MountTrouble() { return scratch_detail::NamespaceTrouble(); }

// Whether a test that cannot mount must fail rather than skip: in CI, as root, every mount the
// tests need is possible, and a skip there would hide a missing package or device.
inline bool MountsMustWork() { return std::getenv("CI") != nullptr && ::geteuid() == 0; }

// In a GoogleTest test or SetUp: ends it when `made` (a volume, a share) could not be made here,
// as a failure where mounts must work and as a skip elsewhere, saying `whyNot`.
#define END_TEST_UNLESS_MOUNTED(made, whyNot)                       \
  if (!(made)) {                                                    \
    if (::tandrel::posixtest::MountsMustWork()) FAIL() << (whyNot); \
    GTEST_SKIP() << (whyNot);                                       \
  }

// In a GoogleTest test: `volume`, made as ScratchVolume::Make(kind, where, whyNot, options...)
// makes it, or the end of the test as END_TEST_UNLESS_MOUNTED says.
#define MAKE_SCRATCH_VOLUME(volume, kind, where, ...)            \
  std::string volume##WhyNot;                                    \
  const auto volume = ::tandrel::posixtest::ScratchVolume::Make( \
      kind, where, volume##WhyNot __VA_OPT__(, ) __VA_ARGS__);   \
  END_TEST_UNLESS_MOUNTED(volume, volume##WhyNot)

struct ProgramRun {
  int status = -1;     // exit status; -1 when it could not run or was killed
  std::string output;  // standard output and standard error together
};

// Runs a program (looked up in PATH; no shell) with standard input from /dev/null and waits.
inline ProgramRun RunProgram(const std::vector<std::string>& argv) {
  ProgramRun run;
  int fds[2];
  if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return run;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return run;
  }
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) run.output.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline std::string DescribeRun(const std::vector<std::string>& argv, const ProgramRun& run) {
  std::string text;
  for (const auto& arg : argv) text += (text.empty() ? "" : " ") + arg;
  text += run.status == 127 ? ": not installed" : ": exit " + std::to_string(run.status);
  if (!run.output.empty()) text += ": " + run.output;
  return text;
}

// Makes every folder of `path` that is missing (mode 0755).
inline void MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) break;
  }
}

// Waits (at most `seconds`) until no process of this machine holds the file `path` open.
inline void WaitUntilNobodyHolds(const std::string& path, int seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  const auto held = [&path] {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (const struct dirent* process = ::readdir(proc)) {
      if (found || process->d_name[0] < '0' || process->d_name[0] > '9') continue;
      const std::string fds = std::string("/proc/") + process->d_name + "/fd";
      DIR* dir = ::opendir(fds.c_str());
      if (!dir) continue;
      while (const struct dirent* fd = ::readdir(dir)) {
        char target[4096];
        const ssize_t n = ::readlink((fds + "/" + fd->d_name).c_str(), target, sizeof target);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path) found = true;
      }
      ::closedir(dir);
    }
    ::closedir(proc);
    return found;
  };
  while (!path.empty() && held() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Waits until `path` is (or, with want false, is no longer) a mount point.
inline bool WaitForMountPoint(const std::string& path, bool want, int seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (true) {
    struct stat here {}, parent {};
    const bool mounted = ::stat(path.c_str(), &here) == 0 &&
                         ::stat((path + "/..").c_str(), &parent) == 0 &&
                         (here.st_dev != parent.st_dev || here.st_ino == parent.st_ino);
    if (mounted == want) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

struct ScratchVolumeOptions {
  std::string uuid;   // ext4: a UUID; FAT: a volume id of 8 hex digits; empty: the tool's own
  std::string label;  // volume label; empty: none
  unsigned sizeMiB = 32;
  bool readOnly = false;
  bool ignoreCase = false;  // NTFS: through lowntfs-3g with ignore_case, which folds case
};

// A file system on a disk image, made by the real mkfs tool and mounted at a folder. The
// destructor unmounts it and removes the image.
class ScratchVolume {
 public:
  enum class Kind {
    Ext4,   // the kernel's ext4 on a loop device
    Exfat,  // exfat-fuse on a loop device (type fuseblk)
    Fat,    // fusefat on a loop device, read-write (type fuse.fusefat)
    Ntfs,   // ntfs-3g on a loop device (type fuseblk)
    Tmpfs,  // memory, no image
  };

  using Options = ScratchVolumeOptions;

  // Makes and mounts a volume at `mountPoint` (made when missing); nullptr with `whyNot` set
  // when that cannot be done here.
  static std::unique_ptr<ScratchVolume> Make(Kind kind, const std::string& mountPoint,
                                             std::string& whyNot, const Options& options = {}) {
    if (!MountTrouble().empty()) {
      whyNot = MountTrouble();
      return nullptr;
    }
    std::unique_ptr<ScratchVolume> volume(new ScratchVolume(kind, mountPoint, options));
    if (!volume->MakeImage(whyNot) || !volume->Mount(whyNot)) return nullptr;
    return volume;
  }

  ~ScratchVolume() {
    Unmount();
    if (!image_.empty()) ::unlink(image_.c_str());
  }
  ScratchVolume(const ScratchVolume&) = delete;
  ScratchVolume& operator=(const ScratchVolume&) = delete;

  const std::string& MountPoint() const { return mountPoint_; }
  // The loop device that holds the image ("/dev/loop3") while mounted; empty for tmpfs.
  const std::string& Device() const { return device_; }

  // Mounts the volume again at its folder after Unmount (the same file system, same files).
  bool Mount(std::string& whyNot) {
    if (mounted_) return true;
    MakeFolders(mountPoint_);
    if (kind_ == Kind::Tmpfs) {
      const std::string data = "size=" + std::to_string(options_.sizeMiB) + "m";
      if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", options_.readOnly ? MS_RDONLY : 0,
                  data.c_str()) != 0) {
        whyNot = "cannot mount tmpfs: " + std::string(std::strerror(errno));
        return false;
      }
      mounted_ = true;
      return true;
    }
    const std::vector<std::string> attach = {"losetup", "--find", "--show", image_};
    const ProgramRun attached = RunProgram(attach);
    if (attached.status != 0) {
      whyNot = DescribeRun(attach, attached);
      return false;
    }
    device_ = attached.output.substr(0, attached.output.find('\n'));
    const std::vector<std::string> mount = MountCommand();
    const ProgramRun run = RunProgram(mount);
    if (run.status != 0 || !WaitForMountPoint(mountPoint_, true)) {
      whyNot = DescribeRun(mount, run);
      Detach();
      return false;
    }
    mounted_ = true;
    return true;
  }

  // Unmounts it and mounts it again at another folder, as a stick plugged in elsewhere.
  bool MoveTo(const std::string& mountPoint, std::string& whyNot) {
    if (!Unmount()) {
      whyNot = "cannot unmount " + mountPoint_;
      return false;
    }
    mountPoint_ = mountPoint;
    return Mount(whyNot);
  }

  // Unmounts it, as when a stick is pulled out after the system let it go; the mount point
  // stays behind as an empty folder.
  bool Unmount() {
    if (!mounted_) return true;
    if (::umount2(mountPoint_.c_str(), 0) != 0 && ::umount2(mountPoint_.c_str(), MNT_DETACH) != 0)
      return false;
    WaitForMountPoint(mountPoint_, false);
    mounted_ = false;
    // A FUSE driver ends a moment after its volume is unmounted; the volume is out only when
    // no driver reads it any more.
    if (kind_ != Kind::Ext4 && kind_ != Kind::Tmpfs) WaitUntilNobodyHolds(device_);
    Detach();
    return true;
  }

 private:
  ScratchVolume(Kind kind, std::string mountPoint, Options options)
      : kind_(kind), mountPoint_(std::move(mountPoint)), options_(std::move(options)) {}

  bool MakeImage(std::string& whyNot) {
    if (kind_ == Kind::Tmpfs) return true;
    std::string pattern = BaseTempFolder() + "/tandrel-volume-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
      whyNot = "cannot make an image file";
      return false;
    }
    image_ = pattern;
    const bool sized = ::ftruncate(fd, static_cast<off_t>(options_.sizeMiB) << 20) == 0;
    ::close(fd);
    if (!sized) {
      whyNot = "cannot size the image file";
      return false;
    }
    std::vector<std::string> mkfs;
    switch (kind_) {
      case Kind::Ext4:
        mkfs = {"mkfs.ext4", "-q", "-F", "-E", "root_owner=0:0"};
        if (!options_.uuid.empty()) mkfs.insert(mkfs.end(), {"-U", options_.uuid});
        if (!options_.label.empty()) mkfs.insert(mkfs.end(), {"-L", options_.label});
        break;
      case Kind::Exfat:
        mkfs = {"mkfs.exfat"};
        if (!options_.label.empty()) mkfs.insert(mkfs.end(), {"-L", options_.label});
        break;
      case Kind::Fat:
        mkfs = {"mkfs.vfat"};
        if (!options_.uuid.empty()) mkfs.insert(mkfs.end(), {"-i", options_.uuid});
        if (!options_.label.empty()) mkfs.insert(mkfs.end(), {"-n", options_.label});
        break;
      case Kind::Ntfs:
        mkfs = {"mkfs.ntfs", "-F", "-Q", "-q"};
        if (!options_.label.empty()) mkfs.insert(mkfs.end(), {"-L", options_.label});
        break;
      case Kind::Tmpfs:
        break;
    }
    mkfs.push_back(image_);
    const ProgramRun run = RunProgram(mkfs);
    if (run.status != 0) {
      whyNot = DescribeRun(mkfs, run);
      return false;
    }
    return true;
  }

  std::vector<std::string> MountCommand() const {
    const std::string access = options_.readOnly ? "ro" : "rw";
    switch (kind_) {
      case Kind::Ext4:
        return {"mount", "-t", "ext4", "-o", access, device_, mountPoint_};
      case Kind::Exfat:
        return {"mount.exfat-fuse", "-o", access, device_, mountPoint_};
      case Kind::Fat:
        return {"fusefat", "-o", options_.readOnly ? "ro" : "rw+", device_, mountPoint_};
      case Kind::Ntfs:
        if (options_.ignoreCase)
          return {"lowntfs-3g", "-o", access + ",ignore_case", device_, mountPoint_};
        return {"ntfs-3g", "-o", access, device_, mountPoint_};
      case Kind::Tmpfs:
        break;
    }
    return {};
  }

  void Detach() {
    if (device_.empty()) return;
    // A FUSE driver may still hold the device for a moment after the unmount; the kernel then
    // lets the device go when the driver closes it.
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (RunProgram({"losetup", "-d", device_}).status == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    device_.clear();
  }

  Kind kind_;
  std::string mountPoint_;
  Options options_;
  std::string image_;
  std::string device_;
  bool mounted_ = false;
};

// An sshd of the test's own on 127.0.0.1 (a free port, keys made for it, nothing read from the
// machine's own ssh set-up), and sshfs mounts of its folders. The destructor unmounts them and
// stops the server.
class ScratchSshServer {
 public:
  static std::unique_ptr<ScratchSshServer> Start(std::string& whyNot) {
    if (!MountTrouble().empty()) {
      whyNot = MountTrouble();
      return nullptr;
    }
    std::unique_ptr<ScratchSshServer> server(new ScratchSshServer);
    if (!server->Launch(whyNot)) return nullptr;
    return server;
  }

  ~ScratchSshServer() {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
      if (::umount2(it->c_str(), 0) != 0) ::umount2(it->c_str(), MNT_DETACH);
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  ScratchSshServer(const ScratchSshServer&) = delete;
  ScratchSshServer& operator=(const ScratchSshServer&) = delete;

  int Port() const { return port_; }

  // Mounts the server's folder `remote` (an absolute path on this machine) at `mountPoint`
  // (made when missing) through sshfs. `options` go to sshfs as they are (for example
  // {"-o", "cache_timeout=20"}).
  bool MountSshfs(const std::string& remote, const std::string& mountPoint, std::string& whyNot,
                  const std::vector<std::string>& options = {}) {
    MakeFolders(mountPoint);
    std::vector<std::string> command = {
        "sshfs", "root@127.0.0.1:" + remote, mountPoint, "-p", std::to_string(port_),
        "-o", "IdentityFile=" + folder_.Path() + "/client_key",
        "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
        "-o", "BatchMode=yes", "-o", "LogLevel=ERROR"};
    command.insert(command.end(), options.begin(), options.end());
    const ProgramRun run = RunProgram(command);
    if (run.status != 0 || !WaitForMountPoint(mountPoint, true)) {
      whyNot = DescribeRun(command, run);
      return false;
    }
    mounts_.push_back(mountPoint);
    return true;
  }

  // Unmounts one sshfs mount made by MountSshfs.
  bool UnmountSshfs(const std::string& mountPoint) {
    if (::umount2(mountPoint.c_str(), 0) != 0) return false;
    std::erase(mounts_, mountPoint);
    return WaitForMountPoint(mountPoint, false);
  }

 private:
  ScratchSshServer() = default;

  static int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    ::close(fd);
    return port;
  }

  bool Accepting() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
  }

  bool Launch(std::string& whyNot) {
    const std::string& dir = folder_.Path();
    for (const char* key : {"host_key", "client_key"}) {
      const std::vector<std::string> keygen = {"ssh-keygen", "-q", "-t", "ed25519", "-N", "",
                                               "-f", dir + "/" + key};
      const ProgramRun run = RunProgram(keygen);
      if (run.status != 0) {
        whyNot = DescribeRun(keygen, run);
        return false;
      }
    }
    const auto publicKey = ReadBytes(dir + "/client_key.pub");
    if (!publicKey) {
      whyNot = "no client key was made";
      return false;
    }
    WriteBytes(dir + "/authorized_keys", *publicKey, 0600);
    port_ = FreePort();
    const std::string config =
        "ListenAddress 127.0.0.1\n"
        "Port " + std::to_string(port_) + "\n"
        "HostKey " + dir + "/host_key\n"
        "AuthorizedKeysFile " + dir + "/authorized_keys\n"
        "PermitRootLogin prohibit-password\n"
        "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
        "UsePAM no\nStrictModes no\nPidFile none\n"
        "Subsystem sftp internal-sftp\n";
    WriteBytes(dir + "/sshd_config", config, 0600);
    ::mkdir("/run/sshd", 0755);  // the server's privilege separation folder
    const pid_t pid = ::fork();
    if (pid < 0) {
      whyNot = "fork failed";
      return false;
    }
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      const std::string configPath = dir + "/sshd_config";
      // sshd starts itself again for each connection, by the path it was started with.
      ::execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-f", configPath.c_str(), nullptr);
      ::_exit(127);
    }
    pid_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Accepting()) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        whyNot = "sshd ended at once (is openssh-server installed?)";
        return false;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        whyNot = "sshd does not answer on 127.0.0.1";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  TempFolder folder_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::vector<std::string> mounts_;
};

}  // namespace tandrel::posixtest
