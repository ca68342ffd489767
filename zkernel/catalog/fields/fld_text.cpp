#include "zkernel/catalog/fields/fld_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>

#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/fields/field_faces.h"
#include "zkernel/catalog/fields/fld_json.h"
#include "zkernel/catalog/fields/stored_text.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/json/value_json.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

namespace {

// Computes the record's value with the method; with `previous` the method
// answers from the values before the change, and is switched back also when
// it fails.
void Calculate(I_Method& method, uint32_t recID, I_Value& value, bool previous) {
  if (!previous) {
    method.CalculateValue(recID, value);
    return;
  }
  struct Evaluating {
    I_Method& method;
    explicit Evaluating(I_Method& m) : method(m) { method.put_IsEvaluating(true); }
    ~Evaluating() { method.put_IsEvaluating(false); }
    Evaluating(Evaluating const&) = delete;
    Evaluating& operator=(Evaluating const&) = delete;
  } evaluating(method);
  method.CalculateValue(recID, value);
}

}  // namespace

INTERFACE_ITEM const* TextBlobField::GetInterfaceTable() const {
  static auto const kTable =
      FieldInterfaceItems(this, {{I_FldBlob::kInterfaceId, FaceOffset<I_FldBlobEx>(this)},
                                 {I_FldBlobEx::kInterfaceId, FaceOffset<I_FldBlobEx>(this)},
                                 {I_FldString::kInterfaceId, FaceOffset<I_FldString>(this)},
                                 {kIID_Localizable, FaceOffset<I_Localizable>(this)}});
  return kTable.data();
}

// ---- completion

namespace {

// The field's records, if any, already hold the text in this encoding.
void ReadEncodingProperty(FieldLocalizable& localizable, I_PropertyContainer* properties) {
  if (smart_ptr<I_Property> encoding = properties ? properties->get_Property(u"Encoding") : nullptr)
    localizable.FieldLocalizable::put_StorageEncoding(encoding->get_String().getBufferA());
}

}  // namespace

void TextBlobField::FinishCreate(I_Table* table, uint32_t type, uint16_t flags,
                                 smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  ZBlob::FinishCreate(table, type, flags, properties);
  ReadCreationLocale(properties.get());
  ReadEncodingProperty(*this, properties.get());
}

void TextBlobField::AttachToTable(I_Unknown* table) {
  ZBlob::AttachToTable(table);
  FollowTableLocale(table);
}

void TextBlobField::FinishConvert(I_Table* table, uint32_t type, uint16_t flags,
                                  smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  FollowTableLocale(table);
  // A column converted from a string field keeps its maximal length as the segment size.
  if (smart_ptr<I_Property> maxLength = properties ? properties->get_Property(u"maxlen") : nullptr)
    put_SegmentSize(static_cast<uint32_t>(std::max<int32_t>(0, maxLength->get_Long())));
  ZBlob::FinishConvert(table, type, flags, properties);
  ReadCreationLocale(properties.get());
  ReadEncodingProperty(*this, properties.get());
}

void TextBlobField::InitCloned(I_Field* source, I_Table* table) {
  StGlobalEngineLock lock;
  auto* other = dynamic_cast<TextBlobField*>(source);
  if (other) CopyLocaleOf(*other);
  ZBlob::InitCloned(source, table);
  if (other) FollowOwnerOf(*other);
  mText = MakeTextValue();
  mTextForgotten = false;
  mPrevText = nullptr;
  ForgetReplacedText();
}

void TextBlobField::InitValues(uint32_t, uint16_t flags, smart_ptr<I_PropertyContainer> properties) {
  // The column keeps references; the text lives beside them.
  ZBlob::InitValues(kTypeBLOB, flags, std::move(properties));
  mText = MakeTextValue();
  mTextForgotten = false;
  mPrevText = nullptr;
  ForgetReplacedText();
}

void TextBlobField::DropIndexing() {
  StGlobalEngineLock lock;
  ChangeIndexByWords(false);
  ZBlob::DropIndexing();
}

