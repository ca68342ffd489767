// What column storages and fields ask of an index: its life cycle, its keys
// and its searches. The index kinds themselves (pages, key layouts) live
// behind the factory; until they exist the factory can be given by whoever
// needs indexes (a test installs an in-memory one).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class I_Field;
class I_File;
class I_IndexStyle;
class I_Localizable;
class I_OStream;
class I_PropertyContainer;
class I_Value;

enum EIndexKind : int32_t {
  kIndexKind_Byte = 1,
  kIndexKind_Unique = 2,
  kIndexKind_NonUnique = 3,
  kIndexKind_String = 4,
  kIndexKind_UniqueString = 5,
  kIndexKind_Hash = 6,
  kIndexKind_UniqueHash = 7,
  kIndexKind_NonUniqueWithOrder = 8,
};

// The values a search looks for (any of them matches); not the reference-
// counted ValueList of the field interfaces.
using SearchValueList = std::vector<smart_ptr<I_Value>>;
using RangeList = std::vector<smart_ptr<Range>>;

class I_Index : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Index;

  virtual bool get_IsOpen() const = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual uint64_t get_Size() const = 0;
  virtual bool get_IsUniqueIndex() const = 0;
  // Whether the keys are hash codes of the values (the hash kinds) or the
  // words of texts (a by-words string index); neither, unless said.
  virtual bool get_IsHashed() const { return false; }
  virtual bool get_IsByWords() const { return false; }
  // A value of the field's own type, to read a stored value into: the key
  // value, except where the keys are not the values (the hash kinds). Null
  // for an index that keeps none.
  virtual I_Value* get_PageValue() const { return nullptr; }
  // The option the index was created with.
  virtual uint32_t get_CreationOption() const = 0;
  virtual String const& get_IndexFileName() const = 0;
  // The index reads the field's column while it is attached.
  virtual void AttachFieldView(I_Field* field) = 0;
  // Null releases whatever field it looks at.
  virtual void ReleaseFieldView(I_Field* field) = 0;
  // The file the index lives in; never null.
  virtual I_LogicalFile* get_LogicalFile() const = 0;

  // The key count rises by one; a unique index refuses a second record for a key.
  virtual void InsertKey(I_Value const& value, uint32_t recID) = 0;
  // Refuses when the index holds no key.
  virtual void RemoveKey(I_Value const& value, uint32_t recID) = 0;
  // A record's key, as a removal of many takes it.
  struct RecordKey {
    smart_ptr<I_Value> value;
    uint32_t recID;
  };
  // Whether a key of the type is a whole number its get_LLong gives
  // exactly, so that a batch of them is ordered without a value's
  // comparison (a ULLONG is whole but leaves the signed order).
  static constexpr bool IsSignedWholeKey(uint32_t type) {
    switch (type) {
      case kTypeObjectPtr:
      case kTypeByte:
      case kTypeShort:
      case kTypeUShort:
      case kTypeMedium:
      case kTypeUMedium:
      case kTypeLong:
      case kTypeULong:
      case kTypeLLong:
        return true;
      default:
        return false;
    }
  }
  // Removes every pair, as RemoveKey of each in turn would; a kind may take
  // them in an order of its own, in which the list is left.
  virtual void RemoveKeys(std::span<RecordKey> keys) {
    for (RecordKey const& key : keys) RemoveKey(*key.value, key.recID);
  }
  // A record's key of a type IsSignedWholeKey takes, held as its number:
  // a removal of many takes thousands, where a value each would be a heap
  // block made and freed.
  struct WholeKey {
    int64_t number;
    uint32_t recID;
  };
  // RemoveKeys of the keys that `like`, a value of the keys' type, holds
  // with each number in turn.
  virtual void RemoveWholeKeys(std::span<WholeKey> keys, I_Value const& like) {
    smart_ptr<I_Value> value = like.Clone(true);
    for (WholeKey const& key : keys) {
      value->put_LLong(key.number);
      RemoveKey(*value, key.recID);
    }
  }
  virtual uint32_t get_KeyCount() const = 0;
  // The number of records holding the key.
  virtual uint32_t get_KeyRecordCount(I_Value const& value) const = 0;

  // Each search answers the records among 1..physicalCount, null when none.
  virtual smart_ptr<BitSet> FindValue(I_Value const& value, uint32_t physicalCount) = 0;
  virtual smart_ptr<BitSet> FindNotValue(I_Value const& value, uint32_t physicalCount) = 0;
  virtual smart_ptr<BitSet> FindRange(Range const& range, uint32_t physicalCount) = 0;
  virtual smart_ptr<ArraySet> FindRangeAsArraySet(Range const& range, uint32_t physicalCount) = 0;
  // The records of the range in key order, those of one key by ascending
  // record id: the order a sort by the indexed field gives them. With
  // `descending` the keys run from the highest down, which only an index
  // whose keys never repeat lists. False when the index cannot list that
  // order (its keys are hashes or words, its lists keep an order of their
  // own); `found` is then left as it was, else null when nothing lies in
  // the range.
  virtual bool FindRangeInKeyOrder(Range const& /*range*/, uint32_t /*physicalCount*/, bool /*descending*/,
                                   smart_ptr<ArraySet>& /*found*/) {
    return false;
  }
  virtual smart_ptr<BitSet> FindRanges(RangeList const& ranges, uint32_t physicalCount) = 0;
  virtual smart_ptr<BitSet> FindValues(SearchValueList const& values, uint32_t physicalCount) = 0;
  virtual smart_ptr<BitSet> FindValuesAndRanges(SearchValueList const& values, RangeList const& ranges,
                                                uint32_t physicalCount) = 0;
  // SQL LIKE: '%' any run, '_' one character, `escape` (0 for none) makes the next literal.
  virtual smart_ptr<BitSet> FindLike(String const& pattern, char16_t escape, bool caseInsensitive,
                                     uint32_t physicalCount) = 0;
  virtual smart_ptr<BitSet> FindRegEx(String const& pattern, uint32_t physicalCount) = 0;
  virtual smart_ptr<BitSet> FindStartsWith(String const& prefix, uint32_t physicalCount) = 0;
  virtual smart_ptr<BitSet> FindEndsWith(String const& suffix, uint32_t physicalCount) = 0;
  virtual smart_ptr<BitSet> FindContains(String const& fragment, uint32_t physicalCount) = 0;
  // With `count`, the number of records holding the value goes there.
  virtual bool ValueExists(I_Value const& value, uint32_t* count) = 0;
  // The words a by-words index would make of the text.
  virtual uint32_t get_WordCount(String const& text) const = 0;

  // True when sound.
  virtual bool Diagnose(I_OStream* stream, int32_t level) = 0;
};

// What a new index is made of; the fields follow the factory's arguments.
struct IndexCreation {
  int32_t mKind = kIndexKind_NonUnique;
  I_Field* mField = nullptr;
  I_Value const* mKeyModel = nullptr;
  smart_ptr<I_File> mFile;
  I_Localizable* mLocale = nullptr;
  String mName;
  uint32_t mOption = 0;
  I_IndexStyle* mStyle = nullptr;
  // The field's index options ("bywords", "ignorelength", "ignorewords" for
  // the string kinds); may be null.
  I_PropertyContainer const* mOptions = nullptr;
};

using IndexFactory = std::function<smart_ptr<I_Index>(IndexCreation const&)>;

// A new index over the file: the installed factory's, else the paged index
// of that kind (null for a kind without one).
smart_ptr<I_Index> CreateIndex(int32_t kind, I_Field* field, I_Value const* keyModel, smart_ptr<I_File> file,
                               I_Localizable* locale, String const& name, uint32_t option,
                               I_IndexStyle* style, I_PropertyContainer const* options = nullptr);

// Installs the factory behind CreateIndex and answers the one it replaces.
IndexFactory SetIndexFactory(IndexFactory factory);

}  // namespace tqr
