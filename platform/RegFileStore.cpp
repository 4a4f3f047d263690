/*
 * Keeps named values in memory and moves them to and from the text of a .reg file. Constructing a
 * RegFileStore runs Load, which reads the whole file and passes it to ParseRegFile; that joins
 * continued lines and hands each result to ParseValueLine. Get and Set touch only the map in
 * memory, so a change reaches the disk only when Close serializes the map and replaces the file.
 * Load records in loadFailure_ why the old file must survive, and Close throws on it before it
 * touches the disk.
 */
#include "platform/RegFileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/Utf8.h"
#include "platform/posix/FileUtil.h"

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
  // Eight digits of four bits fill the 32 bits exactly, so the shift below never loses a digit.
  // For example "1f" gives 1, then 1 * 16 + 15 = 31.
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
    // Text written as a\\b gives a\b, while in a\nb both the backslash and the n are kept.
    // Skipping two characters keeps an escaped quote from ending the text.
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
    // Thus "01,02," gives two bytes, while "01,,02" and a lone "," fail because a comma was still
    // found after the empty token.
    if (token.empty()) {
      // Only a trailing comma after at least one byte may leave an empty token.
      return comma == std::string_view::npos && !out.empty();
    }
    // Two digits at most keep the value within 255, so it fits the one byte appended below.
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
      error = "unterminated value name";
      return false;
    }
  } else {
    error = "a value line must begin with a quoted name or @";
    return false;
  }
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  if (pos >= s.size() || s[pos] != '=') {
    error = "'=' missing after the value name";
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
      error = "unterminated text";
      return false;
    }
    if (end != data.size()) {
      error = "unexpected characters after the text";
      return false;
    }
    value.Type = REG_SZ;
    return true;
  }
  if (StartsWithNoCase(data, "dword:")) {
    std::uint32_t number = 0;
    if (!ParseHexNumber(Trim(data.substr(6)), number)) {
      error = "a dword needs 1 to 8 hex digits";
      return false;
    }
    value.Type = REG_DWORD;
    // The number is stored low byte first whatever the byte order of the machine: dword:00000102
    // becomes the bytes 02 01 00 00. SerializeRegFile relies on this order and size.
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
      // In "hex(2):" the bracket closes at index 5, the digit is read from 4 and the colon is
      // expected at 6. Empty brackets fail because ParseHexNumber needs a digit; a number that
      // parses is taken as the type without a check against known types.
      if (close == std::string_view::npos || !ParseHexNumber(data.substr(4, close - 4), type)) {
        error = "bad type number in hex(...)";
        return false;
      }
      colon = close + 1;
    } else {
      colon = 3;
    }
    // Also turns away words that merely begin with hex, such as "hexa:01", where index 3 holds an
    // a.
    if (colon >= data.size() || data[colon] != ':') {
      error = "':' missing after hex";
      return false;
    }
    if (!ParseHexBytes(data.substr(colon + 1), value.Data)) {
      error = "bad hex bytes";
      return false;
    }
    value.Type = type;
    return true;
  }
  error = "unknown kind of value";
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

// Tells whether a text can stand in quotes. A line break would split the value line, since the
// reader works line by line; a text that fails here is written as hex bytes instead.
bool IsPlainText(const std::string& text) {
  return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string::npos &&
         utf8::IsValid(text);
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace

bool ParseRegFile(std::string_view text, const std::string& keyPath, RegValueMap& values,
                  std::string& error) {
  values.clear();
  error.clear();
  std::size_t pos = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  const std::string section = std::string(kRoot) + keyPath;
  bool sawHeader = false;
  bool inSection = false;
  int lineNumber = 0;
  // Clears what was read so far, so a caller never gets part of a file. The number reported for a
  // continued value is that of its last line, as joining advances the count.
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNumber) + ": " + why;
    values.clear();
    return false;
  };
  while (pos < text.size()) {
    ++lineNumber;
    const std::string_view line = Trim(NextLine(text, pos));
    if (line.empty()) continue;
    if (!sawHeader) {
      if (line != kHeader) return fail("the first line is not \"" + std::string(kHeader) + "\"");
      sawHeader = true;
      continue;
    }
    if (line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return fail("unterminated section name");
      // The key is compared without regard to ASCII case. A section that begins with a minus, the
      // .reg form for deleting a key, doesn't match and is refused too.
      if (!EqualsNoCase(line.substr(1, line.size() - 2), section))
        return fail("a section of another key");
      inSection = true;
      continue;
    }
    if (!inSection) return fail("a value outside the key's section");
    std::string logical(line);
    // A backslash on the last line has nothing to join and stays for the value parser to see. Each
    // joined line loses its indentation: "hex:01,\" followed by "  02" becomes "hex:01,02".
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
    // Lines apply in order: a later line for the same name replaces the earlier value, and a
    // deletion removes it. Deleting an absent name does nothing.
    if (deleted)
      values.erase(name);
    else
      values[name] = std::move(value);
  }
  return true;
}

