// CREATE [OR REPLACE] AGGREGATE name (element = value, ...) and DROP
// AGGREGATE [IF EXISTS] name. CREATE checks its definition when it is
// prepared, element by element in the written order: 7 to 9 elements, each
// known (SFUNC, STYPE, INITCOND, RTYPE, FINALFUNC, ArgsDescription,
// FuncDescription, ExpectedArgCountMin, ExpectedArgCountMax, any case) and
// given once, the required ones present, the counts in order, the state and
// result types admitted, and SFUNC and FINALFUNC stored functions of the
// database. OR REPLACE drops the aggregate it replaces only once the new
// definition has passed, and makes it again when the new one cannot be made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zkernel/catalog/aggregates/udf_aggr_description.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

// One definition element as written: its name and its constant value.
struct AggrDefElement {
  String mName;
  smart_ptr<I_ENode> mValue;
};

class Node_UDF_Aggr_Create final : public SqlNode {
 public:
  Node_UDF_Aggr_Create(String name, bool orReplace, std::vector<AggrDefElement> elements);

  smart_ptr<I_Node> Clone() const override { return new Node_UDF_Aggr_Create(*this); }
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  String mName;
  bool mOrReplace;
  std::vector<AggrDefElement> mElements;
  smart_ptr<UDF_Aggr_Description> mDescription;

 private:
  Node_UDF_Aggr_Create(Node_UDF_Aggr_Create const& other);
};

class Node_UDF_Aggr_Drop final : public SqlNode {
 public:
  Node_UDF_Aggr_Drop(String name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists) {}

  smart_ptr<I_Node> Clone() const override { return new Node_UDF_Aggr_Drop(*this); }
  void Print(I_OStream& stream) override;
  // A missing aggregate fails with ERR_AGGR_FUNCTION_NOT_FOUND unless IF EXISTS.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  String mName;
  bool mIfExists;

 private:
  Node_UDF_Aggr_Drop(Node_UDF_Aggr_Drop const& other)
      : I_Unknown(other), SqlNode(other), mName(other.mName), mIfExists(other.mIfExists) {}
};

// The walker's builders; texts are its UTF-8.
smart_ptr<SqlNode> CreateNode_UDF_Aggr_Create(std::string const& name, bool orReplace,
                                              std::vector<AggrDefElement> elements);
AggrDefElement MakeAggrDefElement(std::string const& name, smart_ptr<I_ENode> value);
smart_ptr<SqlNode> CreateNode_UDF_Aggr_Drop(std::string const& name, bool ifExists);

}  // namespace tqr::zsql
