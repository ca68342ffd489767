// The named error codes of the foundation (tqr::ErrorCode) and the kernel's
// catalogue agree both ways: every enumerator is a catalogue row with the same
// name, and every catalogue row has its enumerator.
#include "zshared/foundation/errors/error_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <string>

#include "zkernel/base/errors/error_table.h"

namespace tqr {
namespace {

struct Named {
  const char* name;
  uint32_t code;
};

// Every line of the list, in its order.
const Named kNamed[] = {
#define TQR_ERROR_CODE(name, code) {#name, name},
#include "zshared/foundation/errors/error_code_list.h"
#undef TQR_ERROR_CODE
};

TEST(ErrorCodes, EveryEnumeratorIsACatalogueRowOfTheSameName) {
  for (const Named& named : kNamed) {
    const ErrorTableRow* row = FindErrorRow(named.code);
    ASSERT_NE(row, nullptr) << named.name << " 0x" << std::hex << named.code << " is not in the catalogue";
    EXPECT_STREQ(row->name, named.name) << "0x" << std::hex << named.code;
  }
}

TEST(ErrorCodes, EveryCatalogueRowHasItsEnumerator) {
  std::map<std::string, uint32_t> byName;
  for (const Named& named : kNamed) EXPECT_TRUE(byName.emplace(named.name, named.code).second) << named.name;
  auto check = [&](const ErrorTableRow& row) {
    auto found = byName.find(row.name);
    ASSERT_NE(found, byName.end()) << row.name << " has no enumerator (run scripts/error_codes.py)";
    EXPECT_EQ(found->second, row.code) << row.name;
  };
  for (const ErrorTableRow& row : gKernelErrorTable) check(row);
  for (const ErrorTableRow& row : gSqlErrorTable) check(row);
}

TEST(ErrorCodes, TheListFollowsTheCatalogueOrder) {
  ASSERT_EQ(std::size(kNamed), kKernelErrorTableSize + kSqlErrorTableSize);
  size_t i = 0;
  for (const ErrorTableRow& row : gKernelErrorTable) EXPECT_EQ(kNamed[i++].code, row.code) << row.name;
  for (const ErrorTableRow& row : gSqlErrorTable) EXPECT_EQ(kNamed[i++].code, row.code) << row.name;
}

}  // namespace
}  // namespace tqr
