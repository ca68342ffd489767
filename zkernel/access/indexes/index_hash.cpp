#include "zkernel/access/indexes/index_hash.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

#include "zkernel/access/indexes/index_hash_reader.h"
#include "zkernel/access/indexes/key_collation.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/i_set.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

namespace {

constexpr uint32_t Rot(uint32_t x, int r) {
  return (x << r) | (x >> (32 - r));
}

uint32_t Little32(uint8_t const* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

[[noreturn]] void Refuse(char16_t const* operation) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, operation);
}

smart_ptr<I_Value> NewHashKey() {
  return smart_ptr<I_Value>(internal::CreateValue(kTypeULong, 0, nullptr, nullptr));
}

}  // namespace

Index_Hash::Index_Hash(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id,
                       String const& name, uint32_t option, bool unique, RecordReader reader)
    : Index_NotUnique(NewHashKey().get(), field, std::move(file), id, name, option),
      mFieldValue(value ? value->Clone(true) : nullptr),
      mUnique(unique),
      mReader(reader ? std::move(reader) : MakeFieldRecordReader(field)),
      mHashKey(NewHashKey()) {
  if (!mFieldValue) throw xIndexError(ERR_INDEX_ERROR);
  mScratch = mFieldValue->Clone(false);
}

uint32_t Index_Hash::HashBytes(uint8_t const* k, size_t count) {
  uint32_t a, b, c;
  a = b = c = static_cast<uint32_t>(count) + 0x9E735650u;
  size_t n = count;
  while (n >= 12) {
    a += Little32(k);
    b += Little32(k + 4);
    c += Little32(k + 8);
    a -= c, a ^= Rot(c, 4), c += b;
    b -= a, b ^= Rot(a, 6), a += c;
    c -= b, c ^= Rot(b, 8), b += a;
    a -= c, a ^= Rot(c, 16), c += b;
    b -= a, b ^= Rot(a, 19), a += c;
    c -= b, c ^= Rot(b, 4), b += a;
    k += 12;
    n -= 12;
  }
  // The tail: bytes 0-3 into a, 4-7 into b, 8-10 into c from its second byte.
  for (size_t i = 0; i < n; ++i) {
    uint32_t const byte = k[i];
    if (i < 4)
      a += byte << (8 * i);
    else if (i < 8)
      b += byte << (8 * (i - 4));
    else
      c += byte << (8 * (i - 7));
  }
  c ^= b, c -= Rot(b, 14);
  a ^= c, a -= Rot(c, 11);
  b ^= a, b -= Rot(a, 25);
  c ^= b, c -= Rot(b, 16);
  a ^= c, a -= Rot(c, 4);
  b ^= a, b -= Rot(a, 14);
  c ^= b, c -= Rot(b, 24);
  return c;
}

std::vector<uint8_t> Index_Hash::HashedForm(I_Value const& value) {
  std::vector<uint8_t> form;
  if (value.QueryInterface(kIID_I_ValueCompound) != nullptr) return form;
  auto const* bytes = reinterpret_cast<uint8_t const*>(value.begin());
  uint32_t const length = bytes ? value.get_ByteLength() : 0;
  switch (value.get_Category()) {
    case VALUE_CATEGORY::String:
      // UTF-16 code units, each low byte first.
      form.reserve(length);
      for (uint32_t i = 0; i + 1 < length; i += 2) {
        char16_t unit;
        std::memcpy(&unit, bytes + i, 2);
        form.push_back(static_cast<uint8_t>(unit & 0xFF));
        form.push_back(static_cast<uint8_t>(unit >> 8));
      }
      return form;
    case VALUE_CATEGORY::Binary:
    case VALUE_CATEGORY::Variant:
    case VALUE_CATEGORY::Array:
      form.assign(bytes, bytes + length);
      return form;
    default:
      // A number, date, time or money: its payload, low byte first.
      form.assign(bytes, bytes + length);
      if constexpr (std::endian::native == std::endian::big) {
        if (!form.empty()) value.SwapBytes(form.data());
      }
      return form;
  }
}

uint32_t Index_Hash::HashOf(I_Value const& value) {
  std::vector<uint8_t> const form = HashedForm(value);
  return HashBytes(form.data(), form.size());
}

