#include "zkernel/base/reporting/diagnose_report.h"

#include <utility>

#include "zshared/foundation/streams/i_stream.h"

namespace tqr {
namespace {

constexpr char kBanner[] = "***************************************************************************";
constexpr char kLevel3Mark[] = "==========> ";
constexpr char kLevel4Mark[] = ".....> ";
constexpr char kPassed[] = "All right! ";
constexpr char kFailed[] = "Problems found! ";

// Level 1 always shows, level n from verbosity n - 1; other levels never.
bool Shows(int32_t level, int32_t verbosity) {
  return level == 1 || (level >= 2 && level <= 4 && verbosity >= level - 1);
}

}  // namespace

DiagnoseReport::DiagnoseReport(smart_ptr<I_OStream> stream, int32_t verbosity, int32_t level, String title)
    : mStream(std::move(stream)), mVerbosity(verbosity), mTitle(std::move(title)), mLevel(level) {
  if (mStream) PrintTitle(mVerbosity, true);
}

DiagnoseReport::~DiagnoseReport() {
  if (!mStream) return;
  try {
    if (mTitlePrinted) {
      if (mResult == kResultUnset) return;
      mStream->put("\n").put(mResult != 0 ? kPassed : kFailed);
      PrintTitle(mVerbosity, false);
    } else if (mResult == 0) {
      PrintTitle(mVerbosity + 1, true);
      if (!mTitlePrinted) return;
      mStream->put("\n").put(kFailed);
      PrintTitle(mVerbosity + 1, false);
    }
  } catch (...) {  // a report that cannot be written must not end the diagnosis it reports on
  }
}

void DiagnoseReport::PrintTitle(int32_t verbosity, bool opening) {
  if (!Shows(mLevel, verbosity)) return;
  mTitlePrinted = true;
  if (mTitle.isEmpty()) return;
  if (!opening) {
    mStream->put(" ( ").put(mTitle.c_str(), mTitle.length()).put(" )\n\n");
  } else if (mLevel <= 2) {
    mStream->put(kBanner).put("\n").put(mTitle.c_str(), mTitle.length()).put("\n").put(kBanner).put("\n\n");
  } else {
    mStream->put(mLevel == 3 ? kLevel3Mark : kLevel4Mark).put(mTitle.c_str(), mTitle.length()).put("\n");
  }
}

}  // namespace tqr
