// Stores whose key is a compound value of typed parts (a key structure of
// value type codes), for example a ULong and a VarChar. A key given as text
// has its parts joined by the database's key delimiter. The key index is a
// unique compound index (index_compound.h) over a full-size key prototype;
// a mask or a pattern (a key whose trailing parts are left empty) selects
// every pair whose key begins with the given parts.
//
// Key parts may be of the types Byte, Short, UShort, Long, ULong, LLong,
// ULLong, VarChar (a String part) and VarBinary. The stores of tables and
// links (and of several tables) derive from KeyValue_WithKey_imp and replace
// InitKeyStructure, InitDefaultKeyStructure, IsKeyOfStructure and
// CheckKeyMask.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/catalog/key_values/key_value_on_index.h"

namespace tqr {

class I_Localizable;

// A new compound key: one empty nullable part per code (VarChar parts of
// 2044 characters under the locale when `fullSize`, else of none; VarBinary
// parts of 4096 bytes or none). xFeatureError "This type as KEY" for a code
// that is no key type.
smart_ptr<I_Value> MakeKeyByStructure(KeyStructure const& structure, I_Localizable* locale, bool fullSize);
// The codes joined by ",", as type names or decimal numbers.
String KeyStructureToString(KeyStructure const& structure, bool byName);
// Null for an empty text. Pieces are trimmed and read as type names or
// numbers; with `check`, a code that is no key type throws xFeatureError
// "Type <code> as a KEY".
smart_ptr<KeyStructure> StringToKeyStructure(String const& text, bool byName, bool check);
// An integer key part's reading of its trimmed piece: an optional sign, then
// the decimal digits up to the first other character, as a LONG field reads
// a text ("1e3" is 1, "abc" 0). `magnitude` keeps the low 64 bits of the
// digits; `beyond64` tells that they needed more.
struct KeyPartNumber {
  uint64_t magnitude = 0;
  bool negative = false;
  bool beyond64 = false;
};
KeyPartNumber ReadKeyPartNumber(String const& piece);
// Cuts the text at every delimiter and puts the trimmed pieces into the
// compound's parts by their category; the number of pieces (0 for "").
uint32_t FillCompoundFromString(I_Value& compound, String const& text, char16_t delimiter);
// The parts' texts joined by the delimiter; "" for no compound.
String CompoundToString(I_Value const* compound, char16_t delimiter);
// Throws xFeatureError with the message when a structure is given.
void RefuseKeyStructure(KeyStructure const* structure, char const* message);
// The parts of a structured key or mask; null for any other value.
I_ValueCompound const* KeyPartsOf(I_Value const* key);
// Whether a key part holds no text: absent, NULL or empty.
bool IsEmptyKeyText(smart_ptr<I_Value const> const& part);
// xFeatureError "Key mask: \"<mask text>\"".
[[noreturn]] void RefuseKeyMask(I_Value const* mask, char16_t delimiter);
// Whether the code may be the type of a key part.
bool IsKeyPartType(uint32_t code);

class KeyValue_WithKey_imp : public KeyValue_OnIndex_imp {
 public:
  KeyValue_WithKey_imp(I_Database* database, int32_t id, String name, bool inMemory);
  ~KeyValue_WithKey_imp() override;

  EKeyValueKind get_Kind() const override { return kKeyValue_WithKey; }
  smart_ptr<I_Value> MakeNewKeyByStructure() override;
  // Takes the structure (replacing any former one) and builds the prototype.
  void InitKeyStructure(smart_ptr<KeyStructure> structure) override;
  smart_ptr<I_Value> MakeNewKeyHolder() override;
  uint64_t DeleteByKeyPattern(String const& pattern) override;
  uint64_t DeleteByKeyMask(I_Value const* mask) override;
  smart_ptr<KeyValueVariants> GetValuesByKeyMask(I_Value const* mask) override;
  void GetPairsByKeyPattern(KeyValuePairs& result, String const& pattern, int64_t limit,
                            int64_t offset) override;
  smart_ptr<I_Value> MakeKeyFromString(String const& text) override;
  String KeyToString(I_Value const* key) override;
  void CheckKey(I_Value const* key) override;
  void InitDefaultKeyStructure() override {}
  void MakeKeyIndex(smart_ptr<I_File> file) override;

  // The key has the prototype's number of parts, each of the prototype's type.
  virtual bool IsKeyOfStructure(I_Value const* key);
  // xFeatureError "Key mask: \"<mask text>\"" for a mask that selects nothing
  // sensible: none, of another number of parts, or with an empty first part.
  virtual void CheckKeyMask(I_Value const* mask);

  // A key of the pattern's pieces, the rest of its parts empty;
  // xKeyValueError ERR_KEYVALUE_BAD_KEY for an empty pattern or one that
  // ends with the delimiter.
  smart_ptr<I_Value> MakeKeyFromPattern(String const& pattern);
  I_Value const* get_KeyPrototype() const { return mPrototype.get(); }

 protected:
  void BuildKeyPrototype();

  smart_ptr<I_Value> mPrototype;
  // The 1-based positions of the String and VarBinary parts.
  std::vector<uint32_t> mTextParts;
};

// Kind 2: a store of the database with a given key structure.
class KeyValue_WithKey final : public UnknownJoined<KeyValue_WithKey_imp, ForeignPlugin_imp> {
 public:
  KeyValue_WithKey(I_Database* database, int32_t id, String name, bool inMemory)
      : UnknownJoined(database, id, std::move(name), inMemory) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override;
};

}  // namespace tqr
