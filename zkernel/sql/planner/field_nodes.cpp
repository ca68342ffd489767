#include "zkernel/sql/planner/field_nodes.h"

#include <utility>

#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/fields/enode_pointed_field.h"
#include "zkernel/sql/planner/plan_context.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

// A value a search can take: a NULL (a bind of a rerun) equals no record.
bool Searchable(I_Value const& value) {
  return !value.get_IsNull();
}

// Values and ranges the field converts in place to its own type: the plan
// keeps its constants as they were written.
SearchValueList CopiesOf(PlanValues const& values) {
  SearchValueList copies;
  copies.reserve(values.size());
  for (smart_ptr<I_Value> const& value : values)
    if (Searchable(*value)) copies.push_back(value->Clone(true));
  return copies;
}

// The ranges that can hold a record, as they are now.
RangeList CopiesOf(PlanRanges const& ranges) {
  RangeList copies;
  copies.reserve(ranges.size());
  for (PlanRange const& planned : ranges)
    if (smart_ptr<Range> range = planned.Current(); range && !RangeHoldsNothing(*range))
      copies.push_back(std::move(range));
  return copies;
}

// A field of another kind than the kernel's own answers value by value.
smart_ptr<I_Set> UnionOfSearches(I_FieldEx& field, PlanValues const& values, PlanRanges const& ranges,
                                 smart_ptr<const I_Set> const& selection) {
  smart_ptr<I_Set> found;
  auto add = [&found](smart_ptr<I_Set> part) {
    if (!part || part->get_IsEmpty()) return;
    if (!found)
      found = std::move(part);
    else
      found->UnionInPlace(smart_ptr<const I_Set>(part.get()));
  };
  for (smart_ptr<I_Value> const& value : values)
    if (Searchable(*value)) add(field.FindValue(*value, selection, 0));
  for (smart_ptr<Range> const& range : CopiesOf(ranges)) add(field.FindRange(*range, selection, 0));
  return found;
}

smart_ptr<I_Set> FindValuesAndRanges(I_FieldEx& field, PlanValues const& values, PlanRanges const& ranges,
                                     smart_ptr<const I_Set> const& selection) {
  auto* kernel = dynamic_cast<Field_Imp*>(&field);
  if (!kernel) return UnionOfSearches(field, values, ranges, selection);
  SearchValueList valueCopies = CopiesOf(values);
  RangeList rangeCopies = CopiesOf(ranges);
  if (rangeCopies.empty()) return kernel->FindValues(valueCopies, selection, 0);
  if (valueCopies.empty()) return kernel->FindRanges(rangeCopies, selection, 0);
  return kernel->FindValuesAndRanges(valueCopies, rangeCopies, selection, 0);
}

}  // namespace

smart_ptr<Range> PlanRange::Current() const {
  if ((left && left->get_IsNull()) || (right && right->get_IsNull())) return nullptr;
  return smart_ptr<Range>(new Range(leftIncluded, smart_ptr<const I_Value>(left.get()),
                                    smart_ptr<const I_Value>(right.get()), rightIncluded));
}

bool RangeHoldsNothing(Range const& range) {
  if (range.get_IsEmpty()) return true;
  smart_ptr<const I_Value> left = range.get_LeftValue();
  smart_ptr<const I_Value> right = range.get_RightValue();
  if (!left || !right) return false;
  const int order = left->Compare(*right);
  return order > 0 || (order == 0 && !(range.get_IsLeftIncluded() && range.get_IsRightIncluded()));
}

// ---- the base

PNode_Field::PNode_Field(PlanContext* context, smart_ptr<I_FieldEx> field)
    : PNode(context), mField(std::move(field)) {}

PNode_Field::~PNode_Field() = default;

bool PNode_Field::get_IsIndexed() const {
  return mField->get_Indexed();
}

bool PNode_Field::get_IsUnique() const {
  return mField->get_Unique();
}

smart_ptr<Node_Explain> PNode_Field::OpenEntry(Node_Explain* explain) const {
  if (!explain) return nullptr;
  return Node_Explain::AddEntry(explain, u"Field", mField->get_Name());
}

