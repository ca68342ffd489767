// A search formula that is one predicate over a column: it holds the
// predicate and collects the records that match into its result set.
#pragma once

#include <vector>

#include "zkernel/storage/cache/predicate_field.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class FormulaWithPredicate {
 public:
  // The predicate is borrowed; the result set is kept.
  FormulaWithPredicate(Predicate_Field const& predicate, smart_ptr<I_Set> result)
      : mPredicate(predicate), mResult(std::move(result)) {}

  Predicate_Field const& get_Predicate() const { return mPredicate; }
  smart_ptr<I_Set> const& get_Result() const { return mResult; }
  void AddRecord(ID_TYPE record) { mResult->Append(record); }
  // Ascending record numbers, in one call.
  void AddRecords(std::vector<ID_TYPE> const& records) {
    if (!records.empty()) mResult->AppendSorted_123(records.data(), records.data() + records.size());
  }

 private:
  Predicate_Field const& mPredicate;
  smart_ptr<I_Set> mResult;
};

}  // namespace tqr
