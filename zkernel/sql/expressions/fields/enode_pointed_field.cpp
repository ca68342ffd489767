#include "zkernel/sql/expressions/fields/enode_pointed_field.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/value_links/i_link_on_values.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

// The side of a link a step leaves from and the side it reaches.
struct Sides {
  uint32_t from;
  uint32_t to;
};
constexpr Sides kForwardSides{2, 1};
constexpr Sides kBackwardSides{1, 2};

ERecursionDirection RecursionOf(Sides sides) {
  return sides.from == 2 ? kFromChildToParent : kFromParentToChild;
}

smart_ptr<I_Set> SetOf(smart_ptr<I_RowSet> const& rows) {
  return rows ? rows->get_Set() : nullptr;
}

[[noreturn]] void ThrowUnknownLink() {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Walking a path over a link of this kind");
}

// The records of the far side linked to one record of the near side. A
// pointer field's link reaches, from a pointing record, only a record its
// target has: a pointer left dangling (its record deleted, or past the
// target's end after a crash) reaches nothing.
smart_ptr<I_Set> LinkedToRecord(I_Link& link, uint32_t record, Sides sides) {
  I_LinkEx* linkEx = LinkExOf(&link);
  if (!linkEx) ThrowUnknownLink();
  smart_ptr<I_Table> from = linkEx->get_Table(sides.from);
  smart_ptr<I_Table> to = linkEx->get_Table(sides.to);
  return SetOf(linkEx->FindLinked(record, from.get(), to.get(), RecursionOf(sides)));
}

// The records of the far side linked to any record of the set; null for none.
smart_ptr<I_Set> LinkedToSet(I_Link& link, smart_ptr<I_Set> const& set, Sides sides) {
  // A two-table link (a pointer field's among them) finds a set's partners
  // at once; a compound link on values goes record by record.
  I_LinkEx* linkEx = LinkExOf(&link);
  if (!linkEx) ThrowUnknownLink();
  if (link.QueryInterface(kIID_Link2)) {
    smart_ptr<I_Table> from = linkEx->get_Table(sides.from);
    smart_ptr<I_Table> to = linkEx->get_Table(sides.to);
    return SetOf(linkEx->FindLinkedAsBitSet(MakeNewRowSet(set), from.get(), to.get(), RecursionOf(sides)));
  }
  smart_ptr<I_Set> reached;
  smart_ptr<I_SetIterator> it = set->MakeNewIterator();
  for (ID_TYPE record = it ? it->FirstItem() : 0; record != 0; record = it->NextItem()) {
    smart_ptr<I_Set> found = LinkedToRecord(link, record, sides);
    if (!found || found->get_IsEmpty()) continue;
    if (!reached)
      reached = found->Clone();
    else
      reached->UnionInPlace(found);
  }
  return reached;
}

// The field a step over the link reads in the records it leaves; none for
// a link that keeps its pairs apart from the records.
I_Field const* PointerFieldOf(I_Link& link) {
  if (auto* field = static_cast<I_Field*>(link.QueryInterface(kIID_Field))) return field;
  if (auto* values = static_cast<I_LinkOnValues*>(link.QueryInterface(kIID_LinkOnValues)))
    return values->get_PtrField(1).get();
  return nullptr;
}

// Whether the compiled formula of a calculated field reads `field`, through
// the other calculated fields of its table too.
bool CalculatedFieldReads(I_Field* calculated, I_Field const* field) {
  auto* fieldEx = calculated ? static_cast<I_FieldEx*>(calculated->QueryInterface(kIID_FieldEx)) : nullptr;
  if (!fieldEx || !fieldEx->get_IsMethod()) return false;
  smart_ptr<I_Method> method = fieldEx->get_Method();
  auto* formula = dynamic_cast<Method_SQL*>(method.get());
  I_ENode* tree = formula ? formula->get_Expression() : nullptr;
  I_Table* table = fieldEx->get_TablePtr();
  return tree && table && FormulaReadsField(*tree, field, *table);
}

// The pointed nodes whose target's formula the calling thread is asking:
// a ring of formulas already stored must not make the question endless.
thread_local std::vector<ENode_Pointed_Field const*> tAsking;

class StAsking {
 public:
  explicit StAsking(ENode_Pointed_Field const& node) { tAsking.push_back(&node); }
  ~StAsking() { tAsking.pop_back(); }
  StAsking(StAsking const&) = delete;
  StAsking& operator=(StAsking const&) = delete;
};

