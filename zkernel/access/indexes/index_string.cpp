#include "zkernel/access/indexes/index_string.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zkernel/access/indexes/key_collation.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/locks/global_locks.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/varint.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/i_set.h"
#include "zshared/values/string/string_format.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

namespace {

constexpr uint32_t kStringPageBytes = Index_Page_imp::kPageBytes;
constexpr uint32_t kWholeStringPage = 0xFFFFu;
// The least entry: a one-byte prefix and the count.
constexpr uint32_t kLeastEntry = 5;
// A text's key is cut to 127 bytes of 8-bit keys or past 127 units of UTF-16
// ones: a shorter image is the whole text.
constexpr uint32_t kShortestCutKeyImage = 1 + stringformat::kMaxKeyBytesSingleByte;

// The collator's strength attribute and its primary level, by the numbers of
// the Unicode library.
constexpr int32_t kCollatorStrength = 5;
constexpr int32_t kCollatorPrimary = 0;

// Lowers a collator to primary strength for a scope and restores it.
class StPrimaryStrength {
 public:
  explicit StPrimaryStrength(I_Collator* collator) {
    if (!collator) return;
    int32_t status = 0;
    int32_t const strength = collator->get_Attribute(kCollatorStrength, &status);
    if (status > 0 || strength <= kCollatorPrimary) return;
    collator->put_Attribute(kCollatorStrength, kCollatorPrimary, &status);
    if (status > 0) return;
    mCollator = collator;
    mStrength = strength;
  }
  ~StPrimaryStrength() {
    if (!mCollator) return;
    int32_t status = 0;
    mCollator->put_Attribute(kCollatorStrength, mStrength, &status);
  }
  StPrimaryStrength(StPrimaryStrength const&) = delete;
  StPrimaryStrength& operator=(StPrimaryStrength const&) = delete;

 private:
  I_Collator* mCollator = nullptr;
  int32_t mStrength = 0;
};

bool HasValue(I_Value const* value) {
  return value && !value->get_IsNull();
}

// Diagnose workers skip the engine lock; on their threads the changes of an
// index serialise on the diagnose lock instead.
class StDiagnoseGuard {
 public:
  StDiagnoseGuard() {
    if (!gIsThisDiagnoseMTThread.Get()) return;
    mLock = &GetDiagnoseMTLock();
    mLock->lock();
  }
  ~StDiagnoseGuard() {
    if (mLock) mLock->unlock();
  }
  StDiagnoseGuard(StDiagnoseGuard const&) = delete;
  StDiagnoseGuard& operator=(StDiagnoseGuard const&) = delete;

 private:
  Thread_Mutex_Win* mLock = nullptr;
};

// Whether the converter opens every text with a signature, as UTF-32 does
// with its byte-order mark: a key made of a text's first units has no room
// for it beside them.
bool WritesSignature(I_Converter& converter) {
  char16_t const letter = u'A';
  char bytes[64];
  int32_t status = 0;
  int const length = converter.FromUnicode(bytes, static_cast<int>(sizeof bytes), &letter, 1, &status);
  return status > 0 || length > std::max(1, converter.get_MaxCharSize());
}

// Whether the units come back from their conversion as they went in: a
// character the encoding has no form for leaves a substitute, and one it
// maps only one way another character.
bool ConvertsWhole(I_Converter& converter, char16_t const* units, uint32_t count) {
  constexpr uint32_t kOnStack = 256;
  uint32_t const room = count * static_cast<uint32_t>(std::max(1, converter.get_MaxCharSize())) + 8;
  char stackBytes[kOnStack * 4 + 8];
  char16_t stackUnits[kOnStack + 1];
  std::vector<char> heapBytes;
  std::u16string heapUnits;
  char* bytes = stackBytes;
  char16_t* back = stackUnits;
  if (room > sizeof stackBytes) {
    heapBytes.resize(room);
    bytes = heapBytes.data();
  }
  if (count > kOnStack) {
    heapUnits.resize(size_t{count} + 1);
    back = heapUnits.data();
  }
  int32_t status = 0;
  int const length =
      converter.FromUnicode(bytes, static_cast<int>(room), units, static_cast<int>(count), &status);
  if (status > 0 || length < 0 || static_cast<uint32_t>(length) > room) return false;
  status = 0;
  int const returned = converter.ToUnicode(back, static_cast<int>(count) + 1, bytes, length, &status);
  return status <= 0 && returned == static_cast<int>(count) &&
         std::memcmp(back, units, size_t{count} * sizeof(char16_t)) == 0;
}

}  // namespace

// ---------------------------------------------------------------- index

Index_String::Index_String(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id,
                           String const& name, uint32_t option, bool unique,
                           I_PropertyContainer const* options, I_IndexStyle* style,
                           I_Localizable* fieldLocale)
    : Index_Imp(value, field, std::move(file), id, name, option), mUnique(unique) {
  I_Value* key = get_Value();
  auto* text = dynamic_cast<Value_string*>(key);
  if (text) {
    // Texts are held at half a page: no key image is longer than that.
    if (auto* growable = dynamic_cast<Value_text_null*>(key)) growable->Resize(kPageSize / 2);
    text->SetupConversionFlag();
    mConverter = text->get_KeyConverter();
    if (!mConverter) AdoptFieldEncoding(fieldLocale);
  }
  bool byWords = false;
  if (options) {
    if (smart_ptr<I_Property> words = options->get_Property(u"bywords")) byWords = words->get_Boolean();
  }
  if (!byWords) return;
  auto const* styled =
      style ? static_cast<I_PropertyContainer const*>(style->QueryInterface(kIID_I_PropertyContainer))
            : nullptr;
  // The index's own options first, then its style's.
  auto const lookUp = [&](char16_t const* optionName) {
    smart_ptr<I_Property> found = options->get_Property(optionName);
    if (!found && styled) found = styled->get_Property(optionName);
    return found;
  };
  uint32_t ignoreLength = 0;
  std::u16string ignoreWords;
  if (smart_ptr<I_Property> length = lookUp(u"ignorelength"))
    ignoreLength = static_cast<uint32_t>(std::max<int32_t>(0, length->get_Long()));
  if (smart_ptr<I_Property> words = lookUp(u"ignorewords"))
    ignoreWords = std::u16string(words->get_String().view());
  mSplitter =
      std::make_unique<WordSplitter>(text ? text->get_Localizable() : nullptr, ignoreLength, ignoreWords);
}

Index_String::~Index_String() {
  // The key value may outlive the index; the converter goes with the index.
  if (!mFieldConverter) return;
  if (auto* text = dynamic_cast<Value_string*>(get_Value())) text->put_KeyConverter(nullptr);
}

void Index_String::AdoptFieldEncoding(I_Localizable* fieldLocale) {
  if (!fieldLocale || !fieldLocale->get_StorageConverter()) return;
  String const encoding = fieldLocale->get_StorageEncoding();
  // A converter of the index's own: the field's goes when its encoding
  // changes, while this index may still serve the keys of its file.
  std::unique_ptr<I_Converter> converter(CreateConverter(encoding.getBufferA()));
  // UTF-16 storage, also in the other byte order, keeps the values' keys,
  // and so does an encoding that signs its texts.
  if (!converter || converter->get_MaxCharSize() <= 0 || !converter->get_IsNotUTF16() ||
      WritesSignature(*converter))
    return;
  mFieldEncoding = std::u16string(encoding.view());
  mFieldConverter = std::move(converter);
  UseFieldKeys(true);
}

void Index_String::UseFieldKeys(bool fieldKeys) {
  mFieldKeys = fieldKeys;
  mConverter = fieldKeys ? mFieldConverter.get() : nullptr;
  if (auto* text = dynamic_cast<Value_string*>(get_Value())) text->put_KeyConverter(mConverter);
}

void Index_String::BeginNewFile() {
  if (mFieldConverter) UseFieldKeys(true);
}

uint32_t Index_String::ReadHeader() {
  uint32_t const size = Index_Imp::ReadHeader();
  if (mFieldConverter)
    UseFieldKeys(get_KeyRules() != KeyRulesOf(false) && get_KeyRules() != KeyRulesOf(false, false));
  return size;
}

uint64_t Index_String::get_ExpectedKeyRules() const {
  return KeyRulesOf(mFieldKeys);
}