void TextBlobField::OnLocaleChanged() {
  if (!get_IsReadingCreationLocale()) FollowCollationChange();
}

void TextBlobField::put_StorageEncoding(char const* name) {
  StGlobalEngineLock lock;
  // A field not stored yet, or being loaded, has no records to bring along.
  if (!get_IsStored() || !get_IsDatabaseOpen() || get_IsSchemaWriteSuspended() || !mStorage) {
    FieldLocalizable::put_StorageEncoding(name);
    return;
  }
  CheckSchemaWritable();
  std::unique_ptr<I_Converter> const wanted = MakeStoredTextConverter(name);
  I_Converter* const current = StorageConverter();
  if ((current == nullptr) == (wanted == nullptr) &&
      (!current || current->get_DisplayName() == wanted->get_DisplayName()))
    return;
  RewriteTexts(wanted.get(), false);
  RewriteTexts(wanted.get(), true);
  FieldLocalizable::put_StorageEncoding(name);
  String const encoding = get_StorageEncoding();
  WriteSchemaText(u"Encoding", &encoding);
}

void TextBlobField::RewriteTexts(I_Converter* wanted, bool write) {
  smart_ptr<BitSet> records = SelectAllTableRecords();
  if (!records || HasFlags(kFieldFlagMethod)) return;
  String const owner = QualifiedName();
  uint32_t const last = std::min(records->get_MaxValue(), get_TablePhysicalRecordCount());
  for (uint32_t recID = 1; recID != 0 && recID <= last; ++recID) {
    if (!records->Include(recID)) continue;
    uint32_t const reference = ReadReference(recID);
    if (reference == 0) continue;
    String const units = ReadTextAt(reference)->get_String(-1);
    std::vector<char> const bytes = EncodeStoredText(
        wanted, units.getBuffer(), static_cast<uint32_t>(units.length()), [&owner] { return owner; }, recID);
    if (write) ReplaceRecordData(recID, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  if (!write) return;
  // The current record's value follows its data to the new chain.
  mLastReadReference = 0;
  ForgetReplacedText();
  if (uint32_t const current = mRecord ? mRecord->get_RecID() : 0) {
    SetCurrentReference(ReadReference(current));
    mPrevValue->Assign(*mValue);
  }
}

void TextBlobField::OnStorageEncodingChanged() {
  if (get_IsDatabaseOpen() && !get_IsSchemaWriteSuspended() && HasFlags(kFieldFlagIndexed)) Reindex();
}

// ---- stored form

bool TextBlobField::KeepsEmptyText() const {
  auto const* table = dynamic_cast<Table const*>(get_TablePtr());
  return table && table->get_TableKind() == kTblResultTable;
}

I_Converter* TextBlobField::StorageConverter() const {
  return StoredTextConverter(get_StorageConverter());
}

std::span<char const> TextBlobField::EncodeText(const I_Value& text, uint32_t recID,
                                                std::vector<char>& made) const {
  if (text.get_IsNull()) return {};
  auto const owner = [this] { return QualifiedName(); };
  I_Converter* const converter = StorageConverter();
  // A text value's own UTF-16 units are read where they lie, and are the
  // stored bytes as they stand without a converter: each copy of them added
  // a long text's size while it was stored.
  if (auto const* own = dynamic_cast<Value_string const*>(&text); own && !own->get_IsSingleByte()) {
    if (!converter) return {reinterpret_cast<char const*>(text.begin()), size_t{text.get_Length()} * 2};
    made = EncodeStoredText(converter, reinterpret_cast<char16_t const*>(text.begin()), text.get_Length(),
                            owner, recID);
    return made;
  }
  String const units = text.get_String(-1);
  made = EncodeStoredText(converter, units.getBuffer(), static_cast<uint32_t>(units.length()), owner, recID);
  return made;
}

uint32_t TextBlobField::DecodeInto(uint32_t reference, I_Value& value) const {
  if (reference == 0) {
    value.put_IsNull(true);
    return 0;
  }
  // Stored as the machine's units, a text goes from its chain straight into
  // a text value: read into bytes first and then into units, a long text was
  // held three times over while it was read.
  if (typeid(value) == typeid(Value_text_null) && !StorageConverter()) {
    auto& text = static_cast<Value_text_null&>(value);
    uint32_t const size = DataSizeAt_(reference);
    uint32_t const units = size / 2;
    text.ResizeChars(static_cast<int>(units));
    // A text near 4 GiB wraps the size of its buffer; the read through units keeps within it.
    if (text.get_Allocated() < 2 * size_t{units} + 2) return DecodeThroughUnits(reference, value);
    text.put_IsSingleByte(false);
    char* const buffer = const_cast<char*>(text.begin());
    try {
      if (units > 0) ReadDataAt_(reference, buffer, 2 * units);
    } catch (...) {
      text.put_IsNull(true);
      throw;
    }
    buffer[2 * size_t{units}] = buffer[2 * size_t{units} + 1] = 0;
    text.put_ByteLength(2 * units);
    text.put_IsNull(false);
    return size;
  }
  return DecodeThroughUnits(reference, value);
}

namespace {

// A stored document was checked when it was written: it is read back as it
// stands, so that one a more lenient check once took stays readable.
void PutStoredText(I_Value& value, std::u16string const& units) {
  auto* document = value.get_Type() == kTypeJSON ? dynamic_cast<Value_JSON_null*>(&value) : nullptr;
  if (document)
    document->Value_text_null::put_String(units.data(), units.data() + units.size());
  else
    value.put_String(units.data(), units.data() + units.size());
}

}  // namespace

uint32_t TextBlobField::DecodeThroughUnits(uint32_t reference, I_Value& value) const {
  std::vector<char> const bytes = ReadDataAt(reference);
  std::u16string const units =
      DecodeStoredText(StorageConverter(), bytes.data(), bytes.size(), [this] { return QualifiedName(); });
  if (value.get_Category() == VALUE_CATEGORY::String) {
    value.put_IsNull(false);
    PutStoredText(value, units);
  } else {
    smart_ptr<I_Value> text = MakeTextValue();
    text->put_IsNull(false);
    PutStoredText(*text, units);
    value.Assign(*text);
  }
  return static_cast<uint32_t>(bytes.size());
}

smart_ptr<I_Value> TextBlobField::ReadTextAt(uint32_t reference) const {
  smart_ptr<I_Value> text = MakeTextValue();
  DecodeInto(reference, *text);
  return text;
}

// ---- values

I_Value& TextBlobField::Text() const {
  if (mTextForgotten) {
    mTextForgotten = false;
    DecodeInto(CurrentReference(), *mText);
  }
  return *mText;
}

void TextBlobField::ForgetStoredText() {
  mTextForgotten = !HasFlags(kFieldFlagMethod);
}

smart_ptr<I_Value> TextBlobField::get_Value() const {
  Text();
  return mText;
}

I_Value* TextBlobField::get_CurrentValue() const {
  return &Text();
}

bool TextBlobField::get_IsNull() const {
  StGlobalEngineLock lock;
  return Text().get_IsNull();
}

void TextBlobField::put_IsNull(bool isNull, EValueAccess access) {
  StGlobalEngineLock lock;
  if (isNull) ForgetReplacedText();
  ZBlob::put_IsNull(isNull, access);
  // Setting NULL on a text whose chain is not read yet (a changed text has
  // reference 0) still has to clear the text.
  if (isNull) {
    mTextForgotten = false;
    mText->put_IsNull(true);
  }
}

I_Value* TextBlobField::get_ValueForUpdate(EValueAccess access) {
  if (access == kValueAccess_Undefined) return nullptr;
  ForgetReplacedText();
  // The text is written again as a new chain when the record is stored.
  PrepareChainForWrite();
  mChangeKind = access == kValueAccess_ForUpdate ? kChange_WithPrevious : kChange_Changed;
  mDirty = true;
  // A new record's text starts from none: the forgotten one is not read.
  if (access == kValueAccess_ForAdd && mTextForgotten) {
    mTextForgotten = false;
    mText->put_IsNull(true);
  }
  return &Text();
}

void TextBlobField::put_Value(smart_ptr<I_Value> value) {
  StGlobalEngineLock lock;
  if (HasFlags(kFieldFlagMethod)) return;
  I_Value* text = get_ValueForUpdate(kValueAccess_ForUpdate);
  if (value)
    text->Assign(*value);
  else
    text->put_IsNull(true);
}

void TextBlobField::CopyValueFrom(I_Field* other) {
  StGlobalEngineLock lock;
  if (HasFlags(kFieldFlagMethod) || !other) return;
  put_Value(other->get_Value());
}

bool TextBlobField::get_IsChanged() const {
  uint32_t const reference = CurrentReference();
  uint32_t const previous = mPrevValue->get_IsNull() ? 0 : mPrevValue->get_ULong();
  return reference != previous || (reference == 0 && !Text().get_IsNull());
}

smart_ptr<I_Value> TextBlobField::ConvertValueToFieldType(const I_Value& value) const {
  if (value.get_Type() == mText->get_Type()) return value.Clone(true);
  return ConvertValue(value, mText->get_Type());
}

void TextBlobField::AssignDefault() {
  StGlobalEngineLock lock;
  if (mDefaultValue || !mDefaultExpression.isEmpty())
    Field_Imp::AssignDefault();
  else
    ZBlob::AssignDefault();
}

// ---- the data face

void TextBlobField::DeleteData() {
  StGlobalEngineLock lock;
  if (HasFlags(kFieldFlagMethod)) return;
  ForgetReplacedText();
  ZBlob::DeleteData();
  mTextForgotten = false;
  mText->put_IsNull(true);
}

uint32_t TextBlobField::ReadData(char* buffer, uint32_t size) const {
  StGlobalEngineLock lock;
  I_Value const& text = Text();
  if (text.get_IsNull()) return 0;
  String const units = text.get_String(-1);
  uint32_t const total = 2 * static_cast<uint32_t>(units.length()) + 2;
  if (buffer && size > 0 && buffer != text.begin())
    std::memcpy(buffer, units.getBuffer(), std::min(size, total));
  return total;
}

void TextBlobField::WriteData(char const* buffer, uint32_t size) {
  StGlobalEngineLock lock;
  if (!buffer && size > 0) throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, "1");
  ThrowIfNoValidKey();
  if (HasFlags(kFieldFlagMethod)) return;
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), buffer, units.size() * 2);
  // A terminating zero is no part of the text.
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  I_Value* text = get_ValueForUpdate(kValueAccess_ForUpdate);
  text->put_IsNull(false);
  text->put_String(units.data(), units.data() + units.size());
}

