// The leaves of a search plan that ask one field for the records meeting a
// condition of the form field, operator, constant. The field decides how to
// answer (its index when it has one, else its column); the node picks the
// field's search, hands over the constant, the selection and its own
// explain entry ("Field", the field's name), and reports. Two further
// leaves belong to the family: RecID IN, answered from the listed ids
// without asking a field, and the pointed-field node, which answers a
// condition on a field of the table a pointer path leads to.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/planner/plan_node.h"
#include "zshared/values/ranges/range.h"

namespace tqr {

class I_FldString;

using PlanValues = std::vector<smart_ptr<I_Value>>;

// A range as planned. Its ends are the plan's constants themselves (a bind's
// is the statement's bound value), read at each search: a prepared plan that
// reruns with new binds searches their range. A null end is open.
struct PlanRange {
  bool leftIncluded = false;
  smart_ptr<I_Value> left;
  smart_ptr<I_Value> right;
  bool rightIncluded = false;

  // The range the ends give now, as copies the field may convert in place;
  // null when an end is NULL, which no record lies beyond.
  smart_ptr<Range> Current() const;
};
using PlanRanges = std::vector<PlanRange>;

// The base of the family: the field searched.
class PNode_Field : public PNode {
 public:
  ~PNode_Field() override;

  bool get_IsIndexed() const override;
  bool get_IsUnique() const override;
  I_FieldEx& get_SearchedField() const { return *mField; }

 protected:
  PNode_Field(PlanContext* context, smart_ptr<I_FieldEx> field);

  // The node's entry under `explain`, null without one.
  smart_ptr<Node_Explain> OpenEntry(Node_Explain* explain) const;
  // Ends the entry; `usesIndex` sets the uses-index mark to the field's
  // indexing.
  void CloseEntry(Node_Explain* entry, String const& action, I_RowSet const* result, bool usesIndex) const;

 private:
  smart_ptr<I_FieldEx> mField;
};

// field = value.
class PNode_Field_Value final : public PNode_Field {
 public:
  PNode_Field_Value(PlanContext* context, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> value);
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;
  smart_ptr<I_Set> FindSet(I_RowSet const* selection, Node_Explain* explain) override;
  smart_ptr<I_FieldEx> get_Field() const override;
  smart_ptr<I_Value> get_Value() const override { return mValue; }

 private:
  smart_ptr<I_Value> mValue;
};

// field <> value: records whose value is not NULL and differs.
class PNode_Field_NotValue final : public PNode_Field {
 public:
  PNode_Field_NotValue(PlanContext* context, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> value);
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;

 private:
  smart_ptr<I_Value> mValue;
};

// The field's value lies in the range; no range, or one that no value can
// lie in, finds nothing without asking the field.
class PNode_Field_Range final : public PNode_Field {
 public:
  PNode_Field_Range(PlanContext* context, smart_ptr<I_FieldEx> field, PlanRange range);
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;
  // The range of the searched field, listed by its index.
  bool FindInSortOrder(I_Field const* field, bool ascending, smart_ptr<I_RowSet>& result) override;

 private:
  PlanRange mRange;
};

// The value is one of the values, lies in one of the ranges, or either.
class PNode_Field_AV final : public PNode_Field {
 public:
  PNode_Field_AV(PlanContext* context, smart_ptr<I_FieldEx> field, PlanValues values);
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;

 private:
  PlanValues mValues;
};

class PNode_Field_AR final : public PNode_Field {
 public:
  PNode_Field_AR(PlanContext* context, smart_ptr<I_FieldEx> field, PlanRanges ranges);
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;

 private:
  PlanRanges mRanges;
};

class PNode_Field_AVR final : public PNode_Field {
 public:
  PNode_Field_AVR(PlanContext* context, smart_ptr<I_FieldEx> field, PlanValues values, PlanRanges ranges);
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;

 private:
  PlanValues mValues;
  PlanRanges mRanges;
};

// field IS NULL, or IS NOT NULL with the negation.
class PNode_Field_IsNull final : public PNode_Field {
 public:
  PNode_Field_IsNull(PlanContext* context, smart_ptr<I_FieldEx> field, bool negation);
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;

