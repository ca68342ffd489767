#include "zkernel/sql/tables/node_join_spec.h"

#include <algorithm>
#include <exception>
#include <span>
#include <utility>

#include "zkernel/catalog/links/i_link_predicate.h"
#include "zkernel/catalog/links/link_on_predicate.h"
#include "zkernel/catalog/value_links/link_on_values.h"
#include "zkernel/catalog/value_links/link_on_values_2.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/predicates/logic/connectives.h"
#include "zkernel/sql/predicates/subquery/subquery_scope.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql {

namespace {

// A join condition as the predicate of a link: the pair's records stand at
// the two tables' positions of a joined row, the other positions hold none.
class PositionedLinkPredicate final : public UnknownImpl<I_LinkPredicate> {
 public:
  PositionedLinkPredicate(I_Table* left, I_Table* right, uint32_t leftPosition, uint32_t rightPosition,
                          smart_ptr<I_ENode> condition)
      : mLeft(left),
        mRight(right),
        mLeftPosition(leftPosition),
        mRightPosition(rightPosition),
        mCondition(std::move(condition)),
        mRow(std::max(leftPosition, rightPosition), 0) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{0, 0}};
    return kTable;
  }
  I_Table* get_LeftTable() const override { return mLeft; }
  I_Table* get_RightTable() const override { return mRight; }
  // A join pairs records where its condition is true: unknown is false
  // here, not the NULL that links a stored link on a predicate.
  std::optional<bool> Evaluate(LinkPair const& pair) override {
    mRow[mLeftPosition - 1] = pair[0];
    mRow[mRightPosition - 1] = pair[1];
    mCondition->BindJoinRow(std::span<uint32_t const>(mRow.data(), mRow.size()));
    return TruthOf(*mCondition, 0) == kTruth_True;
  }

 private:
  I_Table* mLeft;
  I_Table* mRight;
  uint32_t mLeftPosition;
  uint32_t mRightPosition;
  smart_ptr<I_ENode> mCondition;
  std::vector<uint32_t> mRow;
};

PredicateKind JoinPredicateKind(I_ENode* node) {
  auto* predicate = dynamic_cast<ENode_Pred*>(node);
  return predicate ? predicate->GetPredicateKind() : kPred_None;
}

ENode_Field* JoinFieldArg(I_ENode* node, uint32_t position) {
  return dynamic_cast<ENode_Field*>(node ? node->get_Arg(position) : nullptr);
}

uint32_t JoinFieldPosition(ENode_Field const* field) {
  JoinIndex const index = field ? field->get_JoinIndex() : JoinIndex{};
  return index.mKind == JoinIndex::kOneTable ? index.mPosition : 0;
}

// The conjuncts of a condition: an AND's arguments, else the condition.
std::vector<smart_ptr<I_ENode>> JoinConjuncts(smart_ptr<I_ENode> const& condition) {
  std::vector<smart_ptr<I_ENode>> items;
  if (!condition) return items;
  if (JoinPredicateKind(condition.get()) == kPred_And) {
    for (uint32_t i = 1; i <= condition->get_ArgCount(); ++i)
      items.push_back(smart_ptr<I_ENode>(condition->get_Arg(i)));
  } else {
    items.push_back(condition);
  }
  return items;
}

smart_ptr<I_ENode> JoinConjunction(std::vector<smart_ptr<I_ENode>> const& items) {
  if (items.empty()) return nullptr;
  if (items.size() == 1) return items[0];
  smart_ptr<ArrayOfENodes> arguments(new ArrayOfENodes(static_cast<uint32_t>(items.size())));
  for (smart_ptr<I_ENode> const& item : items) arguments->AddItem(item);
  return smart_ptr<I_ENode>(new ENode_Pred_And(arguments));
}

// '*=', '=*' and '*=*' belong to comma lists only.
void RefuseOuterComparisons(I_ENode* node) {
  if (!node) return;
  PredicateKind const kind = JoinPredicateKind(node);
  if (kind == kPred_StarEqual || kind == kPred_EqualStar || kind == kPred_StarEqualStar)
    throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  for (uint32_t i = 1; i <= node->get_ArgCount(); ++i) RefuseOuterComparisons(node->get_Arg(i));
}

I_FieldEx* JoinFieldEx(I_Field* field) {
  return dynamic_cast<I_FieldEx*>(field);
}

