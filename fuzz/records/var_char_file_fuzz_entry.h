// Fuzz entry of the VarChar file's page reads, shared by the libFuzzer target
// and the test that runs it over hostile seeds. Byte 0 picks the volume's
// byte order (bit 0) and a volume with page caches (bit 1), whose pages the
// file checks once and then trusts while they stay clean; bytes 1-2 (low
// first) the length of the ref file that follows; the rest is the page file.
// Every value is read, the file diagnosed, values written, split and cut.
// Returns 0 when everything was read or refused with the kernel's own error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr::fuzz {

inline constexpr size_t kVarCharFuzzLimit = 16 * 4096;
// Records past this many are not read one by one: the count is the file's.
inline constexpr uint32_t kVarCharFuzzReads = 5000;

inline void FuzzVarCharStep(VarCharFile& file, smart_ptr<LogicalFile_Imp> const& ref) {
  file.Open();
  file.put_RefFile(ref);
  uint32_t const count = file.get_RecordCount();
  std::vector<char> value(4096);
  uint32_t const reads = std::min(count, kVarCharFuzzReads);
  for (uint32_t r = 1; r <= reads + 1; ++r) {
    try {
      (void)file.ReadValue(r, value.data(), static_cast<uint32_t>(value.size()));
    } catch (xException const&) {  // a damaged page is refused; the others are read on
    }
  }
  VarCharTableView const table{[](uint32_t r) { return r % 3 != 0; }, count};
  (void)file.Diagnose(nullptr, 4, &table, 4000);
  std::fill(value.begin(), value.end(), 'v');
  for (uint32_t r : {1u, count / 2 + 1, count})
    if (r >= 1 && r <= kVarCharFuzzReads) file.WriteValue(r, value.data(), 1500);
  if (count < kVarCharFuzzReads) {
    file.SetRecordCount(count + 3);
    file.WriteValue(count + 2, value.data(), 3000);
  }
  file.ClearDeletedValues(table, 4000);
  // A damaged last page can name billions of records, and the writes above
  // can leave a last page of few: halving such a count would ask for as many
  // new empty values, which the file rightly makes.
  file.SetRecordCount(std::min(count / 2, kVarCharFuzzReads));
}

inline int FuzzVarCharFile(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  if (size < 3) return 0;
  bool const swapped = (data[0] & 1) != 0;
  bool const cached = (data[0] & 2) != 0;
  size_t const refLength = std::min<size_t>(data[1] | data[2] << 8, size - 3);
  uint8_t const* const ref = data + 3;
  uint8_t const* const pages = ref + refLength;
  size_t const pagesLength = std::min(size - 3 - refLength, kVarCharFuzzLimit);

  Cache dataCache(32 * kCachePageSize, kCachePageSize, Cache::kDataCache);
  Cache tableCache(4 * kCachePageSize, kCachePageSize, Cache::kTableCache);
  Cache mapCache(8 * kCachePageSize, kCachePageSize, Cache::kMapCache);
  smart_ptr<VolumeOnFile> volume =
      cached ? smart_ptr<VolumeOnFile>(
                   new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM()), &dataCache, &tableCache, &mapCache))
             : smart_ptr<VolumeOnFile>(new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM())));
  volume->put_SegmentSize(4096);
  volume->put_SwappedByteOrder(swapped);
  volume->Create();
  for (auto [name, bytes, length] : {std::tuple{77u, pages, pagesLength}, std::tuple{78u, ref, refLength}}) {
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(name);
    file->Create();
    if (length) file->Write(bytes, 0, static_cast<uint32_t>(length));
    file->Close();
  }
  smart_ptr<LogicalFile_Imp> refFile(new LogicalFile_Imp(volume->CreateEmbeddedFile(78), 1));
  smart_ptr<VarCharFile> file(new VarCharFile(volume->CreateEmbeddedFile(77)));
  try {
    refFile->Open();
    FuzzVarCharStep(*file, refFile);
  } catch (xException const&) {  // refused with the kernel's own error: the contract holds
  }
  try {
    file->get_VarCharPage()->Clear();
    if (file->get_IsOpen()) file->Close();
    if (refFile->get_IsOpen()) refFile->Close();
  } catch (xException const&) {  // the write-back of a refused file may be refused too
  }
  volume->Close();
  return 0;
}

}  // namespace tqr::fuzz
