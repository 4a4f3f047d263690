// Upper-casing of UTF-8 text, shared by the POSIX layer and the in-memory test platform so
// that both fold names alike.
#pragma once

#include <string>

namespace tandrel::posix {

// Upper-cases each character one to one (the simple mapping of C.UTF-8: ß stays ß); bytes that
// are not a valid character, and characters whose upper case is no usable code point, stay.
std::string UpperCaseUtf8(const std::string& text);

}  // namespace tandrel::posix