void PNode_Field::CloseEntry(Node_Explain* entry, String const& action, I_RowSet const* result,
                             bool usesIndex) const {
  if (!entry) return;
  FinishEntry(entry, action, result);
  if (usesIndex) {
    entry->mUsesIndex = mField->get_Indexed();
    entry->mHasIndex = true;
  }
}

// ---- value, not value, range

PNode_Field_Value::PNode_Field_Value(PlanContext* context, smart_ptr<I_FieldEx> field,
                                     smart_ptr<I_Value> value)
    : PNode_Field(context, std::move(field)), mValue(std::move(value)) {}

void PNode_Field_Value::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_Value");
}

smart_ptr<I_FieldEx> PNode_Field_Value::get_Field() const {
  return smart_ptr<I_FieldEx>(&get_SearchedField());
}

smart_ptr<I_RowSet> PNode_Field_Value::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = OpenEntry(explain);
  smart_ptr<I_RowSet> result;
  if (Searchable(*mValue))
    result = AsRowSet(get_SearchedField().FindValue(*mValue, SearchSelection(selection), 0));
  if (entry) {
    String action(u"FindValue(");
    action += mValue->get_String(-1);
    action += u")";
    CloseEntry(entry.get(), action, result.get(), true);
  }
  return result;
}

smart_ptr<I_Set> PNode_Field_Value::FindSet(I_RowSet const* selection, Node_Explain* explain) {
  // EXPLAIN's entry shows the row set Find makes.
  if (explain) return PNode::FindSet(selection, explain);
  if (!Searchable(*mValue)) return nullptr;
  smart_ptr<I_Set> found = get_SearchedField().FindValue(*mValue, SearchSelection(selection), 0);
  if (!found || found->get_IsEmpty()) return nullptr;
  return found;
}

PNode_Field_NotValue::PNode_Field_NotValue(PlanContext* context, smart_ptr<I_FieldEx> field,
                                           smart_ptr<I_Value> value)
    : PNode_Field(context, std::move(field)), mValue(std::move(value)) {}

void PNode_Field_NotValue::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_NotValue");
}

smart_ptr<I_RowSet> PNode_Field_NotValue::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = OpenEntry(explain);
  smart_ptr<I_RowSet> result =
      AsRowSet(get_SearchedField().FindNotValue(*mValue, SearchSelection(selection), 0));
  CloseEntry(entry.get(), u"FindNotValue", result.get(), true);
  return result;
}

PNode_Field_Range::PNode_Field_Range(PlanContext* context, smart_ptr<I_FieldEx> field, PlanRange range)
    : PNode_Field(context, std::move(field)), mRange(std::move(range)) {}

void PNode_Field_Range::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_Range");
}

smart_ptr<I_RowSet> PNode_Field_Range::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = OpenEntry(explain);
  smart_ptr<I_RowSet> result;
  smart_ptr<Range> const range = mRange.Current();
  if (range && !RangeHoldsNothing(*range))
    result = AsRowSet(get_SearchedField().FindRange(*range, SearchSelection(selection), 0));
  if (entry) {
    String action(u"FindRange ");
    if (range) action += range->get_String();
    CloseEntry(entry.get(), action, result.get(), true);
  }
  return result;
}

bool PNode_Field_Range::FindInSortOrder(I_Field const* field, bool ascending, smart_ptr<I_RowSet>& result) {
  I_FieldEx& searched = get_SearchedField();
  // One field object may be reached through either of its faces.
  if (!field || dynamic_cast<void const*>(field) != dynamic_cast<void const*>(&searched)) return false;
  smart_ptr<Range> const range = mRange.Current();
  smart_ptr<I_Set> found;
  if (range && !RangeHoldsNothing(*range) && !searched.FindRangeInSortOrder(*range, ascending, found))
    return false;
  result = AsRowSet(std::move(found));
  return true;
}

// ---- lists of values and ranges

PNode_Field_AV::PNode_Field_AV(PlanContext* context, smart_ptr<I_FieldEx> field, PlanValues values)
    : PNode_Field(context, std::move(field)), mValues(std::move(values)) {}

void PNode_Field_AV::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_AV");
}

