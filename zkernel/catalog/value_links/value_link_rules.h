// What a link on values does with the records of its two tables: the key
// fields of the key table and, pair by pair, the pointer fields of the
// pointer table (which may be the same table: a recursive link). The link
// stores nothing of its own; a key record and a pointer record are linked
// when the pointer tuple equals the key tuple with no NULL part.
//
// The rules cover linking and unlinking pairs, the look-ups both ways, and
// the referential rules: whether a key record may be deleted or a key or
// pointer change, and what its deletion or key change does to the records
// pointing at it (SetNull, Cascade, Restrict, Default).
//
// The link classes derive from this beside their link base and answer the
// hooks: the name and rules, the current pair and link triggers, the
// counters, and the writability check. The callers hold the engine lock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "zkernel/catalog/value_links/value_side.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Constraint;
class I_Table;

class ValueLinkRules {
 public:
  // Key field i pairs with pointer field i; both lists of one length, each
  // list of one table (xFieldError ERR_FIELD_NOT_FOUND for a missing field).
  ValueLinkRules(std::vector<smart_ptr<I_Field>> keys, std::vector<smart_ptr<I_Field>> pointers);
  virtual ~ValueLinkRules() = default;
  ValueLinkRules(ValueLinkRules const&) = delete;
  ValueLinkRules& operator=(ValueLinkRules const&) = delete;

  ValueSide const& get_KeySide() const { return mKeys; }
  ValueSide const& get_PointerSide() const { return mPointers; }
  I_TableEx* get_KeyTable() const { return mKeys.get_Table(); }
  I_TableEx* get_PointerTable() const { return mPointers.get_Table(); }
  // Whether both sides are one table (a recursive link).
  bool get_IsOneTable() const { return get_KeyTable() == get_PointerTable(); }
  // The table's kernel face; null for none.
  static I_TableEx* KernelTable(I_Table* table);

  // ---- look-ups
  // The pointer records whose pointer equals the stored key of `keyRecord`;
  // null when none does or the key holds a NULL.
  smart_ptr<I_Set> FindPointing(uint32_t keyRecord) const;
  // The key records that the stored pointer of `pointerRecord` names.
  smart_ptr<I_Set> FindKeys(uint32_t pointerRecord) const;
  uint32_t CountPointing(uint32_t keyRecord) const;
  uint32_t CountKeys(uint32_t pointerRecord) const;
  // Every pointer record whose pointer has no NULL part.
  smart_ptr<I_Set> FindAllPointing() const;
  // Every key record with no NULL part that some pointer record names.
  smart_ptr<I_Set> FindAllPointedAt() const;
  // The number of linked pairs: pointer records whose pointer names a key.
  uint32_t CountPairs() const;
  // Both records exist and the pointer equals the key.
  bool IsLinked(uint32_t keyRecord, uint32_t pointerRecord) const;

  // ---- pairs
  // Writes the key of `keyRecord` (0: the key fields' current values) into
  // the pointer of `pointerRecord`. The checks: the key record exists
  // (xTableError ERR_TABLE_RECORD_NOT_FOUND), the key holds no NULL
  // (xLinkError ERR_LINK_TO_NULL), the pointer record exists, and, with
  // `checkNotLinked`, the pair is not linked yet (xLinkError
  // ERR_LINKED_RECORDS_ALREADY_LINKED). The pointer table's checks over the
  // pointer meet the written record, as an update of it would.
  void LinkRecordPair(uint32_t keyRecord, uint32_t pointerRecord, bool checkKey, bool checkPointer,
                      bool checkNotLinked);
  // Makes the pointer NULL: xLinkError ERR_LINKED_RECORDS_NOT_LINKED for a
  // pair that is not linked, xConstraintError ERR_CONSTRAINT_NOT_NULL_VIOLATION
  // when the pointer cannot be NULL; then the checks as above.
  void UnlinkRecordPair(uint32_t keyRecord, uint32_t pointerRecord);
  // Makes NULL the pointer of every record pointing at `keyRecord` of the
  // key table; any other table: nothing.
  void UnlinkKeyRecord(uint32_t keyRecord, I_Table* table);

