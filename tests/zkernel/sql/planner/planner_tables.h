// Test support for the search planner: two tables of the same twelve rows,
// "t" with an index on each field and "u" without any, so that one condition
// can be planned with and without indexes and both plans compared with the
// condition evaluated record by record. Some rows hold NULL in each field.
//   row   n     d      s
//    1    1     0.5    "apple"
//    2    2     1.5    "Banana"
//    3    3     2.5    "banana"
//    4    NULL  3.5    "berry"
//    5    5     NULL   "cherry"
//    6    6     5.5    NULL
//    7    7     6.5    "a%b"
//    8    5     7.5    "abc"
//    9    9     8.5    "ABC"
//   10    10    9.5    ""
//   11    NULL  NULL   NULL
//   12    5     5.0    "xbx"
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/formula_table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/sql/planner/logic_nodes.h"
#include "zkernel/sql/planner/plan_context.h"
#include "zkernel/sql/planner/plan_node.h"
#include "zkernel/sql/planner/scan_node.h"
#include "zkernel/sql/planner/where_condition.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr::test {

inline constexpr uint32_t kPlannerRows = 12;

class PlannerTables : public FormulaTable {
 protected:
  void SetUp() override {
    OpenDatabase("planner.zdb");
    mIndexed = MakeTable(u"t", true);
    mPlain = MakeTable(u"u", false);
    mTable = mIndexed;
  }
  void TearDown() override {
    mIndexed = mPlain = nullptr;
    FormulaTable::TearDown();
  }

  smart_ptr<I_Table> MakeTable(char16_t const* name, bool indexed) {
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    const uint16_t flags = kFieldFlagNullable | (indexed ? kFieldFlagIndexed : 0);
    smart_ptr<I_PropertyContainer> length(new PropertyContainer());
    length->Add(smart_ptr<I_Property>(new Prop_MaxLen(20)));
    I_FieldEx* n = Ex(table->CreateField(String(u"n"), kTypeLong, flags, nullptr));
    I_FieldEx* d = Ex(table->CreateField(String(u"d"), kTypeDouble, flags, nullptr));
    I_FieldEx* s = Ex(table->CreateField(String(u"s"), kTypeVarChar, flags, length));
    struct Row {
      std::optional<int32_t> n;
      std::optional<double> d;
      char16_t const* s;  // null: NULL
    };
    Row const rows[kPlannerRows] = {
        {1, 0.5, u"apple"}, {2, 1.5, u"Banana"}, {3, 2.5, u"banana"}, {{}, 3.5, u"berry"},
        {5, {}, u"cherry"}, {6, 5.5, nullptr},   {7, 6.5, u"a%b"},    {5, 7.5, u"abc"},
        {9, 8.5, u"ABC"},   {10, 9.5, u""},      {{}, {}, nullptr},   {5, 5.0, u"xbx"},
    };
    for (Row const& row : rows) {
      table->SetBlank(kValueAccess_ForAdd);
      I_Value* value = n->get_ValueForUpdate(kValueAccess_ForAdd);
      if (row.n) value->put_Long(*row.n);
      value->put_IsNull(!row.n);
      value = d->get_ValueForUpdate(kValueAccess_ForAdd);
      if (row.d) value->put_Double(*row.d);
      value->put_IsNull(!row.d);
      value = s->get_ValueForUpdate(kValueAccess_ForAdd);
      if (row.s) value->put_String(row.s);
      value->put_IsNull(row.s == nullptr);
      table->AddRecord();
    }
    return table;
  }

  static I_FieldEx* Ex(smart_ptr<I_Field> const& field) {
    return static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  }

  smart_ptr<I_ENode> CompileOver(smart_ptr<I_Table> const& table, char16_t const* text) {
    mTable = table;
    return Compile(text);
  }

  static std::vector<uint32_t> Members(smart_ptr<I_RowSet> const& set) {
    std::vector<uint32_t> members;
    smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
    for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
      members.push_back(record);
    return members;
  }

  // The rows for which the condition is TRUE, one by one: what a full scan finds.
  static std::vector<uint32_t> TrueRows(I_ENode& condition) {
    std::vector<uint32_t> rows;
    for (uint32_t record = 1; record <= kPlannerRows; ++record)
      if (TruthOf(condition, record) == kTruth_True) rows.push_back(record);
    return rows;
  }

  static smart_ptr<I_RowSet> Resolve(WhereCondition& condition, Node_Explain* explain = nullptr) {
    smart_ptr<I_RowSet> found;
    ResolveWhere(condition, found, explain);
    return found;
  }

  // The plan's node classes in print order, an AND's or OR's operands after
  // it; "none" without a root.
  static std::string PlanShape(WhereCondition const& condition) {
    PlanContext* plan = condition.get_Plan();
    return plan && plan->get_Root() ? ShapeOf(*plan->get_Root()) : "none";
  }
  static std::string ShapeOf(PNode& node) {
    std::string shape;
    if (dynamic_cast<PNode_Scan*>(&node)) {
      // A scan prints its expression too.
      shape = "PNode_Scan";
    } else {
      String text;
      smart_ptr<String_Stream> stream(new String_Stream(text));
      node.PrintSelf(*stream);
      shape = text.getBufferUtf8();
      while (!shape.empty() && (shape.back() == '\n' || shape.back() == ' ')) shape.pop_back();
      shape.erase(0, shape.find_first_not_of(' '));
    }
    if (auto* logic = dynamic_cast<PNode_Pred*>(&node))
      for (uint32_t i = 1; i <= logic->get_OperandCount(); ++i)
        shape += " " + ShapeOf(*logic->get_Operand(i));
    return shape;
  }

  smart_ptr<I_Table> mIndexed;
  smart_ptr<I_Table> mPlain;
};

}  // namespace tqr::test
