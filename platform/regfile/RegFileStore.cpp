// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/regfile/RegFileStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/Utf8.h"
#include "platform/posix/files/FileUtil.h"
#include "platform/posix/files/KeptFiles.h"
#include "platform/posix/PosixText.h"

namespace tandrel {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER\\";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A number of 1 to 8 hex digits.
bool ParseHexNumber(std::string_view s, std::uint32_t& value) {
  if (s.empty() || s.size() > 8) return false;
  value = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  return true;
}

// A quoted text beginning at s[pos] (a quote), with the escapes \\ and \"; a backslash before
// any other character stands for itself. Moves `pos` past the closing quote.
bool ParseQuoted(std::string_view s, std::size_t& pos, std::string& out) {
  out.clear();
  std::size_t i = pos + 1;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out += s[i + 1];
      i += 2;
    } else {
      out += c;
      ++i;
    }
  }
  return false;
}

// Comma-separated bytes of two hex digits; blanks around them and one trailing comma are
// allowed; nothing at all is no bytes.
bool ParseHexBytes(std::string_view s, std::string& out) {
  out.clear();
  s = Trim(s);
  if (s.empty()) return true;
  std::size_t pos = 0;
  while (true) {
    const std::size_t comma = s.find(',', pos);
    const std::string_view token =
        Trim(s.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    if (token.empty()) {
      // Only a trailing comma after at least one byte may leave an empty token.
      return comma == std::string_view::npos && !out.empty();
    }
    if (token.size() > 2) return false;
    int value = 0;
    for (char c : token) {
      const int d = HexDigit(c);
      if (d < 0) return false;
      value = value * 16 + d;
    }
    out += static_cast<char>(value);
    if (comma == std::string_view::npos) return true;
    pos = comma + 1;
  }
}

// One value line (continuations joined). `deleted` is set for a `"Name"=-` line.
bool ParseValueLine(std::string_view s, std::string& name, RegValue& value, bool& deleted,
                    std::string& error) {
  deleted = false;
  std::size_t pos = 0;
  if (s[0] == '@') {
    name.clear();
    pos = 1;
  } else if (s[0] == '"') {
    if (!ParseQuoted(s, pos, name)) {
      error = "値の名前が \" で閉じていません";
      return false;
    }
  } else {
    error = "値の行が，\" で囲んだ名前でも @ でも始まっていません";
    return false;
  }
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  if (pos >= s.size() || s[pos] != '=') {
    error = "値の名前の後に = がありません";
    return false;
  }
  const std::string_view data = Trim(s.substr(pos + 1));
  if (data == "-") {
    deleted = true;
    return true;
  }
  if (!data.empty() && data[0] == '"') {
    std::size_t end = 0;
    if (!ParseQuoted(data, end, value.Data)) {
      error = "文字列が \" で閉じていません";
      return false;
    }
    if (end != data.size()) {
      error = "文字列の後に余分な文字があります";
      return false;
    }
    value.Type = REG_SZ;
    return true;
  }
  if (StartsWithNoCase(data, "dword:")) {
    std::uint32_t number = 0;
    if (!ParseHexNumber(Trim(data.substr(6)), number)) {
      error = "dword の値は 1 から 8 桁の 16 進数です";
      return false;
    }
    value.Type = REG_DWORD;
    value.Data.assign(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
      value.Data[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return true;
  }
  if (StartsWithNoCase(data, "hex")) {
    std::size_t colon;
    std::uint32_t type = REG_BINARY;
    if (data.size() > 3 && data[3] == '(') {
      const std::size_t close = data.find(')', 4);
      if (close == std::string_view::npos || !ParseHexNumber(data.substr(4, close - 4), type)) {
        error = "hex(...) の型の番号が正しくありません";
        return false;
      }
      colon = close + 1;
    } else {
      colon = 3;
    }
    if (colon >= data.size() || data[colon] != ':') {
      error = "hex の後に : がありません";
      return false;
    }
    if (!ParseHexBytes(data.substr(colon + 1), value.Data)) {
      error = "16 進のバイト列が正しくありません";
      return false;
    }
    value.Type = type;
    return true;
  }
  error = "値の種類がわかりません";
  return false;
}

// Reads one physical line starting at `pos`, without its line feed and one carriage return
// before it; moves `pos` past the line.
std::string_view NextLine(std::string_view text, std::size_t& pos) {
  const std::size_t end = text.find('\n', pos);
  std::string_view line =
      text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  pos = end == std::string_view::npos ? text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

bool IsPlainText(const std::string& text) {
  return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string::npos &&
         utf8::IsValid(text);
}

// The system's text for an error number, in the user's language, as UTF-8.
std::string ErrnoText(int error) { return posix::LocaleTextToUtf8(std::strerror(error)); }

}  // namespace

bool ParseRegFile(std::string_view bytes, const std::string& keyPath, RegValueMap& values,
                  std::string& error, RegFileForm* form) {
  values.clear();
  error.clear();
  RegFileForm found;
  std::string decoded;
  if (!DecodeRegFileText(bytes, found, decoded, error)) return false;
  if (form) *form = found;
  const std::string_view text = decoded;
  const std::string_view header = RegFileHeader(found);
  std::size_t pos = 0;
  const std::string section = std::string(kRoot) + keyPath;
  bool sawHeader = false;
  bool inSection = false;
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    error = std::to_string(lineNumber) + " 行目：" + why;
    values.clear();
    return false;
  };
  while (pos < text.size()) {
    ++lineNumber;
    const std::string_view line = Trim(NextLine(text, pos));
    if (line.empty()) continue;
    if (!sawHeader) {
      if (line != header) return fail("最初の行が \"" + std::string(header) + "\" ではありません");
      sawHeader = true;
      continue;
    }
    if (line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return fail("キーの名前が ] で閉じていません");
      if (!EqualsNoCase(line.substr(1, line.size() - 2), section))
        return fail("別のキーの節です");
      inSection = true;
      continue;
    }
    if (!inSection) return fail("値がキーの節の外にあります");
    std::string logical(line);
    while (!logical.empty() && logical.back() == '\\' && pos < text.size()) {
      logical.pop_back();
      ++lineNumber;
      logical += Trim(NextLine(text, pos));
    }
    std::string name;
    RegValue value;
    bool deleted = false;
    std::string why;
    if (!ParseValueLine(logical, name, value, deleted, why)) return fail(why);
    if (deleted)
      values.erase(name);
    else
      values[name] = std::move(value);
  }
  return true;
}

std::string SerializeRegFile(const RegValueMap& values, const std::string& keyPath,
                             const RegFileForm& form) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out += kHeader;
  out += "\n\n[";
  out += kRoot;
  out += keyPath;
  out += "]\n";
  for (const auto& [name, value] : values) {
    if (name.find('\n') != std::string::npos)
      throw ERegistryException("値の名前 '" + name + "' に改行が含まれています．");
    std::string line = name.empty() ? std::string("@") : Quote(name);
    line += '=';
    if (value.Type == REG_SZ && IsPlainText(value.Data)) {
      line += Quote(value.Data);
    } else if (value.Type == REG_DWORD && value.Data.size() == 4) {
      std::uint32_t number = 0;
      for (std::size_t i = 4; i-- > 0;)
        number = (number << 8) | static_cast<unsigned char>(value.Data[i]);
      char digits[9];
      std::snprintf(digits, sizeof digits, "%08x", number);
      line += "dword:";
      line += digits;
    } else {
      if (value.Type == REG_BINARY) {
        line += "hex:";
      } else {
        char type[16];
        std::snprintf(type, sizeof type, "hex(%x):", value.Type);
        line += type;
      }
      // Wrapped like an export: lines of about 80 characters, continued with a backslash
      // and indented by two blanks.
      std::size_t column = line.size();
      for (std::size_t i = 0; i < value.Data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value.Data[i]);
        line += kHex[byte >> 4];
        line += kHex[byte & 0x0F];
        column += 2;
        if (i + 1 < value.Data.size()) {
          line += ',';
          ++column;
          if (column > 76) {
            line += "\\\n  ";
            column = 2;
          }
        }
      }
    }
    out += line;
    out += '\n';
  }
  out += '\n';
  std::string bytes;
  if (!EncodeRegFileText(out, form, bytes)) {
    // A value name that is no UTF-8 text: kept as its bytes in a UTF-8 file.
    EncodeRegFileText(out, RegFileForm{RegFileEncoding::Utf8, false, WriteBackForm(form).Crlf},
                      bytes);
  }
  return bytes;
}

