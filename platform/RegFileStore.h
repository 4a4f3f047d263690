// The values of one registry key kept in a text file in the form of a registry export
// ("Windows Registry Editor Version 5.00"), UTF-8, replaced atomically when saved.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace tandrel {

using RegValueMap = std::map<std::string, RegValue>;

// Reads the text of an export of the key `keyPath` (such as "Software\Quorrin\Tandrel", under
// HKEY_CURRENT_USER). Accepts CRLF line ends, a UTF-8 byte order mark, comment lines (';'),
// blank lines and lines continued with a trailing backslash. A text with nothing but blank
// lines gives no values. Returns false with a reason in `error` for anything else it does not
// understand, including sections of other keys.
bool ParseRegFile(std::string_view text, const std::string& keyPath, RegValueMap& values,
                  std::string& error);

// The text of an export of `values` under `keyPath`. Throws ERegistryException for a value
// name that holds a line feed, which the form cannot carry.
std::string SerializeRegFile(const RegValueMap& values, const std::string& keyPath);

// A RegistryStore over one .reg file. The file is read when the store is made:
// - missing: the store starts empty;
// - not understood: it is renamed to "<file>.bad-<date>-<time>" and the store starts empty;
// - present but unreadable (or it could not be kept aside): every read is absent and Close
//   refuses to save, so the file is never overwritten.
// Close writes a temporary file beside the file, flushes it to the disk and renames it over the
// file, creating the folders on the way (mode 0700) when they are missing.
class RegFileStore : public RegistryStore {
 public:
  RegFileStore(std::string filePath, std::string keyPath);

  std::optional<RegValue> Get(const std::string& name) const override;
  void Set(const std::string& name, const RegValue& value) override;
  void Close() override;
  std::string Location() const override { return filePath_; }

  // Where a file that could not be understood was put; empty when none was.
  const std::string& KeptAsidePath() const { return keptAside_; }

 private:
  void Load();

  std::string filePath_;
  std::string keyPath_;
  RegValueMap values_;
  std::string keptAside_;
  std::string loadFailure_;  // why the file must not be overwritten; empty when it may be
};

}  // namespace tandrel
