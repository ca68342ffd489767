// The searches of a field: the records of a table whose value in the field
// meets a condition, answered by the column's index when the index rules
// allow it and by a scan of the column otherwise, restricted to a selection.
// A search that finds nothing answers null, never an empty set.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/indexes/index_not_unique.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/access/indexes/index_unique.h"
#include "zkernel/access/indexes/key_collation.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zkernel/catalog/tasks/formula_tasks.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/predicates/field/field_predicates.h"
#include "zkernel/sql/predicates/field/search_formulas.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/string/string_format.h"
#include "zshared/values/string/text_keys.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

namespace {

// String fields of this many characters or more keep only short keys usable.
constexpr uint32_t kLongStringChars = 128;
constexpr uint32_t kMaxIndexedChars = stringformat::kWholeKeyUnits;
// The longest text of a 64-bit integer, "-9223372036854775808", is whole in a key.
static_assert(kMaxIndexedChars > 20);
constexpr int kIndexAttempts = 3;

smart_ptr<I_Set> NullIfEmpty(smart_ptr<I_Set> set) {
  return set && !set->get_IsEmpty() ? set : nullptr;
}

// A key keeps 127 whole units of a longer text, and the cut key compares equal
// to a text of just those units: such a text is looked for in the column.
bool TextTooLong(const I_Value* value) {
  return !value || static_cast<uint32_t>(value->get_String(-1).length()) >= kMaxIndexedChars;
}

// The ids a set holds without a block of its own.
constexpr uint32_t kKeptIdsRoom = 4;

// The paged index whose key lists hold their record ids ascending, so that
// the first ids of a key are its lowest; null for any other index.
Index_Imp* AscendingLists(I_Index* index) {
  // Asked at each key search: the exact class answers without a cast. Its
  // name's address answers first; comparing type information otherwise
  // compares the names' texts, on every search that meets the other class.
  if (!index) return nullptr;
  std::type_info const& type = typeid(*index);
  char const* const name = type.name();
  // A text index lists a key's records ascending unless it keys words, under
  // which a record stands in no order of its own.
  auto const text = [index] {
    auto* own = static_cast<Index_String*>(index);
    return own->get_ListsInKeyOrder() ? own : nullptr;
  };
  if (name == typeid(Index_NotUnique).name()) return static_cast<Index_NotUnique*>(index);
  if (name == typeid(Index_Unique).name()) return static_cast<Index_Unique*>(index);
  if (name == typeid(Index_String).name()) return text();
  if (type == typeid(Index_Unique)) return static_cast<Index_Unique*>(index);
  if (type == typeid(Index_NotUnique)) return static_cast<Index_NotUnique*>(index);
  if (type == typeid(Index_String)) return text();
  return nullptr;
}

}  // namespace

// ---- shared steps

// An array set that holds no more ids than wanted is the answer itself.
smart_ptr<I_Set> Field_Imp::LowestAsArraySet(smart_ptr<I_Set> found, uint32_t wanted) {
  if (wanted == 0) wanted = 0xFFFFFFFFu;
  if (!found || found->get_IsEmpty()) return nullptr;
  if (found->get_Kind() == kArraySetKind) {
    if (found->get_Count() <= wanted) return found;
    auto& ids = static_cast<ArraySet&>(*found);
    ids.Sort();
    ids.Resize(wanted);
    return found;
  }
  if (found->get_Kind() == kBitSetKind && found->get_Count() <= wanted)
    return smart_ptr<I_Set>(new ArraySet(smart_ptr<const I_Set>(found), found->get_Count()));
  // Room for the ids wanted only, not for the whole answer.
  smart_ptr<ArraySet> lowest(new ArraySet(std::min(wanted, found->get_Count())));
  smart_ptr<I_SetIterator> ids = found->MakeNewIterator();
  for (ID_TYPE id = ids ? ids->FirstItem() : 0; id != 0 && lowest->get_Count() < wanted; id = ids->NextItem())
    lowest->Append(id);
  return smart_ptr<I_Set>(lowest.get());
}

smart_ptr<I_Set> Field_Imp::ScopeOf(smart_ptr<const I_Set> selection) const {
  if (selection) return selection->Clone(true);
  return SelectAllTableRecords();
}

I_Index* Field_Imp::SearchIndex() {
  return mStorage ? mStorage->get_Index(HasFlags(kFieldFlagIndexed)) : nullptr;
}

uint32_t Field_Imp::MaxChars() const {
  // A Text field has no maximum length (its value object holds only the
  // first segment's): its texts run past any index key.
  return get_Type() == kTypeText ? UINT32_MAX : mValue->get_MaxChars();
}

bool Field_Imp::TextsOutgrowKeys() const {
  return MaxChars() >= kLongStringChars && !HasFlags(kFieldFlagIndexByWords);
}

