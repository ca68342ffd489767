#include "zkernel/sql/queries/grouping_executor.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <typeinfo>

#include "zkernel/base/context/cancellation.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/sql/aggregates/aggregate_functions.h"
#include "zkernel/sql/aggregates/column_scan.h"
#include "zkernel/sql/aggregates/hash_grouping.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_enum.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/functions/conditional/case_functions.h"
#include "zkernel/sql/functions/links/enode_link.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zkernel/sql/predicates/membership/in_list.h"
#include "zkernel/sql/predicates/subquery/subquery_scope.h"
#include "zkernel/sql/predicates/truth_tests.h"
#include "zkernel/sql/queries/having_alias.h"
#include "zkernel/sql/queries/rolled_up_key.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/node_table_expr.h"
#include "zkernel/sql/tables/node_table_ref.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/string/value_string.h"

namespace tqr::zsql {
namespace {

// The ids in the order a walk of the set gives them, as the rows of a table
// over it list them.
std::vector<uint32_t> ListedRecords(I_Set const& set) {
  if (set.get_Kind() == kArraySetKind) {
    auto const& items = static_cast<ArraySet const&>(set);
    return std::vector<uint32_t>(items.begin(), items.end());
  }
  std::vector<uint32_t> records;
  records.reserve(set.get_Count());
  smart_ptr<I_SetIterator> walk = set.MakeNewIterator();
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next()) records.push_back(**walk);
  return records;
}

[[noreturn]] void ThrowNotGrouped() {
  throw xSyntaxOrAccessSQLError(ERR_MIX_AGREGATIVE_AND_NORMAL);
}

// Keys compare NULL first, then by the values' own order.
int CompareGroupKeys(I_Value const* a, I_Value const* b) {
  const bool aNull = !a || a->get_IsNull();
  const bool bNull = !b || b->get_IsNull();
  if (aNull || bNull) return aNull == bNull ? 0 : (aNull ? -1 : 1);
  return a->Compare(*b);
}

bool FromTablesHaveField(ArrayOfTableOrAlias const& tables, String const& name) {
  for (uint32_t i = 1; i <= tables.get_Count(); ++i) {
    TableOrAlias* entry = tables.get_ItemAt(i).get();
    I_Table* table = entry ? entry->get_Table().get() : nullptr;
    if (!table) continue;
    for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
      if (smart_ptr<I_Field> field = table->get_Field(f); field && field->get_Name().caseCompare(name) == 0)
        return true;
  }
  return false;
}

// The table a key's column is named by when its qualifier is not written.
String GroupKeyQualifier(ArrayOfTableOrAlias const& tables, I_Field* field) {
  for (uint32_t i = 1; i <= tables.get_Count(); ++i) {
    TableOrAlias* entry = tables.get_ItemAt(i).get();
    I_Table* table = entry ? entry->get_Table().get() : nullptr;
    if (!table || !field) continue;
    for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
      if (table->get_Field(f).get() == field) return entry->get_Name();
  }
  return String();
}

// Whether two nodes read the same joined table, or both none: a table joined
// under two names holds each field twice.
bool SameJoinedTable(I_ENode const& a, I_ENode const& b) {
  JoinIndex const x = a.get_JoinIndex();
  JoinIndex const y = b.get_JoinIndex();
  return x.mKind == y.mKind && x.mPosition == y.mPosition;
}

// Whether `node` reads the field of a field key. Over a self-join both
// names of a column share its field: what reads one table reads the key
// only when it is the key's table.
bool ReadsFieldOfKey(I_ENode& node, I_Field* field, I_ENode const& key) {
  if (!node.UsesField(field)) return false;
  return node.get_JoinIndex().mKind != JoinIndex::kOneTable || SameJoinedTable(node, key);
}

// Whether two prepared expressions compute the same: the same kind of node
// (the same function) over the same fields and constants. Over a self-join
// the two names of a column share its field: they read the same only in
// the same joined table, so that LENGTH(a.s) and LENGTH(b.s) are two keys.
bool SameExpression(I_ENode& a, I_ENode& b) {
  if (&a == &b) return true;
  if (typeid(a) != typeid(b) || a.get_ArgCount() != b.get_ArgCount()) return false;
  if (a.get_NodeType() == kENode_FieldRef)
    return a.get_Field() && a.get_Field() == b.get_Field() && SameJoinedTable(a, b);
  auto* aFunc = dynamic_cast<ENode_Func*>(&a);
  auto* bFunc = dynamic_cast<ENode_Func*>(&b);
  if (aFunc && bFunc && std::strcmp(aFunc->get_DisplayName(), bFunc->get_DisplayName()) != 0) return false;
  if (auto const* aIn = dynamic_cast<ENode_Pred_In const*>(&a);
      aIn && aIn->get_IsNot() != static_cast<ENode_Pred_In const&>(b).get_IsNot())
    return false;
  // The operands that IN, CASE and a truth test keep beside their arguments
  // count as well.
  std::vector<I_ENode*> const aOperands = OperandsOf(a);
  std::vector<I_ENode*> const bOperands = OperandsOf(b);
  if (aOperands.size() != bOperands.size()) return false;
  if (aOperands.empty()) {
    // Only constants are known to agree by their values.
    if (a.get_Stability() != kStability_Constant || b.get_Stability() != kStability_Constant) return false;
    if (a.get_ResultType() != b.get_ResultType()) return false;
    String const aText = a.get_String(0, -1);
    const bool aNull = a.get_IsNull();
    String const bText = b.get_String(0, -1);
    return aNull == b.get_IsNull() && aText == bText;
  }
  for (size_t i = 0; i < aOperands.size(); ++i)
    if (!SameExpression(*aOperands[i], *bOperands[i])) return false;
  return true;
}

// Whether the expression is `part` or computes it in one of its operands.
bool ContainsExpression(I_ENode& node, I_ENode& part) {
  if (SameExpression(node, part)) return true;
  for (I_ENode* operand : OperandsOf(node))
    if (ContainsExpression(*operand, part)) return true;
  return false;
}

// An unsigned 64-bit result: its column keeps the unsigned range, where an
// integer literal's column is signed.
class GroupedUnsignedConstant final : public ENode_UInt {
 public:
  explicit GroupedUnsignedConstant(uint64_t value) : ENode_UInt(value) { put_ValueType(kTypeULLong); }
  smart_ptr<I_Node> Clone() const override { return new GroupedUnsignedConstant(*this); }
  uint32_t get_StorageValueType(uint32_t*, smart_ptr<PropertyContainer>*) override { return kTypeULLong; }

