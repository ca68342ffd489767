// GET_FIELDS_AS_STRING: the fields of the query's tables written as one
// text, "name=value" joined by ",": the first three arguments change the
// field delimiter, whether names are shown and the value delimiter; further
// arguments name fields (letter case ignored), which the include form keeps
// and the exclude form leaves out. NULL when no field is selected or the
// statement has no tables.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zkernel/sql/functions/strings/string_function_node.h"

namespace tqr {

class I_Field;
class I_Table;

class ENode_Func_GetFieldsAsString final : public StringFunctionNode {
 public:
  explicit ENode_Func_GetFieldsAsString(bool include);
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_GetFieldsAsString(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  // A copy finds its tables again at its own preprocessing.
  ENode_Func_GetFieldsAsString(ENode_Func_GetFieldsAsString const& other);
  // The fields the names select, in table and field order.
  std::vector<smart_ptr<I_Field>> SelectFields(uint32_t record);

  bool mIsInclude;
  std::vector<smart_ptr<I_Table>> mTables;
  String mResult;
};

// Installs the catalogue's makers of both forms.
void RegisterRecordTextClasses();

}  // namespace tqr