// ---- column access

void TextBlobField::ReadValueInto(uint32_t recID, I_Value& value) {
  if (HasFlags(kFieldFlagMethod)) {
    if (smart_ptr<I_Method> method = get_Method()) method->CalculateValue(recID, value);
    return;
  }
  if (value.get_Type() == kTypeULong) {
    ZBlob::ReadValueInto(recID, value);
    return;
  }
  mStatistics.Increment(kFieldCounter_Read);
  mLastReadReference = ReadReference(recID);
  DecodeInto(mLastReadReference, value);
}

uint32_t TextBlobField::ReadValue(uint32_t recID) {
  if (HasFlags(kFieldFlagMethod)) {
    if (smart_ptr<I_Method> method = get_Method()) method->CalculateValue(recID, *mText);
    return 0;
  }
  ForgetReplacedText();
  ZBlob::ReadValue(recID);
  mTextForgotten = false;
  return DecodeInto(CurrentReference(), *mText);
}

void TextBlobField::WriteValue(uint32_t recID) {
  if (HasFlags(kFieldFlagMethod)) return;
  // The text the write replaces: the one ReadSavedValue read from the
  // record's present chain, or read now. The chain goes with the write.
  uint32_t const stored = ReadReference(recID);
  if (!mPrevText) mPrevText = MakeTextValue();
  bool const loaded =
      mPrevTextState == PrevText::kLoaded && mPrevTextRecord == recID && mPrevTextReference == stored;
  if (!loaded) DecodeInto(stored, *mPrevText);
  mPrevTextState = PrevText::kReplaced;
  mPrevTextRecord = recID;
  mPrevTextReference = stored;
  if (!get_RawMode()) {
    std::vector<char> made;
    std::span<char const> const bytes = EncodeText(Text(), recID, made);
    if (bytes.empty() && !mText->get_IsNull() && KeepsEmptyText())
      WriteEmptyChain_();
    else
      WriteData_(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  // The chains written above leave the record's own reference as it was.
  ZBlob::WriteValueOver(recID, stored);
  // Empty text is stored as no chain, and reads back as NULL.
  if (CurrentReference() == 0) mText->put_IsNull(true);
}

void TextBlobField::WriteValueFrom(uint32_t recID, const I_Value& value) {
  mTextForgotten = false;
  mText->Assign(value);
  WriteValue(recID);
  // The record's former chain went with the store; the reference read last
  // may be another record's chain and is only forgotten.
  mLastReadReference = 0;
}

void TextBlobField::SetCurrentNull() {
  if (HasFlags(kFieldFlagMethod)) return;
  ForgetReplacedText();
  ZBlob::SetCurrentNull();
  mTextForgotten = false;
  mText->put_IsNull(true);
}

void TextBlobField::InsertIntoIndex(uint32_t recID, bool usePrevious) {
  if (!mStorage) return;
  I_Index* index = mStorage->get_Index(false);
  if (!index) {
    // Made now, the index is filled from the column, this record included.
    mStorage->get_Index(true);
    return;
  }
  if (HasFlags(kFieldFlagMethod)) {
    if (smart_ptr<I_Method> method = get_Method()) Calculate(*method, recID, *mText, usePrevious);
    index->InsertKey(*mText, recID);
    return;
  }
  if (usePrevious) {
    index->InsertKey(*TextBeforeChange(recID), recID);
  } else {
    index->InsertKey(Text(), recID);
  }
}

void TextBlobField::RemoveFromIndex(uint32_t recID, bool usePrevious) {
  I_Index* index = mStorage ? mStorage->get_Index(true) : nullptr;
  if (!index) return;
  if (HasFlags(kFieldFlagMethod)) {
    if (smart_ptr<I_Method> method = get_Method()) Calculate(*method, recID, *mText, usePrevious);
    index->RemoveKey(*mText, recID);
    return;
  }
  if (usePrevious) {
    index->RemoveKey(*TextBeforeChange(recID), recID);
  } else {
    index->RemoveKey(Text(), recID);
  }
}

smart_ptr<I_Value> TextBlobField::LikePrefix(const I_Value& pattern, char16_t escape) const {
  if (HasFlags(kFieldFlagIndexByWords)) return nullptr;
  String const text = pattern.get_String(-1);
  int const length = text.length();
  if (length < 2 || text.charAt(length - 1) != u'%') return nullptr;
  // An escaped '%' or '_' is text, not a wildcard: such a pattern is no prefix.
  for (int i = 0; i < length - 1; ++i)
    if (text.charAt(i) == u'%' || text.charAt(i) == u'_' || (escape != 0 && text.charAt(i) == escape))
      return nullptr;
  // A plain text value: a JSON value would take the prefix for a document.
  // It takes the locale of the field's values, whose collation the search
  // without an index compares by, as the index does.
  auto const* own = dynamic_cast<Value_string const*>(mText.get());
  smart_ptr<I_Localizable> locale(own ? own->get_Localizable() : nullptr);
  smart_ptr<I_Value> prefix(internal::CreateValue_Text(internal::kValueNullable, std::move(locale)));
  prefix->put_String(String(text.c_str(), length - 1));
  return prefix;
}

smart_ptr<I_Set> TextBlobField::FindLike(const I_Value& pattern, char16_t escape,
                                         smart_ptr<const I_Set> selection, int32_t preference) {
  StGlobalEngineLock lock;
  if (smart_ptr<I_Value> prefix = LikePrefix(pattern, escape)) {
    // The keys of a JSON field's index are JSON values, which refuse a text
    // that is no whole document, as the prefix and the bounds of its walk
    // mostly are: a JSON field's prefix is searched without the index.
    bool const keyable = mText->get_Type() != kTypeJSON;
    return FindLikePrefix(*prefix, pattern.get_String(-1), escape, std::move(selection),
                          keyable ? preference : 1);
  }
  return ZBlob::FindLike(pattern, escape, std::move(selection), preference);
}

smart_ptr<I_Set> TextBlobField::FindILike(const I_Value& pattern, char16_t escape,
                                          smart_ptr<const I_Set> selection, int32_t preference) {
  StGlobalEngineLock lock;
  // Never a prefix search, as for the string fields: that one compares by
  // the field's collation, which may keep case.
  return ZBlob::FindILike(pattern, escape, std::move(selection), preference);
}

smart_ptr<I_Set> TextBlobField::FindDistinct(smart_ptr<const I_Set> selection) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> scope = ScopeOf(selection);
  if (!scope) return nullptr;
  std::vector<std::pair<smart_ptr<I_Value>, ID_TYPE>> rows;
  smart_ptr<I_SetIterator> records = scope->MakeNewIterator();
  for (ID_TYPE record = records ? records->FirstItem() : 0; record != 0; record = records->NextItem()) {
    smart_ptr<I_Value> item = MakeTextValue();
    ReadValueInto(record, *item);
    rows.emplace_back(item, record);
  }
  // NULLs first, then the texts in order; ties keep record order.
  auto order = [](I_Value const& a, I_Value const& b) {
    if (a.get_IsNull() || b.get_IsNull()) return int{b.get_IsNull()} - int{a.get_IsNull()};
    return a.Compare(b);
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](auto const& a, auto const& b) { return order(*a.first, *b.first) < 0; });
  smart_ptr<BitSet> found(new BitSet(get_TablePhysicalRecordCount()));
  for (size_t i = 0; i < rows.size(); ++i)
    if (i == 0 || order(*rows[i - 1].first, *rows[i].first) != 0) found->Append(rows[i].second);
  if (found->get_Count() == 0) return nullptr;
  return smart_ptr<I_Set>(found.get());
}

