// The method ids of every stub's table, as the tables give them: the proof
// that no two interfaces share an id, and the counts per stub.
#pragma once

#include <cstdint>

namespace tqr {

struct StubTableInfo {
  const char* stubClass;
  const char* interfaceName;
  const uint32_t* ids;
  uint32_t count;
};

extern const StubTableInfo kStubTables[];
extern const uint32_t kStubTableCount;

}  // namespace tqr