I_Value const* Index_Hash::KeyOf(I_Value const& value) {
  if (value.get_Type() == mFieldValue->get_Type()) {
    mHashKey->put_ULong(HashInCollation(value));
  } else {
    // Hashes are made in the field's own type, as its records store it.
    smart_ptr<I_Value> same = mFieldValue->Clone(false);
    same->Assign(value);
    mHashKey->put_ULong(HashInCollation(*same));
  }
  return mHashKey.get();
}

uint32_t Index_Hash::HashInCollation(I_Value const& value) const {
  // Texts the field's collation finds equal must meet under one hash: they
  // are hashed by their sort key, whichever locale the value sought has.
  if (value.get_Category() != VALUE_CATEGORY::String || !KeyCollation::Of(mFieldValue.get()))
    return HashOf(value);
  I_Localizable const* locale = dynamic_cast<Value_string const&>(*mFieldValue).get_Localizable();
  I_Collator const* collator = locale ? locale->get_Collator() : nullptr;
  if (!collator) return HashOf(value);
  String const text = value.get_String(-1);
  std::vector<uint8_t> const key =
      CollationSortKey(*collator, text.getBuffer(), static_cast<int32_t>(text.length()));
  return HashBytes(key.data(), key.size());
}

uint64_t Index_Hash::get_ExpectedKeyRules() const {
  std::optional<KeyCollation> const collation = KeyCollation::Of(mFieldValue.get());
  if (!collation) return 0;
  KeyRulesHash hash;
  hash.Take(collation->RuleBytes());
  return hash.get_Rules();
}

bool Index_Hash::Confirms(uint32_t recID, I_Value const& value) {
  mScratch->put_IsNull(true);
  mReader(recID, *mScratch);
  if (mScratch->get_IsNull()) return false;
  if (value.get_Type() == mScratch->get_Type()) return mScratch->Compare(value) == 0;
  smart_ptr<I_Value> same = mFieldValue->Clone(false);
  same->Assign(value);
  return mScratch->Compare(*same) == 0;
}

void Index_Hash::Insert(I_Value const* value, uint32_t recID) {
  if (recID == 0) throw xIndexError(ERR_INDEX_ERROR);
  if (!value || value->get_IsNull()) {
    Index_Imp::Insert(value, recID);
    return;
  }
  if (mUnique && ValueExists(*value, nullptr)) ThrowIndexError(ERR_INDEX_UNIQUE_VIOLATION);
  Index_Imp::Insert(KeyOf(*value), recID);
}

void Index_Hash::Remove(I_Value const* value, uint32_t recID) {
  if (!value || value->get_IsNull()) {
    Index_Imp::Remove(value, recID);
    return;
  }
  Index_Imp::Remove(KeyOf(*value), recID);
}

void Index_Hash::InsertRecords(I_Value const* value, I_Set const* set) {
  if (!set || set->get_IsEmpty()) throw xIndexError(ERR_INDEX_ERROR);
  smart_ptr<I_SetIterator> items = set->MakeNewIterator();
  for (bool more = items->First(); more; more = items->Next()) Insert(value, **items);
}

void Index_Hash::InsertValues(I_Set const* set, uint32_t recID) {
  if (!set || set->get_IsEmpty()) return;
  smart_ptr<I_Value> key = mFieldValue->Clone(false);
  smart_ptr<I_SetIterator> items = set->MakeNewIterator();
  for (bool more = items->First(); more; more = items->Next()) {
    key->put_ULong(**items);
    Insert(key.get(), recID);
  }
}

void Index_Hash::BuildFromSortedMap(MapSet&) {
  Refuse(u"Using IndexIterator for hash-index");
}

smart_ptr<ArraySet> Index_Hash::FindAsArraySet(I_Value const& value, uint32_t limit) {
  if (value.get_IsNull() || limit == 0 || get_DataPageCount() == 0) return nullptr;
  I_Value const* key = KeyOf(value);
  get_Statistics().IncrementUnshared(Index_Statistics::kValueExists);
  uint32_t count = 0;
  if (!get_KindPage()->ValueExists(*key, &count) || count == 0) return nullptr;
  smart_ptr<ArraySet> candidates(new ArraySet(count));
  RecIDSink sink{candidates.get()};
  get_KindPage()->FindValue(*key, sink);
  get_Statistics().IncrementUnshared(Index_Statistics::kValueSearches);
  // Every candidate is confirmed before the limit counts, so that records
  // that only share the hash never take the place of matching ones.
  smart_ptr<ArraySet> found(new ArraySet(std::min(count, limit)));
  for (uint32_t n = 1; n <= candidates->get_Count() && found->get_Count() < limit; ++n) {
    uint32_t const recID = (*candidates)(n);
    if (Confirms(recID, value)) {
      found->Append(recID);
      if (mUnique) break;
    }
  }
  return found->get_IsEmpty() ? nullptr : found;
}