// What orders texts under a localizable: its locale's name and its
// collator's attributes (-1 each without a collator).
uint64_t Index_String::KeyRulesOf(bool fieldKeys, bool realOrder) const {
  uint32_t const length = mSplitter ? mSplitter->get_IgnoreLength() : 0;
  bool const wordRules = mSplitter && (length != 0 || !mSplitter->get_IgnoreWords().empty());
  std::optional<KeyCollation> const collation = KeyCollation::Of(get_Value());
  bool const reals = realOrder && HoldsRealKeys(get_Value());
  if (!wordRules && !fieldKeys && !collation && !reals) return 0;
  KeyRulesHash hash;
  if (wordRules) {
    hash.Take(length, 4);
    for (std::u16string const& word : mSplitter->get_IgnoreWords()) {
      for (char16_t const unit : word) hash.Take(unit, 2);
      hash.Take(0xFFFFu, 2);
    }
  }
  if (fieldKeys) {
    hash.Take(0xFFFEu, 2);
    for (char16_t const unit : mFieldEncoding) hash.Take(unit, 2);
  }
  if (collation) hash.Take(collation->RuleBytes());
  if (reals) TakeRealKeyOrder(hash);
  return hash.get_Rules();
}

smart_ptr<Index_Page_imp> Index_String::MakeIndexPage() {
  return smart_ptr<Index_Page_imp>(new Index_String_Page(this));
}

smart_ptr<IndexIterator_Imp> Index_String::get_IndexIterator() {
  return smart_ptr<IndexIterator_Imp>(new Index_String_Iterator(this));
}

bool Index_String::MakeKeyImage(I_Value const& key, std::vector<char>& image) const {
  auto const* page = static_cast<Index_String_Page const*>(get_KindPage());
  if (!page) return false;
  uint32_t const size = page->KeyImageSizeOf(key);
  if (size > kMaxStringKeyImage) return false;
  image.resize(size);
  page->WriteKey(key, image.data());
  return true;
}

smart_ptr<I_Value> Index_String::MakeConvertedKeyValue() const {
  smart_ptr<I_Value> copy = get_Value()->Clone(false);
  if (!mConverter) return copy;
  if (auto* text = dynamic_cast<Value_string*>(copy.get())) {
    // Sized by the encoding's bytes per character, not one byte each: a
    // multi-byte text cut short would make another key than its search.
    uint32_t const chars = get_Value()->get_MaxChars();
    text->put_IsSingleByte(true);
    text->put_Allocated(chars * static_cast<uint32_t>(std::max(1, mConverter->get_MaxCharSize())) + 1);
    copy->put_IsNull(false);
  }
  return copy;
}

std::vector<smart_ptr<I_Value>> Index_String::KeysOf(I_Value const& value) const {
  std::vector<smart_ptr<I_Value>> keys;
  if (!mSplitter) return keys;
  String const text = value.get_String();
  std::vector<std::vector<char>> images;
  auto* page = static_cast<Index_String_Page*>(get_KindPage());
  for (std::u16string const& word : mSplitter->Split(text.view()).mKeys) {
    smart_ptr<I_Value> key = get_Value()->Clone(false);
    key->put_String(word.data(), word.data() + word.size());
    // Two words that differ only past the key image's cut are one key: the
    // record is stored (and removed) under it once.
    std::vector<char> image(page ? page->KeyImageSizeOf(*key) : key->get_ByteLengthForIndex());
    if (page)
      page->WriteKey(*key, image.data());
    else
      key->CopyToIndex(image.data(), false);
    if (std::find(images.begin(), images.end(), image) != images.end()) continue;
    images.push_back(std::move(image));
    keys.push_back(key);
  }
  return keys;
}

void Index_String::Insert(I_Value const* value, uint32_t recID) {
  if (recID == 0) ThrowIndexError(ERR_INDEX_ERROR);
  if (!mSplitter || !HasValue(value)) {
    bool admit = false;
    if (HasValue(value)) {
      EnsureRead();
      smart_ptr<I_Value> holder;
      auto* page = static_cast<Index_String_Page*>(get_KindPage());
      uint32_t const image = page->KeyImageSizeOf(*AsKey(*value, holder));
      // A key too long for a page is refused before a page is touched.
      if (image > kMaxStringKeyImage) ThrowIndexError(ERR_INDEX_ERROR);
      admit = mUnique &&
              (image >= kShortestCutKeyImage || EncodedKeyMayMeetCut(*value) ||
               EncodedKeyLosesCharacters(*value)) &&
              SharesOnlyTheKey(*value, recID);
    }
    mAdmitsPresentKey = admit;
    try {
      Index_Imp::Insert(value, recID);
    } catch (xException const&) {
      mAdmitsPresentKey = false;
      throw;
    }
    mAdmitsPresentKey = false;
    return;
  }
  {
    StDiagnoseGuard guard;
    EnsureRead();
    smart_ptr<I_Value> holder;
    std::vector<smart_ptr<I_Value>> added;
    try {
      for (smart_ptr<I_Value> const& key : KeysOf(*AsKey(*value, holder)))
        if (InsertPair(key.get(), recID)) added.push_back(key);
    } catch (xException const&) {
      // A word refused (a unique index's present key) takes back the words
      // stored before it, so that no key stays without its counted record.
      for (smart_ptr<I_Value> const& key : added) RemovePair(key.get(), recID);
      throw;
    }
  }
  AddToRecordCount(1);
}

bool Index_String::EncodedKeysMayBeCut(uint32_t chars) const {
  if (!mConverter) return false;
  uint64_t const widest = uint64_t{chars} * static_cast<uint32_t>(std::max(1, mConverter->get_MaxCharSize()));
  return widest > stringformat::kMaxKeyBytesUtf16;
}

bool Index_String::EncodedKeyMayMeetCut(I_Value const& value) {
  EnsureRead();
  auto const* keys = dynamic_cast<Value_string const*>(get_Value());
  if (!mConverter || !keys || value.get_IsNull()) return false;
  smart_ptr<I_Value> holder;
  uint8_t image[1 + stringformat::kMaxKeyBytesUtf16];
  uint32_t const bytes = keys->EncodeKeyImage(*AsKey(value, holder), image) - 1;
  // A cut keeps its whole characters: its 127 bytes less those of the
  // character it divides, a pair of units at most.
  uint32_t const divided = 2 * static_cast<uint32_t>(std::max(1, mConverter->get_MaxCharSize()));
  return bytes + divided > stringformat::kMaxKeyBytesSingleByte;
}

bool Index_String::EncodedKeyLosesCharacters(I_Value const& value) {
  // Keys of UTF-16 units, the usual ones, hold every text.
  if (!mConverter && !mFieldConverter) return false;
  EnsureRead();
  if (!mConverter || value.get_IsNull()) return false;
  smart_ptr<I_Value> holder;
  auto const* text = dynamic_cast<Value_string const*>(AsKey(value, holder));
  // A text of single bytes is in the keys' form already.
  if (!text || text->get_IsSingleByte()) return false;
  uint32_t const count = text->get_Length();
  auto const* const units = reinterpret_cast<char16_t const*>(text->begin());
  if (count == 0) return false;
  if (mAsciiCheckedFor != mConverter) {
    char16_t ascii[128];
    for (char16_t unit = 0; unit < 128; ++unit) ascii[unit] = unit;
    mKeepsAscii = ConvertsWhole(*mConverter, ascii, 128);
    mAsciiCheckedFor = mConverter;
  }
  if (mKeepsAscii) {
    char16_t high = 0;
    for (uint32_t i = 0; i < count; ++i) high |= units[i];
    if (high < 0x80) return false;
  }
  return !ConvertsWhole(*mConverter, units, count);
}

smart_ptr<I_Value> Index_String::NewWholeValue() const {
  I_Field* field = get_Field();
  // A calculated field's column may hold no values to compare.
  if (!field || field->get_IsMethod() || !field->QueryInterface(kIID_FieldEx)) return nullptr;
  smart_ptr<I_Value> model = field->get_Value();
  return model ? model->Clone(false) : nullptr;
}

bool Index_String::ReadWholeValue(uint32_t recID, I_Value& value) {
  I_Field* field = get_Field();
  auto* column = field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
  if (!column || field->get_IsMethod()) return false;
  value.put_IsNull(true);
  column->ReadValueInto(recID, value);
  return !value.get_IsNull();
}

