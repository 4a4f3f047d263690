// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/regfile/Registry.h"

#include <cstring>

namespace tandrel {

namespace {

// Typed reads also come here for an absent value; as this never returns, they may use the optional
// after their check.
[[noreturn]] void InvalidType(const std::string& name) {
  throw ERegistryException("Invalid data type for '" + name + "'");
}

// Shifting rather than copying memory fixes the byte order on any host: 258 in 4 bytes gives 02 01
// 00 00.
std::string LittleEndian(std::uint64_t value, std::size_t bytes) {
  std::string out(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::uint64_t FromLittleEndian(const std::string& data) {
  std::uint64_t value = 0;
  // Runs from the last byte, the highest, down to the first; the unsigned cast keeps bytes from
  // 0x80 up from sign-extending over the others. Callers check for 4 or 8 bytes first.
  for (std::size_t i = data.size(); i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(data[i]);
  return value;
}

}  // namespace

// Takes sole ownership; the store must not be null, since the methods use it unchecked.
TRegistry::TRegistry(std::unique_ptr<RegistryStore> store) : store_(std::move(store)) {}

bool TRegistry::ValueExists(const std::string& name) const { return store_->Get(name).has_value(); }

std::string TRegistry::ReadString(const std::string& name) const {
  const auto value = store_->Get(name);
  if (!value || value->Data.empty()) return {};
  if (value->Type != REG_SZ && value->Type != REG_EXPAND_SZ) InvalidType(name);
  // Without a zero byte, find gives npos and the whole text is returned.
  return value->Data.substr(0, value->Data.find('\0'));
}

double TRegistry::ReadFloat(const std::string& name) const {
  const auto value = store_->Get(name);
  // Unlike ReadString, an absent value throws, so LoadSettings asks ValueExists first.
  if (!value || value->Type != REG_BINARY || value->Data.size() != sizeof(double))
    InvalidType(name);
  const std::uint64_t bits = FromLittleEndian(value->Data);
  double result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

std::size_t TRegistry::ReadBinaryData(const std::string& name, void* buffer,
                                      std::size_t size) const {
  const auto value = store_->Get(name);
  // Longer data throws before anything is copied; shorter data passes, leaving the buffer's tail
  // untouched, so callers must use the returned count.
  if (!value || value->Type != REG_BINARY || value->Data.size() > size) InvalidType(name);
  std::memcpy(buffer, value->Data.data(), value->Data.size());
  return value->Data.size();
}

std::int32_t TRegistry::ReadInteger(const std::string& name) const {
  const auto value = store_->Get(name);
  if (!value || value->Type != REG_DWORD || value->Data.size() != 4) InvalidType(name);
  // FF FF FF FF comes back as -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(FromLittleEndian(value->Data)));
}

void TRegistry::WriteString(const std::string& name, const std::string& text) {
  store_->Set(name, RegValue{REG_SZ, text});
}

void TRegistry::WriteFloat(const std::string& name, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // 9.0 is stored as 00 00 00 00 00 00 22 40.
  store_->Set(name, RegValue{REG_BINARY, LittleEndian(bits, 8)});
}

void TRegistry::WriteBinaryData(const std::string& name, const void* data, std::size_t size) {
  store_->Set(name, RegValue{REG_BINARY, std::string(static_cast<const char*>(data), size)});
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  store_->Set(name, RegValue{REG_DWORD, LittleEndian(static_cast<std::uint32_t>(value), 4)});
}

// The store stays held, so SaveSettings can still ask for OpenNotice after a failed close.
void TRegistry::CloseKey() { store_->Close(); }

std::string TRegistry::Location() const { return store_->Location(); }

RegistryOpenNotice TRegistry::OpenNotice() const { return store_->OpenNotice(); }

}  // namespace tandrel
