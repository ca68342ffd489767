#include "zkernel/maintenance/dump/dumpable_xml_key_value.h"

#include <array>
#include <memory>
#include <string>

#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/catalog/key_values/key_value_iterator.h"
#include "zkernel/catalog/key_values/key_value_with_key.h"
#include "zkernel/catalog/tables/owned_key_values.h"
#include "zkernel/catalog/tables/table_key_values.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/maintenance/dump/dumpable_xml_custom_property.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/variant/value_variant.h"

namespace tqr {
namespace {

enum EKeyValueTag : int {
  kTagNone = 0,
  kTagKeyValue = 1,
  kTagKv = 2,
  kTagKey = 3,
  kTagValue = 4,
  kTagCustom = 5
};

int KeyValueTag(std::u16string_view name) {
  static constexpr std::array<std::u16string_view, 6> kTags = {u"",    u"KeyValue", u"kv",
                                                               u"Key", u"Value",    u"CustomProperty"};
  for (size_t i = 1; i < kTags.size(); ++i)
    if (kTags[i] == name) return static_cast<int>(i);
  return kTagNone;
}

I_KeyValueEx* FaceOf(I_KeyValue* store) {
  return store ? KeyValueExOf(store) : nullptr;
}

KeyValue_OnIndex_imp* StoreOf(I_KeyValueEx* face) {
  return dynamic_cast<KeyValue_OnIndex_imp*>(face);
}

// Whether the loader gives the text part back as it is: pieces are cut at
// the delimiter and trimmed, and indentation-like text is dropped.
bool TravelsAsKeyText(String const& text, char16_t delimiter) {
  int32_t const length = text.length();
  for (int32_t i = 0; i < length; ++i) {
    char16_t const c = text.charAt(i);
    if (c < 0x20 || c == delimiter || c == 0xFFFE || c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF))
      return false;
  }
  String trimmed(text);
  trimmed.trim();
  return trimmed.length() == length;
}

}  // namespace

Dumpable_XML_KeyValue_Table::Dumpable_XML_KeyValue_Table(smart_ptr<I_KeyValue> store,
                                                         DumpedRecIDs const* recIDs)
    : mStore(std::move(store)), mFace(FaceOf(mStore.get())), mRecIDs(recIDs) {
  if (mFace) mName = mFace->get_Name();
}

Dumpable_XML_KeyValue_Table::Dumpable_XML_KeyValue_Table(smart_ptr<I_Table> table, String name,
                                                         bool compressed)
    : mTable(std::move(table)), mName(std::move(name)), mCompressed(compressed) {}

// ---- writing

void Dumpable_XML_KeyValue_Table::DumpDescription(I_Dumper& dumper) {
  Dumper_XML* const xml = AsXmlDumper(dumper);
  if (!xml || !mFace) return;
  mDumper = xml;
  StXmlElement element(*xml, "KeyValue", "Name", XmlEscaped(mFace->get_Name()), "Compressed",
                       String(mFace->get_Compressed() ? u"1" : u"0"));
  StDumperLevel level(*xml);
  WriteCustomProperties(*xml, static_cast<I_KeyValue*>(mFace));
  xml->Flush();
}

void Dumpable_XML_KeyValue_Table::DumpUserData(I_Dumper& dumper) {
  Dumper_XML* const xml = AsXmlDumper(dumper);
  if (!xml || !mFace) return;
  mDumper = xml;
  StGlobalEngineLock engine;
  smart_ptr<I_KeyValueIterator> const pairs = mFace->MakeNewIterator();
  I_Value* key = nullptr;
  I_Value* value = nullptr;
  for (bool more = pairs && pairs->GetFirstVariant(key, value); more;
       more = pairs->GetNextVariant(key, value))
    if (key) WritePair(*xml, *key, value);
}

