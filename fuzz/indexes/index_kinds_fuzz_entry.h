// Fuzz entry of the ordered non-unique, the hash and the compound index over
// outside bytes, shared by the libFuzzer target and the test that runs it
// over damaged files. Byte 0 picks the volume's byte order (bit 0) and the
// kind (bit 1: hash, bit 2: compound of a ULong and a String, else ordered);
// the remaining bytes are the index file, opened, diagnosed, searched,
// walked and changed. Returns 0 when every step either worked or was refused
// with the kernel's own error, and the diagnosis threw none.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/indexes/index_fuzz_support.h"
#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/access/indexes/index_compound.h"
#include "zkernel/access/indexes/index_hash.h"
#include "zkernel/access/indexes/index_not_unique.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/compound/value_compound.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/array_set.h"

namespace tqr::fuzz {

// A compound of a ULong and a String, (a, b); b NULL when empty.
inline smart_ptr<I_Value> FuzzPair(uint32_t a, char16_t const* b) {
  smart_ptr<ValueArray> parts(new ValueArray(2));
  parts->AddItem(FuzzKey(0));
  parts->AddItem(smart_ptr<I_Value>(internal::CreateValue_String(internal::kValueNullable, 60, nullptr)));
  smart_ptr<I_Value> value(CreateValueCompound(parts));
  auto& both = *static_cast<I_ValueCompound*>(value->QueryInterface(kIID_I_ValueCompound));
  both.get_SubValue(1)->put_ULong(a);
  if (*b) both.get_SubValue(2)->put_String(String(b));
  return value;
}

inline int FuzzIndexKinds(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  uint8_t const mode = TakeModeByte(data, size);
  bool const swapped = (mode & 1) != 0;
  bool const hash = (mode & 2) != 0;
  bool const compound = (mode & 4) != 0;
  size = std::min<size_t>(size, 64 * 4096);
  try {
    FuzzIndexBytes const bytes = MakeFuzzIndexFile(data, size, swapped);
    smart_ptr<I_File> const& file = bytes.mFile;
    smart_ptr<I_Value> model = FuzzKey(0);
    if (compound) {
      smart_ptr<I_Value> shape = FuzzPair(0, u"");
      smart_ptr<Index_Compound> index(new Index_Compound(shape.get(), {}, file, 1, String("fuzz"), 0, false));
      index->Open();
      if (!FuzzDiagnose(*index)) return 1;
      FuzzStep([&] {
        smart_ptr<IndexIterator_Imp> walk = index->get_IndexIterator();
        smart_ptr<I_Value> key = FuzzPair(0, u"");
        uint32_t steps = 0;
        for (uint32_t recID = walk->First(); recID != 0 && steps < 300000; recID = walk->Next(nullptr)) {
          walk->ReadValue(*key);
          ++steps;
        }
      });
      FuzzStep([&] { (void)index->FindAsBitSet(*FuzzPair(3, u"b3"), 100000); });
      FuzzStep([&] { (void)index->FindByLeadingValues(*FuzzPair(3, u"")); });
      FuzzStep([&] { (void)index->RemoveByLeadingValues(*FuzzPair(2, u"")); });
      FuzzStep([&] { index->Insert(FuzzPair(3, u"b9").get(), 7); });
      FuzzStep([&] { index->Remove(FuzzPair(3, u"b9").get(), 7); });
      FuzzStep([&] { index->Close(); });
      return 0;
    }
    if (hash) {
      // Every record holds the value 3 (and so confirms only that value).
      smart_ptr<Index_Hash> index(new Index_Hash(model.get(), nullptr, file, 1, String("fuzz"), 0, false,
                                                 [](uint32_t, I_Value& value) { value.put_ULong(3); }));
      index->Open();
      if (!FuzzDiagnose(*index)) return 1;
      for (uint32_t key : {0u, 3u, 77u, 0xFFFFFFFFu})
        FuzzStep([&] { (void)index->FindAsBitSet(*FuzzKey(key), 100000); });
      FuzzStep([&] { (void)index->FindAsBitSet(Range(), 100000); });
      FuzzStep([&] { index->Insert(FuzzKey(3).get(), 7); });
      FuzzStep([&] { index->Remove(FuzzKey(3).get(), 7); });
      FuzzStep([&] { index->Close(); });
      return 0;
    }
    smart_ptr<Index_NotUnique_WithOrder> index(
        new Index_NotUnique_WithOrder(model.get(), nullptr, file, 1, String("fuzz"), 0));
    index->Open();
    if (!FuzzDiagnose(*index)) return 1;
    FuzzStep([&] {
      smart_ptr<IndexIterator_Imp> walk = index->get_IndexIterator();
      uint32_t steps = 0;
      for (uint32_t recID = walk->First(); recID != 0 && steps < 300000; recID = walk->Next(nullptr)) ++steps;
    });
    for (uint32_t key : {0u, 3u, 77u, 0xFFFFFFFFu})
      FuzzStep([&] { (void)index->FindAsArraySet(*FuzzKey(key), 0xFFFFFFFFu); });
    FuzzStep([&] {
      smart_ptr<const I_Value> low = FuzzKey(2), high = FuzzKey(5000);
      RangeBounds bounds;
      index->RangeToBounds(Range(true, low, high, true), bounds);
      index->RemoveBetween(bounds.mLeft, bounds.mRight);
    });
    FuzzStep([&] { index->Insert(FuzzKey(3).get(), 7); });
    FuzzStep([&] { index->Remove(FuzzKey(3).get(), 1); });
    FuzzStep([&] {
      smart_ptr<ArraySet> list(new ArraySet(3));
      for (uint32_t id : {9u, 2u, 5u}) list->Append(id);
      index->put_Order(FuzzKey(3).get(), list.get());
    });
    FuzzStep([&] { index->Close(); });
  } catch (xException const&) {
    // A file refused as a whole is refused with the kernel's own error.
  }
  return 0;
}

}  // namespace tqr::fuzz