// An ObjectPtr field compared with the record id of the table it points
// at: the field's own link.
smart_ptr<I_Link> FindObjectPtrLink(I_Field* a, I_Field* b) {
  for (int pass = 0; pass < 2; ++pass, std::swap(a, b)) {
    if (a->get_Type() != kTypeObjectPtr || b->get_Type() != kTypeRecID) continue;
    auto* link = static_cast<I_Link*>(a->QueryInterface(kIID_Link));
    I_LinkEx* linkEx = LinkExOf(link);
    I_FieldEx* recId = JoinFieldEx(b);
    if (linkEx && recId && linkEx->get_Table(1).get() == recId->get_TablePtr())
      return smart_ptr<I_Link>(link);
  }
  return nullptr;
}

// A link on values of the first field's table over exactly these two
// fields, when one of them is unique.
smart_ptr<I_Link> FindValueLink(I_Field* a, I_Field* b) {
  if (!a->get_Unique() && !b->get_Unique()) return nullptr;
  I_FieldEx* fieldA = JoinFieldEx(a);
  auto* table = fieldA ? dynamic_cast<I_TableEx*>(fieldA->get_TablePtr()) : nullptr;
  if (!table) return nullptr;
  for (uint32_t i = 1; i <= table->get_LinkCount(); ++i) {
    smart_ptr<I_Link> link = table->get_Link(i);
    auto* values = dynamic_cast<Link_On_Values*>(link.get());
    if (!values || values->get_FieldCount() != 1) continue;
    I_Field* key = values->get_KeyField(1).get();
    I_Field* pointer = values->get_PtrField(1).get();
    if ((key == a && pointer == b) || (key == b && pointer == a)) return link;
  }
  return nullptr;
}

String JoinOperandNames(SqlEnvironment& environment, std::vector<uint32_t> const& positions) {
  String text;
  for (uint32_t position : positions) {
    if (!text.isEmpty()) text += u", ";
    text += environment.get_Tables().get_ItemAt(position)->get_Name();
  }
  return text;
}

bool IsNumberType(uint32_t type) {
  IntegerRange range{};
  return IntegerRangeOf(type, range) || type == kTypeBoolean || type == kTypeFloat || type == kTypeDouble ||
         type == kTypeLDouble || type == kTypeDecimal || type == kTypeMoney;
}

bool IsCalendarType(uint32_t type) {
  return type == kTypeDate || type == kTypeTime || type == kTypeDateTime;
}

bool IsIntegerCategory(VALUE_CATEGORY category) {
  return category == VALUE_CATEGORY::Integer || category == VALUE_CATEGORY::UInteger;
}

bool IsNumberCategory(VALUE_CATEGORY category) {
  return IsIntegerCategory(category) || category == VALUE_CATEGORY::Real || category == VALUE_CATEGORY::Money;
}

// The kinds of value = compares with a text, or with an enumeration, by
// reading the other side as one of them.
bool ReadsOtherAs(VALUE_CATEGORY category) {
  switch (category) {
    case VALUE_CATEGORY::Integer:
    case VALUE_CATEGORY::UInteger:
    case VALUE_CATEGORY::Real:
    case VALUE_CATEGORY::Money:
    case VALUE_CATEGORY::Date:
    case VALUE_CATEGORY::Time:
    case VALUE_CATEGORY::DateTime:
    case VALUE_CATEGORY::Enum:
    case VALUE_CATEGORY::Binary:
      return true;
    default:
      return false;
  }
}

struct KeyKind {
  uint32_t mType;
  VALUE_CATEGORY mCategory;
};

// Whether the link on values, which searches one field for the other's
// value converted into its own type, pairs other rows than = does when the
// first field holds `a` and the second `b`.
bool LinkMispairs(KeyKind a, KeyKind b) {
  // = compares a variant with nothing, where the link paired every row
  // with every other.
  if (a.mCategory == VALUE_CATEGORY::Variant) return true;
  // A date beside a time or date-time converts into a time of 0 (midnight),
  // equal to every date; a number or boolean beside a date converts as
  // badly (true met every date, a MONEY value failed the search).
  if (IsCalendarType(a.mType) && IsCalendarType(b.mType)) return a.mType != b.mType;
  if (IsCalendarType(a.mType) && IsNumberType(b.mType)) return true;
  // = reads a text as the other value: 7 missed '07', a date its ISO text,
  // an item its name and bytes their text.
  if (a.mCategory == VALUE_CATEGORY::String) return ReadsOtherAs(b.mCategory);
  // = reads a number, boolean or date beside an enumeration as an item's
  // number; converted, one no item has failed the search.
  if (a.mCategory == VALUE_CATEGORY::Enum)
    return b.mCategory != VALUE_CATEGORY::Enum && ReadsOtherAs(b.mCategory);
  // An amount out of an integer's range wraps onto another (4294967298 onto
  // the LONG 2, -1 onto the largest ULLONG).
  if (a.mCategory == VALUE_CATEGORY::Money) return IsIntegerCategory(b.mCategory);
  // Converted into a boolean, 2 would become true.
  if (a.mType == kTypeBoolean) return b.mType != kTypeBoolean && IsNumberCategory(b.mCategory);
  return false;
}

