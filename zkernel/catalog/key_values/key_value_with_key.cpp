#include "zkernel/catalog/key_values/key_value_with_key.h"

#include <algorithm>

#include "zkernel/access/indexes/index_compound.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zshared/foundation/encoding/st_conversions.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/compound/value_compound.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

constexpr int32_t kFullTextPart = 2044;
constexpr uint32_t kFullBinaryPart = 4096;

I_ValueCompound const* CompoundOf(I_Value const* value) {
  return value ? static_cast<I_ValueCompound const*>(value->QueryInterface(kIID_I_ValueCompound)) : nullptr;
}

I_ValueCompound* CompoundOf(I_Value* value) {
  return value ? static_cast<I_ValueCompound*>(value->QueryInterface(kIID_I_ValueCompound)) : nullptr;
}

}  // namespace

bool IsKeyPartType(uint32_t code) {
  switch (code) {
    case kTypeByte:
    case kTypeShort:
    case kTypeUShort:
    case kTypeLong:
    case kTypeULong:
    case kTypeLLong:
    case kTypeULLong:
    case kTypeVarChar:
    case kTypeVarBinary:
      return true;
    default:
      return false;
  }
}

smart_ptr<I_Value> MakeKeyByStructure(KeyStructure const& structure, I_Localizable* locale, bool fullSize) {
  smart_ptr<ValueArray> parts(new ValueArray(std::max<uint32_t>(structure.get_Count(), 1)));
  for (uint32_t i = 1; i <= structure.get_Count(); ++i) {
    uint32_t const code = structure.get_ItemAt(i);
    if (!IsKeyPartType(code)) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "This type as KEY");
    smart_ptr<I_Value> part;
    if (code == kTypeVarChar) {
      part = internal::CreateValue_String(internal::kValueNullable, fullSize ? kFullTextPart : 0,
                                          smart_ptr<I_Localizable>(locale));
    } else if (code == kTypeVarBinary) {
      uint32_t length = fullSize ? kFullBinaryPart : 0;
      part = internal::CreateValue(code, internal::kValueNullable, &length);
    } else {
      part = internal::CreateValue(code, internal::kValueNullable);
    }
    if (!part) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "This type as KEY");
    part->put_IsNull(true);
    parts->AddItem(part);
  }
  smart_ptr<I_Value> key(CreateValueCompound(parts));
  return key;
}

String KeyStructureToString(KeyStructure const& structure, bool byName) {
  String text;
  for (uint32_t i = 1; i <= structure.get_Count(); ++i) {
    if (i > 1) text += u',';
    uint32_t const code = structure.get_ItemAt(i);
    text += byName ? Type2String(code) : DecimalText(code);
  }
  return text;
}

smart_ptr<KeyStructure> StringToKeyStructure(String const& text, bool byName, bool check) {
  if (text.length() == 0) return nullptr;
  smart_ptr<KeyStructure> structure(new KeyStructure(4));
  int begin = 0;
  for (int i = 0; i <= text.length(); ++i) {
    if (i < text.length() && text.charAt(i) != u',') continue;
    String piece(text.c_str() + begin, i - begin);
    piece.trim();
    begin = i + 1;
    uint32_t code = 0;
    if (byName) {
      code = String2Type(piece);
    } else {
      uint64_t number = 0;
      for (int j = 0; j < piece.length() && number <= UINT32_MAX; ++j) {
        char16_t const c = piece.charAt(j);
        if (c < u'0' || c > u'9') break;
        number = number * 10 + (c - u'0');
      }
      code = static_cast<uint32_t>(std::min<uint64_t>(number, UINT32_MAX));
    }
    if (check && !IsKeyPartType(code)) {
      String message("Type ");
      message += DecimalText(code);
      message += " as a KEY";
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, message.c_str());
    }
    structure->Append(code);
  }
  return structure;
}