smart_ptr<I_RowSet> PNode_Field_AV::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = OpenEntry(explain);
  smart_ptr<I_RowSet> result =
      AsRowSet(FindValuesAndRanges(get_SearchedField(), mValues, {}, SearchSelection(selection)));
  CloseEntry(entry.get(), u"FindValues", result.get(), true);
  return result;
}

PNode_Field_AR::PNode_Field_AR(PlanContext* context, smart_ptr<I_FieldEx> field, PlanRanges ranges)
    : PNode_Field(context, std::move(field)), mRanges(std::move(ranges)) {}

void PNode_Field_AR::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_AR");
}

smart_ptr<I_RowSet> PNode_Field_AR::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = OpenEntry(explain);
  smart_ptr<I_RowSet> result =
      AsRowSet(FindValuesAndRanges(get_SearchedField(), {}, mRanges, SearchSelection(selection)));
  CloseEntry(entry.get(), u"FindRanges", result.get(), true);
  return result;
}

PNode_Field_AVR::PNode_Field_AVR(PlanContext* context, smart_ptr<I_FieldEx> field, PlanValues values,
                                 PlanRanges ranges)
    : PNode_Field(context, std::move(field)), mValues(std::move(values)), mRanges(std::move(ranges)) {}

void PNode_Field_AVR::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_AVR");
}

smart_ptr<I_RowSet> PNode_Field_AVR::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = OpenEntry(explain);
  smart_ptr<I_RowSet> result =
      AsRowSet(FindValuesAndRanges(get_SearchedField(), mValues, mRanges, SearchSelection(selection)));
  CloseEntry(entry.get(), u"FindValuesAndRanges", result.get(), true);
  return result;
}

// ---- NULL tests and patterns

PNode_Field_IsNull::PNode_Field_IsNull(PlanContext* context, smart_ptr<I_FieldEx> field, bool negation)
    : PNode_Field(context, std::move(field)), mNegation(negation) {}

void PNode_Field_IsNull::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_IsNull");
}

smart_ptr<I_RowSet> PNode_Field_IsNull::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = OpenEntry(explain);
  I_FieldEx& field = get_SearchedField();
  smart_ptr<I_RowSet> result = AsRowSet(mNegation ? field.FindNotNulls(SearchSelection(selection), 0)
                                                  : field.FindNulls(SearchSelection(selection), 0));
  CloseEntry(entry.get(), mNegation ? u"FindNotNulls" : u"FindNulls", result.get(), false);
  return result;
}

PNode_Field_Like::PNode_Field_Like(PlanContext* context, smart_ptr<I_FieldEx> field,
                                   smart_ptr<I_Value> pattern, char16_t escape)
    : PNode_Field(context, std::move(field)), mPattern(std::move(pattern)), mEscape(escape) {}

void PNode_Field_Like::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_Like");
}

smart_ptr<I_RowSet> PNode_Field_Like::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = OpenEntry(explain);
  smart_ptr<I_RowSet> result =
      AsRowSet(get_SearchedField().FindLike(*mPattern, mEscape, SearchSelection(selection), 0));
  CloseEntry(entry.get(), u"FindLike", result.get(), false);
  return result;
}

void PNode_Field_ILike::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_ILike");
}

smart_ptr<I_RowSet> PNode_Field_ILike::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = OpenEntry(explain);
  smart_ptr<I_RowSet> result =
      AsRowSet(get_SearchedField().FindILike(*mPattern, mEscape, SearchSelection(selection), 0));
  CloseEntry(entry.get(), u"FindILike", result.get(), false);
  return result;
}

PNode_Field_RegEx::PNode_Field_RegEx(PlanContext* context, smart_ptr<I_FieldEx> field,
                                     smart_ptr<I_Value> pattern)
    : PNode_Field(context, std::move(field)), mPattern(std::move(pattern)) {}

void PNode_Field_RegEx::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_RegEx");
}

smart_ptr<I_RowSet> PNode_Field_RegEx::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = OpenEntry(explain);
  smart_ptr<I_RowSet> result =
      AsRowSet(get_SearchedField().FindRegEx(*mPattern, SearchSelection(selection), 0));
  CloseEntry(entry.get(), u"FindRegEx", result.get(), false);
  return result;
}

// ---- text searches

PNode_Field_Text::PNode_Field_Text(PlanContext* context, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> value)
    : PNode_Field(context, std::move(field)), mValue(std::move(value)) {}