bool FieldsMispair(I_Field& left, I_Field& right) {
  smart_ptr<I_Value> const leftValue = left.get_Value();
  smart_ptr<I_Value> const rightValue = right.get_Value();
  if (!leftValue || !rightValue) return false;
  KeyKind const a{left.get_Type(), leftValue->get_Category()};
  KeyKind const b{right.get_Type(), rightValue->get_Category()};
  return LinkMispairs(a, b) || LinkMispairs(b, a);
}

// Some pair of the equalities' fields the link on values would pair
// otherwise than = does, so that the equalities are told on each pair of
// records instead.
bool PairsMismatchedKeys(std::vector<smart_ptr<I_Field>> const& left,
                         std::vector<smart_ptr<I_Field>> const& right) {
  for (size_t i = 0; i < left.size() && i < right.size(); ++i)
    if (FieldsMispair(*left[i], *right[i])) return true;
  return false;
}

}  // namespace

bool AllTableFields(std::vector<smart_ptr<I_Field>> const& fields) {
  for (smart_ptr<I_Field> const& field : fields)
    if (!field || !IsTableOwnField(*field)) return false;
  return true;
}

bool IsTwoTableFieldComparison(I_ENode* node) {
  PredicateKind const kind = JoinPredicateKind(node);
  if (kind < kPred_Equal || kind > kPred_StarEqualStar || node->get_ArgCount() != 2) return false;
  uint32_t const a = JoinFieldPosition(JoinFieldArg(node, 1)), b = JoinFieldPosition(JoinFieldArg(node, 2));
  return a != 0 && b != 0 && a != b;
}

bool IsBlobDataEquality(I_ENode* node) {
  return JoinPredicateKind(node) == kPred_Equal && IsTwoTableFieldComparison(node) &&
         (dynamic_cast<ENode_BlobField*>(JoinFieldArg(node, 1)) ||
          dynamic_cast<ENode_BlobField*>(JoinFieldArg(node, 2)));
}

smart_ptr<I_ENode> AndConditions(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second) {
  if (!first) return second;
  if (!second) return first;
  std::vector<smart_ptr<I_ENode>> items = JoinConjuncts(first);
  for (smart_ptr<I_ENode> const& item : JoinConjuncts(second)) items.push_back(item);
  return JoinConjunction(items);
}

Node_JoinSpec::Node_JoinSpec(EJoinType type, smart_ptr<I_ENode> condition, bool explicitOn)
    : mType(type), mCondition(std::move(condition)), mExplicitOn(explicitOn) {}

smart_ptr<Node_JoinSpec> Node_JoinSpec::MakeOnLink(EJoinType type, String linkName, int32_t direction) {
  smart_ptr<Node_JoinSpec> spec(new Node_JoinSpec(type, nullptr, true));
  spec->mForm = EForm::kOnLink;
  spec->mLinkName = std::move(linkName);
  spec->mLinkDirection = direction;
  return spec;
}

smart_ptr<Node_JoinSpec> Node_JoinSpec::MakeUsing(EJoinType type, std::vector<String> columns) {
  smart_ptr<Node_JoinSpec> spec(new Node_JoinSpec(type, nullptr, true));
  spec->mForm = EForm::kUsing;
  spec->mColumns = std::move(columns);
  return spec;
}

smart_ptr<Node_JoinSpec> Node_JoinSpec::MakeNatural(EJoinType type) {
  smart_ptr<Node_JoinSpec> spec(new Node_JoinSpec(type, nullptr, true));
  spec->mForm = EForm::kNatural;
  return spec;
}

Node_JoinSpec::Node_JoinSpec(EJoinType type, smart_ptr<I_Link> link, smart_ptr<TableOrAlias> left,
                             smart_ptr<TableOrAlias> right, uint32_t leftPosition, uint32_t rightPosition)
    : mType(type),
      mExplicitOn(false),
      mLink(std::move(link)),
      mLeftOperand(std::move(left)),
      mRightOperand(std::move(right)),
      mLeftPosition(leftPosition),
      mRightPosition(rightPosition),
      mForm(EForm::kGiven) {}

