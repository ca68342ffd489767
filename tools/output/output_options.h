// What zcli decides about output around a printed result: the global rule of
// option combinations, the output format, the output scope (pager), and the
// lines that accompany results (affected rows, execution time, warnings and
// tunes).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/options/args.h"
#include "zshared/values/sql/query_result.h"

namespace ZCLI {

enum class ZCLI_EOutputFormat : int32_t {
  Auto = 0,
  Wrapped = 1,
  Unbounded = 2,
  VerticalWrapped = 3,
  VerticalUnbounded = 4,
  CSV = 5,
  JSON = 6,
};

enum class ZCLI_EPagerMode : int32_t { Off = 0, On = 1, Auto = 2 };

bool checkOptionCombinations(ZCLI_Args& args, std::string& failure);
ZCLI_EOutputFormat outputFormat(ZCLI_Args& args);
// Read, as the format is, before a statement runs: it is chosen for whatever
// the statement gives back, so a statement that is cancelled or fails has
// used it too.
ZCLI_EPagerMode pagerMode(ZCLI_Args& args);
bool isMachineFormat(ZCLI_EOutputFormat format);

// Brackets one printed result: with --pager=on the result goes to a fresh
// pager, which is waited for when the scope ends.
class ZCLI_OutputScope {
 public:
  explicit ZCLI_OutputScope(ZCLI_EPagerMode pager);
  ~ZCLI_OutputScope();
  ZCLI_OutputScope(ZCLI_OutputScope const&) = delete;
  ZCLI_OutputScope& operator=(ZCLI_OutputScope const&) = delete;

  ZCLI_EPagerMode mode;
};

void printAffectedCount(uint64_t count);
void printExecutionTime(std::chrono::steady_clock::time_point start);
std::string normalizeLineBreaks(std::string_view text);
void printDiagnostics(tqr::smart_ptr<tqr::zsql::MessageList> const& list, std::string_view prefix);

}  // namespace ZCLI