 private:
  GroupedUnsignedConstant(GroupedUnsignedConstant const&) = default;
};

// A FLOAT group's number: its column stays a FLOAT, whose text is the
// float's own shortest (0.1), where a DOUBLE's shows the double's digits.
class GroupedFloatConstant final : public ENode_Double {
 public:
  explicit GroupedFloatConstant(double value) : ENode_Double(value) { mValueType = kTypeFloat; }
  smart_ptr<I_Node> Clone() const override { return new GroupedFloatConstant(*this); }
  uint32_t get_StorageValueType(uint32_t*, smart_ptr<PropertyContainer>*) override { return kTypeFloat; }

 private:
  GroupedFloatConstant(GroupedFloatConstant const&) = default;
};

// A group's text: it compares as the texts it stands for did, by their
// column's collation.
class GroupedText final : public ENode_Str {
 public:
  GroupedText(String text, smart_ptr<I_Localizable> collation)
      : ENode_Str(std::move(text)), mCollation(std::move(collation)) {}
  smart_ptr<I_Node> Clone() const override { return new GroupedText(*this); }
  I_Localizable* get_Localizable() override { return mCollation.get(); }

 private:
  GroupedText(GroupedText const&) = default;

  smart_ptr<I_Localizable> mCollation;
};

// A constant of the value's own type; a NULL keeps the type too. A FLOAT
// item's number comes as a DOUBLE value (`floatItem`), which stays a FLOAT.
smart_ptr<I_ENode> GroupedConstantOf(smart_ptr<I_Value> value, bool floatItem = false) {
  if (!value) return smart_ptr<I_ENode>(new ENode_Null());
  if (value->get_Type() == kTypeULLong) {
    smart_ptr<I_ENode> node(new GroupedUnsignedConstant(value->get_IsNull() ? 0 : value->get_ULLong()));
    if (value->get_IsNull()) node->SetNull();
    return node;
  }
  if (value->get_Type() == kTypeFloat || (floatItem && value->get_Type() == kTypeDouble)) {
    smart_ptr<I_ENode> node(new GroupedFloatConstant(value->get_IsNull() ? 0.0 : value->get_Double()));
    if (value->get_IsNull()) node->SetNull();
    return node;
  }
  // A Byte constant would read 128 to 255 as negative: the value goes into a
  // wider constant.
  if (value->get_Type() == kTypeByte && !value->get_IsNull())
    return MakeENodeFromValue(std::move(value), nullptr, nullptr, kTypeShort);
  if (auto const* text = dynamic_cast<Value_string const*>(value.get());
      text && !value->get_IsNull() && text->get_Localizable())
    return smart_ptr<I_ENode>(
        new GroupedText(value->get_String(-1), smart_ptr<I_Localizable>(text->get_Localizable())));
  if (!value->get_IsNull() && value->get_Type() == kTypeVarBinary) {
    // The bytes' constant is a FixedBinary one: a group of a VarBinary keeps its type.
    smart_ptr<I_ENode> bytes = MakeConstNodeFromValue(std::move(value));
    auto const* hex = dynamic_cast<ENode_HexStr const*>(bytes.get());
    return hex ? smart_ptr<I_ENode>(new ENode_VarBinary(hex->get_HexText())) : bytes;
  }
  // A VARIANT stays one: the rows' column takes the type of its first
  // value, and the constant of the value held would make it that value's
  // type, reading the other groups' texts, reals and dates as it (abc as 0).
  if (!value->get_IsNull() && value->get_Type() == kTypeVariant)
    return smart_ptr<I_ENode>(new ENode_Variant(std::move(value)));
  if (!value->get_IsNull()) return MakeConstNodeFromValue(std::move(value));
  const uint32_t type = value->get_Type();
  const bool typed = type != kTypeFixedBinary && type != kTypeVarBinary && type != kTypePicture &&
                     type != kTypeVariant && type != kTypeArray && type != kTypeLDouble;
  smart_ptr<I_ENode> node = typed ? ValueToENode(value) : nullptr;
  if (!node) return smart_ptr<I_ENode>(new ENode_Null());
  node->SetNull();
  return node;
}

}  // namespace

std::vector<I_ENode*> OperandsOf(I_ENode& node) {
  std::vector<I_ENode*> operands;
  auto add = [&operands](I_ENode* operand) {
    if (operand) operands.push_back(operand);
  };
  if (auto* choice = dynamic_cast<ENode_Func_Case*>(&node)) {
    if (auto* simple = dynamic_cast<ENode_Func_SimpleCase*>(choice)) add(simple->get_Switch());
    for (uint32_t i = 1; i <= choice->get_WhenCount(); ++i) add(choice->get_When(i));
    for (uint32_t i = 1; i <= choice->get_ThenCount(); ++i) add(choice->get_Then(i));
    add(choice->get_Else());
  } else if (auto* membership = dynamic_cast<ENode_Pred_In*>(&node)) {
    add(membership->get_Left());
  } else if (auto* test = dynamic_cast<ENode_Pred_Test*>(&node)) {
    add(test->get_Left());
    add(test->get_Right());
  }
  for (uint32_t i = 1; i <= node.get_ArgCount(); ++i) add(node.get_Arg(i));
  return operands;
}

namespace {

// Offers each operand of a node (those of OperandsOf) to `visit`, which may
// put another node in its place. A condition that must stay a predicate (a
// WHEN of the searched CASE, a side of a truth test) keeps its place: only
// the operands within it can change.
void VisitOperandSlots(I_ENode& node, std::function<void(smart_ptr<I_ENode>&)> const& visit) {
  auto within = [&visit](I_ENode* operand) {
    smart_ptr<I_ENode> held(operand);
    if (held) visit(held);
  };
  auto slot = [&visit](I_ENode* operand, auto&& put) {
    smart_ptr<I_ENode> held(operand);
    if (!held) return;
    visit(held);
    if (held.get() != operand) put(std::move(held));
  };
  if (auto* choice = dynamic_cast<ENode_Func_Case*>(&node)) {
    if (auto* simple = dynamic_cast<ENode_Func_SimpleCase*>(choice)) {
      slot(simple->get_Switch(), [&](smart_ptr<I_ENode> value) { simple->put_Switch(std::move(value)); });
      for (uint32_t i = 1; i <= simple->get_WhenCount(); ++i)
        slot(simple->get_When(i), [&](smart_ptr<I_ENode> value) { simple->put_When(i, std::move(value)); });
    } else {
      for (uint32_t i = 1; i <= choice->get_WhenCount(); ++i) within(choice->get_When(i));
    }
    for (uint32_t i = 1; i <= choice->get_ThenCount(); ++i)
      slot(choice->get_Then(i), [&](smart_ptr<I_ENode> value) { choice->put_Then(i, std::move(value)); });
    slot(choice->get_Else(), [&](smart_ptr<I_ENode> value) { choice->put_Else(std::move(value)); });
  } else if (auto* membership = dynamic_cast<ENode_Pred_In*>(&node)) {
    slot(membership->get_Left(), [&](smart_ptr<I_ENode> value) { membership->put_Left(std::move(value)); });
  } else if (auto* test = dynamic_cast<ENode_Pred_Test*>(&node)) {
    within(test->get_Left());
    within(test->get_Right());
  }
  for (uint32_t i = 1; i <= node.get_ArgCount(); ++i)
    slot(node.get_Arg(i), [&](smart_ptr<I_ENode> value) { node.put_Arg(i, std::move(value)); });
}

}  // namespace