KeyPartNumber ReadKeyPartNumber(String const& piece) {
  KeyPartNumber number;
  int j = 0;
  number.negative = piece.length() > 0 && piece.charAt(0) == u'-';
  if (piece.length() > 0 && (number.negative || piece.charAt(0) == u'+')) j = 1;
  for (; j < piece.length(); ++j) {
    char16_t const c = piece.charAt(j);
    if (c < u'0' || c > u'9') break;
    uint64_t const digit = static_cast<uint64_t>(c - u'0');
    if (number.magnitude > (UINT64_MAX - digit) / 10) number.beyond64 = true;
    number.magnitude = number.magnitude * 10 + digit;
  }
  return number;
}

uint32_t FillCompoundFromString(I_Value& compound, String const& text, char16_t delimiter) {
  if (text.length() == 0) return 0;
  I_ValueCompound* parts = CompoundOf(&compound);
  uint32_t pieces = 0;
  int begin = 0;
  for (int i = 0; i <= text.length(); ++i) {
    if (i < text.length() && text.charAt(i) != delimiter) continue;
    String piece(text.c_str() + begin, i - begin);
    piece.trim();
    begin = i + 1;
    ++pieces;
    if (!parts || pieces > parts->get_SubValueCount()) continue;
    smart_ptr<I_Value> part = parts->get_SubValue(static_cast<uint16_t>(pieces));
    if (!part) continue;
    switch (part->get_Category()) {
      case VALUE_CATEGORY::Integer:
      case VALUE_CATEGORY::UInteger: {
        // Read as an unsigned 64-bit number with its sign: a minus gives the
        // negation in 64 bits, which a signed part holds as the negative
        // number written (-5 stays -5, not 0).
        KeyPartNumber const number = ReadKeyPartNumber(piece);
        part->put_ULLong(number.negative ? ~number.magnitude + 1 : number.magnitude);
        break;
      }
      case VALUE_CATEGORY::String:
        // Room in bytes: two for each UTF-16 unit and the terminator.
        part->put_Allocated(2 * static_cast<uint32_t>(piece.length()) + 2);
        part->put_String(piece);
        break;
      case VALUE_CATEGORY::Binary: {
        // The bytes of a binary part are the text in the system's encoding
        // (the I/O converter of the system's locale), as every other text
        // the system turns into bytes without being told an encoding.
        StFromUTF16 const bytes(piece, static_cast<char const*>(nullptr));
        auto const size = static_cast<uint32_t>(bytes.length());
        part->put_Allocated(size);
        if (auto* binary = static_cast<I_ValueBinary*>(part->QueryInterface(kIID_I_ValueBinary)))
          binary->put_Data(reinterpret_cast<uint8_t const*>(bytes.c_str()), size);
        break;
      }
      default:
        break;
    }
  }
  return pieces;
}

String CompoundToString(I_Value const* compound, char16_t delimiter) {
  I_ValueCompound const* parts = CompoundOf(compound);
  if (!parts) return String();
  String text;
  for (uint16_t i = 1; i <= parts->get_SubValueCount(); ++i) {
    if (i > 1) text += delimiter;
    smart_ptr<I_Value const> part = parts->get_SubValue(i);
    if (part) text += part->get_String();
  }
  return text;
}

I_ValueCompound const* KeyPartsOf(I_Value const* key) {
  return CompoundOf(key);
}

bool IsEmptyKeyText(smart_ptr<I_Value const> const& part) {
  return !part || part->get_IsNull() || part->get_String().isEmpty();
}

void RefuseKeyMask(I_Value const* mask, char16_t delimiter) {
  String text("Key mask: \"");
  text += CompoundToString(mask, delimiter);
  text += "\"";
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, text.c_str());
}

void RefuseKeyStructure(KeyStructure const* structure, char const* message) {
  if (structure) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, message);
}

// ---- the store

KeyValue_WithKey_imp::KeyValue_WithKey_imp(I_Database* database, int32_t id, String name, bool inMemory)
    : KeyValue_OnIndex_imp(database, id, std::move(name), inMemory) {}

