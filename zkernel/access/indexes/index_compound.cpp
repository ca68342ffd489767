#include "zkernel/access/indexes/index_compound.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "zkernel/access/indexes/index_not_unique.h"
#include "zkernel/access/indexes/index_unique.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/compound/value_compound.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {

namespace {

constexpr uint32_t kCompoundPageBytes = Index_Page_imp::kPageBytes;

}  // namespace

// ---------------------------------------------------------------- index

Index_Compound::Index_Compound(I_Value const* value, std::vector<I_Field*> fields, smart_ptr<I_File> file,
                               int32_t id, String const& name, uint32_t option, bool unique)
    : Index_String(value, nullptr, std::move(file), id, name, option, unique) {
  put_CompoundFields(std::move(fields));
  if (!value || value->QueryInterface(kIID_I_ValueCompound) == nullptr) throw xIndexError(ERR_INDEX_ERROR);
}

smart_ptr<I_Value> Index_Compound::NewWholeValue() const {
  for (uint32_t n = 1; n <= get_FieldCount(); ++n) {
    I_Field* field = get_Field(n);
    // A calculated field's column may hold no values to compare.
    if (!field || field->get_IsMethod() || !field->QueryInterface(kIID_FieldEx)) return nullptr;
  }
  return get_Value()->Clone(false);
}

bool Index_Compound::ReadWholeValue(uint32_t recID, I_Value& value) {
  auto* parts = static_cast<I_ValueCompound*>(value.QueryInterface(kIID_I_ValueCompound));
  if (!parts) return false;
  bool any = false;
  for (uint32_t n = 1; n <= get_FieldCount(); ++n) {
    I_Field* field = get_Field(n);
    auto* column = field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
    smart_ptr<I_Value> part = parts->get_SubValue(static_cast<uint16_t>(n));
    if (!column || !part || field->get_IsMethod()) return false;
    part->put_IsNull(true);
    column->ReadValueInto(recID, *part);
    any = any || !part->get_IsNull();
  }
  return any;
}

smart_ptr<Index_Page_imp> Index_Compound::MakeIndexPage() {
  return smart_ptr<Index_Page_imp>(new Index_Compound_Page(this));
}

bool Index_Compound::LeadingBounds(I_Value const& value, RangeBounds& bounds) {
  if (get_DataPageCount() == 0) return false;
  auto const* compound = static_cast<I_ValueCompound const*>(value.QueryInterface(kIID_I_ValueCompound));
  if (!compound) throw xIndexError(ERR_INDEX_ERROR);
  uint32_t leading = 0;
  while (leading < compound->get_SubValueCount()) {
    smart_ptr<const I_Value> part = compound->get_SubValue(static_cast<uint16_t>(leading + 1));
    if (!part || part->get_IsNull()) break;
    ++leading;
  }
  auto* page = static_cast<Index_Compound_Page*>(get_KindPage());
  bounds = RangeBounds();
  bounds.mComparedLength = leading;
  if (leading == 0) {
    // No leading part: every key.
    bounds.mLeft = PagePosition();
    bounds.mRight = PagePosition::Past();
  } else {
    bounds.mLeft = page->PrefixLeft(value, leading);
    bounds.mRight = page->PrefixRight(value, leading);
  }
  if (bounds.mLeft.mKind == PagePosition::kPast || bounds.mRight.mKind == PagePosition::kBefore) return false;
  page->FillBounds(bounds);
  bounds.mEstimate = std::min(bounds.mEstimate, get_RecordCount());
  return bounds.mEstimate != 0;
}

smart_ptr<ArraySet> Index_Compound::FindByLeadingValues(I_Value const& value,
                                                        std::vector<smart_ptr<I_Value>>* keys) {
  RangeBounds bounds;
  if (!LeadingBounds(value, bounds)) return nullptr;
  get_Statistics().IncrementUnshared(Index_Statistics::kRangeSearches);
  smart_ptr<ArraySet> found(new ArraySet(bounds.mEstimate));
  RecIDSink sink{found.get()};
  static_cast<Index_Compound_Page*>(get_KindPage())->CollectRangeWithKeys(sink, bounds, keys);
  return found->get_IsEmpty() ? nullptr : found;
}

smart_ptr<ArraySet> Index_Compound::RemoveByLeadingValues(I_Value const& value) {
  RangeBounds bounds;
  if (!LeadingBounds(value, bounds)) return nullptr;
  smart_ptr<ArraySet> found(new ArraySet(bounds.mEstimate));
  RecIDSink sink{found.get()};
  static_cast<Index_Compound_Page*>(get_KindPage())->CollectRangeWithKeys(sink, bounds, nullptr);
  if (found->get_IsEmpty()) return nullptr;
  RemoveBetween(bounds.mLeft, bounds.mRight);
  return found;
}