  bool get_Negation() const { return mNegation; }

 private:
  bool mNegation;
};

// field LIKE pattern, the escape one UTF-16 unit; ILIKE folds case as the
// field's own search does.
class PNode_Field_Like : public PNode_Field {
 public:
  PNode_Field_Like(PlanContext* context, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> pattern,
                   char16_t escape);
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;

  char16_t get_Escape() const { return mEscape; }

 protected:
  smart_ptr<I_Value> mPattern;
  char16_t mEscape;
};

class PNode_Field_ILike final : public PNode_Field_Like {
 public:
  using PNode_Field_Like::PNode_Field_Like;
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;
};

class PNode_Field_RegEx final : public PNode_Field {
 public:
  PNode_Field_RegEx(PlanContext* context, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> pattern);
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;

 private:
  smart_ptr<I_Value> mPattern;
};

// The text searches of string fields: starts with, ends with, contains. A
// field without the string face fails with the wrong-type error.
class PNode_Field_Text : public PNode_Field {
 public:
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;

 protected:
  PNode_Field_Text(PlanContext* context, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> value);
  virtual smart_ptr<I_Set> Search(I_FldString& field, smart_ptr<const I_Set> selection) = 0;
  virtual char16_t const* get_Action() const = 0;

  smart_ptr<I_Value> mValue;
};

class PNode_Field_Left final : public PNode_Field_Text {
 public:
  PNode_Field_Left(PlanContext* context, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> prefix)
      : PNode_Field_Text(context, std::move(field), std::move(prefix)) {}
  void PrintSelf(I_OStream& stream) override;

 private:
  smart_ptr<I_Set> Search(I_FldString& field, smart_ptr<const I_Set> selection) override;
  char16_t const* get_Action() const override { return u"FindStartsWith"; }
};

class PNode_Field_Right final : public PNode_Field_Text {
 public:
  PNode_Field_Right(PlanContext* context, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> suffix)
      : PNode_Field_Text(context, std::move(field), std::move(suffix)) {}
  void PrintSelf(I_OStream& stream) override;

 private:
  smart_ptr<I_Set> Search(I_FldString& field, smart_ptr<const I_Set> selection) override;
  char16_t const* get_Action() const override { return u"FindEndsWith"; }
};

class PNode_Field_Contains final : public PNode_Field_Text {
 public:
  PNode_Field_Contains(PlanContext* context, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> part)
      : PNode_Field_Text(context, std::move(field), std::move(part)) {}
  void PrintSelf(I_OStream& stream) override;

 private:
  smart_ptr<I_Set> Search(I_FldString& field, smart_ptr<const I_Set> selection) override;
  char16_t const* get_Action() const override { return u"FindContains"; }
};

// RecID [NOT] IN (ids): the listed records that exist, or every record but
// them; no index is asked.
class PNode_RecIDField_In final : public PNode_Field {
 public:
  PNode_RecIDField_In(PlanContext* context, smart_ptr<I_FieldEx> field, PlanValues ids, bool negation);
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;

 private:
  PlanValues mIds;
  bool mNegation;
};

// A condition on a field of the table that a pointer path leads to: the
// inner node searches that table as a whole, and its records map back
// along the path to the records of this table that reach them.
class PNode_Field_Point final : public PNode_Field {
 public:
  PNode_Field_Point(PlanContext* context, smart_ptr<I_FieldEx> field, smart_ptr<PNode> inner,
                    smart_ptr<ArrayOfPointedOperations> path, smart_ptr<I_Table> target);
  ~PNode_Field_Point() override;
  void PrintSelf(I_OStream& stream) override;
  smart_ptr<I_RowSet> Find(I_RowSet const* selection, Node_Explain* explain) override;

 private:
  smart_ptr<PNode> mInner;
  smart_ptr<ArrayOfPointedOperations> mPath;
  smart_ptr<I_Table> mTarget;
};

// Whether no value can lie in the range: the marker of the empty range, or
// a lower end above the upper one (or equal to it with an end excluded).
bool RangeHoldsNothing(Range const& range);

}  // namespace tqr