void TextBlobField::ReadSavedValue(uint32_t recID) {
  if (!mPrevText) mPrevText = MakeTextValue();
  mStatistics.Increment(kFieldCounter_Read);
  ReadValueInto(recID, *mPrevText);
  mPrevTextState = HasFlags(kFieldFlagMethod) ? PrevText::kNone : PrevText::kLoaded;
  mPrevTextRecord = recID;
  mPrevTextReference = mLastReadReference;
}

I_Value const* TextBlobField::ReplacedText(uint32_t recID) const {
  bool const kept = mPrevText && mPrevTextState == PrevText::kReplaced && mPrevTextRecord == recID;
  return kept ? mPrevText.get() : nullptr;
}

smart_ptr<I_Value> TextBlobField::TextBeforeChange(uint32_t recID) {
  if (ReplacedText(recID)) return mPrevText;
  // Read for this record from the chain it still has: its text. The chain
  // kept when the change began is that of the record the buffer held then,
  // which need not be this one.
  uint32_t const stored = ReadReference(recID);
  bool const loaded = mPrevText && mPrevTextState == PrevText::kLoaded && mPrevTextRecord == recID &&
                      mPrevTextReference == stored;
  return loaded ? mPrevText : ReadTextAt(stored);
}

void TextBlobField::RestorePrevious(uint32_t recID) {
  if (HasFlags(kFieldFlagMethod)) return;
  // A record whose text was not written yet still holds its own: writing
  // the text from before the change could put another record's there.
  if (!ReplacedText(recID)) return;
  mTextForgotten = false;
  mText->Assign(*mPrevText);
  WriteValue(recID);
  mLastReadReference = 0;
}

