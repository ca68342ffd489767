// An ON equality of one field of each of two different tables that the join
// answers through the index a field already has, instead of through a
// temporary link that would index both fields first: for a record of one
// table, the records of the other whose field holds the same value, found
// by one search of that field's index (an index nested loop).
//
// Only fields whose stored values compare as they are serve: both of an
// integer type, or both of one real or date type, neither calculated. The
// RecID pseudo-field serves too, with a record number for an index. A
// field is searched only when every value of the other converts to its
// type unchanged (a LONG field for an LLONG value could match a wrapped
// value); a NULL matches nothing. A DATE and a DATETIME serve too, read as
// = reads them: the date as the instant of its midnight; a number and a
// text, a MONEY and an integer, or a BOOLEAN or an enumeration and a
// number, too, both read as the double = compares, and a text and a date,
// time or date-time, or a time and a date or date-time, both read as the
// instant = compares, and a text and an enumeration, as the item's number.
// Without an index such a key searches a table of the searched field's
// values made at its first search; such a key serves two aliases of one
// table too. So do two fields that no index serves, of integer types or of
// one real or date type, both read as the number or instant they hold.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "zkernel/catalog/tables/table_lookup.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

class ArraySet;
class Field_Imp;
struct FieldValueProbe;
class I_FieldEx;

// Every value of type `from` converts to type `into` without change: both
// integer types, the first's range inside the second's, or one real or date
// type twice. Such a conversion keeps the values' order too.
bool JoinKeyConvertsExactly(uint32_t from, uint32_t into);

// One of the fields its table lists, whose values a walk of the table's
// records reads.
bool IsTableOwnField(I_Field& field);

class JoinKey {
 public:
  // Null unless the two fields can be joined so and one of them is indexed
  // (or is the RecID), or both are read into tables of their values. The
  // aliases are the fields' operands.
  static std::shared_ptr<JoinKey const> Make(smart_ptr<I_Field> first, smart_ptr<I_Field> second,
                                             TableOrAlias const* firstAlias, TableOrAlias const* secondAlias);

  // Whether the operand's records are found through its field's index.
  bool FindsInto(JoinOperand const& operand) const;
  // The field of the operand (one of the two), else null.
  I_Field* FieldOf(JoinOperand const& operand) const;
  // "t.f = u.g", for EXPLAIN.
  String get_Text() const;

  // How a value of the other field becomes one of this side's field.
  enum class Reading : uint8_t {
    kConverted,
    kDateAsDateTime,
    kDateTimeAsDate,
    kAsNumber,
    // A text beside a DATE or DATETIME as a date-time, beside a TIME as a
    // time of day, and the other value as the same instant.
    kTextAsInstant,
    kTextAsTime,
    // A number beside a date, time or date-time and the date's own word,
    // both as the integer = compares.
    kAsInteger,
    // A time beside a DATE or DATETIME, both as the instant = compares (the
    // time on day 0, the date at its midnight).
    kAsInstant,
    // A text beside an enumeration as the item it names, and the item as its
    // number.
    kTextAsItem
  };
  Reading ReadingInto(JoinOperand const& operand) const;

 private:
  JoinKey(smart_ptr<I_Field> first, smart_ptr<I_Field> second, TableOrAlias const* firstAlias,
          TableOrAlias const* secondAlias);

  struct Side {
    smart_ptr<I_Field> mField;
    smart_ptr<I_Table> mTable;
    // Tells the sides apart where both are one table; only compared.
    TableOrAlias const* mAlias = nullptr;
    // Indexed, and every value of the other side's field converts exactly
    // or is read as = reads it.
    bool mSearched = false;
    Reading mReading = Reading::kConverted;
  };
  // The operand's side, else null.
  Side const* SideOf(JoinOperand const& operand) const;
  // Where no index serves, fields whose values = compares as they are stored
  // (integers, one real or date type twice) are searched both ways through a
  // table of the other side's values read once, sorted, rather than through
  // a temporary link that would index both tables first; false, and the key
  // unchanged, for any other pair.
  bool ReadBothAsTables();

  Side mSides[2];
};

// The searches of one join step from the records of one table into the
// other, one per record; it keeps the values it reads a record's field into
// and converts it to, and the set of ids it answers, which each search
// refills. A key costs one descent of the index and no set of its own.
class JoinKeyLookup {
 public:
  // `into` must be an operand the key finds into.
  JoinKeyLookup(JoinKey const& key, JoinOperand const& from, JoinOperand const& into);
  ~JoinKeyLookup();
  JoinKeyLookup(JoinKeyLookup const&) = delete;
  JoinKeyLookup& operator=(JoinKeyLookup const&) = delete;

  // The records of `into` that match the record of `from`, ascending; null
  // for none. Record ids past the table's records may be among them. The
  // set answered may be the lookup's own, refilled by the next search: a
  // caller keeps it no longer.
  smart_ptr<I_Set> Find(uint32_t record);

 private:
  // mSearched set to the value = finds equal to mValue; false for none.
  bool ReadSearched();
  // The records of mInto whose value reads as the number, into mIds.
  smart_ptr<I_Set> FindNumber(double number);
  // The records of mInto whose date or date-time is the instant, into mIds.
  smart_ptr<I_Set> FindInstant(int64_t instant);

  I_FieldEx* mFrom;
  I_Field* mInto;
  // The searched field's own searches, where it has them, and what they
  // keep from one search to the next.
  Field_Imp* mIntoImp = nullptr;
  bool mIntoIsRecID = false;
  JoinKey::Reading mReading = JoinKey::Reading::kConverted;
  std::unique_ptr<FieldValueProbe> mProbe;
  smart_ptr<I_Value> mValue;
  // The enumeration's items a text is read as.
  smart_ptr<I_Type_Enumerated> mItems;
  // mValue itself where the two fields' values have one type.
  smart_ptr<I_Value> mSearched;
  smart_ptr<ArraySet> mIds;
  // Each record of mInto by the number or instant its value reads as, in
  // order of (key, record); made at the first search.
  std::vector<std::pair<double, uint32_t>> mNumbers;
  bool mNumbersMade = false;
  std::vector<std::pair<int64_t, uint32_t>> mInstants;
  bool mInstantsMade = false;
};

// Calls `each` with every id of the set in its order.
template <class Each>
void ForEachRecord(I_Set& set, Each each) {
  if (set.get_Kind() == kArraySetKind) {
    // Read in place: no iterator to make per set.
    uint32_t const count = set.get_Count();
    for (uint32_t i = 1; i <= count; ++i) each(set(i));
    return;
  }
  smart_ptr<I_SetIterator> walk = set.MakeNewIterator();
  for (ID_TYPE id = walk ? walk->FirstItem() : 0; id != 0; id = walk->NextItem()) each(id);
}

}  // namespace tqr
