// Fuzz entry of the readers of a sort-map file, shared by the libFuzzer
// target and the test that runs it over hostile seeds. Byte 0 picks the
// volume's byte order (bit 0) and the key width (bits 1-2: 1, 2 or 4 bytes);
// the other bytes are the file. Every key is read, the keys are inverted (as
// for distinct ranks), and a map set over one record more than the file holds
// is filled from the file's RAM copy and by key and sorted in two levels.
// Returns 0 when everything was read or refused with the kernel's own error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/access/sorting/map_set.h"
#include "zkernel/access/sorting/sort_map.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr::fuzz {

inline constexpr size_t kSortMapFuzzLimit = 1 << 16;

template <class Map>
int FuzzSortMapOf(smart_ptr<I_LogicalFile> const& file) {
  smart_ptr<Map> map(new Map(0, file));
  map->Open();
  uint32_t const count = map->get_Count();
  for (uint32_t r = 1; r <= count; ++r) (void)map->get_Key(r);
  try {
    (void)map->MakeInverseArraySet();
  } catch (xException const&) {
    // Keys that are not distinct ranks are refused: that is the reader's answer.
  }
  smart_ptr<BitSet> bits(new BitSet(count + 1));
  bits->SetItemsInRange(1, count + 1);
  smart_ptr<I_RowSet> rows = MakeNewRowSet(smart_ptr<I_Set>(bits));
  for (bool fromCopy : {true, false}) {
    smart_ptr<MapSet> set(new MapSet(count + 1));
    set->FillRecIDs(*rows);
    try {
      if (fromCopy) {
        LoadFileToRamBufferResult copy = map->LoadToRam();
        if (!copy.mData) continue;  // no copy: the caller reads key by key, as below
        MapSet::Fill_SortMap(copy, set->begin(), set->end());
      } else {
        set->FillKeys(map.get(), 0);
      }
      return 1;  // the record past the file must have been refused
    } catch (xException const&) {
      // The refusal of the record past the end.
    }
    set->FillRecIDs(*rows);
    for (KeyRecID& pair : *set) pair.second = std::min(pair.second, std::max<uint32_t>(count, 1));
    if (count == 0) continue;
    set->FillKeys(map.get(), 0);
    set->SortByKey(1);
    set->CheckDuplicates();
    set->SubSort(map.get(), 0, 0);
    (void)set->ToArraySet();
    (void)set->ToGroupBitSet();
  }
  map->Close();
  return 0;
}

inline int FuzzSortMapFile(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  uint8_t const mode = TakeModeByte(data, size);
  try {
    smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM())));
    volume->put_SegmentSize(4096);
    volume->put_SwappedByteOrder((mode & 1) != 0);
    volume->Create();
    smart_ptr<I_LogicalFile> logical(new LogicalFile_Imp(volume->CreateEmbeddedFile(66), 1));
    logical->Create();
    size = std::min(size, kSortMapFuzzLimit);
    if (size) logical->Write(reinterpret_cast<char const*>(data), 0, static_cast<uint32_t>(size));
    logical->Flush();
    logical->Close();
    switch ((mode >> 1) & 3) {
      case 0:
        return FuzzSortMapOf<SM_OnFile_1>(logical);
      case 1:
        return FuzzSortMapOf<SM_OnFile_2>(logical);
      default:
        return FuzzSortMapOf<SM_OnFile_4>(logical);
    }
  } catch (xException const&) {
    return 0;  // refused with the kernel's own error
  }
}

}  // namespace tqr::fuzz