smart_ptr<I_RowSet> PNode_Field_Text::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = OpenEntry(explain);
  I_FieldEx& field = get_SearchedField();
  auto* text = static_cast<I_FldString*>(field.QueryInterface(kIID_FldString));
  if (!text)
    throw xFieldError(ERR_FIELD_WRONG_TYPE, field.get_Name().c_str(), field.get_TypeString("en_US").c_str());
  smart_ptr<I_RowSet> result = AsRowSet(Search(*text, SearchSelection(selection)));
  CloseEntry(entry.get(), get_Action(), result.get(), false);
  return result;
}

void PNode_Field_Left::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_Left");
}

smart_ptr<I_Set> PNode_Field_Left::Search(I_FldString& field, smart_ptr<const I_Set> selection) {
  return field.FindStartsWith(*mValue, std::move(selection), 0);
}

void PNode_Field_Right::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_Right");
}

smart_ptr<I_Set> PNode_Field_Right::Search(I_FldString& field, smart_ptr<const I_Set> selection) {
  return field.FindEndsWith(*mValue, std::move(selection), 0);
}

void PNode_Field_Contains::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_Contains");
}

smart_ptr<I_Set> PNode_Field_Contains::Search(I_FldString& field, smart_ptr<const I_Set> selection) {
  return field.FindContains(*mValue, std::move(selection), 0);
}

// ---- record ids

PNode_RecIDField_In::PNode_RecIDField_In(PlanContext* context, smart_ptr<I_FieldEx> field, PlanValues ids,
                                         bool negation)
    : PNode_Field(context, std::move(field)), mIds(std::move(ids)), mNegation(negation) {}

void PNode_RecIDField_In::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_RecIDField_In");
}

smart_ptr<I_RowSet> PNode_RecIDField_In::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = OpenEntry(explain);
  I_Table& table = *get_PlanTable();
  smart_ptr<I_RowSet> result = AllRecords(table);
  if (result) {
    if (mNegation) {
      for (smart_ptr<I_Value> const& id : mIds)
        if (!id->get_IsNull()) result->Remove(id->get_ULong());
    } else {
      // Only the listed records that exist: an id past the table or of a
      // deleted record is no record.
      smart_ptr<I_RowSet> listed = KernelTable(table).SelectNoneRecords();
      const uint32_t physical = KernelTable(table).get_PhysicalRecordCount();
      for (smart_ptr<I_Value> const& id : mIds) {
        const uint32_t record = id->get_IsNull() ? 0 : id->get_ULong();
        if (listed && record >= 1 && record <= physical) listed->Append(record);
      }
      if (listed)
        result->IntersectionInPlace(smart_ptr<const I_RowSet>(listed.get()));
      else
        result = nullptr;
    }
  }
  if (result && result->get_IsEmpty()) result = nullptr;
  RestrictTo(result, selection);
  CloseEntry(entry.get(), u"RecID IN (...)", result.get(), false);
  return result;
}

// ---- pointed fields

PNode_Field_Point::PNode_Field_Point(PlanContext* context, smart_ptr<I_FieldEx> field, smart_ptr<PNode> inner,
                                     smart_ptr<ArrayOfPointedOperations> path, smart_ptr<I_Table> target)
    : PNode_Field(context, std::move(field)),
      mInner(std::move(inner)),
      mPath(std::move(path)),
      mTarget(std::move(target)) {}

PNode_Field_Point::~PNode_Field_Point() = default;

void PNode_Field_Point::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "PNode_Field_Point");
}

smart_ptr<I_RowSet> PNode_Field_Point::Find(I_RowSet const* selection, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = OpenEntry(explain);
  smart_ptr<I_RowSet> targets = mInner->Find(nullptr, nullptr);
  smart_ptr<I_RowSet> result;
  if (targets && !targets->get_IsEmpty())
    result = AsRowSet(MapSetThroughLinks(kMapBackward, targets->get_Set(), mPath.get()));
  RestrictTo(result, selection);
  if (result && result->get_IsEmpty()) result = nullptr;
  CloseEntry(entry.get(), u"FindRanges", result.get(), false);
  return result;
}

}  // namespace tqr