Node_JoinSpec::Node_JoinSpec(Node_JoinSpec const& other)
    : I_Unknown(other),
      Node_TableRef(other),
      mType(other.mType),
      mExplicitOn(other.mExplicitOn),
      mDirection(other.mDirection),
      mLeftPosition(other.mLeftPosition),
      mRightPosition(other.mRightPosition),
      mSelfLink(other.mSelfLink),
      mForm(other.mForm),
      mLinkName(other.mLinkName),
      mLinkDirection(other.mLinkDirection),
      mColumns(other.mColumns) {
  GetNodeCloneRegistries().CloneNode(mCondition, other.mCondition.get());
}

Node_JoinSpec::~Node_JoinSpec() = default;

smart_ptr<I_Node> Node_JoinSpec::Clone() const {
  return new Node_JoinSpec(*this);
}

void Node_JoinSpec::Print(I_OStream& stream) {
  static char const* const kNames[] = {"Left Outer Join", "Right Outer Join", "Full Outer Join",
                                       "Inner Join",      "Cross Join",       "Filter Join"};
  PrintNodeText(stream, "Node_JoinSpec");
  stream.IndentRight();
  std::string line = "mType = ";
  if (mType >= kJoin_LeftOuter && mType <= kJoin_Filter) line += kNames[mType];
  PrintNodeText(stream, line.c_str());
  if (mForm == EForm::kOnLink) PrintNodeText(stream, (String(u"LinkName = ") + mLinkName));
  for (String const& column : mColumns) PrintNodeText(stream, (String(u"USING ") + column));
  if (mForm == EForm::kNatural) PrintNodeText(stream, "NATURAL");
  if (mCondition) PrintParsedNode(stream, mCondition.get());
  stream.IndentLeft();
}

void Node_JoinSpec::PreprocessSql(SqlEnvironment& environment) {
  if (!mCondition || mForm == EForm::kGiven) return;
  if (smart_ptr<I_ENode> replacement = mCondition->Preprocess(&environment)) mCondition = replacement;
  PrepareFromComparisons(environment, {mCondition});
}

void Node_JoinSpec::PrepareFromComparisons(SqlEnvironment& environment,
                                           std::vector<smart_ptr<I_ENode>> const& comparisons) {
  // Strict: each is the comparison of two fields of two tables.
  for (smart_ptr<I_ENode> const& comparison : comparisons)
    if (!IsTwoTableFieldComparison(comparison.get())) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  mLeftPosition = JoinFieldPosition(JoinFieldArg(comparisons[0].get(), 1));
  mRightPosition = JoinFieldPosition(JoinFieldArg(comparisons[0].get(), 2));
  SetupJoinEqualities(environment, comparisons);
  // The same two fields compared twice.
  for (size_t i = 0; i < mLeftFields.size(); ++i)
    for (size_t j = i + 1; j < mLeftFields.size(); ++j)
      if (mLeftFields[i] == mLeftFields[j] && mRightFields[i] == mRightFields[j])
        throw xCardinalitySQLError(ERR_DUPLICATED_JOIN_CONDITION);
  mCondition = nullptr;
}

void Node_JoinSpec::PrepareInChain(SqlEnvironment& environment, std::vector<uint32_t> const& before,
                                   std::vector<uint32_t> const& right, bool rightRestrictable) {
  if (before.empty() || right.empty()) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  mFirstInChain = before.size() == 1;
  mLeftSide = before;
  mRightSide = right;
  mMatchConditions.clear();
  mRightRestrictable =
      rightRestrictable && (right.size() == 1 || (mType != kJoin_RightOuter && mType != kJoin_FullOuter));
  switch (mForm) {
    case EForm::kOnLink:
      ResolveOnLink(environment, before, right);
      return;
    case EForm::kUsing:
    case EForm::kNatural:
      BuildColumnCondition(environment, before, right);
      if (!mCondition) {
        // No column in common: every pair of records joins.
        if (mType != kJoin_Inner)
          throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Outer NATURAL join without common columns");
        mType = kJoin_Cross;
        mLeftPosition = before.back();
        mRightPosition = right.front();
        mLeftOperand = environment.get_Tables().get_ItemAt(mLeftPosition);
        mRightOperand = environment.get_Tables().get_ItemAt(mRightPosition);
        return;
      }
      break;
    default:
      break;
  }
  if (!mCondition) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  if (smart_ptr<I_ENode> replacement = mCondition->Preprocess(&environment)) mCondition = replacement;
  if (mType == kJoin_Cross)
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "...CROSS JOIN ... ON join_condition");
  ResolveOnCondition(environment, before, right);
}