smart_ptr<I_Value> TextBlobField::get_OriginalValue(uint32_t recID) {
  if (!mPrevText) mPrevText = MakeTextValue();
  // Between a write and the next change the record's chain is already the
  // new one: the original is the text the write replaced.
  if (ReplacedText(recID)) return mPrevText;
  I_TableEx* table = get_TableEx();
  if (recID != 0 && (mDirty || get_IsClone() || (table && table->get_RecordExists(recID)))) {
    if (HasFlags(kFieldFlagMethod) && !get_IsClone()) {
      if (smart_ptr<I_Method> method = get_Method()) Calculate(*method, recID, *mPrevText, true);
      mPrevTextState = PrevText::kNone;
    } else {
      ReadValueInto(recID, *mPrevText);
      mPrevTextState = PrevText::kLoaded;
      mPrevTextRecord = recID;
      mPrevTextReference = mLastReadReference;
    }
  }
  return mPrevText;
}

// ---- schema

void TextBlobField::LoadFlagsFromSchema(uint16_t& flags, I_PropertyContainer& properties) const {
  ZBlob::LoadFlagsFromSchema(flags, properties);
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  if (schema->ReadInt(*this, String(u"ByWords")) != 0) flags |= kFieldFlagIndexByWords;
  for (char16_t const* name : {u"Encoding", u"LocaleName"}) {
    String const text = schema->ReadString(*this, String(name));
    if (!text.isEmpty()) properties.Add(smart_ptr<I_Property>(new PropertyString(String(name), text)));
  }
}

