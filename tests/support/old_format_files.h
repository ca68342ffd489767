// For tests that make files of the older database formats out of a database
// made now: numbers put in the volume's byte order, column files replaced by
// bytes of an older layout or dropped, the older VarChar file and the older
// way segment chains kept their ends, test values for the columns, and the
// version of a file on a CrashDisk with a sweep of crashes of its conversion.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/database_upgrade.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/records/segment_file.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::test {

using OldBytes = std::vector<char>;

// A number in the byte order of the volumes of the run.
inline void Put16(OldBytes& bytes, size_t at, uint16_t value, bool bigEndian) {
  bytes[at] = static_cast<char>(bigEndian ? value >> 8 : value & 0xFF);
  bytes[at + 1] = static_cast<char>(bigEndian ? value & 0xFF : value >> 8);
}

inline void Put32(OldBytes& bytes, size_t at, uint32_t value, bool bigEndian) {
  for (size_t i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>((value >> (bigEndian ? 8 * (3 - i) : 8 * i)) & 0xFF);
}

// The column file replaced by `bytes`, so that nothing of the current layout
// is left in it; written through the file's own page cipher, if it has one.
inline void OverwriteFile(I_LogicalFile& column, OldBytes const& bytes) {
  smart_ptr<I_File> file = column.get_FileStorage();
  if (column.get_IsOpen()) column.Close();
  smart_ptr<LogicalFile_Imp> raw(new LogicalFile_Imp(file, 1));
  raw->Open();
  raw->put_Length(0, true);
  if (!bytes.empty()) raw->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  raw->Flush();
  raw->Close();
}

inline void DropFile(I_LogicalFile* file) {
  ASSERT_TRUE(file);
  if (file->get_IsOpen()) file->Close();
  file->ThrowOut();
}

// The older VarChar file (versions 512 and before): a 4096-byte header (not
// read), then pages of 8192 bytes, physical page p at 4096 + (p - 1) x 8192.
// Physical page 1 holds the inventory: the u32 at 4092 + 4k is the physical
// page of logical page k, the first 0 ends it. In a page, the u16 at 8190 is
// the record count c and the u16s at 8188 - 2i (i = 0..c) are the record
// boundaries in rising order; the records' bytes lie packed from the page's
// start. `pages[k]` are the records of logical page k + 1 and `physical[k]`
// its physical page (from 2); entries of `physical` past the pages given name
// pages the file lacks.
inline OldBytes OldVarCharImage(std::vector<std::vector<OldBytes>> const& pages,
                                std::vector<uint32_t> const& physical, bool bigEndian) {
  uint32_t const highest = *std::max_element(physical.begin(), physical.begin() + pages.size());
  OldBytes bytes(4096 + size_t{highest} * 8192, 0);
  for (size_t k = 0; k < pages.size(); ++k) {
    size_t const page = 4096 + size_t{physical[k] - 1} * 8192;
    std::vector<OldBytes> const& records = pages[k];
    Put16(bytes, page + 8190, static_cast<uint16_t>(records.size()), bigEndian);
    Put16(bytes, page + 8188, 0, bigEndian);
    size_t end = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      std::copy(records[i].begin(), records[i].end(), bytes.begin() + static_cast<ptrdiff_t>(page + end));
      end += records[i].size();
      Put16(bytes, page + 8188 - 2 * (i + 1), static_cast<uint16_t>(end), bigEndian);
    }
  }
  for (size_t k = 0; k < physical.size(); ++k) Put32(bytes, 4096 + 4 * k, physical[k], bigEndian);
  return bytes;
}

