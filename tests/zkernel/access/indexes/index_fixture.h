// A volume in memory, in the machine's byte order or the other one, holding
// the index file under test, and the key values the index tests use.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/kernel_strings.h"
#include "support/storage_checks.h"
#include "support/swapped_volume.h"
#include "zkernel/access/indexes/index_byte.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/indexes/index_not_unique.h"
#include "zkernel/access/indexes/index_unique.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {

using IndexVolume = SwappedVolume;

inline smart_ptr<I_Value> NewValue(uint32_t type) {
  static bool const kValues = (internal::RegisterStandardValues(), true);
  (void)kValues;
  return smart_ptr<I_Value>(internal::CreateValue(type, internal::kValueNullable, nullptr, nullptr));
}

inline smart_ptr<I_Value> ULong(uint32_t key) {
  smart_ptr<I_Value> value = NewValue(kTypeULong);
  value->put_ULong(key);
  return value;
}

inline smart_ptr<I_Value> Long(int32_t key) {
  smart_ptr<I_Value> value = NewValue(kTypeLong);
  value->put_Long(key);
  return value;
}

inline smart_ptr<Index_Unique> NewUnique(smart_ptr<I_File> const& file, uint32_t type = kTypeULong) {
  smart_ptr<I_Value> model = NewValue(type);
  return smart_ptr<Index_Unique>(new Index_Unique(model.get(), nullptr, file, 1, String("prices"), 0));
}

inline smart_ptr<Index_NotUnique> NewNotUnique(smart_ptr<I_File> const& file, uint32_t type = kTypeULong) {
  smart_ptr<I_Value> model = NewValue(type);
  return smart_ptr<Index_NotUnique>(new Index_NotUnique(model.get(), nullptr, file, 1, String("towns"), 0));
}

inline smart_ptr<Index_Byte> NewByte(smart_ptr<I_File> const& file) {
  smart_ptr<I_Value> model = NewValue(kTypeByte);
  return smart_ptr<Index_Byte>(new Index_Byte(model.get(), nullptr, file, 1, String("grades"), 0));
}

inline smart_ptr<I_Value> Byte(uint8_t key) {
  smart_ptr<I_Value> value = NewValue(kTypeByte);
  value->put_Byte(key);
  return value;
}

// The record ids of a set, ascending; empty for none.
template <class SetPtr>
std::vector<uint32_t> IdsOf(SetPtr const& set) {
  std::vector<uint32_t> ids;
  if (!set) return ids;
  for (uint32_t n = 1; n <= set->get_Count(); ++n) ids.push_back((*set)(n));
  return ids;
}

// Every (key text, record id) pair of the index in walk order.
inline std::vector<std::pair<std::u16string, uint32_t>> TextPairsOf(Index_Imp& index) {
  std::vector<std::pair<std::u16string, uint32_t>> pairs;
  smart_ptr<IndexIterator_Imp> walk = index.get_IndexIterator();
  smart_ptr<I_Value> key = walk->get_Value();
  for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(nullptr)) {
    walk->ReadValue(*key);
    pairs.emplace_back(std::u16string(key->get_String().view()), recID);
  }
  return pairs;
}

// The index's walk gives the model's (key, record id) pairs in order, and so
// does the walk backwards when `backwards`; `keyOf` reads a walked key.
template <class Model, class KeyOf>
void ExpectWalkEqualsModel(Index_Imp& index, Model const& model, KeyOf keyOf, bool backwards) {
  smart_ptr<IndexIterator_Imp> walk = index.get_IndexIterator();
  smart_ptr<I_Value> key = walk->get_Value();
  auto expected = model.begin();
  for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(nullptr), ++expected) {
    ASSERT_NE(expected, model.end());
    walk->ReadValue(*key);
    ASSERT_EQ(keyOf(*key), expected->first);
    ASSERT_EQ(recID, expected->second);
  }
  ASSERT_EQ(expected, model.end());
  if (!backwards) return;
  auto back = model.rbegin();
  for (uint32_t recID = walk->Last(); recID != 0; recID = walk->Prev(nullptr), ++back) {
    ASSERT_NE(back, model.rend());
    ASSERT_EQ(recID, back->second);
  }
  ASSERT_EQ(back, model.rend());
}

}  // namespace tqr::test
