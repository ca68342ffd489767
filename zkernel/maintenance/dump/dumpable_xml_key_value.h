// The key-value stores of a table in an XML dump: the description of a store
// inside the table's BaseObjectDesc, and its pairs inside BaseObjectData.
//
//   <KeyValue Name="name" Compressed="0|1">
//     <CustomProperty ...>             the store's custom properties
//     </CustomProperty>                (dumpable_xml_custom_property.h)
//   </KeyValue>
//
//   <kv n="name">                      one per pair, in the store's key order
//     <Key>record;text</Key>           the key's parts joined by the
//     <Value>01 FF</Value>             database's key delimiter, escaped; the
//   </kv>                              value's stored bytes as upper-case hex
//                                      pairs with one blank between them,
//                                      empty for NULL
//
// A store in memory or of a temporary table is counted by the table and not
// written. The loader cuts a key at the delimiter and trims each piece, so a
// text part holding the delimiter, a control character or blanks at its
// ends could not come back as it was: such a pair refuses the dump
// (xKeyValueError ERR_KEYVALUE_BAD_KEY with the store's name and the key).
//
// Loading: a KeyValue element makes the store in the table when it ends
// (its name taken, ERR_KEYVALUE_NAME_NOT_UNIQUE), then its compression and
// custom properties. A kv element of a store the table has gives one pair:
// a key of another number of pieces than the store's parts is refused
// (ERR_KEYVALUE_BAD_KEY, "Key must contain n parts but contains m."), and
// so is a value whose bytes hold no variant. A table's key names a record
// of the dump; it is moved to the record the load made of it, and a key of
// a record the dump did not hold is refused (xTableError
// ERR_TABLE_RECORD_NOT_FOUND). A kv without Key is refused; one without
// Value stores NULL.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "zkernel/maintenance/dump/dumper_xml.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

class I_KeyValueEx;

// The record numbers of a table's dump and those its load gave them.
using DumpedRecIDs = std::unordered_map<uint64_t, uint32_t>;

class Dumpable_XML_KeyValue_Table final : public Dumpable_XML {
 public:
  // Key text longer than this is refused while loading (no key of a table
  // store comes near it).
  static constexpr int32_t kMaxKeyText = 4096;

  // Writing, or loading the pairs of the store: the record numbers of the
  // dump (may be null: keys as written) belong to the loading table element.
  Dumpable_XML_KeyValue_Table(smart_ptr<I_KeyValue> store, DumpedRecIDs const* recIDs = nullptr);
  // Loading the description of a store of the table.
  Dumpable_XML_KeyValue_Table(smart_ptr<I_Table> table, String name, bool compressed);

  // ERR_KEYVALUE_BAD_KEY for a pair the dump cannot carry (see above).
  void CheckPairs() const;

  void DumpDescription(I_Dumper& dumper) override;
  void DumpUserData(I_Dumper& dumper) override;

  void OnStartElement(std::u16string_view name, XmlAttributes const& attributes) override;
  void OnEndElement(std::u16string_view name) override;
  void OnCharacterData(std::u16string_view text) override;

 private:
  void ThrowIfKeyCannotTravel(I_Value const& key) const;
  void WritePair(Dumper_XML& dumper, I_Value const& key, I_Value const* value);
  void CreateStore();
  void MakeKey();
  void MakeValue();
  void InsertPair();

  smart_ptr<I_KeyValue> mStore;
  I_KeyValueEx* mFace = nullptr;
  smart_ptr<I_Table> mTable;
  DumpedRecIDs const* mRecIDs = nullptr;
  int mTag = 0;
  String mName;
  bool mCompressed = false;
  std::vector<String> mPropertyNames;
  std::vector<String> mPropertyValues;
  smart_ptr<I_Value> mKey;
  smart_ptr<I_Value> mValue;
};

}  // namespace tqr