bool GroupingExecutor::IsGrouped(Node_TableExpr const& tableExpr, Node_SelectList const* selectList) {
  if (tableExpr.mGroupBy && tableExpr.mGroupBy->get_Count() > 0) return true;
  if (selectList && selectList->mHasAggregate) return true;
  return tableExpr.mHaving && tableExpr.mHaving->get_HasAggregate();
}

void GroupingExecutor::MoveHavingIntoWhere(Node_TableExpr& tableExpr) {
  if (!tableExpr.mHaving) return;
  if (!tableExpr.mWhere) {
    tableExpr.mWhere = std::move(tableExpr.mHaving);
    return;
  }
  ENodeMakeRequest request;
  request.mOperands = {tableExpr.mWhere, tableExpr.mHaving};
  tableExpr.mWhere = MakeENodeOfClass("ENode_Pred_And", std::move(request));
  tableExpr.mHaving = nullptr;
}

void GroupingExecutor::Prepare(SqlEnvironment& environment, Node_TableExpr* tableExpr,
                               Node_SelectList& selectList) {
  mRollup = tableExpr && tableExpr->mRollup;
  mItems.clear();
  mNames.clear();
  for (uint32_t i = 1; i <= selectList.get_Count(); ++i) {
    auto* element = dynamic_cast<SelectList_Elem_Expr*>(selectList.get_Element(i));
    // A star names columns that no group can show.
    if (!element || !element->mExpression) ThrowNotGrouped();
    if (element->mExpression->get_HasWindowFunction())
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Window functions in a grouped query");
    mItems.push_back(element->mExpression);
    // ORDER BY finds an unnamed column by the name it shows.
    if (element->get_AliasName().isEmpty()) element->put_AliasName(SelectList_Elem_Expr::DefaultName(i));
    mNames.push_back(element->get_AliasName());
  }
  if (tableExpr) PrepareKeys(environment, *tableExpr, selectList);
  CheckSelectList(selectList);
  mItemKeys.clear();
  for (uint32_t i = 1; i <= mItems.size(); ++i) mItemKeys.push_back(KeyOfElement(i));
  mHaving = tableExpr ? tableExpr->mHaving : nullptr;
  mHavingAliases.clear();
  if (mHaving) {
    if (mHaving->get_HasWindowFunction()) throw xSyntaxOrAccessSQLError(ERR_WINDOW_FUNC_IN_WHERE_OR_HAVING);
    BindHavingAliases(mHaving, environment, selectList);
    if (smart_ptr<I_ENode> replacement = mHaving->Preprocess(&environment)) mHaving = std::move(replacement);
    smart_ptr<ArrayOfENodeFields> fields(new ArrayOfENodeFields());
    for (Key const& key : mKeys)
      if (key.mField) fields->AddItem(smart_ptr<I_Field>(key.mField));
    CheckHavingGrouped(*mHaving, fields);
    mHavingKeys.clear();
    if (mRollup) WrapRolledUpKeys(mHaving);
    tableExpr->mHaving = mHaving;
  }
  mShapeRow = new ArrayOfENodes(static_cast<uint32_t>(mItems.size()));
  for (smart_ptr<I_ENode> const& item : mItems) {
    // A result of no rows still shows each column's type.
    uint32_t length = 0;
    DeclaredType declared;
    declared.typeCode = StorageValueTypeOf(*item, &length);
    declared.length = length;
    // A group's bytes are of their column's type and as long as it allows:
    // a query in FROM keeps the column its first run made for later runs'
    // bytes. The shape holds as many zero bytes, for their count alone.
    if (HoldsRawBytes(*item)) {
      uint32_t bytes = 0;
      uint32_t const type = item->get_StorageValueType(&bytes, nullptr);
      if ((type == kTypeFixedBinary || type == kTypeVarBinary) && bytes > 0 && bytes <= UINT16_MAX) {
        std::string zeros(size_t{bytes} * 2, '0');
        smart_ptr<I_ENode> shape = type == kTypeVarBinary
                                       ? smart_ptr<I_ENode>(new ENode_VarBinary(std::move(zeros)))
                                       : smart_ptr<I_ENode>(new ENode_FixedBinary(std::move(zeros)));
        shape->SetNull();
        mShapeRow->AddItem(shape);
        continue;
      }
    }
    if (declared.typeCode == kTypeEnum8 || declared.typeCode == kTypeEnum16) {
      // An enumeration's empty value needs its type; without it the column
      // shows its number.
      declared.userType = item->get_UserType();
      if (!declared.userType) declared.typeCode = kTypeLLong;
    }
    if (declared.typeCode == 0 || declared.typeCode == kTypeArray || declared.typeCode == kTypeVariant)
      declared.typeCode = kTypeLLong;
    // A TEXT item's shape is a TEXT constant, so that its in-memory column
    // is a TEXT of no length: a query in FROM keeps the column its first
    // run made, and a later run's texts may be longer than any of that run's.
    smart_ptr<I_ENode> shape = declared.typeCode == kTypeText ? smart_ptr<I_ENode>(new ENode_BlobText(""))
                                                              : TypeDefToENode(declared);
    if (shape) shape->SetNull();
    mShapeRow->AddItem(shape ? shape : GroupedConstantOf(nullptr));
  }
}