bool Field_Imp::KeysTooShortFor(const I_Value* value) const {
  // An integer's text never reaches a key's length, whatever the field: the
  // usual key search answers without asking the field's type and length.
  if (value) {
    VALUE_CATEGORY const category = value->get_Category();
    if (category == VALUE_CATEGORY::Integer || category == VALUE_CATEGORY::UInteger) return false;
  }
  return (TextsOutgrowKeys() && TextTooLong(value)) || EncodedKeyMisleads(value);
}

bool Field_Imp::EncodedKeyMisleads(const I_Value* value) const {
  if (!value || !mStorage || HasFlags(kFieldFlagIndexByWords)) return false;
  auto* index = dynamic_cast<Index_String*>(mStorage->get_Index(HasFlags(kFieldFlagIndexed)));
  if (!index) return false;
  return (index->EncodedKeysMayBeCut(MaxChars()) && index->EncodedKeyMayMeetCut(*value)) ||
         index->EncodedKeyLosesCharacters(*value);
}

bool Field_Imp::IndexServes(I_Index* index, const I_Value* value, const char* operation, int32_t preference,
                            bool rangeSearch, bool regEx) const {
  if (!index || preference != 0) return false;
  if ((rangeSearch || regEx) && HasFlags(kFieldFlagIndexHashed)) return false;
  const bool byWords = HasFlags(kFieldFlagIndexByWords);
  if (regEx) {
    if (MaxChars() > kMaxIndexedChars || byWords) return false;
  } else if (KeysTooShortFor(value)) {
    return false;
  }
  if (byWords && gWarningsMode.Get() != 0 && (!value || index->get_WordCount(value->get_String(-1)) > 1)) {
    String text(operation);
    text += u" ";
    text += QualifiedName().isEmpty() ? String() : get_TableName();
    text += u"::";
    text += mName;
    LogWarning("Multiple/NULL words Index-By_Words search", text.c_str());
  }
  return true;
}

bool Field_Imp::IndexServesRange(I_Index* index, const Range& range, const char* operation,
                                 int32_t preference) const {
  // A key cut to a long text's first units sits inside a range that ends
  // at those units or past them, whatever the rest of the text.
  const I_Value* right = range.get_RightValue().get();
  if (right && KeysTooShortFor(right)) return false;
  return IndexServes(index, range.get_LeftValue().get(), operation, preference, true, false);
}

template <class Search>
auto Field_Imp::WithIndexRetry(Search search) -> decltype(search(static_cast<I_Index*>(nullptr))) {
  for (int attempt = 1;; ++attempt) {
    try {
      I_Index* index = mStorage ? mStorage->get_Index(true) : nullptr;
      if (!index) throw xFieldError(ERR_FIELD_NOT_INDEXED, mName.c_str());
      return search(index);
    } catch (xException const&) {
      if (attempt == kIndexAttempts) throw;
      Reindex();
    }
  }
}

smart_ptr<I_Set> Field_Imp::Restrict(smart_ptr<I_Set> found, smart_ptr<const I_Set> selection) const {
  if (!found) return nullptr;
  if (selection) found->IntersectionInPlace(selection);
  return NullIfEmpty(found);
}

smart_ptr<I_Value> Field_Imp::NewScanValue() const {
  return mValue->Clone(false);
}

smart_ptr<I_Value> Field_Imp::NullOfType() const {
  smart_ptr<I_Value> null = mValue->Clone(false);
  null->put_IsNull(true);
  return null;
}

bool Field_Imp::WalkWithFormula(smart_ptr<const I_Set> selection, I_RecordTest& test, uint32_t* count) {
  smart_ptr<I_Set> scope = ScopeOf(selection);
  if (count) *count = scope ? scope->get_Count() : 0;
  mStatistics.Increment(kFieldCounter_Scan);
  if (!scope || scope->get_IsEmpty()) return false;
  UseFormula walk(smart_ptr<I_Field>(static_cast<I_FieldEx*>(this)), test, std::move(scope), 0,
                  NewScanValue(), String(u"UseFormula"));
  walk.Run();
  return true;
}

smart_ptr<I_Set> Field_Imp::SearchByFormula(smart_ptr<const I_Set> selection, FieldPredicatePtr predicate,
                                            bool skipNulls, uint32_t* count) {
  tqr::SearchByFormula formula(std::move(predicate),
                               smart_ptr<I_Set>(new BitSet(get_TablePhysicalRecordCount())), skipNulls);
  if (!WalkWithFormula(std::move(selection), formula, count)) return nullptr;
  return formula.get_Found();
}

bool Field_Imp::TooLongForField(const I_Value& value) const {
  if (value.get_IsNull() || value.get_Category() != VALUE_CATEGORY::String ||
      mValue->get_Category() != VALUE_CATEGORY::String)
    return false;
  return static_cast<uint32_t>(value.get_String(-1).length()) > mValue->get_MaxChars();
}

// ---- value searches

smart_ptr<I_Set> Field_Imp::FindValue(const I_Value& value, smart_ptr<const I_Set> selection,
                                      int32_t preference) {
  StGlobalEngineLock lock;
  return FindValue_(value, std::move(selection), preference);
}

