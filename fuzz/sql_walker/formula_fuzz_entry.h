// Fuzz entry of the formula compiler, shared by the libFuzzer target and the
// test that runs it over hostile seeds; the caller has started the kernel.
// Byte 0 picks the entry: bit 0 set compiles a formula over a table (a lone
// value unwrapped), clear a condition. The remaining bytes are the UTF-8
// text. Returns 0 when the text compiled into a tree or was refused with the
// kernel's own error; any other outcome (no tree without an error) is 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zkernel/sql/parser/utf16_text.h"
#include "zkernel/sql/walker/formula_parser.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::fuzz {

inline int FuzzFormula(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  bool const overTable = (data[0] & 1) != 0;
  std::u16string const text =
      zsql::Utf8ToUtf16(std::string_view(reinterpret_cast<char const*>(data + 1), size - 1));
  String const formula(text.data(), static_cast<int>(text.size()));
  try {
    smart_ptr<I_ENode> node =
        overTable ? ParseTableExpressionText(nullptr, formula) : zsql::CompileConditionText(nullptr, formula);
    return node ? 0 : 1;
  } catch (xException const&) {
    // Refused with the kernel's own error: an expected outcome.
    return 0;
  }
}

}  // namespace tqr::fuzz
