// Fuzz entry of the logical file and the bit file opened alone over outside
// bytes, shared by the libFuzzer target and the test that runs it over
// hostile seeds. Byte 0 picks the volume's byte order (bit 0), a volume with
// page caches (bit 1), the file iterator's kind (bits 2-4: one of the four
// that read) and the bit file's header length (bits 5-7); the other bytes
// are an embedded file of the volume. Every number read at the offsets around the pages' edges
// and the file's end, and every bit, scan and copy of the bit file, is
// checked against the bytes themselves: past the end a file reads as zeros.
// Returns 0 when every answer agrees, 1 for the first that does not.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/files/file_of_bits.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr::fuzz {

// Five pages and a few bytes: every edge a reader crosses, and no more.
inline constexpr size_t kLogicalFilesFuzzLimit = 5 * 4096 + 100;
inline constexpr uint16_t kFuzzBitHeaders[8] = {0, 1, 3, 4, 8, 64, 4095, 4096};

// The bytes as the file holds them; zero past its end.
struct FuzzFileModel {
  std::vector<uint8_t> mBytes;
  bool mSwapped = false;

  uint8_t At(uint64_t offset) const { return offset < mBytes.size() ? mBytes[offset] : 0; }
  uint64_t Number(uint64_t offset, unsigned width) const {
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
      unsigned const shift = mSwapped ? 8 * (width - 1 - i) : 8 * i;
      value |= uint64_t{At(offset + i)} << shift;
    }
    return value;
  }
};

inline int CheckLogicalNumbers(LogicalFile_Imp& file, FuzzFileModel const& model) {
  if (file.get_Length() != model.mBytes.size()) return 1;
  uint64_t const end = model.mBytes.size();
  std::vector<uint64_t> offsets = {0, 1, 7, end, end + 1, end + 4096};
  for (uint64_t edge = 4096; edge <= end + 4096; edge += 4096)
    for (uint64_t back = 1; back <= 8; ++back) offsets.push_back(edge - back);
  for (uint64_t back = 1; back <= 8 && back <= end; ++back) offsets.push_back(end - back);
  for (uint64_t offset : offsets) {
    if (file.Read_uchar(offset) != model.Number(offset, 1)) return 1;
    if (file.Read_ushort(offset) != model.Number(offset, 2)) return 1;
    if (file.Read_ulong(offset) != model.Number(offset, 4)) return 1;
    if (file.Read_ullong(offset) != model.Number(offset, 8)) return 1;
    // A read moves every byte asked for, the file's own and zeros past its
    // end, whichever iterator reads it.
    char buffer[40];
    std::memset(buffer, 0x5A, sizeof buffer);
    if (file.Read(buffer, offset, sizeof buffer) != sizeof buffer) return 1;
    for (uint32_t i = 0; i < sizeof buffer; ++i)
      if (static_cast<uint8_t>(buffer[i]) != model.At(offset + i)) return 1;
  }
  return 0;
}