smart_ptr<I_Set> Field_Imp::FindValue_(const I_Value& value, smart_ptr<const I_Set> selection,
                                       int32_t preference) {
  smart_ptr<I_Value> searched = ConvertValueToFieldType(value);
  if (searched->get_IsNull())
    return get_Nullable() ? FindNullsEx(std::move(selection), preference, nullptr) : nullptr;
  if (IndexServes(SearchIndex(), searched.get(), "FindValue", preference, false, false)) {
    const uint32_t physical = get_TablePhysicalRecordCount();
    smart_ptr<I_Set> found = WithIndexRetry([&](I_Index* index) {
      if (smart_ptr<I_Set> few; FewOfKey(index, *searched, physical, few)) return few;
      return smart_ptr<I_Set>(index->FindValue(*searched, physical));
    });
    // A look-up of the whole table, the usual one, has nothing to intersect.
    if (!selection) return NullIfEmpty(std::move(found));
    return Restrict(std::move(found), std::move(selection));
  }
  return SearchByFormula(std::move(selection), std::make_shared<Predicate_Field_Equal_Value>(searched), false,
                         nullptr);
}

bool Field_Imp::FewOfKey(I_Index* index, const I_Value& key, uint32_t physical, smart_ptr<I_Set>& few) {
  // Below a thirty-second of the table a key's ids are listed: bits for
  // every record of a big table cost more than the few ids of a key.
  constexpr uint32_t kShare = 32;
  constexpr uint32_t kSmallestTable = 1024;
  Index_Imp* paged = AscendingLists(index);
  if (!paged || physical < kSmallestTable) return false;
  uint32_t const limit = physical / kShare;
  // The answer holds the list from the start: the one count it takes is
  // the look-up's only change of the list's count besides its reader's.
  ArraySet* const listed = TakeSpareIds();
  few = smart_ptr<I_Set>(listed);
  paged->FindInto(key, *listed, 0xFFFFFFFFu, limit);
  // A list grown past the room a set keeps inside itself is not kept: its
  // block would stay for as long as the field lives.
  if (listed->get_MaxCount() > kKeptIdsRoom) mSpareIds = nullptr;
  // The limit is above the search's own few: no id means no such key.
  bool const listedAll = listed->get_Count() < limit;
  // Ids past the table's records, if any, are the list's last ones.
  uint32_t kept = listedAll ? listed->get_Count() : 0;
  while (kept != 0 && (*listed)(kept) > physical) --kept;
  if (kept == 0) {
    few = nullptr;
    return listedAll;
  }
  if (kept != listed->get_Count()) listed->Resize(kept);
  return true;
}

ArraySet* Field_Imp::TakeSpareIds() {
  if (mSpareIds && mSpareIds->get_RefsCount() == 1 && mSpareIds->get_MaxCount() <= kKeptIdsRoom) {
    // Whoever held the list last let it go, maybe on another thread: the
    // count's acquire load puts its writes before the refill.
    return mSpareIds.get();
  }
  mSpareIds = smart_ptr<ArraySet>(new ArraySet(1));
  return mSpareIds.get();
}

smart_ptr<I_Set> Field_Imp::FindNotValue(const I_Value& value, smart_ptr<const I_Set> selection,
                                         int32_t preference) {
  StGlobalEngineLock lock;
  smart_ptr<I_Value> searched = ConvertValueToFieldType(value);
  if (searched->get_IsNull()) return FindNotNullsEx(std::move(selection), preference, nullptr);
  // Every other value is found by walking the keys, which a hash index
  // cannot do.
  I_Index* const own = SearchIndex();
  if (!(own && own->get_IsHashed()) &&
      IndexServes(own, searched.get(), "FindNotValue", preference, false, false)) {
    const uint32_t physical = get_TablePhysicalRecordCount();
    smart_ptr<I_Set> found = WithIndexRetry(
        [&](I_Index* index) { return smart_ptr<I_Set>(index->FindNotValue(*searched, physical)); });
    // The index knows nothing of deleted records.
    if (found && !selection) return Restrict(found, SelectAllTableRecords());
    return Restrict(found, selection);
  }
  return SearchByFormula(std::move(selection), std::make_shared<Predicate_Field_Not_Equal_Value>(searched),
                         false, nullptr);
}

smart_ptr<I_Set> Field_Imp::FindValueAsArraySet(const I_Value& value, smart_ptr<const I_Set> selection,
                                                uint32_t count, int32_t preference) {
  StGlobalEngineLock lock;
  uint32_t const wanted = count == 0 ? 0xFFFFFFFFu : count;
  if (!selection) {
    // A key's first records are read from its list, instead of marking a
    // set as large as the table and taking its first members.
    smart_ptr<I_Value> searched = ConvertValueToFieldType(value);
    I_Index* index = searched->get_IsNull() ? nullptr : SearchIndex();
    if (AscendingLists(index) && IndexServes(index, searched.get(), "FindValue", preference, false, false)) {
      uint32_t const physical = get_TablePhysicalRecordCount();
      return WithIndexRetry([&](I_Index* current) {
        Index_Imp* paged = AscendingLists(current);
        if (!paged)
          return LowestAsArraySet(smart_ptr<I_Set>(current->FindValue(*searched, physical)), wanted);
        smart_ptr<ArraySet> first = paged->FindAsArraySet(*searched, wanted);
        if (!first) return smart_ptr<I_Set>();
        // Ids past the table's records, if any, are the list's last ones.
        uint32_t kept = first->get_Count();
        while (kept != 0 && (*first)(kept) > physical) --kept;
        if (kept == 0) return smart_ptr<I_Set>();
        if (kept != first->get_Count()) first->Resize(kept);
        return smart_ptr<I_Set>(first.get());
      });
    }
  }
  return LowestAsArraySet(FindValue_(value, std::move(selection), preference), wanted);
}

