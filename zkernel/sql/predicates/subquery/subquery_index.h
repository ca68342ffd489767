// The values of an uncorrelated IN subquery's column, indexed: a temporary
// index in memory named "tmp_index_" and the database's next temporary index
// identifier, over the result rows (row i of the result is key entry i),
// built once per execution of the statement and gone with the predicate.
//
// Only columns whose index order is the order the predicate compares in are
// indexed: numbers, dates and times. Text, whose index compares as its
// collation says, and binary values are scanned.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
class I_Database;
class Index_Imp;
}  // namespace tqr

namespace tqr::zsql {

class SubqueryValueIndex {
 public:
  SubqueryValueIndex();
  ~SubqueryValueIndex();
  SubqueryValueIndex(SubqueryValueIndex const&) = delete;
  SubqueryValueIndex& operator=(SubqueryValueIndex const&) = delete;

  // Whether a column of that value type is indexed.
  static bool CanIndex(uint32_t valueType);
  // Indexes the first value of every row; false (and nothing built) when the
  // rows hold no value or values of another type than the first.
  bool Build(std::vector<std::vector<smart_ptr<I_Value>>> const& rows, I_Database* database);
  void Clear();

  bool get_IsBuilt() const { return mIndex != nullptr; }
  // The type the keys have; a probe of another type is not looked up.
  uint32_t get_ValueType() const { return mValueType; }
  bool get_HasNull() const { return mHasNull; }
  String const& get_Name() const { return mName; }
  // Whether some row holds a value equal to `value`, of the keys' type.
  bool Holds(I_Value const& value) const;

 private:
  smart_ptr<Index_Imp> mIndex;
  uint32_t mValueType = 0;
  uint32_t mRowCount = 0;
  bool mHasNull = false;
  String mName;
};

}  // namespace tqr::zsql