void GroupingExecutor::PrepareKeys(SqlEnvironment& environment, Node_TableExpr& tableExpr,
                                   Node_SelectList& selectList) {
  mKeys.clear();
  mColumns.clear();
  mIgnoredLinkKeys = 0;
  if (!tableExpr.mGroupBy) return;
  ArrayOfTableOrAlias const& tables = environment.get_Tables();
  for (uint32_t i = 1; i <= tableExpr.mGroupBy->get_Count(); ++i) {
    smart_ptr<I_ENode> node = tableExpr.mGroupBy->get_ItemAt(i);
    if (!node) continue;
    if (node->get_HasWindowFunction()) throw xSyntaxOrAccessSQLError(ERR_WINDOW_FUNC_IN_GROUPBY);
    auto* descriptor = dynamic_cast<ENode_Field_Desc*>(node.get());
    Key key;
    GroupingColumn column;
    String written = descriptor ? descriptor->get_Name() : String();
    if (descriptor) column.mQualifier = descriptor->get_DescQualifier();
    if (descriptor && descriptor->get_ColumnNumber() > 0) {
      key.mElement = descriptor->get_ColumnNumber();
      if (key.mElement > mItems.size())
        throw xFieldError(ERR_FIELD_NOT_FOUND, std::to_string(key.mElement).c_str());
      key.mNode = mItems[key.mElement - 1];
      written = mNames[key.mElement - 1];
    } else if (descriptor && descriptor->get_DescQualifier().isEmpty() &&
               !FromTablesHaveField(tables, written)) {
      // A name that no FROM table has may be a result column's alias.
      for (uint32_t e = 1; e <= selectList.get_Count() && !key.mElement; ++e) {
        auto* element = dynamic_cast<SelectList_Elem_Expr*>(selectList.get_Element(e));
        if (element && element->mHasAlias && element->get_AliasName().caseCompare(written) == 0)
          key.mElement = e;
      }
      if (key.mElement) key.mNode = mItems[key.mElement - 1];
    }
    if (!key.mNode) {
      key.mNode = node;
      if (smart_ptr<I_ENode> replacement = key.mNode->Preprocess(&environment))
        key.mNode = std::move(replacement);
    }
    if (key.mNode->get_HasAggregate()) throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IMPROPER_USAGE);
    // A link name groups nothing yet: alone it is passed over, as if not
    // written; among other keys it is refused.
    if (auto const* link = dynamic_cast<ENode_Link const*>(key.mNode.get());
        link && typeid(*link) == typeid(ENode_Link)) {
      if (tableExpr.mGroupBy->get_Count() > 1)
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "GROUP BY can have 'link_name' as single item only.");
      ++mIgnoredLinkKeys;
      continue;
    }
    if (key.mNode->get_NodeType() == kENode_FieldRef) key.mField = key.mNode->get_Field();
    // Only a column or expression written twice is refused: a result column
    // named by position or alias is a key however often it is named, also
    // beside another that holds the same column (id AS k0, id AS k1).
    // Over a self-join the two names of a column share its field: each is a
    // key of its own table.
    for (Key const& other : mKeys)
      if (!key.mElement && !other.mElement &&
          ((key.mField && other.mField == key.mField && SameJoinedTable(*other.mNode, *key.mNode)) ||
           other.mNode.get() == key.mNode.get() ||
           (!key.mField && !other.mField && SameExpression(*other.mNode, *key.mNode))))
        throw xInterruptError(ERR_DUPLICATE_COLUMN, written.c_str());
    column.mName = key.mField ? key.mField->get_Name() : written;
    if (column.mQualifier.isEmpty()) column.mQualifier = GroupKeyQualifier(tables, key.mField);
    mKeys.push_back(std::move(key));
    mColumns.push_back(std::move(column));
  }
}

void GroupingExecutor::PrepareOrderBy(OrderByList* orderBy, Node_SelectList& selectList, bool distinct) {
  mHiddenKeys.clear();
  for (uint32_t i = 1; orderBy && i <= orderBy->get_Count(); ++i) {
    Node_Select_OrderBy_Elem* element = orderBy->get_ItemAt(i).get();
    auto* key = element ? dynamic_cast<ENode_Field_Desc*>(element->mKey.get()) : nullptr;
    if (!key) continue;
    if (const uint32_t number = key->get_ColumnNumber(); number != 0 && key->get_Name().isEmpty()) {
      if (number > mItems.size()) throw xFieldError(ERR_FIELD_NOT_FOUND, std::to_string(number).c_str());
      continue;
    }
    if (selectList.FindColumn(key->get_DescQualifier(), key->get_Name(), nullptr) != 0) continue;
    // A GROUP BY column that the select list does not show sorts as a
    // column of its own, dropped once the rows are shaped; DISTINCT would
    // compare it too, so it takes none.
    size_t found = mKeys.size();
    for (size_t k = 0; k < mKeys.size() && found == mKeys.size() && !distinct; ++k)
      if (mColumns[k].mName.caseCompare(key->get_Name()) == 0 &&
          (key->get_DescQualifier().isEmpty() ||
           mColumns[k].mQualifier.caseCompare(key->get_DescQualifier()) == 0))
        found = k;
    if (found == mKeys.size()) {
      String written = key->get_DescQualifier();
      if (!written.isEmpty()) written += String(u".");
      written += key->get_Name();
      throw xFieldError(ERR_FIELD_NOT_FOUND, written.c_str());
    }
    mHiddenKeys.push_back(found);
    smart_ptr<ENode_Field_Desc> position(new ENode_Field_Desc(String()));
    position->put_ColumnNumber(static_cast<uint32_t>(mItems.size() + mHiddenKeys.size()));
    element->mKey = smart_ptr<I_ENode>(position.get());
  }
}

smart_ptr<ArrayOfENodeRows> GroupingExecutor::DropHiddenColumns(smart_ptr<ArrayOfENodeRows> rows) const {
  if (mHiddenKeys.empty() || !rows) return rows;
  smart_ptr<ArrayOfENodeRows> shown(new ArrayOfENodeRows(rows->get_Count()));
  for (uint32_t r = 1; r <= rows->get_Count(); ++r) {
    ArrayOfENodes const& row = *rows->get_ItemAt(r);
    smart_ptr<ArrayOfENodes> cut(new ArrayOfENodes(static_cast<uint32_t>(mItems.size())));
    for (uint32_t i = 1; i <= mItems.size() && i <= row.get_Count(); ++i) cut->AddItem(row.get_ItemAt(i));
    shown->AddItem(std::move(cut));
  }
  return shown;
}

int32_t GroupingExecutor::KeyOfElement(uint32_t element) const {
  I_ENode* item = mItems[element - 1].get();
  for (size_t k = 0; k < mKeys.size(); ++k) {
    Key const& key = mKeys[k];
    if (key.mElement == element || key.mNode.get() == item) return static_cast<int32_t>(k);
    if (key.mField && item->get_NodeType() == kENode_FieldRef && item->get_Field() == key.mField &&
        SameJoinedTable(*item, *key.mNode))
      return static_cast<int32_t>(k);
    // A name read as an expression is a node of its own at each place it is
    // written (a column that USING makes one over an outer join reads the
    // first of its tables' values that is not NULL): the select item shows
    // the key when it computes the same.
    if (!key.mField && !item->get_HasAggregate() && SameExpression(*key.mNode, *item))
      return static_cast<int32_t>(k);
  }
  return -1;
}