void Node_JoinSpec::ResolveOnLink(SqlEnvironment& environment, std::vector<uint32_t> const& before,
                                  std::vector<uint32_t> const& rightSide) {
  ArrayOfTableOrAlias& tables = environment.get_Tables();
  // The table written first on the right, or for a named link the first
  // one on the right that the link joins.
  uint32_t rightPosition = rightSide.front();
  if (!mLinkName.isEmpty() && rightSide.size() > 1 && environment.get_Database())
    if (I_LinkEx* named = LinkExOf(environment.get_Database()->get_Link(mLinkName).get()))
      for (uint32_t position : rightSide) {
        I_Table* table = tables.get_ItemAt(position)->get_Table().get();
        if (table == named->get_Table(1).get() || table == named->get_Table(2).get()) {
          rightPosition = position;
          break;
        }
      }
  mRightPosition = rightPosition;
  mRightOperand = tables.get_ItemAt(rightPosition);
  I_Table* right = mRightOperand->get_Table().get();
  if (mType == kJoin_Cross) {
    if (!mLinkName.isEmpty()) throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "...CROSS JOIN ... ON lnk_name");
    mLeftPosition = before.back();
    mLeftOperand = tables.get_ItemAt(mLeftPosition);
    return;
  }
  if (mLinkName.isEmpty()) {
    // The only link between the table just before and this one.
    mLeftPosition = before.back();
    mLeftOperand = tables.get_ItemAt(mLeftPosition);
    auto* table = dynamic_cast<I_TableEx*>(mLeftOperand->get_Table().get());
    uint32_t found = 0;
    for (uint32_t i = 1; table && i <= table->get_LinkCount(); ++i) {
      smart_ptr<I_Link> link = table->get_Link(i);
      I_LinkEx* linkEx = LinkExOf(link.get());
      if (!linkEx || !linkEx->get_IsBetween(mLeftOperand->get_Table().get(), right)) continue;
      if (++found > 1) throw xLinkError(ERR_LINK_LINKS_AMBIGUITY);
      mLink = link;
    }
    if (!mLink)
      throw xLinkError(ERR_LINK_TABLES_NOT_LINKED,
                       JoinOperandNames(environment, {mLeftPosition, rightPosition}).c_str());
  } else {
    mLink = environment.get_Database() ? environment.get_Database()->get_Link(mLinkName) : nullptr;
    I_LinkEx* linkEx = LinkExOf(mLink.get());
    if (!linkEx) throw xLinkError(ERR_LINK_NOT_FOUND, mLinkName.c_str());
    smart_ptr<I_Table> first = linkEx->get_Table(1), second = linkEx->get_Table(2);
    if (!first || !second) throw xLinkError(ERR_LINK_WRONG_TABLE, u"NULL", mLinkName.c_str());
    if (right != first.get() && right != second.get())
      throw xLinkError(ERR_LINK_WRONG_TABLE, right->get_Name().c_str(), mLinkName.c_str());
    bool const rightIsSecond = right == second.get();
    I_Table* other = rightIsSecond ? first.get() : second.get();
    String candidates;
    auto visit = [&](uint32_t position) {
      TableOrAlias* alias = tables.get_ItemAt(position).get();
      candidates += alias->get_Table()->get_Name();
      candidates += u" ";
      if (alias->get_Table().get() != other) return false;
      mLeftPosition = position;
      mLeftOperand = tables.get_ItemAt(position);
      return true;
    };
    bool found = false;
    if (rightIsSecond) {
      for (size_t i = before.size(); i-- > 0 && !found;) found = visit(before[i]);
    } else {
      for (size_t i = 0; i < before.size() && !found; ++i) found = visit(before[i]);
    }
    if (!found) throw xLinkError(ERR_LINK_TABLES_NOT_LINKED, candidates.c_str());
    mSelfLink = first.get() == second.get();
  }
  if (mLinkDirection != 0) {
    if (mLeftOperand->get_Table().get() != right) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    mDirection = mLinkDirection < 0 ? kFromParentToChild : kFromChildToParent;
  }
}