namespace {

// Removes the temporary files that a save of `file` left behind when it was cut short (a crash,
// a power failure): regular files of this user named as a save names them, last changed longer
// ago than kStaleTempSeconds. A save writes and renames its file within moments, so an older one
// belongs to no save in progress, of this or of another running copy of the program; a save
// that is stopped for longer than that only loses its own rename and reports it.
void RemoveStaleTemps(const std::string& file) {
  std::string folder, name;
  posix::SplitHostPath(file, folder, name);
  const std::string stem = "." + name + ".tdl-";
  constexpr std::size_t kSuffix = 6;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    if (entryName.size() != stem.size() + kSuffix || entryName.substr(0, stem.size()) != stem)
      continue;
    bool suffixOk = true;
    for (char c : entryName.substr(stem.size()))
      suffixOk = suffixOk && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    struct stat st;
    if (!suffixOk || ::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > kStaleTempSeconds)
      stale.emplace_back(entryName);
  }
  for (const auto& temp : stale) ::unlinkat(dirFd, temp.c_str(), 0);
  ::closedir(dir);
}

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "フォルダ";
  if (S_ISFIFO(mode)) return "名前付きパイプ";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "デバイス";
  if (S_ISSOCK(mode)) return "ソケット";
  return "特殊なファイル";
}