bool Field_Imp::FindValueIds(const I_Value& value, ArraySet& ids, FieldValueProbe* probe) {
  StGlobalEngineLock lock;
  smart_ptr<I_Value> searched = ConvertValueToFieldType(value);
  if (searched->get_IsNull()) return false;
  if (probe && probe->mIndex) {
    try {
      probe->mIndex->FindInto(*searched, ids, probe->mPhysical);
      return true;
    } catch (xException const&) {
      // The search below finds the index again and rebuilds it if need be.
      probe->mIndex = nullptr;
    }
  }
  // The same rules as the whole-table branch of FindValueAsArraySet.
  I_Index* index = SearchIndex();
  Index_Imp* const lists = AscendingLists(index);
  if (!lists || !IndexServes(index, searched.get(), "FindValue", 0, false, false)) return false;
  uint32_t const physical = get_TablePhysicalRecordCount();
  bool retry = false;
  return WithIndexRetry([&](I_Index* current) {
    // A retry after a rebuild meets another index.
    Index_Imp* paged = !retry && current == index ? lists : AscendingLists(current);
    retry = true;
    if (!paged) return false;
    paged->FindInto(*searched, ids, physical);
    if (probe) *probe = FieldValueProbe{paged, physical};
    return true;
  });
}

uint32_t Field_Imp::FindSingleValue(const I_Value& value, smart_ptr<const I_Set> selection,
                                    int32_t preference) {
  StGlobalEngineLock lock;
  if (TooLongForField(value)) return 0;
  if (!selection) {
    // The whole table's branch of FindValueAsArraySet, the key's lowest id
    // read into the field's spare list: a look-up by key makes no set.
    smart_ptr<I_Value> searched = ConvertValueToFieldType(value);
    I_Index* index = searched->get_IsNull() ? nullptr : SearchIndex();
    if (AscendingLists(index) && IndexServes(index, searched.get(), "FindValue", preference, false, false)) {
      uint32_t const physical = get_TablePhysicalRecordCount();
      return WithIndexRetry([&](I_Index* current) -> uint32_t {
        Index_Imp* paged = AscendingLists(current);
        if (!paged) {
          smart_ptr<I_Set> lowest =
              LowestAsArraySet(smart_ptr<I_Set>(current->FindValue(*searched, physical)), 1);
          return lowest ? (*lowest)(1) : 0;
        }
        // Ids past the table's records, if any, are the list's last ones:
        // passing over them leaves none to take.
        ArraySet& ids = *TakeSpareIds();
        paged->FindInto(*searched, ids, physical, 1);
        return ids.get_IsEmpty() ? 0 : ids(1);
      });
    }
  }
  smart_ptr<I_Set> found = FindValueAsArraySet(value, std::move(selection), 1, preference);
  return found && !found->get_IsEmpty() ? (*found)(1) : 0;
}

bool Field_Imp::ValueExists(const I_Value& value, smart_ptr<const I_Set> selection, uint32_t* count,
                            int32_t preference) {
  StGlobalEngineLock lock;
  if (count) *count = 0;
  if (TooLongForField(value)) return false;
  smart_ptr<I_Value> searched = ConvertValueToFieldType(value);
  if (searched->get_IsNull()) {
    if (!get_Nullable()) return false;
    smart_ptr<I_Set> nulls = FindNullsEx(std::move(selection), preference, nullptr);
    if (count) *count = nulls ? nulls->get_Count() : 0;
    return nulls != nullptr;
  }
  if (!selection && IndexServes(SearchIndex(), searched.get(), "ValueExists", preference, false, false))
    return WithIndexRetry([&](I_Index* index) { return index->ValueExists(*searched, count); });
  ValueExistsCount formula(std::make_shared<Predicate_Field_Equal_Value>(searched), count != nullptr);
  if (!WalkWithFormula(std::move(selection), formula, nullptr)) return false;
  if (count) *count = formula.get_Count();
  return formula.get_Count() != 0;
}

// ---- ranges