void Node_JoinSpec::BuildColumnCondition(SqlEnvironment& environment, std::vector<uint32_t> const& before,
                                         std::vector<uint32_t> const& rightSide) {
  ArrayOfTableOrAlias& tables = environment.get_Tables();
  auto tableAt = [&](uint32_t position) {
    return dynamic_cast<I_TableEx*>(tables.get_ItemAt(position)->get_Table().get());
  };
  std::vector<String> columns = mColumns;
  if (mForm == EForm::kNatural)
    for (uint32_t position : rightSide)
      if (I_TableEx* rightTable = tableAt(position))
        for (uint16_t f = 1; f <= rightTable->get_FieldCount(); ++f)
          if (I_Field* field = rightTable->get_FieldPtr(f))
            if (std::none_of(columns.begin(), columns.end(),
                             [&](String const& c) { return c.caseCompare(field->get_Name()) == 0; }))
              columns.push_back(field->get_Name());
  std::vector<smart_ptr<I_ENode>> equalities;
  for (String const& column : columns) {
    // The nearest operand before this one that has the column, and the
    // first one on the right that has it.
    TableOrAlias* left = nullptr;
    uint32_t leftPosition = 0, rightPosition = 0;
    for (size_t i = before.size(); i-- > 0 && !left;) {
      I_TableEx* table = tableAt(before[i]);
      if (table && table->get_FieldByName(column)) {
        left = tables.get_ItemAt(before[i]).get();
        leftPosition = before[i];
      }
    }
    TableOrAlias* right = nullptr;
    for (size_t i = 0; i < rightSide.size() && !right; ++i) {
      I_TableEx* table = tableAt(rightSide[i]);
      if (table && table->get_FieldByName(column)) {
        right = tables.get_ItemAt(rightSide[i]).get();
        rightPosition = rightSide[i];
      }
    }
    if (!left || !right) {
      if (mForm == EForm::kNatural) continue;
      throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, column.c_str());
    }
    // The two become one column: its unqualified name reads the joined value.
    environment.AddJoinedColumn({column, leftPosition, rightPosition, static_cast<int32_t>(mType)});
    smart_ptr<I_ENode> a(new ENode_Field_Desc(left->get_Name(), column));
    smart_ptr<I_ENode> b(new ENode_Field_Desc(right->get_Name(), column));
    equalities.push_back(MakeCmpPredicate(a, b, kPred_Equal));
  }
  mCondition = JoinConjunction(equalities);
}

void Node_JoinSpec::ResolveOnCondition(SqlEnvironment& environment, std::vector<uint32_t> const& before,
                                       std::vector<uint32_t> const& right) {
  RefuseOuterComparisons(mCondition.get());
  auto among = [](std::vector<uint32_t> const& side, uint32_t position) {
    return std::find(side.begin(), side.end(), position) != side.end();
  };
  std::vector<smart_ptr<I_ENode>> conjuncts = JoinConjuncts(mCondition);
  std::vector<smart_ptr<I_ENode>> equalities, rest;
  uint32_t leftPosition = 0, rightPosition = 0;
  bool blobEquality = false;
  for (smart_ptr<I_ENode> const& item : conjuncts) {
    bool taken = false;
    // A BLOB-like column holds the reference of its data, which the links
    // and indexes of a join would match: its equality is tested on the
    // joined rows, where it reads the data.
    bool const blob = IsBlobDataEquality(item.get());
    blobEquality = blobEquality || blob;
    if (!blob && JoinPredicateKind(item.get()) == kPred_Equal && IsTwoTableFieldComparison(item.get())) {
      uint32_t a = JoinFieldPosition(JoinFieldArg(item.get(), 1)),
               b = JoinFieldPosition(JoinFieldArg(item.get(), 2));
      if (among(right, b)) std::swap(a, b);
      // Between a table on the right and one before it, the same two as
      // the equalities taken before.
      if (among(right, a) && among(before, b) &&
          (rightPosition == 0 || (a == rightPosition && b == leftPosition))) {
        rightPosition = a;
        leftPosition = b;
        equalities.push_back(item);
        taken = true;
      }
    }
    if (!taken) rest.push_back(item);
  }
  // Only a top-level conjunct joins: an equality under OR or NOT does not.
  if (equalities.empty() && blobEquality)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Join on BLOB data alone");
  if (equalities.empty()) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  mLeftPosition = leftPosition;
  mRightPosition = rightPosition;
  SetupJoinEqualities(environment, equalities);
  mCondition = JoinConjunction(rest);
  DistributeCondition(environment);
}

