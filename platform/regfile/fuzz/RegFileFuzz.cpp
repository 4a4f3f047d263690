// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the .reg reader and writer in every form a file comes in (UTF-8 with or without a
// byte order mark, UTF-16LE, REGEDIT4 in CP932; LF or CRLF).
// - Any bytes: reading them either fails with a reason, or gives values and a form; the values
//   written out in that form and read again are exactly the same, read in the form the file is
//   written back in, and their written form is stable.
// - The same bytes taken as a form and a list of values (name, type, data): writing them out in
//   that form and reading the bytes back gives them exactly.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

// The reader and writer are compiled into this program, not taken from the platform library:
// only code built with the fuzzer's flags reports the coverage that guides it.
#include "platform/regfile/RegFileForm.cpp"   // NOLINT(bugprone-suspicious-include)
#include "platform/regfile/RegFileStore.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

const std::string kKey = "Software\\Quorrin\\Tandrel";

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

void CheckText(std::string_view bytes) {
  tandrel::RegValueMap values;
  std::string error;
  tandrel::RegFileForm form;
  if (!tandrel::ParseRegFile(bytes, kKey, values, error, &form)) {
    if (error.empty()) Fail("refused without a reason", std::string(bytes));
    if (!values.empty()) Fail("refused but left values", std::string(bytes));
    return;
  }
  const std::string written = tandrel::SerializeRegFile(values, kKey, form);
  tandrel::RegValueMap again;
  tandrel::RegFileForm writtenForm;
  if (!tandrel::ParseRegFile(written, kKey, again, error, &writtenForm))
    Fail("own text refused", written);
  if (again != values) Fail("values changed on the way through the file", written);
  if (!(writtenForm == tandrel::WriteBackForm(form))) Fail("written in another form", written);
  if (tandrel::SerializeRegFile(again, kKey, writtenForm) != written)
    Fail("written form not stable", written);
}

// Takes bytes from the front of `input`: a length byte, then that many bytes.
std::string TakeField(std::string_view& input) {
  if (input.empty()) return {};
  const std::size_t length = static_cast<unsigned char>(input[0]) % 64;
  input.remove_prefix(1);
  const std::string field(input.substr(0, length));
  input.remove_prefix(field.size());
  return field;
}

void CheckValues(std::string_view input) {
  if (input.empty()) return;
  const auto pick = static_cast<unsigned char>(input[0]);
  input.remove_prefix(1);
  const tandrel::RegFileForm form{pick % 3 == 0   ? tandrel::RegFileEncoding::Utf8
                                  : pick % 3 == 1 ? tandrel::RegFileEncoding::Utf16Le
                                                  : tandrel::RegFileEncoding::Cp932,
                                  (pick & 4) != 0, (pick & 8) != 0};
  tandrel::RegValueMap values;
  while (!input.empty()) {
    std::string name = TakeField(input);
    if (input.empty()) break;
    std::uint32_t type = static_cast<unsigned char>(input[0]);
    input.remove_prefix(1);
    if (type >= 0xF0) type = 0x12345678u ^ type;  // now and then a large type number
    else type %= 12;
    std::string data = TakeField(input);
    if (name.find('\n') != std::string::npos) continue;  // a name the form cannot carry
    values[name] = tandrel::RegValue{type, data};
  }
  const std::string written = tandrel::SerializeRegFile(values, kKey, form);
  tandrel::RegValueMap again;
  std::string error;
  if (!tandrel::ParseRegFile(written, kKey, again, error))
    Fail(("written values refused: " + error).c_str(), written);
  if (again != values) Fail("values changed on the way through the file", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckText(input);
  CheckValues(input);
  return 0;
}