  // ---- referential rules (`function` names the caller in the error of a
  // null table)
  // Record `recID` (0: the current record) of `table` may take the values
  // its fields hold now. A key changes only when the rule is not Restrict
  // or nothing points at the record; a pointer only to a key that exists.
  bool IsUpdateAllowed(I_Table* table, uint32_t recID, char const* function);
  // Record `recID` of `table` may be deleted: a key record unless the rule
  // is Restrict and records other than itself point at it.
  bool IsDeletionAllowed(I_Table* table, uint32_t recID, char const* function);
  // After the key fields of record `recID` (0: current) of the key table
  // took new values and before they are stored: the records pointing at
  // the stored key get the value of the on-update rule. Restrict refuses
  // with xLinkError ERR_LINK_RESTRICT_VIOLATION.
  void UpdateLinked(uint32_t recID, I_Table* table, bool noCheck, char const* function);
  // Before key record `recID` is deleted: the on-delete rule on the records
  // pointing at it. For the pointer table, a false `onDeletion` deletes
  // the record itself; true leaves it to the caller.
  void DeleteLinked(uint32_t recID, I_Table* table, bool onDeletion, char const* function);
  // Before every record of `table` is deleted. The pointer table's own
  // deletion needs nothing of the link.
  void DeleteAllLinked(I_Table* table, bool onDeletion, char const* function);

 protected:
  // The hooks of the link class.
  virtual String const& RulesLinkName() const = 0;
  virtual EOnDeletion RulesOnDelete() const = 0;
  virtual EOnUpdate RulesOnUpdate() const = 0;
  // Throws when the link's data may not change (a read-only database).
  virtual void CheckLinkWritable() const {}
  // How the records of `target` whose fields equal values read from
  // `source` are found, and whether any is: by the fields' own look-ups
  // here; a link may search by a condition instead. Null when none is.
  virtual smart_ptr<I_Set> FindMatching(ValueSide const& target, ValueSide const& source,
                                        ValueTuple const& values) const;
  virtual bool AnyMatching(ValueSide const& target, ValueSide const& source, ValueTuple const& values) const;
  // The records of the side whose every field holds a value; null when none.
  virtual smart_ptr<I_Set> FindNotNulls(ValueSide const& side) const;
  // Runs the change of one pair that is linked (or unlinked): the link sets
  // the pair as its current one, fires its triggers around the change and
  // counts it.
  virtual void ChangePair(bool linking, uint32_t /*keyRecord*/, uint32_t /*pointerRecord*/,
                          std::function<void()> const& change) {
    (void)linking;
    change();
  }

 private:
  [[noreturn]] void ThrowNullTable(char const* function) const;
  [[noreturn]] void ThrowRestrict() const;
  void RequireNullablePointers() const;
  void ClearPointers(uint32_t keyRecord, I_Set const& pointing);
  // A key that a rule is taking away or changing: the key record, its new
  // key (none for a deletion), or every key record of the table.
  struct KeyChange {
    uint32_t record = 0;
    ValueTuple newKey;
    bool everyKey = false;
  };
  // Whether some key record holds the tuple once the key change under way
  // is made: a pointer written by a rule names a key that is there after it.
  bool KeyExistsAfterChange(ValueTuple const& pointer) const;
  // Writes the tuple into the pointer of each record as an update of that
  // record would: the pointer table's checks, row and statement triggers
  // and links take part, and its record buffer is as it was afterwards.
  // `origin` (a recursive link's key record, whose own change is under
  // way) has its pointer written directly. `unlinking` fires the link's
  // unlink triggers around each record's update, its pair with the key
  // record.
  void UpdatePointers(I_Set const& records, ValueTuple const& tuple, KeyChange change, uint32_t origin,
                      bool unlinking);
  // The checks of the pointer table over the pointer fields, for the key
  // record of a recursive link whose pointer the rule wrote beside the
  // record's own change: the change checked the record before.
  void CheckOriginRecord(uint32_t record) const;
  // The same checks for a pointer record whose pointer a pair's link or
  // unlink wrote; its own values are loaded for them.
  void CheckPointerRecord(uint32_t record) const;
  std::vector<I_Constraint*> ChecksOverPointers() const;
  // Deletes the records from the pointer table one after another; a
  // deletion that cascades further queues its records here, so a long
  // chain never deepens the stack. `origin` is the record whose deletion
  // is under way.
  void CascadeDelete(I_Set const& records, uint32_t origin);

  ValueSide mKeys;
  ValueSide mPointers;
  std::optional<KeyChange> mKeyChange;
  // Set while every key record of the table is being deleted at once.
  bool mDeletingEveryKey = false;
  bool mCascading = false;
  std::deque<uint32_t> mCascadePending;
};

}  // namespace tqr