smart_ptr<I_Set> Field_Imp::FindRange(const Range& range, smart_ptr<const I_Set> selection,
                                      int32_t preference) {
  StGlobalEngineLock lock;
  smart_ptr<Range> converted = ConvertRangeToFieldType(range);
  if (IndexServesRange(SearchIndex(), *converted, "FindRange", preference)) {
    const uint32_t physical = get_TablePhysicalRecordCount();
    smart_ptr<I_Set> found = WithIndexRetry(
        [&](I_Index* index) { return smart_ptr<I_Set>(index->FindRange(*converted, physical)); });
    return Restrict(found, selection);
  }
  return SearchByFormula(std::move(selection), MakeRangePredicate(*converted), false, nullptr);
}

smart_ptr<I_Set> Field_Imp::FindRangeAsArraySet(const Range& range, smart_ptr<const I_Set> selection,
                                                int32_t preference) {
  StGlobalEngineLock lock;
  smart_ptr<Range> converted = ConvertRangeToFieldType(range);
  if (IndexServesRange(SearchIndex(), *converted, "FindRangeAsArraySet", preference)) {
    const uint32_t physical = get_TablePhysicalRecordCount();
    smart_ptr<I_Set> found = WithIndexRetry(
        [&](I_Index* index) { return smart_ptr<I_Set>(index->FindRangeAsArraySet(*converted, physical)); });
    return Restrict(found, selection);
  }
  constexpr uint32_t kFirstCapacity = 10;
  SearchByFormulaArraySet formula(smart_ptr<ArraySet>(new ArraySet(kFirstCapacity)),
                                  MakeRangePredicate(*converted));
  if (!WalkWithFormula(std::move(selection), formula, nullptr)) return nullptr;
  smart_ptr<ArraySet> const& found = formula.get_Found();
  return found->get_IsEmpty() ? nullptr : smart_ptr<I_Set>(found.get());
}

bool Field_Imp::FindRangeInSortOrder(const Range& range, bool ascending, smart_ptr<I_Set>& found) {
  StGlobalEngineLock lock;
  // The sort of this field reads the same index, so its keys order alike;
  // keys that keep only a text's first units do not, and the sort itself
  // compares such texts whole.
  if (get_Type() == kTypeText || TextKeysMayBeCut(*mValue)) return false;
  // A whole number's keys are never cut, and the failing cast to a text
  // index costs more than the rest of the check.
  VALUE_CATEGORY const category = mValue->get_Category();
  if (category != VALUE_CATEGORY::Integer && category != VALUE_CATEGORY::UInteger)
    if (auto const* strings = dynamic_cast<Index_String const*>(SearchIndex());
        strings && strings->EncodedKeysMayBeCut(MaxChars()))
      return false;
  smart_ptr<Range> converted = ConvertRangeToFieldType(range);
  if (!IndexServesRange(SearchIndex(), *converted, "FindRange", 0)) return false;
  const uint32_t physical = get_TablePhysicalRecordCount();
  smart_ptr<ArraySet> listed;
  if (!WithIndexRetry([&](I_Index* index) {
        return index->FindRangeInKeyOrder(*converted, physical, !ascending, listed);
      }))
    return false;
  found = listed ? smart_ptr<I_Set>(listed.get()) : nullptr;
  return true;
}

// ---- lists of values and ranges

smart_ptr<I_Set> Field_Imp::FindValues(SearchValueList& values, smart_ptr<const I_Set> selection,
                                       int32_t preference) {
  RangeList noRanges;
  return FindValuesAndRanges(values, noRanges, std::move(selection), preference);
}

smart_ptr<I_Set> Field_Imp::FindRanges(RangeList& ranges, smart_ptr<const I_Set> selection,
                                       int32_t preference) {
  SearchValueList noValues;
  return FindValuesAndRanges(noValues, ranges, std::move(selection), preference);
}

bool Field_Imp::AnyKeyTooShort(SearchValueList const& values, RangeList const& ranges) const {
  // The list is one index search: every text in it must fit a key, as each
  // would have to when searched alone, and a range open below is one with
  // no searched value.
  if (values.empty() && ranges.empty()) return false;
  bool const outgrow = TextsOutgrowKeys();
  auto const tooLong = [&](const I_Value* value) {
    return (outgrow && TextTooLong(value)) || EncodedKeyMisleads(value);
  };
  for (auto const& value : values)
    if (tooLong(value.get())) return true;
  for (auto const& range : ranges) {
    if (tooLong(range->get_LeftValue().get())) return true;
    if (const I_Value* right = range->get_RightValue().get(); right && tooLong(right)) return true;
  }
  return false;
}