bool GroupingExecutor::ReadsKeysOfItsTable(I_ENode& node) const {
  JoinIndex const read = node.get_JoinIndex();
  if (read.mKind == JoinIndex::kNoTable) return true;
  // Over several joined tables each operand answers for its own.
  if (read.mKind != JoinIndex::kOneTable) return false;
  smart_ptr<ArrayOfENodeFields> own(new ArrayOfENodeFields());
  node.CollectFields(own);
  for (uint32_t i = 1; i <= own->get_Count(); ++i) {
    I_Field* const field = own->get_ItemAt(i).get();
    bool found = false;
    for (Key const& key : mKeys) found = found || (key.mField == field && SameJoinedTable(node, *key.mNode));
    if (!found) return false;
  }
  return true;
}

bool GroupingExecutor::IsCoveredByKeys(I_ENode& node, smart_ptr<ArrayOfENodeFields> const& fields) const {
  if (node.get_Stability() == kStability_Constant) return true;
  // A subquery runs for the group: the columns it reads of the enclosing row
  // must be keys as well.
  if (auto const* subquery = dynamic_cast<ZSQL_NodePredicateImp const*>(&node))
    for (I_ENode* column : subquery->get_OuterColumnsRead())
      if (!IsCoveredByKeys(*column, fields)) return false;
  for (Key const& key : mKeys)
    if (!key.mField && SameExpression(*key.mNode, node)) return true;
  // Reads no field but the field keys (with no field key: no field at all).
  if (node.IsCoveredByFields(fields) && ReadsKeysOfItsTable(node)) return true;
  if (node.get_NodeType() == kENode_FieldRef) return false;
  std::vector<I_ENode*> const operands = OperandsOf(node);
  if (operands.empty()) return false;
  // An expression over expression keys (k + 1 where USING makes k one column
  // of an outer join) is grouped when each operand is. A node may keep
  // operands that are not known here: every field it reads must be reached
  // through the operands.
  smart_ptr<ArrayOfENodeFields> own(new ArrayOfENodeFields());
  smart_ptr<ArrayOfENodeFields> reached(new ArrayOfENodeFields());
  node.CollectFields(own);
  for (I_ENode* operand : operands) {
    if (!IsCoveredByKeys(*operand, fields)) return false;
    operand->CollectFields(reached);
  }
  for (uint32_t i = 1; i <= own->get_Count(); ++i) {
    bool found = false;
    for (uint32_t j = 1; j <= reached->get_Count() && !found; ++j)
      found = reached->get_ItemAt(j).get() == own->get_ItemAt(i).get();
    if (!found) return false;
  }
  return true;
}

void GroupingExecutor::CheckSelectList(Node_SelectList&) const {
  smart_ptr<ArrayOfENodeFields> fields(new ArrayOfENodeFields());
  for (Key const& key : mKeys)
    if (key.mField) fields->AddItem(smart_ptr<I_Field>(key.mField));
  for (uint32_t i = 1; i <= mItems.size(); ++i) {
    I_ENode* item = mItems[i - 1].get();
    if (item->get_HasAggregate() || item->get_Stability() == kStability_Constant) continue;
    if (KeyOfElement(i) >= 0) continue;
    if (!IsCoveredByKeys(*item, fields)) ThrowNotGrouped();
  }
}

void GroupingExecutor::CheckHavingGrouped(I_ENode& node, smart_ptr<ArrayOfENodeFields> const& fields) const {
  if (dynamic_cast<ENode_AgrFunc_Base*>(&node) || dynamic_cast<ENode_HavingAlias*>(&node)) return;
  if (auto* field = dynamic_cast<ENode_Field*>(&node)) {
    if (IsCoveredByKeys(node, fields)) return;
    // Named as written, as a name that the grouped rows lack.
    ENode_Field_Desc const* written = field->get_Descriptor();
    String name = written ? written->get_DescQualifier() : String();
    if (!name.isEmpty()) name += String(u".");
    name += written ? written->get_Name() : field->get_FieldName();
    throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, name.c_str());
  }
  if (node.get_Stability() == kStability_Constant) return;
  for (Key const& key : mKeys)
    if (!key.mField && SameExpression(*key.mNode, node)) return;
  if (auto const* subquery = dynamic_cast<ZSQL_NodePredicateImp const*>(&node))
    for (I_ENode* column : subquery->get_OuterColumnsRead()) CheckHavingGrouped(*column, fields);
  // Other nodes without operands (a variable) read no column of the group.
  for (I_ENode* operand : OperandsOf(node)) CheckHavingGrouped(*operand, fields);
}

bool GroupingExecutor::RollsUp(size_t item, size_t rolledFrom) const {
  if (mItemKeys[item] >= 0) return static_cast<size_t>(mItemKeys[item]) >= rolledFrom;
  // An expression over a rolled-up column is NULL with it.
  I_ENode& node = *mItems[item];
  if (node.get_HasAggregate()) return false;
  for (size_t k = rolledFrom; k < mKeys.size(); ++k)
    if (mKeys[k].mField ? ReadsFieldOfKey(node, mKeys[k].mField, *mKeys[k].mNode)
                        : ContainsExpression(node, *mKeys[k].mNode))
      return true;
  return false;
}

void GroupingExecutor::WrapRolledUpKeys(smart_ptr<I_ENode>& node) {
  if (!node) return;
  if (auto* wrapper = dynamic_cast<ENode_RolledUpKey*>(node.get())) {
    mHavingKeys.emplace_back(wrapper);
    return;
  }
  // An aggregate reads the group's records, rolled up or not.
  if (node->get_HasAggregate() && dynamic_cast<ENode_AgrFunc_Base*>(node.get())) return;
  // An alias reads the column, which the row already shows as NULL.
  if (dynamic_cast<ENode_HavingAlias*>(node.get())) return;
  for (size_t k = 0; k < mKeys.size(); ++k)
    if (!mKeys[k].mField && !node->get_HasAggregate() && SameExpression(*node, *mKeys[k].mNode)) {
      smart_ptr<ENode_RolledUpKey> wrapper(new ENode_RolledUpKey(node, k));
      mHavingKeys.push_back(wrapper);
      node = smart_ptr<I_ENode>(wrapper.get());
      return;
    }
  if (dynamic_cast<ENode_Field*>(node.get())) {
    for (size_t k = 0; k < mKeys.size(); ++k)
      if (mKeys[k].mField && ReadsFieldOfKey(*node, mKeys[k].mField, *mKeys[k].mNode)) {
        smart_ptr<ENode_RolledUpKey> wrapper(new ENode_RolledUpKey(node, k));
        mHavingKeys.push_back(wrapper);
        node = smart_ptr<I_ENode>(wrapper.get());
        return;
      }
    return;
  }
  VisitOperandSlots(*node, [this](smart_ptr<I_ENode>& operand) { WrapRolledUpKeys(operand); });
}

