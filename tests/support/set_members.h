// The record ids a set holds, in its iteration order; none for a null set,
// which is how searches that find nothing answer.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/sets/i_set.h"

namespace tqr::test {

inline std::vector<uint32_t> Members(I_Set const& set) {
  std::vector<uint32_t> ids;
  smart_ptr<I_SetIterator> it = set.MakeNewIterator();
  for (ID_TYPE id = it->FirstItem(); id != 0; id = it->NextItem()) ids.push_back(id);
  return ids;
}

inline std::vector<uint32_t> Members(smart_ptr<I_Set> const& set) {
  return set ? Members(*set) : std::vector<uint32_t>{};
}

}  // namespace tqr::test