I_TableEx* TableExOf(smart_ptr<I_Table> const& table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
}

}  // namespace

smart_ptr<I_Set> MapSetThroughLinks(EMapDirection direction, smart_ptr<I_Set> set,
                                    ArrayOfPointedOperations const* links) {
  uint32_t const count = links ? links->get_Count() : 0;
  bool const forward = direction == kMapForward;
  for (uint32_t step = 1; step <= count && set; ++step) {
    I_Link* link = links->get_ItemAt(forward ? step : count + 1 - step).get();
    if (!link) return nullptr;
    set = LinkedToSet(*link, set, forward ? kForwardSides : kBackwardSides);
  }
  return set;
}

// ---- ENode_Pointed_Field

ENode_Pointed_Field::ENode_Pointed_Field(smart_ptr<I_ENode> target, smart_ptr<ArrayOfPointedOperations> links)
    : ENode(kENode_Function), mTarget(std::move(target)), mLinks(std::move(links)) {}

uint32_t ENode_Pointed_Field::FindPointedRecord(uint32_t record) {
  if (record == 0) record = mCurrentRecord;
  mIsNull = true;
  uint32_t const count = mLinks ? mLinks->get_Count() : 0;
  for (uint32_t step = 1; step <= count; ++step) {
    I_Link* link = mLinks->get_ItemAt(step).get();
    smart_ptr<I_Set> found = link && record != 0 ? LinkedToRecord(*link, record, kForwardSides) : nullptr;
    if (!found || found->get_IsEmpty()) {
      mIsNull = true;
      return 0;
    }
    // Several records would give several values where the expression has room for one.
    if (found->get_Count() > 1) throw xFieldError(ERR_METHOD_OUT_OF_RANGE, "->");
    smart_ptr<I_SetIterator> it = found->MakeNewIterator();
    record = it ? it->FirstItem() : 0;
    mIsNull = record == 0;
  }
  return mIsNull ? 0 : record;
}

template <class T, class Read>
T ENode_Pointed_Field::ReadPointed(uint32_t record, T nothing, Read read) {
  uint32_t const pointed = FindPointedRecord(record);
  if (pointed == 0 || !mTarget) return Null(std::move(nothing));
  T value = read(*mTarget, pointed);
  mIsNull = mTarget->get_IsNull();
  return mIsNull ? nothing : value;
}

I_ENode::ResultType ENode_Pointed_Field::get_ResultType() const {
  return mTarget ? mTarget->get_ResultType() : kResult_NULL;
}

smart_ptr<I_Type> ENode_Pointed_Field::get_UserType() const {
  return mTarget ? mTarget->get_UserType() : nullptr;
}

uint32_t ENode_Pointed_Field::get_ValueType() const {
  return mTarget ? mTarget->get_ValueType() : 0;
}

JoinIndex ENode_Pointed_Field::get_JoinIndex() const {
  if (mJoinPosition != 0) return JoinIndex{JoinIndex::kOneTable, mJoinPosition};
  return JoinIndex{JoinIndex::kNoTable, 0};
}

smart_ptr<I_Table> ENode_Pointed_Field::get_Table() const {
  return mTarget ? mTarget->get_Table() : nullptr;
}

void ENode_Pointed_Field::BindJoinRow(std::span<uint32_t const> row) {
  if (mJoinPosition == 0 || mJoinPosition > row.size()) return;
  mCurrentRecord = row[mJoinPosition - 1];
}

int32_t ENode_Pointed_Field::get_Long(uint32_t record) {
  return ReadPointed(record, int32_t{0},
                     [](I_ENode& target, uint32_t found) { return target.get_Long(found); });
}

int64_t ENode_Pointed_Field::get_LLong(uint32_t record) {
  return ReadPointed(record, int64_t{0},
                     [](I_ENode& target, uint32_t found) { return target.get_LLong(found); });
}

double ENode_Pointed_Field::get_Double(uint32_t record) {
  return ReadPointed(record, 0.0, [](I_ENode& target, uint32_t found) { return target.get_Double(found); });
}

char16_t* ENode_Pointed_Field::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  uint32_t const pointed = FindPointedRecord(record);
  if (pointed == 0 || !mTarget) return Null<char16_t*>(nullptr);
  char16_t* end = mTarget->CopyString(pointed, buffer, capacity);
  mIsNull = mTarget->get_IsNull();
  return end;
}