void Dumpable_XML_KeyValue_Table::ThrowIfKeyCannotTravel(I_Value const& key) const {
  KeyValue_OnIndex_imp* const store = StoreOf(mFace);
  char16_t const delimiter = store ? store->get_KeyDelimiter() : u':';
  if (I_ValueCompound const* parts = KeyPartsOf(&key))
    for (uint16_t i = 1; i <= parts->get_SubValueCount(); ++i) {
      smart_ptr<I_Value const> const part = parts->get_SubValue(i);
      if (part && part->get_Category() == VALUE_CATEGORY::String && !part->get_IsNull() &&
          !TravelsAsKeyText(part->get_String(), delimiter))
        throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, mName.c_str(), mFace->KeyToString(&key).c_str(),
                             u"A text part of this key cannot be carried by an XML dump.");
    }
}

void Dumpable_XML_KeyValue_Table::CheckPairs() const {
  if (!mFace) return;
  StGlobalEngineLock engine;
  smart_ptr<I_KeyValueIterator> const pairs = mFace->MakeNewIterator();
  I_Value* key = nullptr;
  I_Value* value = nullptr;
  for (bool more = pairs && pairs->GetFirstVariant(key, value); more;
       more = pairs->GetNextVariant(key, value))
    if (key) ThrowIfKeyCannotTravel(*key);
}

void Dumpable_XML_KeyValue_Table::WritePair(Dumper_XML& dumper, I_Value const& key, I_Value const* value) {
  ThrowIfKeyCannotTravel(key);
  dumper.WriteIndent();
  dumper.WriteAscii("<kv n=\"");
  dumper.Write(XmlEscaped(mName));
  dumper.WriteAscii("\">");
  {
    StDumperLevel level(dumper);
    dumper.WriteNewLine();
    dumper.WriteIndent();
    dumper.WriteAscii("<Key>");
    dumper.Write(XmlEscaped(mFace->KeyToString(&key)));
    dumper.WriteAscii("</Key>");
  }
  {
    StDumperLevel level(dumper);
    dumper.WriteNewLine();
    dumper.WriteIndent();
    dumper.WriteAscii("<Value>");
    if (value && !value->get_IsNull() && value->get_Length() != 0)
      dumper.Write(DataToHexString_Simple(value->begin(), value->get_Length()));
    dumper.WriteAscii("</Value>");
  }
  dumper.WriteNewLine();
  dumper.WriteIndent();
  dumper.WriteAscii("</kv>");
  dumper.WriteNewLine();
  dumper.Flush();
}

// ---- loading

void Dumpable_XML_KeyValue_Table::OnStartElement(std::u16string_view name, XmlAttributes const& attributes) {
  mTag = KeyValueTag(name);
  if (mTag == kTagCustom) {
    if (attributes.size() == 0) Attribute(attributes, 1, name);  // refused: no property
    mPropertyNames.push_back(attributes.mNames[0]);
    mPropertyValues.push_back(attributes.mValues[0]);
  } else if (mTag == kTagNone) {
    // A child the store does not know goes with all it holds.
    mDumper->PushHandler(smart_ptr<Dumpable_XML>(new IgnoreHandler(name)));
  }
}

void Dumpable_XML_KeyValue_Table::OnCharacterData(std::u16string_view text) {
  if ((mTag != kTagKey && mTag != kTagValue) || text.empty() || text[0] == u'\t' || text[0] == u'\n') return;
  AppendText(text);
}

void Dumpable_XML_KeyValue_Table::OnEndElement(std::u16string_view name) {
  int const tag = mTag != kTagNone ? mTag : KeyValueTag(name);
  switch (tag) {
    case kTagKeyValue: {
      smart_ptr<Dumpable_XML_KeyValue_Table> const self(this);
      CreateStore();
      mDumper->PopHandler();
      break;
    }
    case kTagKey:
      MakeKey();
      break;
    case kTagValue:
      MakeValue();
      break;
    case kTagKv: {
      smart_ptr<Dumpable_XML_KeyValue_Table> const self(this);
      InsertPair();
      mDumper->PopHandler();
      break;
    }
    default:
      break;
  }
  mTag = kTagNone;
  mText.clear();
}

