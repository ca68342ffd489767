#include "zkernel/sql/keyvalues/key_value_owner.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/key_values/key_value_with_key.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/text/strings/user_regex.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr::zsql {
namespace {

smart_ptr<I_KeyValueEx> AsStore(smart_ptr<I_KeyValue> const& store) {
  return smart_ptr<I_KeyValueEx>(dynamic_cast<I_KeyValueEx*>(store.get()));
}

// An empty name has no buffer, which an error would read as no name at all.
char16_t const* TextOf(String const& name) {
  return name.isEmpty() ? u"" : name.c_str();
}

Table& OwnerTable(I_DatabaseEx& database, String const& name) {
  auto* table = dynamic_cast<Table*>(database.FindTable(name));
  if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, TextOf(name));
  return *table;
}

// The link's kernel face, held through `held`.
I_LinkEx& OwnerLink(I_DatabaseEx& database, String const& name, smart_ptr<I_Link>& held) {
  held = database.get_Link(name);
  auto* linkEx = dynamic_cast<I_LinkEx*>(held.get());
  if (!linkEx) throw xLinkError(ERR_LINK_NOT_FOUND, TextOf(name));
  return *linkEx;
}

String Trimmed(std::u16string_view piece) {
  size_t first = 0;
  size_t last = piece.size();
  while (first < last && (piece[first] == u' ' || piece[first] == u'\t')) ++first;
  while (last > first && (piece[last - 1] == u' ' || piece[last - 1] == u'\t')) --last;
  return String(std::u16string(piece.substr(first, last - first)).c_str());
}

// The numbers a key part of an integer type holds; false for other types.
bool KeyPartRange(uint32_t type, int64_t& low, uint64_t& high) {
  switch (type) {
    case kTypeByte:
      low = 0, high = std::numeric_limits<uint8_t>::max();
      return true;
    case kTypeShort:
      low = std::numeric_limits<int16_t>::min(), high = std::numeric_limits<int16_t>::max();
      return true;
    case kTypeUShort:
      low = 0, high = std::numeric_limits<uint16_t>::max();
      return true;
    case kTypeMedium:
    case kTypeLong:
      low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
      return true;
    case kTypeUMedium:
    case kTypeULong:
      low = 0, high = std::numeric_limits<uint32_t>::max();
      return true;
    case kTypeLLong:
      low = std::numeric_limits<int64_t>::min(), high = std::numeric_limits<int64_t>::max();
      return true;
    case kTypeULLong:
      low = 0, high = std::numeric_limits<uint64_t>::max();
      return true;
    default:
      return false;
  }
}

// A key part's text is read into the part's type, which keeps a number
// beyond its range wrapped (300 into a BYTE part as 44): such a key would
// stand for another one. The number checked is the one the store reads.
bool KeyPartFits(uint32_t type, String piece) {
  int64_t low = 0;
  uint64_t high = 0;
  if (!KeyPartRange(type, low, high)) return true;
  piece.trim();
  KeyPartNumber const number = ReadKeyPartNumber(piece);
  if (number.beyond64) return false;
  // The size of the lowest number, 2^63 for a LLONG part.
  uint64_t const lowest = uint64_t{0} - static_cast<uint64_t>(low);
  return number.negative ? number.magnitude <= lowest : number.magnitude <= high;
}

// Whether every integer part of the key holds the number its text gives.
bool KeyPartsFit(I_ValueCompound const& key, std::vector<String> const& pieces) {
  for (uint16_t i = 1; i <= key.get_SubValueCount(); ++i)
    if (smart_ptr<I_Value const> part = key.get_SubValue(i);
        part && !KeyPartFits(part->get_Type(), pieces[i - 1]))
      return false;
  return true;
}

}  // namespace

I_DatabaseEx& KeyValueDatabase(SqlEnvironment& environment) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "a key-value statement without a database");
  return *database;
}