String ENode_Pointed_Field::get_String(uint32_t record, int32_t maxLength) {
  return ReadPointed(record, String(), [maxLength](I_ENode& target, uint32_t found) {
    return target.get_String(found, maxLength);
  });
}

smart_ptr<I_Value> ENode_Pointed_Field::get_Array(uint32_t record) {
  return ReadPointed(record, smart_ptr<I_Value>(),
                     [](I_ENode& target, uint32_t found) { return target.get_Array(found); });
}

smart_ptr<I_Value> ENode_Pointed_Field::get_Value() {
  uint32_t const pointed = FindPointedRecord(0);
  if (pointed == 0 || !mTarget) return Null(smart_ptr<I_Value>());
  // Loaded for the record found, so that the target's value answers for it.
  mTarget->LoadValue(pointed);
  smart_ptr<I_Value> value = mTarget->get_Value();
  mIsNull = !value || value->get_IsNull();
  return value;
}

void ENode_Pointed_Field::InitStringKind() {
  mStringKind = mTarget ? mTarget->get_StringKind() : kStringKind_Variable;
}

int32_t ENode_Pointed_Field::CalcStringLength(uint32_t record) {
  if (!mTarget) return mStringLength = 0;
  // A fixed length is the field's, whatever the record.
  if (mTarget->get_StringKind() == kStringKind_Fixed) return mStringLength = mTarget->CalcStringLength(0);
  // A value's length is that of a record of the target's own table: the
  // pointing record's id would name another record there.
  uint32_t const pointed = FindPointedRecord(record);
  mStringLength = pointed != 0 && mTarget ? mTarget->CalcStringLength(pointed) : 0;
  return mStringLength;
}

I_Field* ENode_Pointed_Field::FindField() {
  return mTarget ? mTarget->FindField() : nullptr;
}

bool ENode_Pointed_Field::UsesField(I_Field const* field) const {
  if (!field) return false;
  if (mTarget && mTarget->UsesField(field)) return true;
  for (uint32_t step = 1, count = mLinks ? mLinks->get_Count() : 0; step <= count; ++step) {
    I_Link* link = mLinks->get_ItemAt(step).get();
    if (link && PointerFieldOf(*link) == field) return true;
  }
  if (!mTarget || std::find(tAsking.begin(), tAsking.end(), this) != tAsking.end()) return false;
  StAsking asking(*this);
  return CalculatedFieldReads(mTarget->FindField(), field);
}

I_Localizable* ENode_Pointed_Field::get_Localizable() {
  if (!mLocalizable && mTarget) mLocalizable = mTarget->get_Localizable();
  return mLocalizable;
}

I_TableEx* ENode_Pointed_Field::ReachedRecords(smart_ptr<I_Set> const& set, smart_ptr<I_Set>& reached) const {
  uint32_t const count = mLinks ? mLinks->get_Count() : 0;
  if (!set || count == 0) return nullptr;
  reached = MapSetThroughLinks(kMapForward, set, mLinks.get());
  if (!reached || reached->get_IsEmpty()) return nullptr;
  I_Link* last = mLinks->get_ItemAt(count).get();
  I_LinkEx* linkEx = last ? LinkExOf(last) : nullptr;
  return linkEx ? TableExOf(linkEx->get_Table(1)) : nullptr;
}

std::unique_ptr<LockConflict> ENode_Pointed_Field::LockRecords(smart_ptr<I_Set> set, ELockKind kind,
                                                               uint32_t owner) {
  smart_ptr<I_Set> reached;
  I_TableEx* table = ReachedRecords(set, reached);
  return table ? table->LockRecords(reached.get(), kind, owner) : nullptr;
}

bool ENode_Pointed_Field::UnlockRecords(smart_ptr<I_Set> set, uint32_t owner) {
  smart_ptr<I_Set> reached;
  I_TableEx* table = ReachedRecords(set, reached);
  return table ? table->UnlockRecords(reached.get(), owner) : true;
}

smart_ptr<I_ENode> MakePointedFieldNode(smart_ptr<ENode_Field> field,
                                        smart_ptr<ArrayOfPointedOperations> links, uint32_t joinPosition) {
  smart_ptr<ENode_Pointed_Field> node(
      new ENode_Pointed_Field(smart_ptr<I_ENode>(field.get()), std::move(links)));
  node->put_JoinPosition(joinPosition);
  return smart_ptr<I_ENode>(node.get());
}

}  // namespace tqr