smart_ptr<I_Set> Field_Imp::FindValuesAndRanges(SearchValueList& values, RangeList& ranges,
                                                smart_ptr<const I_Set> selection, int32_t preference) {
  StGlobalEngineLock lock;
  bool holdsNull = false;
  for (auto& value : values) {
    value = ConvertValueToFieldType(*value);
    holdsNull = holdsNull || value->get_IsNull();
  }
  for (auto& range : ranges) range = ConvertRangeToFieldType(*range);
  const char* operation = ranges.empty()   ? "FindValues"
                          : values.empty() ? "FindRanges"
                                           : "FindValuesAndRanges";
  const I_Value* first = !values.empty() ? values.front().get() : nullptr;
  if (!(holdsNull && !get_Nullable()) && !AnyKeyTooShort(values, ranges) &&
      IndexServes(SearchIndex(), first, operation, preference, true, false)) {
    const uint32_t physical = get_TablePhysicalRecordCount();
    smart_ptr<I_Set> found = WithIndexRetry([&](I_Index* index) {
      if (ranges.empty()) return smart_ptr<I_Set>(index->FindValues(values, physical));
      if (values.empty()) return smart_ptr<I_Set>(index->FindRanges(ranges, physical));
      return smart_ptr<I_Set>(index->FindValuesAndRanges(values, ranges, physical));
    });
    return Restrict(found, selection);
  }
  FieldPredicatePtr predicate;
  if (ranges.empty())
    predicate = std::make_shared<Predicate_Field_Equal_Values>(values);
  else if (values.empty())
    predicate = std::make_shared<Predicate_Field_Ranges>(ranges);
  else
    predicate = std::make_shared<Predicate_Field_ValuesAndRanges>(values, ranges);
  return SearchByFormula(std::move(selection), std::move(predicate), false, nullptr);
}

// ---- patterns

bool Field_Imp::KeysAreRecordTexts() const {
  // Values other than texts have no collator.
  return TextCollatorOf(get_CurrentValue()) == nullptr;
}

smart_ptr<I_Set> Field_Imp::MatchEachRecord(smart_ptr<I_Set> found, FieldPredicatePtr predicate) {
  if (!found) return nullptr;
  tqr::SearchByFormula matched(std::move(predicate),
                               smart_ptr<I_Set>(new BitSet(get_TablePhysicalRecordCount())), false);
  UseFormula walk(smart_ptr<I_Field>(static_cast<I_FieldEx*>(this)), matched, std::move(found), 0,
                  NewScanValue(), String(u"UseFormula"));
  walk.Run();
  return matched.get_Found();
}

namespace {

// A pattern that is a prefix followed by one '%' and nothing else. An
// escaped '%' or '_' is a character of the text, never a wildcard, so a
// pattern that uses the escape unit is left to the LIKE search itself.
bool IsPrefixPattern(String const& pattern, char16_t escape) {
  const int length = pattern.length();
  if (length < 2 || pattern.charAt(length - 1) != u'%') return false;
  for (int i = 0; i < length - 1; ++i) {
    const char16_t unit = pattern.charAt(i);
    if (unit == u'%' || unit == u'_' || (escape != 0 && unit == escape)) return false;
  }
  return true;
}

}  // namespace

smart_ptr<I_Set> Field_Imp::FindLike(const I_Value& pattern, char16_t escape,
                                     smart_ptr<const I_Set> selection, int32_t preference) {
  StGlobalEngineLock lock;
  return FindLike_(pattern.get_String(-1), escape, std::move(selection), preference, false);
}

smart_ptr<I_Set> Field_Imp::FindILike(const I_Value& pattern, char16_t escape,
                                      smart_ptr<const I_Set> selection, int32_t preference) {
  StGlobalEngineLock lock;
  return FindLike_(pattern.get_String(-1), escape, std::move(selection), preference, true);
}

namespace {

// "%word%": one run of letters and digits between two '%'.
bool IsOneWordPattern(String const& pattern) {
  const int length = pattern.length();
  if (length < 3 || pattern.charAt(0) != u'%' || pattern.charAt(length - 1) != u'%') return false;
  for (int i = 1; i < length - 1; ++i) {
    const char16_t unit = pattern.charAt(i);
    const bool letter = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || unit > 0x7F;
    if (!letter && !(unit >= u'0' && unit <= u'9')) return false;
  }
  return true;
}

}  // namespace

smart_ptr<I_Set> Field_Imp::FindLike_(String const& pattern, char16_t escape,
                                      smart_ptr<const I_Set> selection, int32_t preference,
                                      bool caseInsensitive) {
  const bool byWords = HasFlags(kFieldFlagIndexByWords);
  const bool hashed = HasFlags(kFieldFlagIndexHashed);
  if (!caseInsensitive && !byWords && !hashed && IsPrefixPattern(pattern, escape) &&
      QueryInterface(kIID_FldString)) {
    String head(pattern.c_str(), pattern.length() - 1);
    // The field's value would cut a longer prefix to its length, which
    // its own texts then begin with.
    if (static_cast<uint32_t>(head.length()) > MaxChars()) return nullptr;
    smart_ptr<I_Value> prefix = mValue->Clone(false);
    prefix->put_String(head);
    return FindLikePrefix(*prefix, pattern, escape, std::move(selection), preference);
  }
  I_Index* index = hashed || preference != 0 ? nullptr : SearchIndex();
  bool useIndex = false;
  if (index) {
    if (byWords) {
      useIndex = IsOneWordPattern(pattern) &&
                 index->get_WordCount(String(pattern.c_str() + 1, pattern.length() - 2)) == 1;
    } else {
      useIndex = mValue->get_MaxChars() < kLongStringChars && KeysAreRecordTexts();
    }
  }
  auto predicate =
      std::make_shared<Predicate_Field_Like_Units>(mValue->Clone(false), pattern, escape, caseInsensitive);
  if (useIndex) {
    const uint32_t physical = get_TablePhysicalRecordCount();
    smart_ptr<I_Set> found = WithIndexRetry([&](I_Index* each) {
      return smart_ptr<I_Set>(each->FindLike(pattern, escape, caseInsensitive, physical));
    });
    // A by-words key is one word of its records' texts, and the words compare
    // by the collation: each record the keys gave is matched by its own text.
    return MatchEachRecord(Restrict(found, selection), std::move(predicate));
  }
  return SearchByFormula(std::move(selection), std::move(predicate), false, nullptr);
}