smart_ptr<BitSet> Index_Hash::FindAsBitSet(I_Value const& value, uint32_t maxRecID) {
  smart_ptr<ArraySet> found = FindAsArraySet(value, 0xFFFFFFFFu);
  if (!found) return nullptr;
  smart_ptr<BitSet> bits(new BitSet(maxRecID));
  for (uint32_t n = 1; n <= found->get_Count(); ++n)
    if ((*found)(n) <= maxRecID) bits->Append((*found)(n));
  return bits->get_IsEmpty() ? nullptr : bits;
}

bool Index_Hash::ValueExists(I_Value const& value, uint32_t* count) {
  smart_ptr<ArraySet> found = FindAsArraySet(value, 0xFFFFFFFFu);
  if (count) *count = found ? found->get_Count() : 0;
  return found != nullptr;
}

uint32_t Index_Hash::FindFirstRecID(I_Value const& value) {
  smart_ptr<ArraySet> found = FindAsArraySet(value, 1);
  return found ? (*found)(1) : 0;
}

smart_ptr<BitSet> Index_Hash::FindAsBitSet(Range const& range, uint32_t maxRecID) {
  bool const unbounded = !range.get_LeftValue() && !range.get_RightValue() && !range.get_IsLeftIncluded() &&
                         !range.get_IsRightIncluded();
  if (!unbounded) Refuse(u"FindAsBitSet(range) for hash-index");
  return Index_NotUnique::FindAsBitSet(range, maxRecID);
}

smart_ptr<BitSet> Index_Hash::FindAsBitSet(RangeList const&, uint32_t) {
  Refuse(u"FindAsBitSet(ranges) for hash-index");
}

smart_ptr<BitSet> Index_Hash::FindAsBitSet(SearchValueList const&, uint32_t) {
  Refuse(u"FindAsBitSet(values) for hash-index");
}

smart_ptr<BitSet> Index_Hash::FindAsBitSet(SearchValueList const&, RangeList const&, uint32_t) {
  Refuse(u"FindAsBitSet(values, ranges) for hash-index");
}

smart_ptr<ArraySet> Index_Hash::FindAsArraySet(Range const&, uint32_t) {
  Refuse(u"FindAsArraySet(range) for hash-index");
}

smart_ptr<ArraySet> Index_Hash::FindFirstN(uint32_t, bool) {
  Refuse(u"FindFirstN for hash-index");
}

smart_ptr<ArraySet> Index_Hash::FindRangeAsArraySet(Range const& range, uint32_t physicalCount) {
  // The same refusal as the bit-set search of a range; the unbounded range
  // walks the key lists as the base does.
  bool const unbounded = !range.get_LeftValue() && !range.get_RightValue() && !range.get_IsLeftIncluded() &&
                         !range.get_IsRightIncluded();
  if (!unbounded) Refuse(u"FindAsBitSet(range) for hash-index");
  return Index_NotUnique::FindRangeAsArraySet(range, physicalCount);
}

smart_ptr<BitSet> Index_Hash::FindLike(String const&, char16_t, bool, uint32_t) {
  Refuse(u"FindLike for hash-index");
}

smart_ptr<BitSet> Index_Hash::FindRegEx(String const&, uint32_t) {
  Refuse(u"FindRegEx for hash-index");
}

smart_ptr<BitSet> Index_Hash::FindStartsWith(String const&, uint32_t) {
  Refuse(u"FindStartsWith for hash-index");
}

smart_ptr<BitSet> Index_Hash::FindEndsWith(String const&, uint32_t) {
  Refuse(u"FindEndsWith for hash-index");
}

smart_ptr<BitSet> Index_Hash::FindContains(String const&, uint32_t) {
  Refuse(u"FindContains for hash-index");
}

smart_ptr<IndexIterator_Imp> Index_Hash::get_IndexIterator() {
  Refuse(u"Using IndexIterator for hash-index");
}

}  // namespace tqr