KeyValue_WithKey_imp::~KeyValue_WithKey_imp() = default;

void KeyValue_WithKey_imp::BuildKeyPrototype() {
  mTextParts.clear();
  mPrototype = nullptr;
  if (!mKeyStructure) return;
  // Under the system's locale, as the keys of every store (key_value_on_index.cpp).
  mPrototype = MakeKeyByStructure(*mKeyStructure, nullptr, true);
  I_ValueCompound const* parts = CompoundOf(mPrototype.get());
  for (uint16_t i = 1; parts && i <= parts->get_SubValueCount(); ++i) {
    smart_ptr<I_Value const> part = parts->get_SubValue(i);
    uint32_t const type = part ? part->get_Type() : 0;
    if (type == kTypeString || type == kTypeVarBinary) mTextParts.push_back(i);
  }
}

smart_ptr<I_Value> KeyValue_WithKey_imp::MakeNewKeyByStructure() {
  StGlobalEngineLock lock;
  if (!mKeyStructure) return nullptr;
  return MakeKeyByStructure(*mKeyStructure, nullptr, false);
}

void KeyValue_WithKey_imp::InitKeyStructure(smart_ptr<KeyStructure> structure) {
  StGlobalEngineLock lock;
  smart_ptr<KeyStructure> const former = mKeyStructure;
  mKeyStructure = structure;
  try {
    BuildKeyPrototype();
  } catch (...) {
    mKeyStructure = former;
    BuildKeyPrototype();
    throw;
  }
}

smart_ptr<I_Value> KeyValue_WithKey_imp::MakeNewKeyHolder() {
  if (!mKeyStructure) return nullptr;
  return MakeKeyByStructure(*mKeyStructure, nullptr, true);
}

void KeyValue_WithKey_imp::MakeKeyIndex(smart_ptr<I_File> file) {
  if (!mPrototype) BuildKeyPrototype();
  if (!mPrototype) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Empty key structure");
  I_DatabaseEx* database = get_DatabaseEx();
  int32_t const id = database ? database->GetNextIndexID(get_IsTemporary()) : 0;
  smart_ptr<Index_Imp> index = CreateCompoundIndexOfKind(mPrototype.get(), {}, std::move(file),
                                                         String("KeyValue_CompoundUniqueIndex"), true, id);
  if (!index) throw xKeyValueError(ERR_KEYVALUE_ERROR);
  mIndex = smart_ptr<I_Index>(index.get());
}

smart_ptr<I_Value> KeyValue_WithKey_imp::MakeKeyFromString(String const& text) {
  smart_ptr<I_Value> key = MakeNewKeyByStructure();
  if (!key || !mKeyStructure) return nullptr;
  uint32_t const pieces = FillCompoundFromString(*key, text, get_KeyDelimiter());
  return pieces == mKeyStructure->get_Count() ? key : nullptr;
}

String KeyValue_WithKey_imp::KeyToString(I_Value const* key) {
  return key ? CompoundToString(key, get_KeyDelimiter()) : String();
}

bool KeyValue_WithKey_imp::IsKeyOfStructure(I_Value const* key) {
  I_ValueCompound const* parts = CompoundOf(key);
  I_ValueCompound const* model = CompoundOf(mPrototype.get());
  if (!parts || !model || parts->get_SubValueCount() != model->get_SubValueCount()) return false;
  for (uint16_t i = 1; i <= model->get_SubValueCount(); ++i) {
    smart_ptr<I_Value const> part = parts->get_SubValue(i);
    smart_ptr<I_Value const> expected = model->get_SubValue(i);
    if (!part || !expected || part->get_Type() != expected->get_Type()) return false;
  }
  return true;
}