std::string NotRegularReason(mode_t mode) {
  return std::string("通常のファイルではなく，") + KindOfFile(mode) + "です";
}

std::string TooLargeReason() {
  return std::to_string(kRegFileSizeLimit / (1024 * 1024)) + " MiB より大きいファイルです";
}

// What is found at the settings file's place (links already followed).
struct SettingsFileLook {
  enum class Kind { Missing, Read, Refused };
  Kind What = Kind::Missing;
  std::string Text;  // Read: the whole file
  std::string Why;   // Refused: why it is not read
  dev_t Device = 0;  // Read: the file that was read
  ino_t Inode = 0;
};

// Reads `file` whole when it is a regular file of at most kRegFileSizeLimit bytes. Only a
// regular file is opened: opening a FIFO could block, a device could never end.
SettingsFileLook LookAtSettingsFile(const std::string& file) {
  SettingsFileLook look;
  auto refuse = [&look](std::string why) {
    look.What = SettingsFileLook::Kind::Refused;
    look.Why = std::move(why);
    look.Text.clear();
    return look;
  };
  auto unreadable = [](int error) { return "読み込めません（" + ErrnoText(error) + "）"; };
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) {
    if (errno == ENOENT) return look;
    return refuse(unreadable(errno));
  }
  if (!S_ISREG(st.st_mode)) return refuse(NotRegularReason(st.st_mode));
  if (static_cast<std::uint64_t>(st.st_size) > kRegFileSizeLimit) return refuse(TooLargeReason());
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return refuse(unreadable(errno));
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return refuse(unreadable(error));
  }
  if (!S_ISREG(st.st_mode)) {  // replaced since the check
    ::close(fd);
    return refuse(NotRegularReason(st.st_mode));
  }
  // A file may go on past its reported size (files of the kernel): the limit holds for the read.
  char buffer[65536];
  while (look.Text.size() <= kRegFileSizeLimit) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return refuse(unreadable(error));
    }
    if (n == 0) break;
    look.Text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (look.Text.size() > kRegFileSizeLimit) return refuse(TooLargeReason());
  look.What = SettingsFileLook::Kind::Read;
  look.Device = st.st_dev;
  look.Inode = st.st_ino;
  return look;
}

}  // namespace

RegFileStore::RegFileStore(std::string filePath, std::string keyPath, FileSyncFunction sync)
    : filePath_(std::move(filePath)), keyPath_(std::move(keyPath)), sync_(std::move(sync)) {
  notice_.Location = filePath_;
  Load();
}

void RegFileStore::LeaveAlone(const std::string& why) {
  values_.clear();
  loadFailure_ = why;
  notice_.What = RegistryOpenNotice::Kind::LeftAlone;
  notice_.Reason = why;
}