void GroupingExecutor::BindHavingAliases(smart_ptr<I_ENode>& node, SqlEnvironment& environment,
                                         Node_SelectList& selectList) {
  if (!node) return;
  if (auto* alias = dynamic_cast<ENode_HavingAlias*>(node.get())) {
    if (alias->get_Item() >= mItems.size()) throw xFieldError(ERR_FIELD_NOT_FOUND, "HAVING alias");
    alias->put_ItemNode(mItems[alias->get_Item()].get());
    mHavingAliases.emplace_back(alias);
    return;
  }
  if (auto* descriptor = dynamic_cast<ENode_Field_Desc*>(node.get())) {
    String const& name = descriptor->get_Name();
    if (!descriptor->get_DescQualifier().isEmpty() || descriptor->get_ColumnNumber() != 0 || name.isEmpty())
      return;
    for (uint32_t e = 1; e <= selectList.get_Count() && e <= mItems.size(); ++e) {
      auto* element = dynamic_cast<SelectList_Elem_Expr*>(selectList.get_Element(e));
      if (!element || !element->mHasAlias || element->get_AliasName().caseCompare(name) != 0) continue;
      smart_ptr<ENode_HavingAlias> alias(new ENode_HavingAlias(e - 1));
      alias->put_ItemNode(mItems[e - 1].get());
      mHavingAliases.push_back(alias);
      node = smart_ptr<I_ENode>(alias.get());
      return;
    }
    return;
  }
  VisitOperandSlots(
      *node, [&](smart_ptr<I_ENode>& operand) { BindHavingAliases(operand, environment, selectList); });
}

bool GroupingExecutor::CountsWholeTable(Node_TableExpr& tableExpr, uint64_t& count) const {
  if (mHaving) return false;
  I_TableEx* table = WholeTableOf(tableExpr);
  if (!table) return false;
  for (smart_ptr<I_ENode> const& node : mItems)
    if (!dynamic_cast<ENode_AgrFunc_CountStar*>(node.get()) && node->get_Stability() != kStability_Constant)
      return false;
  count = table->get_RecordCount();
  return true;
}

I_TableEx* GroupingExecutor::WholeTableOf(Node_TableExpr& tableExpr) const {
  return mKeys.empty() ? UnfilteredTableOf(tableExpr) : nullptr;
}

I_TableEx* GroupingExecutor::UnfilteredTableOf(Node_TableExpr& tableExpr) const {
  if (tableExpr.mWhere || !tableExpr.mFrom || tableExpr.mFrom->get_Count() != 1) return nullptr;
  auto* item = dynamic_cast<Node_Table_NonJoin*>(tableExpr.mFrom->get_ItemAt(1).get());
  return item ? item->mTable.get() : nullptr;
}

bool GroupingExecutor::AnswersWholeTable(I_TableEx const& table) const {
  if (mHaving) return false;
  for (smart_ptr<I_ENode> const& node : mItems) {
    if (node->get_Stability() == kStability_Constant) continue;
    auto* aggregate = dynamic_cast<ENode_AgrFunc_Base*>(node.get());
    if (!aggregate || !aggregate->AnswerWholeTable(table)) return false;
  }
  return true;
}

bool GroupingExecutor::HashesKeys(std::span<uint32_t const> records, HashedGroups& groups) const {
  std::vector<I_ENode*> keys;
  for (Key const& key : mKeys) keys.push_back(key.mNode.get());
  return GroupByHashing(keys, mJoinRows, mSourceTable, records, groups);
}

bool GroupingExecutor::MakeFusedPasses(bool grouped, std::vector<std::unique_ptr<FusedPass>>& owned,
                                       std::vector<FusedPass*>& fused, GroupedPasses& passes) {
  // The aggregates a row computes, found the way the row reaches them.
  std::vector<ENode_AgrFunc_Base*> aggregates;
  AggregateGroup collect;
  collect.mCollect = &aggregates;
  for (smart_ptr<I_ENode> const& item : mItems) item->ComputeAggregate(&collect, nullptr);
  if (mHaving) mHaving->ComputeAggregate(&collect, nullptr);
  for (ENode_AgrFunc_Base* aggregate : aggregates) {
    // COUNT(*) takes the group's row count.
    if (aggregate->get_Kind() == kAggr_CountStar) continue;
    if (std::any_of(passes.begin(), passes.end(),
                    [&](auto const& entry) { return entry.first == aggregate; }))
      continue;
    std::unique_ptr<FusedPass> pass =
        grouped ? aggregate->MakeFusedPass(mSourceTable) : aggregate->MakeUngroupedPass(mSourceTable);
    if (!pass) return false;
    for (FusedPass* earlier : fused)
      if (pass->Follow(*earlier)) break;
    passes.emplace_back(aggregate, pass.get());
    fused.push_back(pass.get());
    owned.push_back(std::move(pass));
  }
  return true;
}

bool GroupingExecutor::EmitsFused(ScanRecords& records, ArrayOfENodeRows& rows) {
  DirectColumn key;
  if (mRollup || !mSourceTable || mJoinRows || mKeys.size() != 1 || !gHashGroupingAllowed ||
      !GetDirectColumn(mKeys[0].mNode.get(), mSourceTable, false, key))
    return false;
  std::vector<std::unique_ptr<FusedPass>> owned;
  std::vector<FusedPass*> fused;
  GroupedPasses passes;
  if (!MakeFusedPasses(true, owned, fused, passes)) return false;
  FusedGroups groups;
  if (!GroupAndAggregate(key, records, fused, groups)) return false;
  mPasses = &passes;
  mUnlisted = true;
  for (size_t g = 0; g < groups.mOrder.size(); ++g) {
    const uint32_t group = groups.mOrder[g];
    mGroupIndex = group;
    EmitRow(std::span<uint32_t const>(&groups.mFirsts[group], 1), 1, rows, groups.mSizes[group]);
    if ((g & 0x3FF) == 0x3FF) CheckCancellation();
  }
  mPasses = nullptr;
  mUnlisted = false;
  return true;
}