void Node_JoinSpec::SetupJoinEqualities(SqlEnvironment& environment,
                                        std::vector<smart_ptr<I_ENode>> const& equalities) {
  ArrayOfTableOrAlias& tables = environment.get_Tables();
  mLeftOperand = tables.get_ItemAt(mLeftPosition);
  mRightOperand = tables.get_ItemAt(mRightPosition);
  std::vector<smart_ptr<I_Field>> left, right;
  mLeftFields.clear();
  mRightFields.clear();
  for (smart_ptr<I_ENode> const& equality : equalities) {
    ENode_Field* a = JoinFieldArg(equality.get(), 1);
    ENode_Field* b = JoinFieldArg(equality.get(), 2);
    if (JoinFieldPosition(a) != mLeftPosition) std::swap(a, b);
    I_Field* fieldA = a->get_Field();
    I_Field* fieldB = b->get_Field();
    if (!fieldA || !fieldB) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    left.emplace_back(fieldA);
    right.emplace_back(fieldB);
    mLeftFields.push_back(fieldA);
    mRightFields.push_back(fieldB);
  }
  I_Table* leftTable = mLeftOperand->get_Table().get();
  I_Table* rightTable = mRightOperand->get_Table().get();
  mLink = nullptr;
  mKey = nullptr;
  mCandidateLink = nullptr;
  if (left.size() == 1) {
    mLink = FindObjectPtrLink(left[0].get(), right[0].get());
    if (!mLink) mLink = FindValueLink(left[0].get(), right[0].get());
    // An index either field has already answers the equality: nothing is
    // built for the join.
    if (!mLink) mKey = JoinKey::Make(left[0], right[0], mLeftOperand.get(), mRightOperand.get());
    if (mKey) {
      mSelfLink = false;
      return;
    }
  }
  bool leftIsFirst = true;
  if (mLink) {
    // The side the left operand's field stands on.
    I_LinkEx* linkEx = LinkExOf(mLink.get());
    if (auto* values = dynamic_cast<Link_On_Values*>(mLink.get()))
      leftIsFirst = values->get_KeyField(1).get() == left[0].get();
    else
      leftIsFirst = left[0]->get_Type() == kTypeRecID;
    mSelfLink = linkEx && linkEx->get_Table(1).get() == linkEx->get_Table(2).get();
  } else if (!AllTableFields(left) || !AllTableFields(right) || PairsMismatchedKeys(left, right)) {
    // The equalities are told on each pair of records instead, as `=`
    // compares them.
    mTemporaryLink =
        CreateTempPredicateLink(environment, mLeftPosition, mRightPosition, JoinConjunction(equalities));
    mLink = mTemporaryLink;
    mSelfLink = leftTable == rightTable;
    // The equalities the link on values pairs as = does find the records
    // the whole condition is told on.
    std::vector<smart_ptr<I_Field>> keys, pointers;
    for (size_t i = 0; i < left.size(); ++i)
      if (AllTableFields({left[i]}) && AllTableFields({right[i]}) && !FieldsMispair(*left[i], *right[i])) {
        keys.push_back(left[i]);
        pointers.push_back(right[i]);
      }
    if (!keys.empty()) {
      mCandidateLink =
          MakeTemporaryLinkOnValues(environment.get_Database(), leftTable, rightTable, keys, pointers);
      dynamic_cast<Link_On_Predicate&>(*mLink).put_Candidates(smart_ptr<I_Link2>(mCandidateLink.get()));
    }
  } else {
    smart_ptr<Link_On_Values_2> made =
        MakeTemporaryLinkOnValues(environment.get_Database(), leftTable, rightTable, left, right);
    mTemporaryLink = smart_ptr<I_Link>(static_cast<I_Link*>(made->QueryInterface(kIID_Link)));
    mLink = mTemporaryLink;
    mSelfLink = leftTable == rightTable;
  }
  if (mSelfLink) mDirection = leftIsFirst ? kFromParentToChild : kFromChildToParent;
}

Link_On_Values_2* Node_JoinSpec::get_TemporaryValueLink() const {
  if (auto* values = dynamic_cast<Link_On_Values_2*>(mLink.get())) return values;
  return mCandidateLink.get();
}

bool Node_JoinSpec::OpenTemporaryLink() {
  Link_On_Values_2* values = get_TemporaryValueLink();
  if (!values || values->get_IsOpen()) return false;
  values->Open();
  return true;
}

void Node_JoinSpec::CloseTemporaryLink() {
  if (Link_On_Values_2* values = get_TemporaryValueLink(); values && values->get_IsOpen()) values->Close();
}

StJoinLinksOpen::StJoinLinksOpen(std::vector<smart_ptr<Node_JoinSpec>> specs) {
  try {
    for (smart_ptr<Node_JoinSpec>& spec : specs) {
      if (!spec->OpenTemporaryLink()) continue;
      smart_ptr<Link_On_Values_2> opened(spec->get_TemporaryValueLink());
      if (!StRunLinks::KeepOpen(std::move(opened))) mSpecs.push_back(std::move(spec));
    }
  } catch (...) {
    CloseQuietly();
    throw;
  }
}

