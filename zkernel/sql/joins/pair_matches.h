// The records of a pair's second operand's table that match a record of its
// first operand's table, as the join steps ask for them record by record:
// through the pair's join key where the key finds into the second table (one
// index search, no set as large as the table), else through the pair's
// link. A pair that has a key but no link and whose second table the key
// cannot search gets, for the step, a temporary link on the key's two
// fields, dropped when the step ends.
#pragma once

#include <cstdint>
#include <optional>

#include "zkernel/sql/joins/join_key.h"
#include "zkernel/sql/joins/join_pair.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class PairMatches {
 public:
  explicit PairMatches(JoinPair const& pair);

  // Null for none (also for record 0). The next call may refill the set
  // answered: a caller is done with it before it asks again.
  smart_ptr<I_Set> Of(uint32_t record);
  // The key's index answers.
  bool get_ByIndex() const { return mLookup.has_value(); }

 private:
  JoinPair const& mPair;
  std::optional<JoinKeyLookup> mLookup;
  I_LinkEx* mLink = nullptr;
  smart_ptr<I_Link> mMadeLink;
};

}  // namespace tqr