bool GroupingExecutor::EmitsUngrouped(ScanRecords& records, uint32_t first, uint64_t count,
                                      ArrayOfENodeRows& rows) {
  if (mRollup || !mSourceTable || mJoinRows || !mKeys.empty() || !gHashGroupingAllowed) return false;
  std::vector<std::unique_ptr<FusedPass>> owned;
  std::vector<FusedPass*> fused;
  GroupedPasses passes;
  if (!MakeFusedPasses(false, owned, fused, passes) || !AggregateUngrouped(records, fused)) return false;
  mPasses = &passes;
  mUnlisted = true;
  mGroupIndex = 0;
  EmitRow(first != 0 ? std::span<uint32_t const>(&first, 1) : std::span<uint32_t const>(), 0, rows, count);
  mPasses = nullptr;
  mUnlisted = false;
  return true;
}

bool GroupingExecutor::EmitsUnlisted(Node_TableExpr& tableExpr, ArrayOfENodeRows& rows) {
  // A stored table's records are the set bits of its record map, which the
  // source rows would list in that order.
  auto* table = dynamic_cast<Table*>(UnfilteredTableOf(tableExpr));
  if (!table || dynamic_cast<Table_Indirect*>(table)) return false;
  smart_ptr<I_Set> all = table->SelectAllRecordIDs();
  return EmitsOverBits(*table, all.get(), true, rows);
}

bool GroupingExecutor::EmitsOverBits(Table& table, I_Set const* records, bool whole, ArrayOfENodeRows& rows) {
  if (mRollup || mKeys.size() > 1 || !gHashGroupingAllowed) return false;
  auto const* bits = dynamic_cast<BitSet const*>(records);
  if (!bits) return false;
  I_Table const* const before = mSourceTable;
  mSourceTable = &table;
  ScanRecords scan(bits->get_Bits());
  bool emitted = false;
  if (mKeys.empty()) {
    if (whole) mWholeTable = &table;
    emitted = EmitsUngrouped(scan, bits->get_Bits().FindFirst_1_Bit(), bits->get_Count(), rows);
  } else {
    emitted = EmitsFused(scan, rows);
  }
  if (!emitted) {
    mSourceTable = before;
    mWholeTable = nullptr;
  }
  return emitted;
}

void GroupingExecutor::EmitRow(std::span<uint32_t const> records, size_t rolledFrom, ArrayOfENodeRows& rows,
                               uint64_t rowCount) {
  for (size_t k = 0; k < mColumns.size(); ++k) mColumns[k].mRolledUp = k >= rolledFrom;
  AggregateGroup group;
  group.mRecords = records;
  group.mRowCount = rowCount;
  group.mTable = mSourceTable;
  group.mColumns = mRollup ? &mColumns : nullptr;
  group.mJoinRows = mJoinRows;
  group.mPasses = mPasses;
  group.mGroupIndex = mGroupIndex;
  group.mUnlisted = mUnlisted;
  group.mWholeTable = mWholeTable;
  group.mAnswered = mAnswered;
  const uint32_t record = records.empty() ? 0 : records.front();
  std::vector<smart_ptr<I_Value>> values(mItems.size());
  std::vector<bool> computed(mItems.size(), false);
  auto compute = [&](size_t i) {
    if (computed[i]) return;
    computed[i] = true;
    I_ENode& item = *mItems[i];
    item.ComputeAggregate(&group, nullptr);
    smart_ptr<I_Value> value;
    if (ENode_AgrFunc_Base* aggregate = mItemAggregates[i])
      value = aggregate->get_Value();
    else
      value = MakeValueFromNode(item, BindRow(mJoinRows, item, record));
    if (value && RollsUp(i, rolledFrom)) value->put_IsNull(true);
    values[i] = std::move(value);
  };
  if (mHaving) {
    // The columns HAVING reads by their aliases, before it; the others only
    // for the rows it keeps, so that a row it drops raises nothing.
    for (smart_ptr<ENode_HavingAlias> const& alias : mHavingAliases) {
      compute(alias->get_Item());
      alias->put_RowValue(values[alias->get_Item()]);
    }
    for (smart_ptr<ENode_RolledUpKey> const& key : mHavingKeys)
      key->put_RolledUp(key->get_Key() >= rolledFrom);
    mHaving->ComputeAggregate(&group, nullptr);
    const int32_t truth = mHaving->get_Long(BindRow(mJoinRows, *mHaving, record));
    if (truth == 0 || mHaving->get_IsNull()) return;
  }
  smart_ptr<ArrayOfENodes> row(new ArrayOfENodes(static_cast<uint32_t>(mItems.size())));
  for (size_t i = 0; i < mItems.size(); ++i) compute(i);
  for (size_t i = 0; i < mItems.size(); ++i)
    row->AddItem(GroupedConstantOf(std::move(values[i]),
                                   !mItemAggregates[i] && mItems[i]->get_ValueType() == kTypeFloat));
  for (size_t k : mHiddenKeys) {
    smart_ptr<I_Value> value =
        MakeValueFromNode(*mKeys[k].mNode, BindRow(mJoinRows, *mKeys[k].mNode, record));
    if (value && k >= rolledFrom) value->put_IsNull(true);
    row->AddItem(GroupedConstantOf(std::move(value)));
  }
  rows.AddItem(std::move(row));
}