void Index_Compound::RemoveBetween(PagePosition const& first, PagePosition const& last) {
  ChangePages(
      [&] { RemoveEntriesBetween(*this, *static_cast<Index_Compound_Page*>(get_KindPage()), first, last); });
}

// ---------------------------------------------------------------- page

uint32_t Index_Compound_Page::KeyImageSize(char const* key, char const* end) const {
  if (end - key < 2) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  auto const* bytes = reinterpret_cast<uint8_t const*>(key);
  uint32_t const size = 2u + (uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8);
  if (size > static_cast<uint64_t>(end - key)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  return size;
}

bool Index_Compound_Page::CollectRangeWithKeys(RecIDSink& sink, RangeBounds const& bounds,
                                               std::vector<smart_ptr<I_Value>>* keys) {
  WalkRange(
      bounds, [this] { return get_V(); },
      [&](uint32_t from, uint32_t to) {
        uint32_t slot = from < to ? ListOffset(from) : 0;
        for (uint32_t entry = from; entry < to; ++entry) {
          uint32_t const count = CountAt(entry);
          if (keys) {
            smart_ptr<I_Value> key = mIndex->get_Value()->Clone(false);
            ReadKey(entry, *key);
            keys->push_back(key);
          }
          for (uint32_t n = 0; n < count; ++n)
            if (!sink.Take(SlotAt(slot + n))) return false;
          slot += count;
        }
        return true;
      });
  return true;
}

uint32_t Index_Compound_Page::DropEntries(uint32_t from, uint32_t to) {
  uint32_t const values = get_V();
  uint32_t const recIDs = get_R();
  if (from > to || to >= values) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  uint32_t const offset = ListOffset(from);
  uint32_t const end = to + 1 < values ? ListOffset(to + 1) : recIDs;
  uint32_t const slots = end - offset;
  uint32_t const entriesEnd = get_EntriesSize();
  char* const start = EntryAt(from);
  char* const after = to + 1 < values ? EntryAt(to + 1) : mData + 4 + entriesEnd;
  auto const removed = static_cast<uint32_t>(after - start);
  // Entries after the range move down over it, the lists after it move up
  // towards the page end; the freed bytes are zeroed.
  std::memmove(start, after, static_cast<size_t>(mData + 4 + entriesEnd - after));
  std::memset(mData + 4 + entriesEnd - removed, 0, removed);
  if (slots != 0) {
    char* const low = mData + kCompoundPageBytes - 4 * static_cast<size_t>(recIDs);
    std::memmove(low + 4 * static_cast<size_t>(slots), low, 4 * static_cast<size_t>(recIDs - end));
    std::memset(low, 0, 4 * static_cast<size_t>(slots));
  }
  put_VR(values - (to - from + 1), recIDs - slots);
  RebuildOffsets();
  SetDirty();
  return removed;
}

// ---------------------------------------------------------------- making

smart_ptr<Index_Imp> CreateCompoundIndexOfKind(I_Value const* value, std::vector<I_Field*> const& fields,
                                               smart_ptr<I_File> file, String const& name, bool unique,
                                               int32_t id) {
  auto const* compound =
      value ? static_cast<I_ValueCompound const*>(value->QueryInterface(kIID_I_ValueCompound)) : nullptr;
  if (!compound) return nullptr;
  if (compound->get_IsVariableLength())
    return smart_ptr<Index_Imp>(new Index_Compound(value, fields, std::move(file), id, name, 0, unique));
  smart_ptr<Index_Imp> index =
      unique ? smart_ptr<Index_Imp>(new Index_Unique(value, nullptr, std::move(file), id, name, 0))
             : smart_ptr<Index_Imp>(new Index_NotUnique(value, nullptr, std::move(file), id, name, 0));
  index->put_CompoundFields(fields);
  return index;
}

smart_ptr<Index_Imp> CreateCompoundIndex(std::vector<I_Field*> const& fields, smart_ptr<I_File> file,
                                         String const& name, bool unique, int32_t id) {
  smart_ptr<ValueArray> parts(new ValueArray(static_cast<uint32_t>(std::max<size_t>(fields.size(), 1))));
  for (I_Field* field : fields) {
    smart_ptr<I_Value> current = field ? field->get_Value() : nullptr;
    if (!current) throw xIndexError(ERR_INDEX_ERROR);
    parts->AddItem(current->Clone(false));
  }
  smart_ptr<I_Value> value(CreateValueCompound(parts));
  return CreateCompoundIndexOfKind(value.get(), fields, std::move(file), name, unique, id);
}

}  // namespace tqr