void KeyValue_WithKey_imp::CheckKey(I_Value const* key) {
  auto refuse = [&](String const& reason) {
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, mName.c_str(), KeyToString(key).c_str(), reason.c_str());
  };
  if (!key || key->get_IsNull())
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, mName.c_str(), u"", u"Key must not be NULL.");
  I_ValueCompound const* parts = CompoundOf(key);
  if (!parts) refuse(String("Key must be a compound value."));
  if (!IsKeyOfStructure(key)) refuse(String("Key must be corresponded to KeyStructure."));
  for (uint32_t position : mTextParts) {
    smart_ptr<I_Value const> part = parts->get_SubValue(static_cast<uint16_t>(position));
    uint32_t const length = !part || part->get_IsNull() ? 0
                            : part->get_Type() == kTypeString
                                ? static_cast<uint32_t>(part->get_String().length())
                                : part->get_ByteLength();
    if (length == 0) refuse(String("Key must not be empty."));
    if (length > kMaxKeyLength) {
      String reason("Any key part length must be less than ");
      reason += DecimalText(kMaxKeyLength);
      reason += " chars.";
      refuse(reason);
    }
  }
}

void KeyValue_WithKey_imp::CheckKeyMask(I_Value const* mask) {
  I_ValueCompound const* parts = CompoundOf(mask);
  bool usable = parts && mKeyStructure && mKeyStructure->get_Count() > 0 &&
                parts->get_SubValueCount() == mKeyStructure->get_Count();
  if (usable) {
    smart_ptr<I_Value const> first = parts->get_SubValue(1);
    usable = first && !first->get_IsNull() && first->get_String().length() > 0;
  }
  if (!usable) RefuseKeyMask(mask, get_KeyDelimiter());
}

smart_ptr<I_Value> KeyValue_WithKey_imp::MakeKeyFromPattern(String const& pattern) {
  smart_ptr<I_Value> key = MakeNewKeyByStructure();
  if (!CompoundOf(key.get()))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyPattern against not-structured KeyValue");
  char16_t const delimiter = get_KeyDelimiter();
  if (pattern.length() == 0)
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, mName.c_str(), pattern.c_str(),
                         u"Key pattern must not be empty.");
  if (pattern.charAt(pattern.length() - 1) == delimiter)
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, mName.c_str(), pattern.c_str(),
                         u"Key pattern must not be ended with key delimiter.");
  FillCompoundFromString(*key, pattern, delimiter);
  return key;
}

namespace {

// Whether the key begins with the mask's leading parts that are not NULL.
bool AgreesWithMask(I_Value const& key, I_Value const& mask) {
  I_ValueCompound const* keyParts = CompoundOf(&key);
  I_ValueCompound const* maskParts = CompoundOf(&mask);
  if (!keyParts || !maskParts) return false;
  for (uint16_t i = 1; i <= maskParts->get_SubValueCount() && i <= keyParts->get_SubValueCount(); ++i) {
    smart_ptr<I_Value const> wanted = maskParts->get_SubValue(i);
    if (!wanted || wanted->get_IsNull()) break;
    smart_ptr<I_Value const> part = keyParts->get_SubValue(i);
    if (!part || part->Compare(*wanted, NatureCompare) != 0) return false;
  }
  return true;
}

}  // namespace

// The record numbers of the keys agreeing with the mask in index order, and
// with `keys` the stored keys; with `remove` the keys leave the index.
static std::vector<uint32_t> FindByMask(KeyValue_WithKey_imp& store, I_Value const& mask,
                                        std::vector<smart_ptr<I_Value>>* keys, bool remove) {
  std::vector<uint32_t> recIDs;
  auto* index = dynamic_cast<Index_Imp*>(store.get_KeyIndex());
  if (!index || store.get_PairCount() == 0) return recIDs;
  if (auto* compound = dynamic_cast<Index_Compound*>(index)) {
    smart_ptr<ArraySet> found =
        remove ? compound->RemoveByLeadingValues(mask) : compound->FindByLeadingValues(mask, keys);
    if (!found) return recIDs;
    smart_ptr<I_SetIterator> walk = found->MakeNewIterator();
    for (bool more = walk->First(); more; more = walk->Next()) recIDs.push_back(**walk);
    return recIDs;
  }
  // Keys of fixed length live in an index of the plain kinds: walked whole.
  smart_ptr<IndexIterator_Imp> walk = index->get_IndexIterator();
  smart_ptr<I_Value> key = store.MakeNewKeyHolder();
  std::vector<smart_ptr<I_Value>> found;
  for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(nullptr)) {
    if (recIDs.size() > store.get_LastRecID()) break;
    walk->ReadValue(*key);
    if (!AgreesWithMask(*key, mask)) continue;
    recIDs.push_back(recID);
    found.push_back(key->Clone(true));
  }
  if (remove)
    for (size_t i = 0; i < recIDs.size(); ++i) index->RemoveKey(*found[i], recIDs[i]);
  if (keys) *keys = std::move(found);
  return recIDs;
}