smart_ptr<ArrayOfENodeRows> GroupingExecutor::Execute(SqlEnvironment& environment, Node_TableExpr* tableExpr,
                                                      Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  for (uint32_t i = 0; i < mIgnoredLinkKeys && gWarningsMode.Get() != 0; ++i)
    LogWarning("Aggregation: adding GROUP BY elements ", "GROUP BY link_name is not supported yet.");
  mSourceTable = nullptr;
  mJoinRows = nullptr;
  mPasses = nullptr;
  mUnlisted = false;
  mWholeTable = nullptr;
  mAnswered = false;
  // Each row asks every item whether it is an aggregate: a cross cast each time.
  mItemAggregates.clear();
  for (smart_ptr<I_ENode> const& item : mItems)
    mItemAggregates.push_back(dynamic_cast<ENode_AgrFunc_Base*>(item.get()));
  smart_ptr<ArrayOfENodeRows> rows(new ArrayOfENodeRows());
  if (tableExpr) tableExpr->RefreshSingleItem(environment, explain);
  if (uint64_t count = 0; tableExpr && CountsWholeTable(*tableExpr, count)) {
    EmitRow({}, 0, *rows, count);
    if (entry) {
      entry->mRows = rows->get_Count();
      entry->mHasRows = true;
      entry->Finish(String(u"COUNT(*) of the table"));
    }
    return rows;
  }
  I_TableEx* wholeTable = tableExpr ? WholeTableOf(*tableExpr) : nullptr;
  // Aggregates that the table's indexes answer need none of its records.
  if (wholeTable && AnswersWholeTable(*wholeTable)) {
    mAnswered = true;
    EmitRow({}, 0, *rows, wholeTable->get_RecordCount());
    mAnswered = false;
    if (entry) {
      entry->mRows = rows->get_Count();
      entry->mHasRows = true;
      entry->Finish(String(u"Aggregates of the table's indexes"));
    }
    return rows;
  }
  // Without FROM the one row has no record.
  std::vector<uint32_t> records{0};
  smart_ptr<Table_Indirect> source;
  std::optional<JoinRows> joinRows;
  if (tableExpr && EmitsUnlisted(*tableExpr, *rows)) {
    // Every row came from one scan of the table's columns.
    if (entry) {
      entry->mRows = rows->get_Count();
      entry->mHasRows = true;
      entry->Finish(String(u"GROUP BY"));
    }
    mSourceTable = nullptr;
    mWholeTable = nullptr;
    return rows;
  }
  // The records the WHERE finds in one stored table are read from the set
  // it found them in, no table of them made: that set's bits are scanned
  // as the whole table's are, and any other set is listed as a table over
  // it would list it.
  Table* base = nullptr;
  smart_ptr<I_Set> found = tableExpr ? tableExpr->FindSourceRecords(environment, explain, base) : nullptr;
  if (found && EmitsOverBits(*base, found.get(), false, *rows)) {
    if (entry) {
      entry->mRows = rows->get_Count();
      entry->mHasRows = true;
      entry->Finish(String(u"GROUP BY"));
    }
    mSourceTable = nullptr;
    return rows;
  }
  if (found) {
    records = ListedRecords(*found);
    mSourceTable = base;
    std::erase(records, 0u);
  } else if (tableExpr) {
    source = tableExpr->BuildSourceRows(environment, explain);
    records = source ? source->get_Rows() : std::vector<uint32_t>();
    if (source && source->get_IsJoin()) {
      // A join's rows bind a record of each joined table (0 for the missing
      // side of an outer join), which the nodes read as NULL.
      auto* join = dynamic_cast<Table_Join*>(source->get_BaseTable().get());
      joinRows.emplace(join ? join->get_JoinStorage() : nullptr);
      mJoinRows = &*joinRows;
    } else {
      mSourceTable = source ? source->get_BaseTable().get() : nullptr;
      // A record 0 is no record.
      std::erase(records, 0u);
      if (wholeTable && mSourceTable == wholeTable) mWholeTable = wholeTable;
    }
  }
  const size_t keyCount = mKeys.size();
  if (keyCount == 0) {
    EmitRow(records, 0, *rows, records.size());
  } else if (ScanRecords listed(records); EmitsFused(listed, *rows)) {
    // Every group came from one scan of the columns.
  } else if (HashedGroups hashed; !mRollup && HashesKeys(records, hashed)) {
    const size_t groupCount = hashed.mStarts.size() - 1;
    // The select list's aggregates that read a column compute every group
    // in one scan of the records in their own order.
    std::vector<std::unique_ptr<GroupedPass>> owned;
    GroupedPasses passes;
    if (mSourceTable && groupCount > 0) {
      const GroupedRecords all{records, hashed.mGroupOf, groupCount, mSourceTable};
      for (smart_ptr<I_ENode> const& item : mItems)
        if (auto* aggregate = dynamic_cast<ENode_AgrFunc_Base*>(item.get()))
          if (std::unique_ptr<GroupedPass> pass = aggregate->RunGroupedPass(all)) {
            passes.emplace_back(aggregate, pass.get());
            owned.push_back(std::move(pass));
          }
    }
    mPasses = passes.empty() ? nullptr : &passes;
    std::span<uint32_t const> all(hashed.mRecords);
    for (size_t g = 0; g < groupCount; ++g) {
      const size_t first = hashed.mStarts[g], size = hashed.mStarts[g + 1] - first;
      mGroupIndex = g;
      EmitRow(all.subspan(first, size), keyCount, *rows, size);
      if ((g & 0x3FF) == 0x3FF) CheckCancellation();
    }
    mPasses = nullptr;
  } else {
    // Each record's keys, read once; the records ordered by them.
    std::vector<std::vector<smart_ptr<I_Value>>> keys(records.size());
    for (Key const& key : mKeys) {
      ArgumentReader reader(*key.mNode, mJoinRows);
      for (size_t i = 0; i < records.size(); ++i) {
        I_Value* value = reader.Read(records[i]);
        keys[i].push_back(value ? value->Clone(true) : nullptr);
      }
    }
    std::vector<uint32_t> order(records.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      for (size_t k = 0; k < keyCount; ++k)
        if (int c = CompareGroupKeys(keys[a][k].get(), keys[b][k].get()); c != 0) return c < 0;
      return false;
    });
    std::vector<uint32_t> sorted;
    sorted.reserve(order.size());
    for (uint32_t i : order) sorted.push_back(records[i]);
    std::span<uint32_t const> all(sorted);
    // levelStart[l]: where the run of the first l keys began.
    std::vector<size_t> levelStart(keyCount, 0);
    size_t groupStart = 0;
    for (size_t i = 1; i <= sorted.size(); ++i) {
      size_t differs = 0;
      if (i < sorted.size()) {
        while (differs < keyCount &&
               CompareGroupKeys(keys[order[i - 1]][differs].get(), keys[order[i]][differs].get()) == 0)
          ++differs;
        if (differs == keyCount) continue;
      }
      EmitRow(all.subspan(groupStart, i - groupStart), keyCount, *rows, i - groupStart);
      groupStart = i;
      if ((rows->get_Count() & 0x3FF) == 0) CheckCancellation();
      if (!mRollup) continue;
      for (size_t level = keyCount; level-- > 0;) {
        if (i < sorted.size() && differs >= level) break;
        EmitRow(all.subspan(levelStart[level], i - levelStart[level]), level, *rows, i - levelStart[level]);
        levelStart[level] = i;
      }
    }
    // ROLLUP over no rows still has its grand total.
    if (mRollup && sorted.empty()) EmitRow(all, 0, *rows, 0);
  }
  if (entry) {
    entry->mRows = rows->get_Count();
    entry->mHasRows = true;
    entry->Finish(String(mRollup ? u"GROUP BY WITH ROLLUP" : u"GROUP BY"));
  }
  mJoinRows = nullptr;
  mWholeTable = nullptr;
  return rows;
}

}  // namespace tqr::zsql
