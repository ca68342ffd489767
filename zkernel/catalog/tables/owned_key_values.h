// The key-value stores a table or a binary link owns: their list in
// creation (or load) order, their IDs, the look-ups with their warnings,
// and the removal of the pairs of one record or one linked pair. Each owner
// makes its stores, checks its own preconditions and stores them in its
// schema record; what the two owners share lives here. The callers hold the
// global engine lock.
//
// IDs: a persistent store takes the owner's next ID (1, 2, ..., up to
// 0xFFFE; then 0, which no store may take, so the owner refuses it with
// ERR_KEYVALUE_ID_LIMIT), a temporary one the next of -1, -2, ...
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_SchemaStorable_Impl;

// Throws xKeyValueError ERR_KEYVALUE_BAD_NAME unless the name has 1 to 128
// UTF-16 units and begins with a letter, a digit or "_".
void CheckKeyValueName(String const& name);

// The store's kernel face; null for an object without one.
I_KeyValueEx* KeyValueExOf(I_KeyValue* store);

// Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED ("Drop KeyValue_ForDatabase"
// and the like) when an owner is asked to drop a store of another kind than
// its own.
void CheckDropKind(I_KeyValueEx const& store, EKeyValueKind own);

class OwnedKeyValues {
 public:
  static constexpr int32_t kLastID = 0xFFFF;

  // The warnings name the owner as "<kind> <name><end>": "table T." or "link L".
  OwnedKeyValues(char const* ownerKind, char const* end) : mOwnerKind(ownerKind), mEnd(end) {}

  uint32_t get_Count() const { return static_cast<uint32_t>(mItems.size()); }
  std::vector<smart_ptr<I_KeyValue>> const& get_Items() const { return mItems; }

  // Position from 1; none (with the warning "Get KeyValue" when warnings are
  // on) for 0 or beyond the count.
  smart_ptr<I_KeyValue> At(uint32_t position, String const& owner) const;
  // Names compare without regard to case.
  smart_ptr<I_KeyValue> ByName(String const& name, String const& owner) const;
  smart_ptr<I_KeyValue> ByID(int32_t id, String const& owner) const;

  // Takes the next ID of the kind.
  int32_t MakeID(bool temporary);
  // A loaded store's ID: the next persistent ID goes above it.
  void ReserveID(int32_t id);
  int32_t get_NextID() const { return mNextID; }
  void put_NextID(int32_t next) { mNextID = next; }

  void Append(smart_ptr<I_KeyValue> store) { mItems.push_back(std::move(store)); }
  // False when the store is not listed.
  bool Remove(I_KeyValue const* store);

  // In every store, in list order, deletes the pairs whose keys begin with
  // the record ids (one for a table's store, two for a link's).
  void DeleteByOwnerKey(std::initializer_list<uint32_t> ids);
  // Empties every store.
  void DeleteAllPairs();

  // Makes again, with `make` (name, ID), the stores stored below the owner's
  // schema item, loads and opens them, and moves the next ID above theirs;
  // a store the owner kept (its database closed and opened again) is opened
  // anew. A damaged item (a bad name or ID, a name or ID taken) is skipped
  // with a warning, as the schema skips what it cannot load.
  void LoadStored(I_SchemaStorable_Impl& owner, uint16_t fileClass, String const& ownerName,
                  std::function<smart_ptr<I_KeyValue>(String const&, int32_t)> const& make);

 private:
  void Warn(char const* title, String const& what, String const& owner) const;

  std::vector<smart_ptr<I_KeyValue>> mItems;
  int32_t mNextID = 1;
  int32_t mNextTmpID = -1;
  char const* mOwnerKind;
  char const* mEnd;
};

}  // namespace tqr