void Dumpable_XML_KeyValue_Table::CreateStore() {
  // A loader of pairs makes no store.
  if (!mTable) return;
  auto* table = dynamic_cast<I_TableEx*>(mTable.get());
  if (!table) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "key-value stores of this kind of table");
  mStore = table->CreateKeyValue(mName);
  mFace = FaceOf(mStore.get());
  if (!mFace) return;
  mFace->put_Compressed(mCompressed);
  for (size_t i = 0; i < mPropertyNames.size(); ++i)
    AddCustomProperty(*mDumper, static_cast<I_KeyValue*>(mFace), mPropertyNames[i], mPropertyValues[i]);
}

void Dumpable_XML_KeyValue_Table::MakeKey() {
  if (!mFace) return;
  if (mText.length() > kMaxKeyText) {
    String message(u"the key of a pair is longer than ");
    message.addInt(kMaxKeyText);
    message += u" characters";
    mDumper->ThrowAtCurrentPlace(message);
  }
  StGlobalEngineLock engine;
  KeyValue_OnIndex_imp* const store = StoreOf(mFace);
  smart_ptr<I_Value> key = mFace->MakeNewKeyByStructure();
  I_ValueCompound* const parts =
      key ? static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound)) : nullptr;
  uint32_t const count = parts ? parts->get_SubValueCount() : 0;
  uint32_t const pieces = FillCompoundFromString(*key, mText, store ? store->get_KeyDelimiter() : u':');
  if (pieces != count) {
    std::string message =
        "Key must contain " + std::to_string(count) + " parts but contains " + std::to_string(pieces) + ".";
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, mName.getBufferUtf8(), mText.getBufferUtf8(), message.c_str());
  }
  // A table's key names a record of the dump: the record the load made of it.
  if (mRecIDs && count > 0) {
    // The record's piece, read whole: the part would take a number cut to
    // its size, or the digits before anything else.
    char16_t const delimiter = store ? store->get_KeyDelimiter() : u':';
    int32_t end = 0;
    while (end < mText.length() && mText.charAt(end) != delimiter) ++end;
    String piece(mText.c_str(), end);
    piece.trim();
    bool digits = !piece.isEmpty() && piece.length() <= 10;
    for (int32_t i = 0; digits && i < piece.length(); ++i)
      digits = piece.charAt(i) >= u'0' && piece.charAt(i) <= u'9';
    auto const found = digits ? mRecIDs->find(piece.parseULLong()) : mRecIDs->end();
    if (found == mRecIDs->end()) {
      auto* owner = static_cast<I_KeyValue_ForTable*>(mFace->QueryInterface(kIID_KeyValue_ForTable));
      smart_ptr<I_Table> const table = owner ? owner->get_Table() : nullptr;
      throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, piece.c_str(),
                        table ? table->get_Name().c_str() : static_cast<char16_t const*>(nullptr));
    }
    if (smart_ptr<I_Value> const record = parts->get_SubValue(1)) record->put_ULLong(found->second);
  }
  mKey = key;
}

void Dumpable_XML_KeyValue_Table::MakeValue() {
  uint32_t length = static_cast<uint32_t>(mText.length());
  std::unique_ptr<uint8_t[]> const bytes(DataFromHexString(mText.c_str() ? mText.c_str() : u"", length));
  smart_ptr<Value_Variant> value(new Value_Variant_null());
  if (bytes && length != 0) {
    value->put_Data(bytes.get(), length);
    value->put_IsNull(false);
    // Bytes that hold no variant are refused here, not kept for a reader.
    if (!value->get_VariantValue()) mDumper->ThrowAtCurrentPlace(String(u"a Value that holds no value"));
  }
  mValue = smart_ptr<I_Value>(value.get());
}

void Dumpable_XML_KeyValue_Table::InsertPair() {
  if (!mFace) return;
  if (!mKey) mDumper->ThrowAtCurrentPlace(String(u"a kv element without a Key"));
  smart_ptr<Value_Variant> value(dynamic_cast<Value_Variant*>(mValue.get()));
  if (!value) value = smart_ptr<Value_Variant>(new Value_Variant_null());
  StGlobalEngineLock engine;
  if (KeyValue_OnIndex_imp* const store = StoreOf(mFace)) store->CheckKey(mKey.get());
  mFace->InsertPair(mKey.get(), *value);
}

}  // namespace tqr
