// Fuzz entry of the index core's readers, shared by the libFuzzer target and
// the test that runs it over damaged index files. Byte 0 picks the volume's
// byte order (bit 0) and the kind (bits 1-2: 1 non-unique, 2 byte, 3 string,
// else unique); the remaining bytes are the index file (32-bit keys, one-byte
// keys for the byte kind), opened, diagnosed, searched, walked and changed.
// Returns 0 when every step either worked or was refused with the kernel's
// own error, and the diagnosis threw none.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/indexes/index_fuzz_support.h"
#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/access/indexes/index_byte.h"
#include "zkernel/access/indexes/index_not_unique.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/access/indexes/index_unique.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::fuzz {

inline int FuzzIndexFile(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  uint8_t const mode = TakeModeByte(data, size);
  bool const swapped = (mode & 1) != 0;
  int const kind = (mode >> 1) & 3;
  size = std::min<size_t>(size, 64 * 4096);
  try {
    FuzzIndexBytes const bytes = MakeFuzzIndexFile(data, size, swapped);
    smart_ptr<I_File> const& file = bytes.mFile;
    smart_ptr<I_Value> model = FuzzKey(0);
    smart_ptr<Index_Imp> index;
    if (kind == 1) {
      index = smart_ptr<Index_Imp>(new Index_NotUnique(model.get(), nullptr, file, 1, String("fuzz"), 0));
    } else if (kind == 2) {
      smart_ptr<I_Value> byte(internal::CreateValue(kTypeByte, internal::kValueNullable, nullptr, nullptr));
      index = smart_ptr<Index_Imp>(new Index_Byte(byte.get(), nullptr, file, 1, String("fuzz"), 0));
    } else if (kind == 3) {
      smart_ptr<I_Value> text(
          internal::CreateValue(kTypeVarChar, internal::kValueNullable, nullptr, nullptr));
      index = smart_ptr<Index_Imp>(new Index_String(text.get(), nullptr, file, 1, String("fuzz"), 0, false));
    } else
      index = smart_ptr<Index_Imp>(new Index_Unique(model.get(), nullptr, file, 1, String("fuzz"), 0));
    index->Open();
    if (!FuzzDiagnose(*index)) return 1;
    FuzzStep([&] { (void)index->get_RecordCount(); });
    FuzzStep([&] {
      smart_ptr<IndexIterator_Imp> walk = index->get_IndexIterator();
      uint32_t steps = 0;
      for (uint32_t recID = walk->First(); recID != 0 && steps < 300000; recID = walk->Next(nullptr)) ++steps;
      for (uint32_t recID = walk->Last(); recID != 0 && steps < 600000; recID = walk->Prev(nullptr)) ++steps;
    });
    for (uint32_t key : {0u, 1u, 77u, 0x7FFFFFFFu, 0xFFFFFFFFu})
      FuzzStep([&] { (void)index->FindFirstRecID(*FuzzKey(key)); });
    FuzzStep([&] { (void)index->FindAsBitSet(Range(), 100000); });
    FuzzStep([&] {
      smart_ptr<const I_Value> low = FuzzKey(5), high = FuzzKey(5000);
      (void)index->FindAsBitSet(Range(true, low, high, false), 100000);
    });
    FuzzStep([&] { index->Insert(FuzzKey(12345).get(), 7); });
    FuzzStep([&] { index->Remove(FuzzKey(12345).get(), 7); });
    FuzzStep([&] { index->Remove(FuzzKey(1).get(), 1); });
    FuzzStep([&] { index->Close(); });
  } catch (xException const&) {
    // A file refused as a whole is refused with the kernel's own error.
  }
  return 0;
}

}  // namespace tqr::fuzz
