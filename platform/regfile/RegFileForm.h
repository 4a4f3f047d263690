// SPDX-License-Identifier: GPL-3.0-or-later
// The forms a .reg file comes in: the text encoding, a byte order mark and the line ends. The
// registry editor of Windows writes "Windows Registry Editor Version 5.00" files in UTF-16LE
// with a byte order mark and CRLF; older versions wrote "REGEDIT4" files in the ANSI code page
// (CP932 on Japanese systems); this program writes UTF-8 when the file is its own.
#pragma once

#include <string>
#include <string_view>

namespace tandrel {

enum class RegFileEncoding { Utf8, Utf16Le, Cp932 };

struct RegFileForm {
  RegFileEncoding Encoding = RegFileEncoding::Utf8;
  bool ByteOrderMark = false;
  bool Crlf = false;
  bool operator==(const RegFileForm&) const = default;
};

// The first line of a file of the form: "REGEDIT4" for a CP932 file, else the version 5 line.
std::string_view RegFileHeader(const RegFileForm& form);

// Finds the form of a file's bytes and gives its text as UTF-8 (line ends as they are, the byte
// order mark taken off). A file with neither byte order mark is a CP932 file when its first
// line that is not blank is "REGEDIT4", else UTF-8 (whose bytes are taken as they are). Returns
// false with a reason in `error` when the bytes are no text in their form.
bool DecodeRegFileText(std::string_view bytes, RegFileForm& form, std::string& text,
                       std::string& error);

// The form in which a file read in `form` is written back: UTF-8 stays as it came (mark and line
// ends); UTF-16LE and REGEDIT4 files are written as UTF-16LE with a byte order mark and CRLF,
// which the registry editor of Windows imports without loss.
RegFileForm WriteBackForm(const RegFileForm& form);

// Encodes `text` (UTF-8, LF line ends) in the write-back form of `form`. Returns false, writing
// nothing, when the text cannot be carried in UTF-16 (it is not valid UTF-8).
bool EncodeRegFileText(std::string_view text, const RegFileForm& form, std::string& bytes);

}  // namespace tandrel