smart_ptr<ArraySet> Index_String::KeyHolders(I_Value const& value) {
  EnsureRead();
  smart_ptr<I_Value> holder;
  I_Value const* key = AsKey(value, holder);
  uint32_t count = 0;
  if (get_DataPageCount() == 0 || !get_KindPage()->ValueExists(*key, &count) || count == 0) return nullptr;
  smart_ptr<ArraySet> holders(new ArraySet(count));
  RecIDSink sink{holders.get()};
  get_KindPage()->FindValue(*key, sink);
  return holders->get_IsEmpty() ? nullptr : holders;
}

bool Index_String::HoldsWholeValue(uint32_t recID, I_Value const& whole, I_Value& scratch) {
  // Equal under the columns' collation is the same value.
  return !ReadWholeValue(recID, scratch) || scratch.Compare(whole) == 0;
}

bool Index_String::SharesOnlyTheKey(I_Value const& value, uint32_t recID) {
  smart_ptr<ArraySet> holders = KeyHolders(value);
  smart_ptr<I_Value> mine = holders ? NewWholeValue() : nullptr;
  if (!mine) return false;
  // A build hands over the sorter's copy, which keeps only a few units past
  // the key: the column holds the whole text. Otherwise the value is the
  // record's new one, not yet in the column.
  if (!get_IsValid()) {
    if (!ReadWholeValue(recID, *mine)) return false;
  } else {
    mine->Assign(value);
  }
  smart_ptr<I_Value> theirs = mine->Clone(false);
  for (uint32_t n = 1; n <= holders->get_Count(); ++n) {
    uint32_t const other = (*holders)(n);
    if (other == recID || HoldsWholeValue(other, *mine, *theirs)) return false;
  }
  return true;
}

uint32_t Index_String::FindWholeValueHolder(I_Value const& value, uint32_t except) {
  if (value.get_IsNull()) return 0;
  smart_ptr<ArraySet> holders = KeyHolders(value);
  if (!holders) return 0;
  smart_ptr<I_Value> mine = NewWholeValue();
  if (mine) mine->Assign(value);
  smart_ptr<I_Value> theirs = mine ? mine->Clone(false) : nullptr;
  for (uint32_t n = 1; n <= holders->get_Count(); ++n) {
    uint32_t const other = (*holders)(n);
    if (other != except && (!mine || HoldsWholeValue(other, *mine, *theirs))) return other;
  }
  return 0;
}

void Index_String::Remove(I_Value const* value, uint32_t recID) {
  if (recID == 0) ThrowIndexError(ERR_INDEX_ERROR);
  if (!mSplitter || !HasValue(value)) {
    Index_Imp::Remove(value, recID);
    return;
  }
  bool removed = false;
  {
    StDiagnoseGuard guard;
    EnsureRead();
    if (get_RecordCount() == 0) ThrowIndexError(ERR_INDEX_ERROR);
    smart_ptr<I_Value> holder;
    for (smart_ptr<I_Value> const& key : KeysOf(*AsKey(*value, holder)))
      removed = RemovePair(key.get(), recID) || removed;
  }
  if (removed) AddToRecordCount(-1);
}

void Index_String::InsertRecords(I_Value const* value, I_Set const* set) {
  if (!set || set->get_IsEmpty()) ThrowIndexError(ERR_INDEX_ERROR);
  smart_ptr<I_SetIterator> items = set->MakeNewIterator();
  for (bool more = items->First(); more; more = items->Next()) Insert(value, **items);
}

uint32_t Index_String::get_WordCount(String const& text) const {
  if (mSplitter) return mSplitter->CountWords(text.view());
  WordSplitter const plain(nullptr);
  return plain.CountWords(text.view());
}

String Index_String::GetWords(String const& text) const {
  WordSplitter const plain(nullptr);
  WordSplitter const& splitter = mSplitter ? *mSplitter : plain;
  WordKeys const keys = splitter.Split(text.view());
  if (!keys.mByWords) return String();
  std::u16string joined;
  for (std::u16string const& word : keys.mKeys) {
    if (word.empty()) continue;
    if (!joined.empty()) joined += u' ';
    joined += word;
  }
  return String(joined.c_str());
}

smart_ptr<BitSet> Index_String::FindStartsWith(String const& prefix, uint32_t physicalCount) {
  if (get_DataPageCount() == 0) return nullptr;
  smart_ptr<I_Value> key = get_Value()->Clone(false);
  key->put_String(prefix);
  if (I_Collator* collator = TextCollatorOf(get_Value()))
    return FindCollatedPrefix(*key, *collator, physicalCount);
  uint32_t const length = key->get_Length();
  auto* page = static_cast<Index_String_Page*>(get_KindPage());
  RangeBounds bounds;
  bounds.mComparedLength = length;
  {
    // The bounds enclose every key whose leading characters equal the value
    // at primary strength; the filter below then applies the value's own.
    auto const* text = dynamic_cast<Value_string const*>(get_Value());
    I_Localizable* locale = text ? text->get_Localizable() : nullptr;
    StPrimaryStrength primary(locale ? locale->get_Collator() : nullptr);
    bounds.mLeft = page->PrefixLeft(*key, length);
    bounds.mRight = page->PrefixRight(*key, length);
  }
  if (bounds.mLeft.mKind == PagePosition::kPast || bounds.mRight.mKind == PagePosition::kBefore)
    return nullptr;
  page->FillBounds(bounds);
  if (bounds.mEstimate == 0) return nullptr;
  get_Statistics().IncrementUnshared(Index_Statistics::kRangeSearches);
  smart_ptr<BitSet> bits(new BitSet(physicalCount));
  RecIDSink sink{bits.get(), physicalCount};
  page->CollectRangeFiltered(sink, bounds,
                             [&](uint32_t entry) { return page->CompareKey(*key, entry, length) == 0; });
  return bits->get_IsEmpty() ? nullptr : bits;
}

namespace {

// The prefix whose keys a collated walk takes. A numeric collation weighs a
// run of digits as one number: a text that goes on with digits past the
// prefix's last digit holds another number ('19' beside '1'), which lies
// elsewhere, so the walk leaves out the prefix's last run of digits.
String WalkedPrefix(String const& prefix, I_Collator const& collator) {
  int32_t status = 0;
  if (collator.get_Attribute(UCOL_NUMERIC_COLLATION, &status) != UCOL_ON || status > 0) return prefix;
  std::u16string_view const units = prefix.view();
  int32_t end = static_cast<int32_t>(units.size());
  while (end > 0) {
    int32_t before = end;
    UChar32 point = 0;
    U16_PREV(units.data(), 0, before, point);
    if (!u_isdigit(point)) break;
    end = before;
  }
  return end == static_cast<int32_t>(units.size()) ? prefix : String(units.data(), end);
}

// Contractions are read up to this many units; longer ones, if any, by
// their first units.
constexpr size_t kReadContractionUnits = 32;

// The leading parts of a collation's contractions, found by its tailoring's
// rules, which fix its contractions whatever the attributes: reading them
// from the collator takes milliseconds, too long for each search. None when
// they cannot be read: every prefix may then end inside one.
std::optional<std::set<std::u16string>> ReadContractionHeads(UCollator const* handle) {
  std::set<std::u16string> heads;
  std::unique_ptr<USet, decltype(&uset_close)> contractions(uset_openEmpty(), &uset_close);
  UErrorCode status = U_ZERO_ERROR;
  if (!contractions) return std::nullopt;
  ucol_getContractionsAndExpansions(handle, contractions.get(), nullptr, false, &status);
  if (U_FAILURE(status)) return std::nullopt;
  std::array<UChar, kReadContractionUnits> units{};
  for (int32_t item = 0, count = uset_getItemCount(contractions.get()); item < count; ++item) {
    UChar32 start = 0;
    UChar32 end = 0;
    status = U_ZERO_ERROR;
    int32_t const length = uset_getItem(contractions.get(), item, &start, &end, units.data(),
                                        static_cast<int32_t>(units.size()), &status);
    std::u16string const contraction(units.data(), static_cast<size_t>(std::clamp<int32_t>(
                                                       length, 0, static_cast<int32_t>(units.size()))));
    for (size_t head = 1; head < contraction.size(); ++head) heads.insert(contraction.substr(0, head));
  }
  return heads;
}

// Whether the collation reads the prefix's last units with what may follow
// as one letter of weights of its own ('c' + 'h' in Czech, 'u' + U+0308 in
// Swedish): a text that goes on so sorts away from the prefix, beyond both
// ranges the walk takes.
bool EndsInsideContraction(std::u16string_view prefix, I_Collator const& collator) {
  auto const* handle = static_cast<UCollator const*>(collator.get_Handle());
  if (!handle || prefix.empty()) return false;
  int32_t rulesLength = 0;
  UChar const* rules = ucol_getRules(handle, &rulesLength);
  std::u16string const tailoring(rules ? rules : u"", rules ? static_cast<size_t>(rulesLength) : 0);
  static std::mutex guard;
  static std::map<std::u16string, std::optional<std::set<std::u16string>>> headsByRules;
  std::lock_guard lock(guard);
  auto found = headsByRules.find(tailoring);
  if (found == headsByRules.end())
    found = headsByRules.emplace(tailoring, ReadContractionHeads(handle)).first;
  if (!found->second) return true;
  std::set<std::u16string> const& heads = *found->second;
  for (size_t length = 1; length <= std::min(prefix.size(), kReadContractionUnits); ++length)
    if (heads.contains(std::u16string(prefix.substr(prefix.size() - length)))) return true;
  return false;
}

}  // namespace

