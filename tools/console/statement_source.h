// Where the SQL of a run comes from: the option `command`, the file named by
// `file`, or redirected standard input. The text is passed on unchanged but
// for CR LF read as LF and a UTF-8 signature at the start of a file or of
// standard input left out; the engines split it into statements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/options/args.h"

namespace ZCLI {

enum class ZCLI_ESourceStatus : int32_t { None = 0, Text = 1, Failed = 2 };

struct ZCLI_StatementSource {
  ZCLI_ESourceStatus status = ZCLI_ESourceStatus::None;
  std::string text;
};

// Prints "zcli: cannot open file '<path>'", or "zcli: cannot read standard
// input", itself when it fails.
ZCLI_StatementSource readStatementSource(ZCLI_Args& args);

// The length of the UTF-8 signature that opens the text: 3, or 0 where it
// opens with none.
size_t utf8SignatureLength(std::string_view text);

// The caller started the tool with standard input closed (`0<&-`): the null
// device that stands in its place is no input to read a script from.
void noteStandardInputMissing();

}  // namespace ZCLI
