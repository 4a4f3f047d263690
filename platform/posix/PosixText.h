// SPDX-License-Identifier: GPL-3.0-or-later
// Upper-casing of UTF-8 text, shared by the POSIX layer and the in-memory test platform so
// that both fold names alike; the user's collation.
#pragma once

#include <string>
#include <string_view>

struct UCollator;  // ICU

namespace tandrel::posix {

// The collation (ICU) for the language of the user's LC_COLLATE locale: that language's
// tailoring where ICU has one, else the root collation of Unicode, which also serves the C and
// POSIX locales. Either is a word sort that sets case aside at first and tells it apart last.
// Null only when ICU has no collation data at all.
UCollator* OpenUserCollator();
void CloseCollator(UCollator* collator);
// Text that the system or another program wrote in the code set of the user's locale (LC_ALL,
// LC_CTYPE, LANG), as UTF-8: system error texts, the compare command's output. Each byte that
// is no character of that code set becomes U+FFFD.
std::string LocaleTextToUtf8(const std::string& bytes);
// The same from a named code set ("EUC-JP", "UTF-8").
std::string CodeSetTextToUtf8(const std::string& bytes, const std::string& codeSet);

// The ICU locale name for a C library locale name ("ja_JP.UTF-8" gives "ja_JP"); empty, the
// root, for C and POSIX.
std::string CollationLocaleName(const std::string& localeName);

// Upper-cases each character one to one (the simple mapping of C.UTF-8: ß stays ß); bytes that
// are not a valid character, and characters whose upper case is no usable code point, stay.
std::string UpperCaseUtf8(const std::string& text);
// Folds the case of each character as file systems that fold case match names (Unicode simple
// case folding, one character for one: Ä and ä give ä, ß stays ß); bytes that are not a valid
// character stay as they are. Two names with the same folding name one file there.
std::string FoldCaseUtf8(std::string_view text);
// The bytes as UTF-8: runs of valid text stay, each byte that begins no valid sequence becomes
// U+FFFD.
std::string ReplaceInvalidUtf8(const std::string& bytes);

}  // namespace tandrel::posix
