// SPDX-License-Identifier: GPL-3.0-or-later
// The settings key of the current user: a store of typed values, and the typed reads and
// writes that the program makes on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace tandrel {

enum : std::uint32_t {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_DWORD_BIG_ENDIAN = 5,
  REG_LINK = 6,
  REG_MULTI_SZ = 7,
  REG_QWORD = 11,
};

// A value's type and its exact bytes (a text without a terminating zero byte; a DWORD as four
// little-endian bytes).
struct RegValue {
  std::uint32_t Type = REG_NONE;
  std::string Data;
  bool operator==(const RegValue&) const = default;
};

class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the user is to be told about the stored values as they were found when the key was
// opened: nothing, a file that could not be understood and was kept aside under another name,
// or a file that is left alone (not read, and never replaced) because it cannot be read as the
// settings.
struct RegistryOpenNotice {
  enum class Kind { None, KeptAside, LeftAlone };
  Kind What = Kind::None;
  std::string Location;   // where the values are kept
  std::string KeptAside;  // KeptAside: where the file is now
  std::string Reason;     // why, for the message
};

// The raw values of one key. Writes are kept in memory until Close saves them all at once.
class RegistryStore {
 public:
  virtual ~RegistryStore() = default;
  virtual std::optional<RegValue> Get(const std::string& name) const = 0;
  virtual void Set(const std::string& name, const RegValue& value) = 0;
  // Saves what was set. Throws ERegistryException when it cannot; what was stored before
  // stays whole.
  virtual void Close() = 0;
  // Where the values are kept, for messages.
  virtual std::string Location() const = 0;
  virtual RegistryOpenNotice OpenNotice() const { return {}; }
};

// Typed access to one key. A value of an unexpected type or size raises ERegistryException
// naming the value.
class TRegistry {
 public:
  explicit TRegistry(std::unique_ptr<RegistryStore> store);

  bool ValueExists(const std::string& name) const;
  // REG_SZ or REG_EXPAND_SZ (taken literally), up to the first zero byte; absent or of length
  // 0 reads as empty whatever its type.
  std::string ReadString(const std::string& name) const;
  // REG_BINARY of exactly 8 bytes: a little-endian IEEE double.
  double ReadFloat(const std::string& name) const;
  // REG_BINARY of at most `size` bytes, copied into `buffer`; returns the number copied.
  std::size_t ReadBinaryData(const std::string& name, void* buffer, std::size_t size) const;
  // REG_DWORD: a signed 32-bit value.
  std::int32_t ReadInteger(const std::string& name) const;

  void WriteString(const std::string& name, const std::string& text);
  void WriteFloat(const std::string& name, double value);
  void WriteBinaryData(const std::string& name, const void* data, std::size_t size);
  void WriteInteger(const std::string& name, std::int32_t value);

  // Saves and closes the key; throws ERegistryException when the values cannot be saved.
  void CloseKey();
  std::string Location() const;
  RegistryOpenNotice OpenNotice() const;

 private:
  std::unique_ptr<RegistryStore> store_;
};

}  // namespace tandrel