smart_ptr<I_Set> Field_Imp::FindLikePrefix(const I_Value& prefix, String const& pattern, char16_t escape,
                                           smart_ptr<const I_Set> selection, int32_t preference) {
  return FindText(kText_StartsWith, prefix, std::move(selection), preference,
                  std::make_shared<Predicate_Field_Like_Units>(mValue->Clone(false), pattern, escape, false));
}

smart_ptr<I_Set> Field_Imp::FindRegEx(const I_Value& pattern, smart_ptr<const I_Set> selection,
                                      int32_t preference) {
  StGlobalEngineLock lock;
  String text = pattern.get_String(-1);
  // Refused before either path, so that a pattern that does not compile
  // gives the same error whether or not an index answers.
  auto predicate = std::make_shared<Predicate_Field_RegEx_Text>(mValue->Clone(false), pattern);
  if (KeysAreRecordTexts() && IndexServes(SearchIndex(), &pattern, "FindRegEx", preference, false, true)) {
    const uint32_t physical = get_TablePhysicalRecordCount();
    // A runaway pattern is the user's, no fault of the index: it reaches the
    // caller at once rather than after reindexing.
    std::exception_ptr refused;
    smart_ptr<I_Set> found = WithIndexRetry([&](I_Index* index) {
      try {
        return smart_ptr<I_Set>(index->FindRegEx(text, physical));
      } catch (xFeatureError const& error) {
        if (error.get_ErrorCode() != static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED)) throw;
        refused = std::current_exception();
        return smart_ptr<I_Set>();
      }
    });
    if (refused) std::rethrow_exception(refused);
    return Restrict(found, selection);
  }
  return SearchByFormula(std::move(selection), std::move(predicate), false, nullptr);
}

// ---- text searches

smart_ptr<I_Set> Field_Imp::FindText(ETextSearch kind, const I_Value& text, smart_ptr<const I_Set> selection,
                                     int32_t preference, std::shared_ptr<Predicate_FieldEx const> matchedBy) {
  constexpr uint32_t kTextType = 24;
  if (mValue->get_Type() != kTextType && TooLongForField(text)) return nullptr;
  static const char* const kNames[] = {"FindStartsWith", "FindEndsWith", "FindContains"};
  const String searched = text.get_String(-1);
  // The prefix search walks the keys by the collation; the others match
  // each key's text, which only texts compared by units allow.
  bool const keysAreTexts = KeysAreRecordTexts();
  if ((kind == kText_StartsWith || keysAreTexts) &&
      IndexServes(SearchIndex(), &text, kNames[kind], preference, true, false)) {
    const uint32_t physical = get_TablePhysicalRecordCount();
    smart_ptr<I_Set> found = WithIndexRetry([&](I_Index* index) {
      switch (kind) {
        case kText_StartsWith:
          return smart_ptr<I_Set>(index->FindStartsWith(searched, physical));
        case kText_EndsWith:
          return smart_ptr<I_Set>(index->FindEndsWith(searched, physical));
        case kText_Contains:
          break;
      }
      return smart_ptr<I_Set>(index->FindContains(searched, physical));
    });
    mStatistics.Increment(kFieldCounter_IndexedStringSearch);
    found = Restrict(found, selection);
    if (keysAreTexts) return found;
    // Under a collation the walk gives every record whose key may start with
    // the prefix, and one key stands for texts of other units ('abc' for 'ab'
    // + U+00AD + 'c'), which the prefix test cuts elsewhere: each record is
    // tested by its own text, as the scan tests it.
    return MatchEachRecord(std::move(found),
                           matchedBy ? matchedBy : std::make_shared<Predicate_Field_StartsWith_Value>(text));
  }
  if (matchedBy) return SearchByFormula(std::move(selection), std::move(matchedBy), false, nullptr);
  FieldPredicatePtr predicate;
  switch (kind) {
    case kText_StartsWith:
      predicate = std::make_shared<Predicate_Field_StartsWith_Value>(text);
      break;
    case kText_EndsWith:
      predicate = std::make_shared<Predicate_Field_EndsWith_Value>(text);
      break;
    case kText_Contains:
      predicate = std::make_shared<Predicate_Field_Contains_Value>(text);
      break;
  }
  return SearchByFormula(std::move(selection), std::move(predicate), false, nullptr);
}

