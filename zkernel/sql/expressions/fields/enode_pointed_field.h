// A field read at the end of a path of links ("owner->name"): for each
// evaluation the node follows the links from the current record of the
// pointing table to the one record they reach, and reads the target field of
// that record. No record at the end reads as NULL; a step that reaches more
// than one record is an error, since the value would be ambiguous.
//
// Each link is walked from its side 2 to its side 1, as a path names it: a
// pointer field or a link on values leads from the pointing records to the
// records they point at. The node is made while a field descriptor is
// prepared and is never copied with its tree. One thread reads it at a time.
#pragma once

#include <cstdint>

#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class I_TableEx;

// Which way a set of records goes through a path of links.
enum EMapDirection : int32_t {
  // From records of the table at the end to the records that reach them.
  kMapBackward = 0,
  // From records of the pointing table to the records they reach.
  kMapForward = 1,
};

// The records the set reaches through the links (forward: first to last
// link), or that reach it (backward: last to first). Null when a step gives
// no set; an empty path answers the set itself.
smart_ptr<I_Set> MapSetThroughLinks(EMapDirection direction, smart_ptr<I_Set> set,
                                    ArrayOfPointedOperations const* links);

class ENode_Pointed_Field final : public ENode {
 public:
  // Node type 4; the creator sets the join position after construction.
  ENode_Pointed_Field(smart_ptr<I_ENode> target, smart_ptr<ArrayOfPointedOperations> links);

  // Made while a tree is prepared, never copied with it.
  smart_ptr<I_Node> Clone() const override { return nullptr; }

  I_ENode* get_TargetNode() const { return mTarget.get(); }
  ArrayOfPointedOperations* get_Links() const { return mLinks.get(); }
  uint32_t get_JoinPosition() const { return mJoinPosition; }
  void put_JoinPosition(uint32_t position) { mJoinPosition = position; }
  uint32_t get_CurrentRecord() const { return mCurrentRecord; }

  // The record at the end of the path for `record` of the pointing table (0:
  // the current one); 0 with the is-NULL flag set when a step finds none. A
  // step that finds several throws xFieldError ERR_METHOD_OUT_OF_RANGE "->".
  uint32_t FindPointedRecord(uint32_t record);

  int32_t get_SpecialKind() const override { return kSpecial_PointedField; }
  ResultType get_ResultType() const override;
  smart_ptr<I_Type> get_UserType() const override;
  uint32_t get_ValueType() const override;
  int32_t get_Stability() const override { return kStability_PerRecord; }
  bool get_HasFieldReference() const override { return true; }
  JoinIndex get_JoinIndex() const override;
  smart_ptr<I_Table> get_Table() const override;

  // Take the record of the pointing table that later reads with record 0 use.
  void BindJoinRow(std::span<uint32_t const> row) override;
  void LoadValue(uint32_t record) override { mCurrentRecord = record; }

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  // The target's array of the record at the end of the path.
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  // The target field's value of the record at the end of the path for the
  // current record; null (and NULL) when there is none.
  smart_ptr<I_Value> get_Value() override;

  void InitStringKind() override;
  // A fixed-length target's length; else the length of the target field's
  // value of the record at the end of the path, 0 when there is none.
  int32_t CalcStringLength(uint32_t record) override;
  I_Field* FindField() override;
  I_Field* get_Field() override { return FindField(); }
  I_Localizable* get_Localizable() override;
  // Whether a read takes the field's value: the target field, the pointer
  // field of each step, and, for a calculated target, what its formula
  // reads. A formula over the path is thus seen to come back to its own
  // field when it is set, also through a ring of formulas of other tables.
  bool UsesField(I_Field const* field) const override;

  // Lock and unlock the records of the table at the end that the set reaches.
  std::unique_ptr<LockConflict> LockRecords(smart_ptr<I_Set> set, ELockKind kind, uint32_t owner) override;
  bool UnlockRecords(smart_ptr<I_Set> set, uint32_t owner) override;

 private:
  // Reads the target for the pointed record, or answers `nothing` as NULL.
  template <class T, class Read>
  T ReadPointed(uint32_t record, T nothing, Read read);
  // The table at the end of the path with the records the set reaches, or
  // null when there are none.
  I_TableEx* ReachedRecords(smart_ptr<I_Set> const& set, smart_ptr<I_Set>& reached) const;

  smart_ptr<I_ENode> mTarget;
  uint32_t mJoinPosition = 0;
  uint32_t mCurrentRecord = 0;
  smart_ptr<ArrayOfPointedOperations> mLinks;
};

// The pointed field node a field descriptor makes for a path, at the join
// position of the path's first table.
smart_ptr<I_ENode> MakePointedFieldNode(smart_ptr<ENode_Field> field,
                                        smart_ptr<ArrayOfPointedOperations> links, uint32_t joinPosition);

}  // namespace tqr