// The chain end as each segment of every chain (values and the deleted
// list) keeps it, first segment first.
inline std::vector<std::vector<uint32_t>> ChainEnds(SegmentFile& file) {
  std::vector<std::vector<uint32_t>> chains;
  for (uint32_t n = 1; n <= file.get_SegmentCount(); ++n) {
    SegmentFile::Segment segment = file.ReadSegmentHeader(n);
    if (segment.mPrevSegment != 0 || segment.mFirstSegment != n || segment.mNextSegment == 0) continue;
    std::vector<uint32_t> ends{segment.mLastSegment};
    for (uint32_t next = segment.mNextSegment; next != 0; next = segment.mNextSegment) {
      segment = file.ReadSegmentHeader(next);
      ends.push_back(segment.mLastSegment);
    }
    chains.push_back(ends);
  }
  return chains;
}

// Before 768, the segments after a chain's first kept the chain's last
// segment (word 8, byte 32 of the segment header) and the first segment 0.
inline void WriteOlderChains(SegmentFile& file) {
  for (uint32_t n = 1; n <= file.get_SegmentCount(); ++n) {
    SegmentFile::Segment segment = file.ReadSegmentHeader(n);
    if (segment.mFirstSegment != n || segment.mPrevSegment != 0 || segment.mNextSegment == 0) continue;
    uint32_t const last = segment.mLastSegment;
    segment.mLastSegment = 0;
    file.WriteSegmentHeader(segment);
    for (uint32_t next = segment.mNextSegment; next != 0; next = segment.mNextSegment) {
      segment = file.ReadSegmentHeader(next);
      segment.mLastSegment = last;
      file.WriteSegmentHeader(segment);
    }
  }
}

// `count` letters from `first` on, wrapping after 26.
inline String Letters(size_t count, char16_t first) {
  std::u16string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(first + i % 26);
  return String(text.data(), static_cast<int>(text.size()));
}

inline smart_ptr<I_PropertyContainer> MaxLength(uint32_t length) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
  return properties;
}

inline smart_ptr<EncryptionKey> Key(std::string_view text) {
  return smart_ptr<EncryptionKey>(MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>(text.data()),
                                                       static_cast<uint32_t>(text.size())));
}

// The version field of the database header (byte 6 of the 80-byte header at
// byte 1024 of the description file) in the file's bytes.
inline uint16_t VersionInHeader(std::vector<uint8_t> const& bytes, bool bigEndian) {
  return static_cast<uint16_t>(bigEndian ? bytes[1030] << 8 | bytes[1031] : bytes[1031] << 8 | bytes[1030]);
}

inline void PutVersionInHeader(std::vector<uint8_t>& bytes, uint16_t version, bool bigEndian) {
  bytes[1030] = static_cast<uint8_t>(bigEndian ? version >> 8 : version & 0xFF);
  bytes[1031] = static_cast<uint8_t>(bigEndian ? version & 0xFF : version >> 8);
}

// Crashes the open that converts the file `name` of version `older` (made by
// `make()` from the disk's images `base`) at an even spread of about
// `mostCrashes` of its writes. After each crash the file must open, be of the
// older version or converted, and hold what `check(database)` looks for: it
// answers what it found wrong, or nothing.
template <class Make, class Check>
void ExpectEveryCrashConverts(CrashDisk& disk, CrashDisk::Images const& base, char const* name,
                              bool bigEndian, uint16_t older, Make make, Check check, uint64_t mostCrashes) {
  ExpectEveryCrashLeavesOldOrNewState(
      disk, base,
      [&] {
        smart_ptr<Database> converting = make();
        converting->Open();
        converting->Close();
      },
      [&](uint64_t) -> std::string {
        uint16_t const found = VersionInHeader(disk.Bytes(name), bigEndian);
        smart_ptr<Database> reopened = make();
        std::string const failure = OpenAfterCrash(*reopened);
        if (!failure.empty()) return failure + " (version " + std::to_string(found) + ")";
        std::string const wrong = check(*reopened);
        reopened->Close();
        if (!wrong.empty()) return wrong + " (version " + std::to_string(found) + ")";
        if (found == older) return "before";
        // 593: the columns are converted, the steps of later formats still to run.
        if (found == kOldestConvertedFormat || found == 800) return "after";
        return "version " + std::to_string(found);
      },
      mostCrashes);
}

}  // namespace tqr::test