// The bit file's answers against the bits of the model behind the header.
inline int CheckBits(FileOfBits& bits, FuzzFileModel const& model, uint16_t header) {
  uint64_t const end = model.mBytes.size();
  auto const count = static_cast<uint32_t>(end > header ? (end - header) * 8 : 0);
  auto bit = [&](uint32_t n) {
    return n >= 1 && n <= count && (model.At(header + (n - 1) / 8) >> ((n - 1) % 8) & 1);
  };
  std::vector<uint32_t> set;
  for (uint32_t n = 1; n <= count; ++n)
    if (bit(n)) set.push_back(n);
  for (uint32_t n : {0u, 1u, 8u, 9u, 32768u, 32769u, count, count + 1, count + 9})
    if (bits.get_Bit(n) != bit(n)) return 1;
  bits.put_Cursor(0);
  for (uint32_t n : set)
    if (bits.NextSetBit() != n) return 1;
  if (bits.NextSetBit() != 0) return 1;
  if (bits.LastSetBit() != (set.empty() ? 0 : set.back())) return 1;
  for (size_t i = set.size(); i-- > 1;)
    if (bits.PrevSetBit() != set[i - 1]) return 1;
  if (bits.PrevSetBit() != 0) return 1;
  uint32_t clear = 0;
  for (uint32_t n = 1; n <= count && clear == 0; ++n)
    if (!bit(n)) clear = n;
  if (bits.FirstClearBit() != clear) return 1;
  // Every bit again, in the order that takes the file's copy of a page.
  for (uint32_t n = 1; n <= count + 8; n += 7)
    if (bits.get_Bit(n) != bit(n)) return 1;
  smart_ptr<BitSet> all = bits.ReadBits();
  if ((all != nullptr) != (count != 0)) return 1;
  if (all && all->get_Bits_1_Count() != set.size()) return 1;
  char copy[24];
  for (uint32_t index : {0u, 1u, 4090u, count / 8, count / 8 + 3}) {
    bits.ReadBitBytes(index, sizeof copy, copy);
    for (uint32_t i = 0; i < sizeof copy; ++i) {
      uint64_t const at = uint64_t{header} + index + i;
      if (static_cast<uint8_t>(copy[i]) != (at < end ? model.At(at) : 0)) return 1;
    }
  }
  // A bit set and cleared through the bit file reads back at once, and in
  // the file's own bytes.
  for (uint32_t n : {1u, count / 2 + 1, count + 3}) {
    bits.put_Bit(n, true);
    if (!bits.get_Bit(n) || (bits.Read_uchar(header + (n - 1) / 8) >> ((n - 1) % 8) & 1) == 0) return 1;
    bits.put_Bit(n, false);
    if (bits.get_Bit(n) || (bits.Read_uchar(header + (n - 1) / 8) >> ((n - 1) % 8) & 1) != 0) return 1;
  }
  return 0;
}

inline int FuzzLogicalFiles(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  uint8_t const mode = TakeModeByte(data, size);
  size = std::min(size, kLogicalFilesFuzzLimit);
  bool const cached = (mode & 2) != 0;
  // The kinds that read: 5 and 6 only write through the cache.
  uint32_t const kind = 1 + ((mode >> 2) & 7) % 4;
  uint16_t const header = kFuzzBitHeaders[mode >> 5];
  FuzzFileModel model{std::vector<uint8_t>(data, data + size), (mode & 1) != 0};

  Cache dataCache(16 * kCachePageSize, kCachePageSize, Cache::kDataCache);
  Cache tableCache(4 * kCachePageSize, kCachePageSize, Cache::kTableCache);
  Cache mapCache(8 * kCachePageSize, kCachePageSize, Cache::kMapCache);
  smart_ptr<I_File> const raw(new File_RAM());
  auto volumeOf = [&] {
    return cached ? smart_ptr<VolumeOnFile>(new VolumeOnFile(1, raw, &dataCache, &tableCache, &mapCache))
                  : smart_ptr<VolumeOnFile>(new VolumeOnFile(1, raw));
  };
  {
    smart_ptr<VolumeOnFile> volume = volumeOf();
    volume->put_SegmentSize(4096);
    volume->put_SwappedByteOrder(model.mSwapped);
    volume->Create();
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(70);
    file->Create();
    if (size) file->Write(data, 0, static_cast<uint32_t>(size));
    file->Close();
    volume->Close();
  }
  smart_ptr<VolumeOnFile> volume = volumeOf();
  volume->put_SegmentSize(4096);
  volume->Open();
  int result = 0;
  {
    smart_ptr<LogicalFile_Imp> logical(new LogicalFile_Imp(volume->CreateEmbeddedFile(70), kind));
    logical->Open();
    if (logical->get_NeedByteSwap() != model.mSwapped) result = 1;
    if (result == 0) result = CheckLogicalNumbers(*logical, model);
    logical->Close();
  }
  // A bit file writes through its iterator: only the kinds that write
  // through the cache (the kernel's bit files take kind 1).
  if (result == 0) {
    smart_ptr<FileOfBits> bits(new FileOfBits(volume->CreateEmbeddedFile(70), kind == 2 ? 2 : 1, header));
    bits->Open();
    result = CheckBits(*bits, model, header);
    bits->Close();
  }
  volume->Close();
  return result;
}

}  // namespace tqr::fuzz