smart_ptr<BitSet> Index_String::FindCollatedPrefix(I_Value const& prefix, I_Collator& collator,
                                                   uint32_t physicalCount) {
  // A key stands for every text the collation finds equal to it, whose
  // units may differ from the key's ('ab' + U+00AD + 'c' for 'abc', 'e' +
  // U+0301 for 'é'): cutting the key where the prefix ends tells nothing of
  // its records. A text that starts with the prefix has the prefix's
  // primary weights and then its own, so its key lies between the prefix
  // and the prefix followed by U+FFFF, which collators place above every
  // other character. The caller tests each record's own text.
  String const units = prefix.get_String(-1);
  if (EndsInsideContraction(units.view(), collator))
    return ScanKeys(physicalCount, [](std::u16string_view) { return true; });
  smart_ptr<I_Value> first = prefix.Clone(true);
  String const walked = WalkedPrefix(units, collator);
  first->put_String(walked);
  smart_ptr<I_Value> last = prefix.Clone(true);
  String upper = walked;
  upper += u'\uFFFF';
  last->put_String(upper);
  uint32_t const length = prefix.get_Length();
  auto* page = static_cast<Index_String_Page*>(get_KindPage());
  smart_ptr<BitSet> bits(new BitSet(physicalCount));
  RecIDSink sink{bits.get(), physicalCount};
  StPrimaryStrength primary(&collator);
  auto const collect = [&](I_Value const& low, I_Value const& high, uint32_t comparedLength) {
    RangeBounds bounds;
    bounds.mComparedLength = comparedLength;
    bounds.mLeft = page->PrefixLeft(low, comparedLength);
    bounds.mRight = page->PrefixRight(high, comparedLength);
    if (bounds.mLeft.mKind == PagePosition::kPast || bounds.mRight.mKind == PagePosition::kBefore) return;
    page->FillBounds(bounds);
    if (bounds.mEstimate != 0) page->CollectRange(sink, bounds);
  };
  collect(*first, *last, 0);
  // Unless the collation takes a letter before the prefix's end and a mark
  // after it for one letter of other weights ('И' + U+0306 for 'Й'): such a
  // text lies elsewhere, and the keys whose leading units equal the prefix
  // are taken too.
  if (length != 0) collect(prefix, prefix, length);
  get_Statistics().IncrementUnshared(Index_Statistics::kRangeSearches);
  return bits->get_IsEmpty() ? nullptr : bits;
}

template <class Test>
smart_ptr<BitSet> Index_String::ScanKeys(uint32_t maxRecID, Test test) {
  if (get_DataPageCount() == 0) return nullptr;
  get_Statistics().IncrementUnshared(Index_Statistics::kValueSearches);
  smart_ptr<BitSet> bits(new BitSet(maxRecID));
  smart_ptr<IndexIterator_Imp> walk = get_IndexIterator();
  smart_ptr<I_Value> key = get_Value()->Clone(false);
  bool matches = false;
  bool changed = true;
  for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(&changed)) {
    if (changed) {
      walk->ReadValue(*key);
      String const text = key->get_String();
      matches = test(text.view());
    }
    if (matches && recID <= maxRecID) bits->Append(recID);
  }
  return bits->get_IsEmpty() ? nullptr : bits;
}

smart_ptr<BitSet> Index_String::FindEndsWith(String const& suffix, uint32_t physicalCount) {
  std::u16string const wanted(suffix.view());
  return ScanKeys(physicalCount, [&](std::u16string_view text) {
    return text.size() >= wanted.size() && text.substr(text.size() - wanted.size()) == wanted;
  });
}

smart_ptr<BitSet> Index_String::FindContains(String const& fragment, uint32_t physicalCount) {
  std::u16string const wanted(fragment.view());
  return ScanKeys(physicalCount,
                  [&](std::u16string_view text) { return text.find(wanted) != std::u16string_view::npos; });
}

void Index_String::NarrowByCurrentPage(SearchContext& context) {
  NarrowByListPage(*this, context);
}

void Index_String::SearchPages(SearchContext& context, bool addKeyPoints) {
  SearchListPages<Index_String_Page>(*this, context, addKeyPoints);
}

// ---------------------------------------------------------------- page

Index_String_Page::Index_String_Page(Index_Imp* index, bool ownKeySizes)
    : Index_ListPage(index, 4),
      mCategory(index->get_Value()->get_Category()),
      mByteLengths(!ownKeySizes && mCategory != VALUE_CATEGORY::Binary) {
  mOffsets.reserve(kStringPageBytes / 5);
  mStrings = dynamic_cast<Index_String const*>(index);
  mText = dynamic_cast<Value_string const*>(index->get_Value());
}

Value_string const* Index_String_Page::EncodedKeys() const {
  return mStrings && mStrings->get_StorageConverter() ? mText : nullptr;
}