uint64_t KeyValue_WithKey_imp::DeleteByKeyMask(I_Value const* mask) {
  if (!mask) {
    uint64_t const count = mPairCount;
    NoteEveryPair();
    ThrowOut();
    Create();
    return count;
  }
  CheckKeyMask(mask);
  if (ChangeJournal::Current()) {
    // The keys are read before they leave the index, to come back with their values.
    std::vector<smart_ptr<I_Value>> keys;
    std::vector<uint32_t> const going = FindByMask(*this, *mask, &keys, false);
    for (size_t i = 0; i < going.size() && i < keys.size(); ++i) NotePairChanging(*keys[i], going[i]);
  }
  std::vector<uint32_t> const recIDs = FindByMask(*this, *mask, nullptr, true);
  for (uint32_t recID : recIDs) ReleaseRecord(recID);
  return recIDs.size();
}

uint64_t KeyValue_WithKey_imp::DeleteByKeyPattern(String const& pattern) {
  smart_ptr<I_Value> key = MakeKeyFromPattern(pattern);
  return DeleteByKeyMask(key.get());
}

smart_ptr<KeyValueVariants> KeyValue_WithKey_imp::GetValuesByKeyMask(I_Value const* mask) {
  CheckKeyMask(mask);
  std::vector<uint32_t> const recIDs = FindByMask(*this, *mask, nullptr, false);
  if (recIDs.empty()) return nullptr;
  smart_ptr<KeyValueVariants> values(new KeyValueVariants(static_cast<uint32_t>(recIDs.size())));
  for (uint32_t recID : recIDs) {
    smart_ptr<Value_Variant> value(new Value_Variant_null(mDatabase));
    ReadValue(recID, *value);
    values->AddItem(value);
  }
  return values;
}

void KeyValue_WithKey_imp::GetPairsByKeyPattern(KeyValuePairs& result, String const& pattern, int64_t limit,
                                                int64_t offset) {
  result.clear();
  smart_ptr<I_Value> mask = MakeKeyFromPattern(pattern);
  CheckKeyMask(mask.get());
  std::vector<smart_ptr<I_Value>> keys;
  std::vector<uint32_t> const recIDs = FindByMask(*this, *mask, &keys, false);
  auto const count = static_cast<int64_t>(recIDs.size());
  int64_t from = 1;
  int64_t to = count;
  if (limit == -1 || (offset == 0 && limit >= count)) {
  } else if (limit <= 0 || offset < 0 || offset >= count) {
    return;
  } else {
    from = offset + 1;
    to = std::min(offset + limit, count);
  }
  for (int64_t position = from; position <= to; ++position) {
    auto const i = static_cast<size_t>(position - 1);
    smart_ptr<Value_Variant> value(new Value_Variant_null(mDatabase));
    ReadValue(recIDs[i], *value);
    result.push_back({i < keys.size() ? keys[i] : nullptr, smart_ptr<I_Value>(value.get())});
  }
}

INTERFACE_ITEM const* KeyValue_WithKey::GetInterfaceTable() const {
  return KeyValueInterfaceTable(this);
}

}  // namespace tqr