String Field_Imp::SplitToWords_(const String& text) {
  if (!mStorage || !mStorage->get_Index(false)) return String();
  // Words are the runs between blanks, joined by one blank.
  String words;
  bool inWord = false;
  for (char16_t unit : text.view()) {
    const bool blank = unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
    if (!blank) {
      if (!inWord && !words.isEmpty()) words += u' ';
      words += unit;
    }
    inWord = !blank;
  }
  return words;
}

// ---- distinct values

smart_ptr<I_Set> Field_Imp::FindDistinct(smart_ptr<const I_Set> selection) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> scope = ScopeOf(selection);
  if (!scope) return nullptr;
  // The records in value order (NULLs first), ties in record order.
  std::vector<std::pair<smart_ptr<I_Value>, ID_TYPE>> rows;
  smart_ptr<I_SetIterator> records = scope->MakeNewIterator();
  for (ID_TYPE record = records ? records->FirstItem() : 0; record != 0; record = records->NextItem()) {
    smart_ptr<I_Value> item = mValue->Clone(false);
    ReadValueInto(record, *item);
    rows.emplace_back(item, record);
  }
  auto order = [](I_Value const& a, I_Value const& b) {
    if (a.get_IsNull() || b.get_IsNull())
      return a.get_IsNull() && !b.get_IsNull() ? -1 : (a.get_IsNull() == b.get_IsNull() ? 0 : 1);
    return a.Compare(b);
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](auto const& a, auto const& b) { return order(*a.first, *b.first) < 0; });
  smart_ptr<I_Set> found(new BitSet(get_TablePhysicalRecordCount()));
  for (size_t i = 0; i < rows.size(); ++i)
    if (i == 0 || order(*rows[i - 1].first, *rows[i].first) != 0) found->Append(rows[i].second);
  return NullIfEmpty(found);
}

// ---- NULL searches

smart_ptr<I_Set> Field_Imp::FindNulls(smart_ptr<const I_Set> selection, int32_t preference) {
  StGlobalEngineLock lock;
  return FindNullsEx(std::move(selection), preference, nullptr);
}

smart_ptr<I_Set> Field_Imp::FindNotNulls(smart_ptr<const I_Set> selection, int32_t preference) {
  StGlobalEngineLock lock;
  return FindNotNullsEx(std::move(selection), preference, nullptr);
}

smart_ptr<I_Set> Field_Imp::InvertSelection(smart_ptr<const I_Set> selection) {
  StGlobalEngineLock lock;
  return InvertSelectionEx(std::move(selection), nullptr);
}

smart_ptr<I_Set> Field_Imp::FindNullsEx(smart_ptr<const I_Set> selection, int32_t preference, Node_Explain*) {
  mStatistics.Increment(kFieldCounter_NullSearch);
  if (HasFlags(kFieldFlagMethod)) {
    if (HasFlags(kFieldFlagIndexed) && preference != 1) {
      const uint32_t physical = get_TablePhysicalRecordCount();
      const Range everything;
      smart_ptr<I_Set> valued = WithIndexRetry(
          [&](I_Index* index) { return smart_ptr<I_Set>(index->FindRange(everything, physical)); });
      smart_ptr<I_Set> all = SelectAllTableRecords();
      if (!all) return nullptr;
      if (valued) all->DifferenceInPlace(valued);
      // The index covers the whole table; the caller asked about the selection.
      return Restrict(all, selection);
    }
    return SearchByFormula(std::move(selection), std::make_shared<Predicate_Field_Equal_Value>(NullOfType()),
                           false, nullptr);
  }
  smart_ptr<BitSet> nulls = mStorageMaster ? mStorageMaster->get_NullRecords() : nullptr;
  if (!nulls) return nullptr;
  smart_ptr<I_Set> found(nulls.get());
  smart_ptr<I_Set> scope = ScopeOf(selection);
  if (!scope) return nullptr;
  found->IntersectionInPlace(scope);
  return NullIfEmpty(found);
}

smart_ptr<I_Set> Field_Imp::FindNotNullsEx(smart_ptr<const I_Set> selection, int32_t preference,
                                           Node_Explain* explain) {
  smart_ptr<I_Set> nulls = FindNullsEx(selection, preference, explain);
  mStatistics.Increment(kFieldCounter_NullSearch);
  smart_ptr<I_Set> scope = ScopeOf(selection);
  if (!scope) return nullptr;
  if (nulls) scope->DifferenceInPlace(nulls);
  return NullIfEmpty(scope);
}

smart_ptr<I_Set> Field_Imp::InvertSelectionEx(smart_ptr<const I_Set> selection, Node_Explain* explain) {
  smart_ptr<I_Set> outside = SelectAllTableRecords();
  if (!outside) return nullptr;
  if (selection) outside->DifferenceInPlace(selection);
  if (outside->get_IsEmpty()) return nullptr;
  return FindNotNullsEx(outside, 0, explain);
}

}  // namespace tqr
