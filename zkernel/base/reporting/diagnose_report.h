// One section of a diagnose report. The section prints its title when it
// opens and, when it closes, whether its checks passed ("All right! ") or
// not ("Problems found! "), as far as the report's verbosity shows its level:
// level 1 always, level 2 from Low, level 3 from Normal, level 4 from High.
// A failed section one level below what the verbosity shows still prints,
// with its title, so that problems are never silent. A null stream silences
// the section.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class DiagnoseReport {
 public:
  static constexpr int32_t kResultUnset = -1;

  DiagnoseReport(smart_ptr<I_OStream> stream, int32_t verbosity, int32_t level, String title);
  ~DiagnoseReport();
  DiagnoseReport(DiagnoseReport const&) = delete;
  DiagnoseReport& operator=(DiagnoseReport const&) = delete;

  // The owner sets 1 when the checks passed, 0 when problems were found.
  int32_t mResult = kResultUnset;

 private:
  // Prints the opening or closing title when the level shows at `verbosity`.
  void PrintTitle(int32_t verbosity, bool opening);

  smart_ptr<I_OStream> mStream;
  int32_t mVerbosity;
  String mTitle;
  int32_t mLevel;
  bool mTitlePrinted = false;
};

}  // namespace tqr
