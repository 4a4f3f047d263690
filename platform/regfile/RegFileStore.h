// SPDX-License-Identifier: GPL-3.0-or-later
// The values of one registry key kept in a text file in the form of a registry export
// ("Windows Registry Editor Version 5.00"), replaced atomically when saved. The file may come
// in any form the registry editor of Windows writes (see RegFileForm.h); it is written back in
// a form that editor imports.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/regfile/RegFileForm.h"
#include "platform/regfile/Registry.h"

namespace tandrel {

using RegValueMap = std::map<std::string, RegValue>;

// Reads the bytes of an export of the key `keyPath` (such as "Software\Quorrin\Tandrel", under
// HKEY_CURRENT_USER) in any of its forms, setting `form` (when given) to the form found. Accepts
// LF or CRLF line ends, comment lines (';'), blank lines and lines continued with a trailing
// backslash. Texts in quotes are taken as UTF-8 whatever the file's form; hex bytes as they
// stand. A text with nothing but blank lines gives no values. Returns false with a reason in
// `error` for anything else it does not understand, including text that is not text in its form
// and sections of other keys.
bool ParseRegFile(std::string_view bytes, const std::string& keyPath, RegValueMap& values,
                  std::string& error, RegFileForm* form = nullptr);

// The bytes of an export of `values` under `keyPath`, in the write-back form of `form` (see
// WriteBackForm). A value name that is not UTF-8 cannot be carried in UTF-16; then the file is
// written as UTF-8 with the form's line ends. Throws ERegistryException for a value name that
// holds a line feed, which no form can carry.
std::string SerializeRegFile(const RegValueMap& values, const std::string& keyPath,
                             const RegFileForm& form = RegFileForm{});

// Settings files larger than this are not read (and never replaced).
inline constexpr std::size_t kRegFileSizeLimit = 16 * 1024 * 1024;

// Temporary files of a save that were last changed longer ago than this belong to no save in
// progress and are removed when the store is opened.
inline constexpr long kStaleTempSeconds = 15 * 60;

// Flushes a file's data to the disk; returns 0, or -1 with errno set.
using FileSyncFunction = std::function<int(int fd)>;

// A RegistryStore over one .reg file. The file is read when the store is made (a symbolic link
// is followed to the file it names):
// - missing: the store starts empty;
// - not understood, or not text in its form: it is renamed to "<file>.bad-<date>-<time>" and
//   the store starts empty;
// - present but unreadable, not a regular file (a FIFO, a device, a folder), larger than
//   kRegFileSizeLimit, not understood behind a symbolic link (the file a link names may be any
//   file of the system; it is never renamed), or not understood and it could not be kept aside:
//   every read is absent and Close refuses to save, so the file is never overwritten; what is
//   set lives in memory for this run only.
// OpenNotice says which of these happened. Stale temporary files of an earlier save (a crash)
// beside the file are removed.
// Close writes a temporary file beside the file, flushes it to the disk and renames it over the
// file, creating the folders on the way (mode 0700) when they are missing. A symbolic link stays:
// the file it names is replaced, beside itself, keeping its permission bits, and only while that
// file still reads as settings of the key (or is missing); otherwise Close refuses.
class RegFileStore : public RegistryStore {
 public:
  RegFileStore(std::string filePath, std::string keyPath, FileSyncFunction sync = {});

  std::optional<RegValue> Get(const std::string& name) const override;
  void Set(const std::string& name, const RegValue& value) override;
  void Close() override;
  std::string Location() const override { return filePath_; }
  RegistryOpenNotice OpenNotice() const override { return notice_; }

  // Where a file that could not be understood was put; empty when none was.
  const std::string& KeptAsidePath() const { return notice_.KeptAside; }
  // The form the file was read in (UTF-8 for a new file).
  const RegFileForm& Form() const { return form_; }

 private:
  void Load();
  void LeaveAlone(const std::string& why);

  std::string filePath_;
  std::string keyPath_;
  FileSyncFunction sync_;
  RegValueMap values_;
  RegFileForm form_;
  RegistryOpenNotice notice_;
  std::string loadFailure_;  // why the file must not be overwritten; empty when it may be
};

}  // namespace tandrel