StJoinLinksOpen::~StJoinLinksOpen() {
  CloseQuietly();
}

void StJoinLinksOpen::Close() {
  std::exception_ptr failure;
  while (!mSpecs.empty()) {
    smart_ptr<Node_JoinSpec> spec = std::move(mSpecs.back());
    mSpecs.pop_back();
    try {
      spec->CloseTemporaryLink();
    } catch (xException const&) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void StJoinLinksOpen::CloseQuietly() {
  try {
    Close();
  } catch (xException const&) {
    // The run failed already and reports its own error; an index that
    // could not be dropped goes with its link.
  }
}

void Node_JoinSpec::DistributeCondition(SqlEnvironment& environment) {
  ArrayOfTableOrAlias& tables = environment.get_Tables();
  std::vector<smart_ptr<I_ENode>> residual;
  for (smart_ptr<I_ENode> const& item : JoinConjuncts(mCondition)) {
    JoinIndex const index = JoinIndexWithSubqueries(*item);
    PredicateKind const kind = JoinPredicateKind(item.get());
    // Past the first step the left side is the rows the steps before made
    // from the alias's records: a conjunct on it is told on the joined rows
    // (an inner step), and cannot say which rows an outer step keeps.
    bool const laterLeft = !mFirstInChain && index.mPosition == mLeftPosition;
    bool const onRight = index.mPosition == mRightPosition ||
                         std::find(mRightSide.begin(), mRightSide.end(), index.mPosition) != mRightSide.end();
    bool const ownTable = index.mKind == JoinIndex::kOneTable && !laterLeft &&
                          (index.mPosition == mLeftPosition || (onRight && mRightRestrictable));
    bool const plain = kind != kPred_None && kind != kPred_In && kind != kPred_Exists;
    if (ownTable && plain) {
      TableOrAlias* alias = tables.get_ItemAt(index.mPosition).get();
      smart_ptr<I_ENode> own(dynamic_cast<I_ENode*>(alias->get_AttachedNode().get()));
      smart_ptr<I_ENode> combined = AndConditions(own, item);
      alias->put_AttachedNode(smart_ptr<I_Unknown>(combined.get()));
      continue;
    }
    // An outer join cannot tell its ON on joined rows; a conjunct on one
    // table of its sides decides which rows may match instead.
    auto onSide = [&](std::vector<uint32_t> const& side) {
      return std::find(side.begin(), side.end(), index.mPosition) != side.end();
    };
    bool const sideTable = index.mKind == JoinIndex::kOneTable &&
                           (onSide(mLeftSide) || onSide(mRightSide) || index.mPosition == mLeftPosition ||
                            index.mPosition == mRightPosition);
    if (IsOuterJoin(mType) && sideTable && plain) {
      MatchCondition match;
      match.mPosition = index.mPosition;
      match.mCondition = item;
      match.mNullPasses = !RejectsNullRows(*item, tables.get_Count());
      mMatchConditions.push_back(std::move(match));
      continue;
    }
    residual.push_back(item);
  }
  mCondition = nullptr;
  if (!residual.empty()) AddResidualCondition(JoinConjunction(residual));
}

void Node_JoinSpec::AddResidualCondition(smart_ptr<I_ENode> condition) {
  // Conditions on joined pairs cannot decide which rows an outer join keeps.
  if (mType != kJoin_Inner) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  mResidualCondition = AndConditions(mResidualCondition, std::move(condition));
}

smart_ptr<I_Link> CreateTempPredicateLink(SqlEnvironment& environment, uint32_t leftPosition,
                                          uint32_t rightPosition, smart_ptr<I_ENode> condition) {
  ArrayOfTableOrAlias& tables = environment.get_Tables();
  uint32_t const count = tables.get_Count();
  if (!condition || leftPosition == 0 || rightPosition == 0 || leftPosition == rightPosition ||
      leftPosition > count || rightPosition > count)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"CreateTempPredicateLink");
  I_Table* left = tables.get_ItemAt(leftPosition)->get_Table().get();
  I_Table* right = tables.get_ItemAt(rightPosition)->get_Table().get();
  if (!left || !right) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"CreateTempPredicateLink");
  smart_ptr<I_LinkPredicate> predicate(
      new PositionedLinkPredicate(left, right, leftPosition, rightPosition, std::move(condition)));
  smart_ptr<Link_On_Predicate> link = MakeTemporaryLinkOnPredicate(environment.get_Database(), predicate);
  return smart_ptr<I_Link>(static_cast<I_Link*>(link->QueryInterface(kIID_Link)));
}

}  // namespace tqr::zsql
