// Installs the lists that collect the kernel's warnings, tunes and output
// lines for a scope (a null list collects nothing of its kind), and puts the
// lists installed before back when the scope ends, also by an exception.
#pragma once

#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr::zsql {

class StQueryLists {
 public:
  StQueryLists(smart_ptr<StringList> warnings, smart_ptr<StringList> tunes, smart_ptr<StringList> outputs)
      : mWarnings(gWarnings), mTunes(gTunes), mOutputs(gOutputs) {
    InitQueryOptions(std::move(warnings), std::move(tunes), std::move(outputs));
  }
  ~StQueryLists() { InitQueryOptions(mWarnings, mTunes, mOutputs); }
  StQueryLists(StQueryLists const&) = delete;
  StQueryLists& operator=(StQueryLists const&) = delete;

 private:
  smart_ptr<StringList> mWarnings;
  smart_ptr<StringList> mTunes;
  smart_ptr<StringList> mOutputs;
};

}  // namespace tqr::zsql