void TextBlobField::StoreDefinition() {
  ZBlob::StoreDefinition();
  smart_ptr<I_Schema> schema = get_DefinitionSchema();
  if (!schema) return;
  if (get_HasOwnStorageConverter()) {
    String const encoding = get_StorageEncoding();
    schema->WriteString(*this, String(u"Encoding"), &encoding);
  }
  SaveCollationSettings(schema);
}

void TextBlobField::LoadDefinition() {
  ZBlob::LoadDefinition();
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  String const encoding = schema->ReadString(*this, String(u"Encoding"));
  if (!encoding.isEmpty()) FieldLocalizable::put_StorageEncoding(encoding.getBufferA());
  LoadCollationSettings(schema);
}

void TextBlobField::CheckSchemaAttributes() const {
  ZBlob::CheckSchemaAttributes();
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  if ((schema->ReadInt(*this, String(u"ByWords")) != 0) != HasFlags(kFieldFlagIndexByWords))
    throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.getBufferUtf8(), "IndexByWords");
}

void TextBlobField::SaveFlagsToSchema() {
  ZBlob::SaveFlagsToSchema();
  if (smart_ptr<I_Schema> schema = get_DefinitionSchema())
    schema->WriteInt(*this, String(u"ByWords"), HasFlags(kFieldFlagIndexByWords));
}

// ---- Text

smart_ptr<I_Value> ZText::MakeTextValue() const {
  smart_ptr<I_Value> text(internal::CreateValue_Text(internal::kValueNullable, ValueLocale()));
  if (!text) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  return text;
}

// ---- JSON

smart_ptr<I_Value> ZJSON::MakeTextValue() const {
  smart_ptr<I_Value> text(internal::CreateValue_JSON(internal::kValueNullable, nullptr));
  if (!text) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
  return text;
}

}  // namespace tqr