void RegFileStore::Load() {
  std::string file;
  if (!posix::FollowLinks(filePath_, file)) {
    LeaveAlone("シンボリックリンクをたどれません（" + ErrnoText(errno) + "）");
    return;
  }
  const bool throughLink = file != filePath_;
  // Beside a file that a link names, nothing is removed unless that file is the settings.
  if (!throughLink) RemoveStaleTemps(file);

  const SettingsFileLook look = LookAtSettingsFile(file);
  if (look.What == SettingsFileLook::Kind::Missing) {
    if (throughLink) RemoveStaleTemps(file);
    return;
  }
  if (look.What == SettingsFileLook::Kind::Refused) return LeaveAlone(look.Why);

  std::string error;
  if (ParseRegFile(look.Text, keyPath_, values_, error, &form_)) {
    if (throughLink) RemoveStaleTemps(file);
    return;
  }
  values_.clear();
  form_ = RegFileForm{};

  // A link names a file that is not ours to move or replace (it may be any file of the system,
  // such as /etc/passwd when the program runs as root): the settings live in memory only.
  if (throughLink)
    return LeaveAlone("シンボリックリンクの指すファイル " + file + " は設定ファイルとして読めません（" +
                      error + "）．リンク先のファイルは名前を変えず，書き換えもしません");

  // Keep the file that could not be understood under a new name beside it; the store starts
  // empty, in the form of a new file.
  const std::string aside = posix::KeepAside(file);
  if (!aside.empty()) {
    notice_.What = RegistryOpenNotice::Kind::KeptAside;
    notice_.KeptAside = aside;
    notice_.Reason = error;
    return;
  }
  LeaveAlone("内容を読み取れず（" + error + "），別の名前で残すこともできません（" +
             ErrnoText(errno) + "）");
}

std::optional<RegValue> RegFileStore::Get(const std::string& name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void RegFileStore::Set(const std::string& name, const RegValue& value) { values_[name] = value; }

void RegFileStore::Close() {
  auto failure = [this](const std::string& why) {
    return ERegistryException("設定を " + filePath_ + " に保存できません：" + why);
  };
  if (!loadFailure_.empty()) throw failure("読み込めなかったファイルはそのまま残します（" + loadFailure_ + "）");
  const std::string bytes = SerializeRegFile(values_, keyPath_, form_);

  // Through a symbolic link the file it names is replaced, in its own folder; the link stays.
  std::string file;
  if (!posix::FollowLinks(filePath_, file)) throw failure(ErrnoText(errno));
  const bool throughLink = file != filePath_;
  std::string folder, name;
  posix::SplitHostPath(file, folder, name);
  if (file == filePath_ && !posix::MakeFolders(folder, 0700)) throw failure(ErrnoText(errno));
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) throw failure(ErrnoText(errno));
  struct stat old;
  const bool hadOld = ::fstatat(dirFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (hadOld && !S_ISREG(old.st_mode)) {
    ::close(dirFd);
    throw failure(NotRegularReason(old.st_mode));
  }
  // The file a link names is replaced only while it still reads as settings: the link may have
  // been pointed elsewhere, or the file changed, since the start.
  if (hadOld && throughLink) {
    const SettingsFileLook look = LookAtSettingsFile(file);
    RegValueMap current;
    std::string error;
    if (look.What == SettingsFileLook::Kind::Refused) error = look.Why;
    else if (look.What == SettingsFileLook::Kind::Missing) error = ErrnoText(ENOENT);
    else ParseRegFile(look.Text, keyPath_, current, error);
    if (error.empty() && (look.Device != old.st_dev || look.Inode != old.st_ino))
      error = "ファイルが読んでいる間に置き換えられました";
    if (!error.empty()) {
      ::close(dirFd);
      throw failure("シンボリックリンクの指すファイル " + file + " は設定ファイルとして読めないため，書き換えません（" + error + "）");
    }
  }
  std::string tempName;
  const int fd = posix::CreateHiddenTempBeside(dirFd, name, tempName);
  if (fd < 0) {
    const int error = errno;
    ::close(dirFd);
    throw failure(ErrnoText(error));
  }
  if (hadOld) ::fchmod(fd, old.st_mode & 0777);  // the file keeps who may read it
  bool ok = posix::WriteAll(fd, bytes.data(), bytes.size()) &&
            (sync_ ? sync_(fd) : ::fsync(fd)) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && throughLink && hadOld) {
    // Checked again just before the rename, so the window for a swap stays as short as it can.
    struct stat now;
    if (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != old.st_dev || now.st_ino != old.st_ino) {
      ::unlinkat(dirFd, tempName.c_str(), 0);
      ::close(dirFd);
      throw failure("シンボリックリンクの指すファイル " + file + " が保存の間に置き換えられたため，書き換えません");
    }
  }
  if (ok && ::renameat(dirFd, tempName.c_str(), dirFd, name.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlinkat(dirFd, tempName.c_str(), 0);
    ::close(dirFd);
    throw failure(ErrnoText(error));
  }
  ::fsync(dirFd);
  ::close(dirFd);
}

}  // namespace tandrel
