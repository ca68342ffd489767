// Collects the warnings logged while it lives ("caption : text" each), as the
// caller of one query does; the warnings mode is on meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr::test {

class WarningsCollector {
 public:
  WarningsCollector() : mList(new StringList()) { InitQueryOptions(mList, nullptr, nullptr); }
  ~WarningsCollector() { InitQueryOptions(nullptr, nullptr, nullptr); }
  WarningsCollector(WarningsCollector const&) = delete;
  WarningsCollector& operator=(WarningsCollector const&) = delete;

  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    for (uint32_t i = 1; i <= mList->get_Count(); ++i)
      entries.emplace_back(mList->get_ItemAt(i).getBufferUtf8());
    return entries;
  }

 private:
  smart_ptr<StringList> mList;
};

}  // namespace tqr::test