std::string SerializeRegFile(const RegValueMap& values, const std::string& keyPath) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out += kHeader;
  out += "\n\n[";
  out += kRoot;
  out += keyPath;
  out += "]\n";
  for (const auto& [name, value] : values) {
    if (name.find('\n') != std::string::npos)
      throw ERegistryException("The value name '" + name + "' holds a line feed");
    std::string line = name.empty() ? std::string("@") : Quote(name);
    line += '=';
    // The readable forms are used only where the reader restores the same type and bytes. A
    // REG_DWORD that isn't four bytes long, for instance, goes out as hex with its type number.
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
        // Commas and breaks come only between bytes, so empty data leaves nothing after the colon,
        // which ParseHexBytes reads as no bytes.
        if (i + 1 < value.Data.size()) {
          line += ',';
          ++column;
          if (column > 76) {
            line += "\\\n  ";
            // The count restarts at the indentation. Each byte with its comma adds 3, so a
            // continued line breaks after 25 bytes, when 2 + 75 = 77 passes 76.
            column = 2;
          }
        }
      }
    }
    out += line;
    out += '\n';
  }
  out += '\n';
  return out;
}

RegFileStore::RegFileStore(std::string filePath, std::string keyPath)
    : filePath_(std::move(filePath)), keyPath_(std::move(keyPath)) {
  Load();
}

void RegFileStore::Load() {
  // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO.
  const int fd = ::open(filePath_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A missing file is no failure, so loadFailure_ stays empty and Close may create the file.
    if (errno != ENOENT) loadFailure_ = "it cannot be read (" + ErrnoText(errno) + ")";
    return;
  }
  std::string text;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      loadFailure_ = "it cannot be read (" + ErrnoText(errno) + ")";
      posix::CloseKeepErrno(fd);
      return;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);

  std::string error;
  if (ParseRegFile(text, keyPath_, values_, error)) return;

  // Keep the file that could not be understood under a new name; the store starts empty.
  values_.clear();
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  struct tm local;
  ::localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = filePath_ + ".bad-" + stamp;
  for (int n = 1; n <= 100; ++n) {
    const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    // The rename fails with EEXIST rather than replace a file kept earlier; the loop then tries
    // the suffixes -2 to -100.
    if (::renameat2(AT_FDCWD, filePath_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) ==
        0) {
      keptAside_ = aside;
      return;
    }
    if (errno == EEXIST) continue;
    if (errno == EINVAL || errno == ENOSYS) {
      // No RENAME_NOREPLACE on this file system: link then unlink never replaces a file.
      if (::link(filePath_.c_str(), aside.c_str()) == 0) {
        ::unlink(filePath_.c_str());
        keptAside_ = aside;
        return;
      }
      if (errno == EEXIST) continue;
    }
    break;
  }
  // Reached after an error other than a taken name, or when all 100 names are taken. This text
  // makes Close refuse to write over the file.
  loadFailure_ = "it could not be understood (" + error + ") and could not be kept aside (" +
                 ErrnoText(errno) + ")";
}

std::optional<RegValue> RegFileStore::Get(const std::string& name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void RegFileStore::Set(const std::string& name, const RegValue& value) { values_[name] = value; }

void RegFileStore::Close() {
  auto failure = [this](const std::string& why) {
    return ERegistryException("The settings cannot be saved to " + filePath_ + ": " + why);
  };
  if (!loadFailure_.empty()) throw failure("the file is kept as it is because " + loadFailure_);
  // Serialized first, so that a name it refuses throws before any folder, descriptor or temporary
  // file is made.
  const std::string text = SerializeRegFile(values_, keyPath_);

  std::string folder, name;
  posix::SplitHostPath(filePath_, folder, name);
  if (!posix::MakeFolders(folder, 0700)) throw failure(ErrnoText(errno));
  // The temporary file, the rename and the clean-up all go through this descriptor, so they stay
  // in one folder even if its path changes meanwhile.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) throw failure(ErrnoText(errno));
  std::string tempName;
  const int fd = posix::CreateHiddenTempBeside(dirFd, name, tempName);
  if (fd < 0) {
    const int error = errno;
    ::close(dirFd);
    throw failure(ErrnoText(error));
  }
  // The data must be on the disk before the rename; otherwise a crash could leave the final name
  // on an incomplete file.
  bool ok = posix::WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  // The descriptor is closed in either case, and an error from close counts only when no earlier
  // one is being reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // Until this succeeds the old file stays whole under its name. Syncing the folder afterwards is
  // what makes the new entry itself last.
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