smart_ptr<I_KeyValueEx> KeyValueOwner::Find(SqlEnvironment& environment, String const& store) const {
  I_DatabaseEx& database = KeyValueDatabase(environment);
  switch (mKind) {
    case kTable:
      return AsStore(OwnerTable(database, mName).get_KeyValue(store));
    case kLink: {
      smart_ptr<I_Link> held;
      return AsStore(OwnerLink(database, mName, held).get_KeyValue(store));
    }
    default:
      return AsStore(database.get_KeyValue(store));
  }
}

smart_ptr<I_KeyValueEx> KeyValueOwner::Get(SqlEnvironment& environment, String const& store) const {
  smart_ptr<I_KeyValueEx> found = Find(environment, store);
  if (!found) throw xKeyValueError(ERR_KEYVALUE_NOT_FOUND, store.c_str());
  return found;
}

smart_ptr<I_KeyValueEx> KeyValueOwner::GetForChange(SqlEnvironment& environment, String const& store) const {
  smart_ptr<I_KeyValueEx> found = Get(environment, store);
  // The store itself takes pairs on a read-only database and keeps them in
  // its pages, which only the close would write and the volume then refuses:
  // the statement is refused before its first pair, as a table's change is.
  if (KeyValueDatabase(environment).get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
  return found;
}

void KeyValueOwner::CheckCreate(SqlEnvironment& environment, uint64_t attributes,
                                smart_ptr<KeyStructure> const& key) const {
  I_DatabaseEx& database = KeyValueDatabase(environment);
  bool const temporary = (attributes & kKeyValueAttr_Temporary) != 0;
  if (!temporary && database.get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
  if (key && key->get_Count() == 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Empty key structure");
  bool ownerTemporary = temporary;
  char const* ownerWord = "table";
  if (mKind == kTable) {
    Table& table = OwnerTable(database, mName);
    if (table.get_IsSystem()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue for system table");
    ownerTemporary = table.get_IsTemporary();
  } else if (mKind == kLink) {
    smart_ptr<I_Link> held;
    I_LinkEx& link = OwnerLink(database, mName, held);
    if (link.get_IsSystem()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue for system link");
    if (link.get_Kind() != kLink_BinaryLink)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                          std::string("KeyValue for ") + LinkKind2String(link.get_Kind()) + " link type");
    ownerTemporary = link.get_IsTemporary();
    ownerWord = "link";
  }
  if (ownerTemporary && !temporary)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                        std::string("Create persistent KeyValue for tmp ") + ownerWord);
  if (!ownerTemporary && temporary)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                        std::string("Create tmp KeyValue for persistent ") + ownerWord);
}

void KeyValueOwner::Create(SqlEnvironment& environment, String const& store, uint64_t attributes,
                           smart_ptr<KeyStructure> const& key) const {
  CheckCreate(environment, attributes, key);
  I_DatabaseEx& database = KeyValueDatabase(environment);
  switch (mKind) {
    case kTable:
      OwnerTable(database, mName).CreateKeyValue(store, attributes);
      return;
    case kLink: {
      smart_ptr<I_Link> held;
      OwnerLink(database, mName, held).CreateKeyValue(store, attributes);
      return;
    }
    default:
      if (key)
        database.CreateKeyValueWithKey(store, key, attributes);
      else
        database.CreateKeyValue(store, attributes);
  }
}

void KeyValueOwner::Drop(SqlEnvironment& environment, smart_ptr<I_KeyValueEx> const& store) const {
  I_DatabaseEx& database = KeyValueDatabase(environment);
  smart_ptr<I_KeyValue> face(store.get());
  switch (mKind) {
    case kTable:
      OwnerTable(database, mName).DropKeyValue(face);
      return;
    case kLink: {
      smart_ptr<I_Link> held;
      OwnerLink(database, mName, held).DropKeyValue(face);
      return;
    }
    default:
      database.DropKeyValue(face);
  }
}

std::function<void()> KeyValueOwner::LaterDrop(SqlEnvironment& environment, String const& store) const {
  smart_ptr<I_KeyValue> made(Get(environment, store).get());
  // The owner as it is now: a later rename leaves it the store's.
  auto drop = [made, store](auto* owner, smart_ptr<I_Unknown> held) {
    return [made, store, owner, held = std::move(held)] {
      if (owner->get_KeyValue(store).get() == made.get()) owner->DropKeyValue(made);
    };
  };
  I_DatabaseEx& database = KeyValueDatabase(environment);
  switch (mKind) {
    case kTable: {
      Table& table = OwnerTable(database, mName);
      return drop(&table, smart_ptr<I_Unknown>(static_cast<I_Table*>(&table)));
    }
    case kLink: {
      smart_ptr<I_Link> held;
      I_LinkEx& link = OwnerLink(database, mName, held);
      return drop(&link, smart_ptr<I_Unknown>(held.get()));
    }
    default:
      return drop(&database, smart_ptr<I_Unknown>(&database));
  }
}

String KeyValueOwner::Describe() const {
  if (mKind == kDatabase) return String();
  String text(mKind == kTable ? u"table " : u"link ");
  text += mName;
  return text;
}

std::vector<String> SplitKeyText(String const& text, char16_t delimiter) {
  std::vector<String> pieces;
  if (text.isEmpty()) return pieces;
  std::u16string_view const all(text.c_str(), static_cast<size_t>(text.length()));
  size_t start = 0;
  for (;;) {
    size_t const at = all.find(delimiter, start);
    if (at == std::u16string_view::npos) {
      pieces.push_back(Trimmed(all.substr(start)));
      return pieces;
    }
    pieces.push_back(Trimmed(all.substr(start, at - start)));
    start = at + 1;
  }
}

bool HasCompoundKeys(I_KeyValueEx& store) {
  smart_ptr<I_Value> key = store.MakeNewKeyByStructure();
  return key && key->QueryInterface(kIID_I_ValueCompound) != nullptr;
}

smart_ptr<I_Value> MakeCompoundKey(I_KeyValueEx& store, String const& text, bool isNull, char16_t delimiter) {
  if (isNull)
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, store.get_Name().c_str(), u"null", u"Key must not be NULL.");
  smart_ptr<I_Value> key = store.MakeNewKeyByStructure();
  auto* compound = key ? static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound)) : nullptr;
  if (!compound) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "a compound key of a plain store");
  std::vector<String> const pieces = SplitKeyText(text, delimiter);
  if (pieces.size() != compound->get_SubValueCount()) {
    std::string const reason = "Key must contain " + std::to_string(compound->get_SubValueCount()) +
                               " parts but contains " + std::to_string(pieces.size()) + ".";
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, store.get_Name().getBufferUtf8(), text.getBufferUtf8(),
                         reason);
  }
  // A number that a part cannot hold is refused as INSERT refuses it.
  if (!KeyPartsFit(*compound, pieces)) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  // The store reads the parts by their types.
  smart_ptr<I_Value> made = store.MakeKeyFromString(text);
  if (!made)
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, store.get_Name().getBufferUtf8(), text.getBufferUtf8(),
                         "The parts do not fit the key.");
  return made;
}

smart_ptr<I_Value> TryCompoundKey(I_KeyValueEx& store, String const& text, bool isNull, char16_t delimiter) {
  if (isNull) return nullptr;
  smart_ptr<I_Value> key = store.MakeNewKeyByStructure();
  auto* compound = key ? static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound)) : nullptr;
  if (!compound) return nullptr;
  std::vector<String> const pieces = SplitKeyText(text, delimiter);
  // No stored key holds a number beyond its part's range.
  if (pieces.size() != compound->get_SubValueCount() || !KeyPartsFit(*compound, pieces)) return nullptr;
  return MakeCompoundKey(store, text, false, delimiter);
}

void CheckKeyPattern(I_KeyValueEx& store, String const& pattern) {
  UserRegex regex;
  if (!regex.Compile(std::u16string_view(pattern.c_str(), static_cast<size_t>(pattern.length()))))
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, store.get_Name().c_str(), pattern.c_str(),
                         u"The regular expression does not compile.");
}

}  // namespace tqr::zsql