uint32_t Index_String_Page::KeyImageSize(char const* key, char const* end) const {
  if (key >= end) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  auto const* bytes = reinterpret_cast<uint8_t const*>(key);
  uint64_t size = 1 + uint64_t{bytes[0]};
  if (mCategory == VALUE_CATEGORY::Binary && (bytes[0] & 0x80) != 0) {
    uint32_t length = 0;
    uint8_t head = 0;
    try {
      head = GetVarInt32_(bytes, reinterpret_cast<uint8_t const*>(end), &length);
    } catch (xValueError const&) {
      // A length that runs past the page is damage of the page.
      mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
    }
    size = uint64_t{head} + length;
  }
  if (size > static_cast<uint64_t>(end - key)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  return static_cast<uint32_t>(size);
}

uint32_t Index_String_Page::KeyImageSizeOf(I_Value const& value) const {
  Value_string const* encoded = EncodedKeys();
  if (!encoded) return value.get_ByteLengthForIndex();
  uint8_t image[1 + stringformat::kMaxKeyBytesUtf16];
  return encoded->EncodeKeyImage(value, image);
}

uint32_t Index_String_Page::WriteKey(I_Value const& value, char* at) const {
  Value_string const* encoded = EncodedKeys();
  if (!encoded) return value.CopyToIndex(at, get_Swap());
  return encoded->EncodeKeyImage(value, at);
}

void Index_String_Page::ReadKey(uint32_t n, I_Value& value) const {
  char const* key = EntryAt(n);
  Value_string const* encoded = EncodedKeys();
  if (!encoded || !dynamic_cast<Value_string*>(&value)) {
    value.CopyFromIndex(key, get_Swap());
    return;
  }
  char16_t units[stringformat::kMaxKeyUnitsEncoded];
  uint32_t const count = encoded->DecodeKeyImage(key, units);
  value.put_String(units, units + count);
}

uint32_t Index_String_Page::ScanEntries(char const* page, std::vector<uint32_t>& offsets) const {
  bool const swap = get_Swap();
  uint32_t const values = Load16(page, swap);
  uint32_t const recIDs = Load16(page + 2, swap);
  if (4 + uint64_t{values} * kLeastEntry + 4ull * recIDs > kStringPageBytes)
    mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  offsets.resize(values);
  uint32_t* const out = offsets.data();
  // The bytes the entries may take, from byte 4 up to the record ids.
  uint32_t const room = kStringPageBytes - 4 - 4 * recIDs;
  uint32_t offset = 0;
  if (mByteLengths) {
    auto const* entries = reinterpret_cast<uint8_t const*>(page + 4);
    for (uint32_t n = 0; n < values; ++n) {
      if (offset >= room || 1u + entries[offset] + 4u > room - offset)
        mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
      out[n] = offset;
      offset += 1u + entries[offset] + 4u;
    }
    return offset;
  }
  char const* const end = page + 4 + room;
  for (uint32_t n = 0; n < values; ++n) {
    char const* entry = page + 4 + offset;
    uint32_t const size = KeyImageSize(entry, end) + 4;
    if (entry + size > end) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
    out[n] = offset;
    offset += size;
  }
  return offset;
}

void Index_String_Page::RebuildOffsets() {
  mOffsets.clear();
  mEntriesSize = 0;
  mOffsetsData = mData;
  mOffsetsPage = mLogicalPage;
  if (!mData) return;
  try {
    mEntriesSize = ScanEntries(mData, mOffsets);
  } catch (xException const&) {
    // A damaged page leaves no offsets behind: the next use reads it again.
    mOffsets.clear();
    throw;
  }
}

void Index_String_Page::EnsureOffsets() const {
  if (!mData) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  if (mOffsetsData == mData && mOffsetsPage == mLogicalPage && mOffsets.size() == Load16(mData, get_Swap()))
    return;
  const_cast<Index_String_Page*>(this)->RebuildOffsets();
}

void Index_String_Page::AttachData(char* bytes, bool) {
  mData = bytes;
  RebuildOffsets();
}

uint32_t Index_String_Page::get_EntrySize(uint32_t n) const {
  char const* entry = EntryAt(n);
  return KeyImageSize(entry, mData + kStringPageBytes) + 4;
}

char* Index_String_Page::EntryAt(uint32_t n) const {
  EnsureOffsets();
  if (n >= mOffsets.size()) throw xIndexError(ERR_INDEX_PAGE_CORRUPTED);
  return mData + 4 + mOffsets[n];
}

char* Index_String_Page::CountAddress(uint32_t n) const {
  EnsureOffsets();
  if (n >= mOffsets.size()) throw xIndexError(ERR_INDEX_PAGE_CORRUPTED);
  // A count is the last four bytes of its entry, which ends where the next
  // one starts: the offsets were measured with each key's image size.
  return mData + 4 + EntryEnd(n) - 4;
}

uint64_t Index_String_Page::CountsBefore(uint32_t n) const {
  EnsureOffsets();
  if (n > mOffsets.size()) throw xIndexError(ERR_INDEX_PAGE_CORRUPTED);
  bool const swap = get_Swap();
  uint64_t sum = 0;
  for (uint32_t k = 0; k < n; ++k) sum += Load32(mData + EntryEnd(k), swap);
  return sum;
}

uint32_t Index_String_Page::get_EntriesSize() const {
  EnsureOffsets();
  return mEntriesSize;
}

int64_t Index_String_Page::EntryOfOffset(uint32_t offset) const {
  EnsureOffsets();
  auto const at = std::lower_bound(mOffsets.begin(), mOffsets.end(), offset);
  if (at == mOffsets.end() || *at != offset) return -1;
  return at - mOffsets.begin();
}

uint32_t Index_String_Page::get_V() const {
  EnsureOffsets();
  uint32_t const values = Load16(mData, get_Swap());
  uint32_t const recIDs = Load16(mData + 2, get_Swap());
  if (4 + mEntriesSize + 4 * recIDs > kStringPageBytes) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  return values;
}

void Index_String_Page::put_VR(uint32_t values, uint32_t recIDs) {
  Store16(mData, static_cast<uint16_t>(values), get_Swap());
  Store16(mData + 2, static_cast<uint16_t>(recIDs), get_Swap());
  SetDirty();
}

uint32_t Index_String_Page::CountAt(uint32_t n) const {
  return Load32(CountAddress(n), get_Swap());
}

void Index_String_Page::put_CountAt(uint32_t n, uint32_t count) {
  Store32(CountAddress(n), count, get_Swap());
  SetDirty();
}

uint32_t Index_String_Page::get_FreeSpace() const {
  uint32_t const recIDs = get_R();
  return kStringPageBytes - (recIDs * 4 + 4 + mEntriesSize);
}

int Index_String_Page::CompareKey(I_Value const& value, uint32_t n, uint32_t comparedLength) const {
  if (!mText) return mIndex->get_Value()->CompareToIndexValue(&value, EntryAt(n), comparedLength, get_Swap());
  TextKeyRanks::Search const search(mRanks, mText, value, comparedLength);
  return CompareKeyIn(search, value, n, comparedLength);
}

int Index_String_Page::CompareKeyIn(TextKeyRanks::Search const& search, I_Value const& value, uint32_t n,
                                    uint32_t comparedLength) const {
  if (!mText) return CompareKey(value, n, comparedLength);
  char const* const key = EntryAt(n);
  int const settled = search.Settle(key);
  if (settled != TextKeyRanks::kUnsettled) return settled;
  return mIndex->get_Value()->CompareToIndexValue(&value, key, comparedLength, get_Swap());
}

void Index_String_Page::Compare(SearchContext& context) {
  context.mComparedPage = mLogicalPage;
  uint32_t const values = get_V();
  if (values == 0 || !context.mValue) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const length = context.mComparedLength;
  TextKeyRanks::Search const search(mRanks, mText, *context.mValue, length);
  if (!get_IsBig()) {
    if (CompareKeyIn(search, *context.mValue, 0, length) < 0)
      context.mCompare = -1;
    else if (CompareKeyIn(search, *context.mValue, values - 1, length) > 0)
      context.mCompare = 1;
    else
      context.mCompare = 0;
    return;
  }
  if (values != 1) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  int const order = CompareKeyIn(search, *context.mValue, 0, length);
  if (order != 0) {
    context.mCompare = order < 0 ? -4 : 4;
    return;
  }
  context.mCompare = 0;
  if (context.mRecID == 0) return;
  uint32_t const recIDs = get_R();
  if (recIDs == 0) return;
  if (context.mRecID > SlotAt(recIDs - 1))
    context.mCompare = 2;
  else if (context.mRecID < SlotAt(0) && !get_IsFirstBig())
    context.mCompare = -2;
}

uint32_t Index_String_Page::get_NeededSpace(SearchContext const& context) const {
  uint32_t const fresh = KeyImageSizeOf(*context.mValue) + 8;
  if (context.mNewPage) return fresh;
  return get_IsBig() || context.mFound ? 4 : fresh;
}

bool Index_String_Page::FindPosition(SearchContext& context) {
  if (!mData || !context.mValue) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const values = get_V();
  uint32_t const length = context.mComparedLength;
  TextKeyRanks::Search const search(mRanks, mText, *context.mValue, length);
  if (get_IsBig()) {
    context.mPosition = 0;
    context.mFound = values == 1 && CompareKeyIn(search, *context.mValue, 0, length) == 0;
    return context.mFound;
  }
  uint32_t lo = 0, hi = values;
  if (length != 0 && context.mWantLast) {
    // The first entry above the key in the compared length; the one before
    // it is the last of the equal ones.
    while (lo < hi) {
      uint32_t const mid = (lo + hi) / 2;
      if (CompareKeyIn(search, *context.mValue, mid, length) < 0)
        hi = mid;
      else
        lo = mid + 1;
    }
    context.mPosition = hi;
    context.mFound = hi < values && CompareKeyIn(search, *context.mValue, hi, length) == 0;
    return context.mFound;
  }
  while (lo < hi) {
    uint32_t const mid = (lo + hi) / 2;
    if (CompareKeyIn(search, *context.mValue, mid, length) <= 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  context.mPosition = hi;
  context.mFound = hi < values && CompareKeyIn(search, *context.mValue, hi, length) == 0;
  return context.mFound;
}

void Index_String_Page::OpenSlot(uint32_t slot, uint32_t recID) {
  uint32_t const recIDs = get_R();
  if (slot > recIDs) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  if (recIDs > slot) {
    char* low = SlotAddress(mData, recIDs - 1);
    std::memmove(low - 4, low, 4 * static_cast<size_t>(recIDs - slot));
  }
  // The header still names R slots; the new one is written past them.
  if (4ull * (recIDs + 1ull) > kStringPageBytes - 4 - uint64_t{get_EntriesSize()})
    mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  Store32(SlotAddress(mData, slot), recID, get_Swap());
  SetDirty();
}

void Index_String_Page::InsertPair(SearchContext& context) {
  for (int round = 0;; ++round) {
    if (round > 16) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
    if (!context.mNewPage) FindPosition(context);
    if (!context.mNewPage && !context.mFound) {
      bool const big = get_IsBig();
      // Another key never joins a run, and a single key that fills its page
      // keeps it: the new key gets a page beside it.
      if (big || (get_V() == 1 && get_FreeSpace() < get_NeededSpace(context))) {
        Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
        uint32_t const first = big ? inventory->FirstPageOfRun(mLogicalPage) : 0;
        uint32_t const start = first ? first : mLogicalPage;
        uint32_t const end = big ? inventory->LastPageOfRun(start) : mLogicalPage;
        bool const before = CompareKey(*context.mValue, 0) < 0;
        mIndex->AppendFirstPage(context, before ? start : end + 1);
        continue;
      }
    }
    if (get_FreeSpace() >= get_NeededSpace(context)) break;
    Split(context);
  }
  InsertAt(context);
}

void Index_String_Page::InsertAt(SearchContext& context) {
  uint32_t const size = KeyImageSizeOf(*context.mValue);
  if (size > kMaxStringKeyImage) mIndex->ThrowIndexError(ERR_INDEX_ERROR);
  if (context.mNewPage) {
    context.mNewPage = false;
    WriteKey(*context.mValue, mData + 4);
    Store32(mData + 4 + size, 1, get_Swap());
    Store32(SlotAddress(mData, 0), context.mRecID, get_Swap());
    put_VR(1, 1);
    RebuildOffsets();
    if (!get_IsBig()) context.mDistinctDelta = 1;
    return;
  }
  uint32_t const values = get_V();
  uint32_t const recIDs = get_R();
  uint32_t const position = context.mPosition;
  if (context.mFound) {
    if (mIndex->get_HasUniqueKeys() && !(mStrings && mStrings->get_AdmitsPresentKey()))
      mIndex->ThrowIndexError(ERR_INDEX_UNIQUE_VIOLATION);
    uint32_t const from = get_IsBig() ? 0 : ListOffset(position);
    uint32_t const count = CountAt(position);
    bool present = false;
    uint32_t const slot = FindSlot(from, count, context.mRecID, &present);
    if (present) {
      context.mUnchanged = true;
      return;
    }
    OpenSlot(slot, context.mRecID);
    put_CountAt(position, count + 1);
    put_VR(values, recIDs + 1);
    return;
  }
  if (position > values || get_IsBig()) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  uint32_t const entry = size + 4;
  if (get_FreeSpace() < entry + 4) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  uint32_t const offset = ListOffset(position);
  uint32_t const at = position < values ? mOffsets[position] : mEntriesSize;
  char* where = mData + 4 + at;
  std::memmove(where + entry, where, mEntriesSize - at);
  WriteKey(*context.mValue, where);
  Store32(where + size, 1, get_Swap());
  // The offsets follow the opened gap.
  mOffsets.insert(mOffsets.begin() + position, at);
  for (size_t n = position + 1; n < mOffsets.size(); ++n) mOffsets[n] += entry;
  mEntriesSize += entry;
  Store16(mData, static_cast<uint16_t>(values + 1), get_Swap());
  OpenSlot(offset, context.mRecID);
  put_VR(values + 1, recIDs + 1);
  if (position == 0) TellFirstKeyChanged();
  context.mDistinctDelta = 1;
}

void Index_String_Page::TellFirstKeyChanged() {
  I_KeyPoints* points = mIndex->get_KeyPoints();
  if (!points || get_V() == 0) return;
  points->UpdateRaw(mLogicalPage, EntryAt(0));
}

void Index_String_Page::RemoveAt(SearchContext& context) {
  if (!FindPosition(context)) {
    if (get_IsBig()) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
    mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  }
  uint32_t const values = get_V();
  uint32_t const recIDs = get_R();
  uint32_t const position = context.mPosition;
  bool const big = get_IsBig();
  uint32_t const from = big ? 0 : ListOffset(position);
  uint32_t const count = CountAt(position);
  bool present = false;
  uint32_t const slot = FindSlot(from, count, context.mRecID, &present);
  if (!present) mIndex->ThrowIndexError(ERR_INDEX_PAGE_CORRUPTED);
  CloseSlot(slot);
  if (count > 1 || big) {
    put_CountAt(position, count - 1);
    put_VR(recIDs - 1 == 0 ? 0 : values, recIDs - 1);
    if (recIDs - 1 == 0) RebuildOffsets();
    return;
  }
  uint32_t const entry = get_EntrySize(position);
  uint32_t const at = mOffsets[position];
  char* where = mData + 4 + at;
  std::memmove(where, where + entry, mEntriesSize - at - entry);
  std::memset(mData + 4 + mEntriesSize - entry, 0, entry);
  mOffsets.erase(mOffsets.begin() + position);
  for (size_t n = position; n < mOffsets.size(); ++n) mOffsets[n] -= entry;
  mEntriesSize -= entry;
  Store16(mData, static_cast<uint16_t>(values - 1), get_Swap());
  put_VR(values - 1, recIDs - 1);
  if (position == 0) TellFirstKeyChanged();
  context.mDistinctDelta = -1;
}

bool Index_String_Page::IsAfterLastPage(SearchContext const& context) {
  if (get_IsBig()) {
    Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
    uint32_t const first = inventory->FirstPageOfRun(mLogicalPage);
    uint32_t const recIDs = get_R();
    return inventory->LastPageOfRun(first ? first : mLogicalPage) == mLogicalPage && recIDs > 0 &&
           context.mRecID > SlotAt(recIDs - 1);
  }
  uint32_t const values = get_V();
  return mLogicalPage == mIndex->get_LogicalPageCount() && values > 0 &&
         CompareKey(*context.mValue, values - 1) > 0;
}

void Index_String_Page::MoveUpperPart(char* buffer) {
  // The new page is loaded; the buffer holds the full page before it.
  bool const swap = get_Swap();
  std::vector<uint32_t> offsets;
  uint32_t const used = ScanEntries(buffer, offsets);
  uint32_t const values = static_cast<uint32_t>(offsets.size());
  uint32_t const recIDs = Load16(buffer + 2, swap);
  if (values == 0 || values > recIDs) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  char const* const end = buffer + kStringPageBytes - 4 * static_cast<size_t>(recIDs);
  auto sizeOf = [&](uint32_t n) { return KeyImageSize(buffer + 4 + offsets[n], end) + 4; };
  auto countOf = [&](uint32_t n) { return Load32(buffer + 4 + offsets[n] + sizeOf(n) - 4, swap); };
  Index_Page_Inventory* inventory = mIndex->get_IndexInventory();
  uint32_t const newPage = mLogicalPage;
  uint32_t const oldPage = newPage - 1;
  if (values == 1) {
    // One key: the page becomes (or extends) a run.
    uint32_t const moved = recIDs / 2;
    uint32_t const kept = recIDs - moved;
    if (moved == 0) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
    uint32_t const entry = sizeOf(0);
    std::memcpy(mData + 4, buffer + 4, entry);
    Store32(mData + 4 + entry - 4, moved, swap);
    for (uint32_t n = 0; n < moved; ++n) std::memcpy(SlotAddress(mData, n), SlotAddress(buffer, kept + n), 4);
    put_VR(1, moved);
    std::memset(SlotAddress(buffer, recIDs - 1), 0, 4 * static_cast<size_t>(moved));
    Store32(buffer + 4 + entry - 4, kept, swap);
    Store16(buffer + 2, static_cast<uint16_t>(kept), swap);
    inventory->put_Flags(newPage, Index_Page_Inventory::kBig);
    if (!inventory->IsBig(oldPage))
      inventory->put_Flags(oldPage, Index_Page_Inventory::kBig | Index_Page_Inventory::kFirstBig);
    RebuildOffsets();
    return;
  }
  uint32_t keep = 0, slots = 0;
  uint64_t sum = 0;
  while (keep < values) {
    uint32_t const count = countOf(keep);
    sum += sizeOf(keep) + 4ull * count;
    slots += count;
    ++keep;
    if (sum >= kStringPageBytes / 2) break;
  }
  if (keep == values) {
    --keep;
    slots -= countOf(keep);
  }
  if (slots >= recIDs) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  uint32_t const movedValues = values - keep;
  uint32_t const movedSlots = recIDs - slots;
  uint32_t const from = offsets[keep];
  uint32_t const movedBytes = used - from;
  std::memcpy(mData + 4, buffer + 4 + from, movedBytes);
  std::memcpy(SlotAddress(mData, movedSlots - 1), SlotAddress(buffer, recIDs - 1),
              4 * static_cast<size_t>(movedSlots));
  put_VR(movedValues, movedSlots);
  std::memset(buffer + 4 + from, 0, movedBytes);
  std::memset(SlotAddress(buffer, recIDs - 1), 0, 4 * static_cast<size_t>(movedSlots));
  Store16(buffer, static_cast<uint16_t>(keep), swap);
  Store16(buffer + 2, static_cast<uint16_t>(slots), swap);
  RebuildOffsets();
}

void Index_String_Page::AppendFrom(char const* buffer, uint32_t physical) {
  bool const swap = get_Swap();
  bool const big = get_IsBig();
  std::vector<uint32_t> added;
  uint32_t const addedBytes = ScanEntries(buffer, added);
  uint32_t const addedValues = static_cast<uint32_t>(added.size());
  uint32_t const addedSlots = Load16(buffer + 2, swap);
  if (!LoadPhysicalPage(physical)) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  RebuildOffsets();
  uint32_t const values = get_V();
  uint32_t const recIDs = get_R();
  if (big) {
    if (values != 1 || addedValues != 1) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
    if (4 + mEntriesSize + 4ull * (recIDs + addedSlots) > kStringPageBytes)
      mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
    put_CountAt(0, CountAt(0) + addedSlots);
  } else {
    if (4 + mEntriesSize + addedBytes + 4ull * (recIDs + addedSlots) > kStringPageBytes)
      mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
    std::memcpy(mData + 4 + mEntriesSize, buffer + 4, addedBytes);
  }
  char* to = SlotAddress(mData, recIDs + addedSlots - 1);
  char const* from = SlotAddress(buffer, addedSlots - 1);
  if (addedSlots) std::memcpy(to, from, 4 * static_cast<size_t>(addedSlots));
  put_VR(big ? 1 : values + addedValues, recIDs + addedSlots);
  RebuildOffsets();
}

bool Index_String_Page::CollectRange(RecIDSink& sink, RangeBounds const& bounds) {
  return CollectRangeFiltered(sink, bounds, EntryFilter());
}

bool Index_String_Page::CollectRangeFiltered(RecIDSink& sink, RangeBounds const& bounds,
                                             EntryFilter const& keep) {
  WalkRange(
      bounds, [this] { return get_V(); },
      [&](uint32_t from, uint32_t to) {
        uint32_t slot = from < to ? ListOffset(from) : 0;
        for (uint32_t entry = from; entry < to; ++entry) {
          uint32_t const count = CountAt(entry);
          if (!keep || keep(entry)) {
            for (uint32_t n = 0; n < count; ++n)
              if (!sink.Take(SlotAt(slot + n))) return false;
          }
          slot += count;
        }
        return true;
      });
  return true;
}

uint32_t Index_String_Page::LoadEntries(uint32_t page) {
  mIndex->LoadPageOrThrow(page, false);
  // An emptied data page leaves the index at once: one without record ids
  // is damage, which a search must not take for a page of no matching keys
  // (a page that continues a run holds record ids and no entry).
  if (get_IsEmptyPage()) mIndex->ThrowIndexError(ERR_INDEX_CORRUPTED);
  return get_V();
}

uint32_t Index_String_Page::FirstPageNotBelow(I_Value const& value, uint32_t comparedLength, bool strict) {
  uint32_t lo = mIndex->get_SpecialPageCount() + 1, hi = mIndex->get_LogicalPageCount() + 1;
  while (lo < hi) {
    uint32_t const mid = lo + (hi - lo) / 2;
    uint32_t const values = LoadEntries(mid);
    int const order = values == 0 ? -1 : CompareKey(value, values - 1, comparedLength);
    if (order < 0 || (order == 0 && !strict))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

uint32_t Index_String_Page::LastPageNotAbove(I_Value const& value, uint32_t comparedLength, bool strict) {
  uint32_t lo = mIndex->get_SpecialPageCount(), hi = mIndex->get_LogicalPageCount();
  // The last page whose first key is below (or not above) the value.
  while (lo < hi) {
    uint32_t const mid = lo + (hi - lo + 1) / 2;
    int const order = LoadEntries(mid) == 0 ? 1 : CompareKey(value, 0, comparedLength);
    if (order > 0 || (order == 0 && !strict))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

PagePosition Index_String_Page::LeftPosition(I_Value const& value, bool inclusive, uint32_t) {
  return PrefixLeftOrExact(value, 0, inclusive);
}

PagePosition Index_String_Page::RightPosition(I_Value const& value, bool inclusive, uint32_t) {
  return PrefixRightOrExact(value, 0, inclusive);
}

PagePosition Index_String_Page::PrefixLeft(I_Value const& value, uint32_t comparedLength) {
  return PrefixLeftOrExact(value, comparedLength, true);
}

PagePosition Index_String_Page::PrefixRight(I_Value const& value, uint32_t comparedLength) {
  return PrefixRightOrExact(value, comparedLength, true);
}

PagePosition Index_String_Page::PrefixLeftOrExact(I_Value const& value, uint32_t comparedLength,
                                                  bool inclusive) {
  uint32_t const page = FirstPageNotBelow(value, comparedLength, !inclusive);
  if (page > mIndex->get_LogicalPageCount()) return PagePosition::Past();
  uint32_t const values = LoadEntries(page);
  uint32_t lo = 0, hi = values;
  while (lo < hi) {
    uint32_t const mid = (lo + hi) / 2;
    int const order = CompareKey(value, mid, comparedLength);
    if (order < 0 || (order == 0 && inclusive))
      hi = mid;
    else
      lo = mid + 1;
  }
  if (lo >= values) return PagePosition::Past();
  return {PagePosition::kAt, page, lo};
}

PagePosition Index_String_Page::PrefixRightOrExact(I_Value const& value, uint32_t comparedLength,
                                                   bool inclusive) {
  uint32_t const special = mIndex->get_SpecialPageCount();
  uint32_t const page = LastPageNotAbove(value, comparedLength, !inclusive);
  if (page <= special) return {PagePosition::kAt, special, kWholeStringPage};
  uint32_t const values = LoadEntries(page);
  // The first entry above the value; the one before it is the last taken.
  uint32_t lo = 0, hi = values;
  while (lo < hi) {
    uint32_t const mid = (lo + hi) / 2;
    int const order = CompareKey(value, mid, comparedLength);
    if (order < 0 || (order == 0 && !inclusive))
      hi = mid;
    else
      lo = mid + 1;
  }
  if (lo == 0) return {PagePosition::kAt, page - 1, kWholeStringPage};
  return {PagePosition::kAt, page, lo - 1};
}

bool Index_String_Page::GetFirstKey(std::vector<char>& image) {
  if (!mData || get_V() == 0) return false;
  if (get_IsBig() && !get_IsFirstBig()) return false;
  char const* key = EntryAt(0);
  image.assign(key, key + get_EntrySize(0) - 4);
  return true;
}

bool Index_String_Page::GetLastKey(std::vector<char>& image) {
  if (!mData || get_V() == 0) return false;
  uint32_t const last = get_V() - 1;
  char const* key = EntryAt(last);
  image.assign(key, key + get_EntrySize(last) - 4);
  return true;
}

void Index_String_Page::PutKeysOutOfOrder(I_OStream* stream, uint32_t n) const {
  smart_ptr<I_Value> key = mIndex->get_Value()->Clone(false);
  for (uint32_t side = 0; side < 2; ++side) {
    stream->put(side == 0 ? "\nLeft value\n" : "Right value\n");
    stream->put(get_EntrySize(n + side) - 4);
    stream->put("\n");
    ReadKey(n + side, *key);
    stream->put(key->get_String().getBufferUtf8());
    stream->put("\n");
  }
}

bool Index_String_Page::DiagnoseSelf(I_OStream* stream, int32_t level) {
  bool const verbose = stream && level > kVerbose_Normal;
  auto fail = [&](char const* text) {
    if (verbose) stream->put(text);
    return false;
  };
  if (!mData) return false;
  bool const swap = get_Swap();
  uint32_t const values = Load16(mData, swap);
  uint32_t const recIDs = Load16(mData + 2, swap);
  if (values > kMostRecIDs) return fail("Corrupted Header (Values Count). ");
  if (recIDs > kMostRecIDs) return fail("Corrupted Header (RecIDs Count). ");
  if (recIDs < values) return fail("Corrupted Header (Values count < RecID count). ");
  if (values == 0) return fail("Corrupted Header (RecIDs Count). ");
  try {
    RebuildOffsets();
  } catch (xIndexError const&) {
    // Entries that do not fit the page are the damage reported here.
    return fail("Corrupted Header (RecIDs Count). ");
  }
  if (get_IsBig() && values != 1) return fail("Big page has > 1 values. ");
  uint64_t total = 0;
  I_Value const* model = mIndex->get_Value();
  for (uint32_t n = 0; n < values; ++n) {
    uint32_t const count = CountAt(n);
    if (count == 0) return fail("At least one value counter is wrong. ");
    if (n + 1 < values && model->CompareIndexValues(EntryAt(n), EntryAt(n + 1), swap) >= 0) {
      if (verbose) PutWrongOrder(stream, n, static_cast<uint32_t>(total));
      if (verbose && model->get_Type() == kTypeString) PutKeysOutOfOrder(stream, n);
      return false;
    }
    if (total + count > recIDs) return fail("List offset is too big. ");
    for (uint32_t k = 1; k < count; ++k)
      if (SlotAt(static_cast<uint32_t>(total) + k - 1) >= SlotAt(static_cast<uint32_t>(total) + k))
        return fail("RecID in list have wrong order. ");
    total += count;
  }
  if (total != recIDs) {
    if (verbose) PutCountsWrong(stream, total);
    return false;
  }
  if (verbose) stream->put("OK.");
  return true;
}

// ---------------------------------------------------------------- bulk-build face

bool Index_String::AppendImageRuns(SortedValues& items, std::vector<size_t> const& runEnds,
                                   uint32_t const* recIDs) {
  // The pages the iterator's AppendRun leaves, page by page: a run goes on
  // the page being filled while its entry and every record id fit there,
  // else it opens a page; a run that no page holds whole fills big pages of
  // its own, each with the entry and as many record ids as fit, and the next
  // run opens a page again.
  bool const swap = get_NeedByteSwap();
  std::vector<char> page(kStringPageBytes, 0);
  uint32_t values = 0, held = 0, entries = 0, flags = 0;
  bool open = false, closed = false;
  auto start = [&](uint32_t pageFlags) {
    std::fill(page.begin(), page.end(), char{0});
    values = held = entries = 0;
    flags = pageFlags;
    open = true;
    closed = false;
  };
  auto write = [&] {
    Store16(page.data(), static_cast<uint16_t>(values), swap);
    Store16(page.data() + 2, static_cast<uint16_t>(held), swap);
    AppendDataPage(page.data(), flags);
    open = false;
  };
  auto put = [&](std::span<uint8_t const> image, uint32_t const* ids, uint32_t count) {
    char* const at = page.data() + 4 + entries;
    std::memcpy(at, image.data(), image.size());
    Store32(at + image.size(), count, swap);
    for (uint32_t n = 0; n < count; ++n)
      Store32(page.data() + kStringPageBytes - 4 * (size_t{held} + n + 1), ids[n], swap);
    entries += static_cast<uint32_t>(image.size()) + 4;
    held += count;
    ++values;
  };
  size_t first = 0;
  for (size_t const end : runEnds) {
    std::span<uint8_t const> const image = items.KeyImageAt(first);
    uint32_t const* ids = recIDs + first;
    auto const count = static_cast<uint32_t>(end - first);
    first = end;
    if (image.empty()) ThrowIndexError(ERR_INDEX_BUILD);
    if (image.size() > kMaxStringKeyImage) ThrowIndexError(ERR_INDEX_ERROR);
    uint64_t const entry = image.size() + 4;
    uint64_t const needed = entry + 4ull * count;
    if (open && !closed && 4 + entries + 4ull * held + needed <= kStringPageBytes) {
      put(image, ids, count);
      continue;
    }
    if (open) write();
    if (4 + needed <= kStringPageBytes) {
      start(0);
      put(image, ids, count);
      continue;
    }
    uint32_t const slice = static_cast<uint32_t>((kStringPageBytes - 4 - entry) / 4);
    uint32_t left = count;
    start(Index_Page_Inventory::kBig | Index_Page_Inventory::kFirstBig);
    for (;;) {
      uint32_t const taken = std::min(slice, left);
      put(image, ids, taken);
      ids += taken;
      left -= taken;
      if (left == 0) break;
      write();
      start(Index_Page_Inventory::kBig);
    }
    closed = true;
  }
  if (open) write();
  return true;
}

uint32_t Index_String_Page::EntrySizeFor(SearchContext const& context) const {
  return KeyImageSizeOf(*context.mValue) + 4;
}

uint32_t Index_String_Page::NewEntrySize(I_Value const& value) const {
  uint32_t const size = KeyImageSizeOf(value);
  if (size > kMaxStringKeyImage) mIndex->ThrowIndexError(ERR_INDEX_ERROR);
  return size + 4;
}

void Index_String_Page::AppendEntry(I_Value const& value, uint32_t entrySize) {
  uint32_t const values = get_V();
  uint32_t const recIDs = get_R();
  if (get_FreeSpace() < entrySize) mIndex->ThrowIndexError(ERR_INDEX_BUILD);
  uint32_t const offset = get_EntriesSize();
  char* at = get_Data() + 4 + offset;
  if (WriteKey(value, at) + 4 != entrySize) mIndex->ThrowIndexError(ERR_INDEX_BUILD);
  std::memset(at + entrySize - 4, 0, 4);
  put_VR(values + 1, recIDs);
  // The offsets follow the new entry, as an insert's do: a page of many
  // entries is not read again for each.
  mOffsets.push_back(offset);
  mEntriesSize += entrySize;
}

bool Index_String_Page::AppendEntryWithRecIDs(I_Value const& value, uint32_t entrySize,
                                              uint32_t const* recIDs, uint32_t count) {
  uint32_t const values = get_V();
  uint32_t const held = Load16(mData + 2, get_Swap());
  if (4 + uint64_t{mEntriesSize} + entrySize + 4 * (uint64_t{held} + count) > kStringPageBytes) return false;
  SetDirty();
  uint32_t const offset = mEntriesSize;
  char* const at = get_Data() + 4 + offset;
  if (WriteKey(value, at) + 4 != entrySize) mIndex->ThrowIndexError(ERR_INDEX_BUILD);
  Store32(at + entrySize - 4, count, get_Swap());
  StoreSlots(held, recIDs, count);
  put_VR(values + 1, held + count);
  mOffsets.push_back(offset);
  mEntriesSize += entrySize;
  return true;
}

std::vector<char> Index_String_Page::CopyOfEntry(uint32_t n) const {
  char const* entry = EntryAt(n);
  return std::vector<char>(entry, entry + get_EntrySize(n));
}

void Index_String_Page::PutOnlyEntry(std::vector<char> const& entry) {
  std::memcpy(get_Data() + 4, entry.data(), entry.size());
  std::memset(get_Data() + 4 + entry.size() - 4, 0, 4);
  put_VR(1, 0);
  RebuildOffsets();
}

}  // namespace tqr
