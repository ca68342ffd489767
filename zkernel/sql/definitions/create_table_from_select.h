// CREATE [TEMPORARY] [RAM] TABLE [IF NOT EXISTS] name AS query: a new table
// with the columns of the query's result (names, types and their options)
// holding a copy of every row of it. OR REPLACE and SYSTEM have no part in
// this form. An error once the table is made drops it again.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class Node_TabledDef_FromSelect final : public SqlNode {
 public:
  Node_TabledDef_FromSelect(String name, int32_t location, bool onRam, bool ifNotExists,
                            smart_ptr<I_SqlNode> query);

  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  String const& get_Name() const { return mName; }

 private:
  Node_TabledDef_FromSelect(Node_TabledDef_FromSelect const& other);

  // The result's columns, then its rows.
  static void CopyInto(I_Table& source, I_Table& target);
  // Per field, the longest text or run of bytes its records hold (0 for a
  // column that is no String, VarChar or binary).
  static std::vector<uint32_t> LongestValues(I_Table& source, std::vector<smart_ptr<I_Field>> const& fields);

  String mName;
  int32_t mLocation;
  bool mOnRam;
  bool mIfNotExists;
  smart_ptr<I_SqlNode> mQuery;
  // Set by a preparation that found the table there under IF NOT EXISTS.
  bool mNothingToDo = false;
};

}  // namespace tqr::zsql
