// Fuzz entries of the storage readers of outside bytes, shared by the
// libFuzzer targets and the test that runs them over hostile seeds. Each
// returns 0 when the bytes were read or refused with the kernel's own error,
// whatever they hold; a crash, a hang or another exception is a finding.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/hashes/crc32.h"

namespace tqr::fuzz {

// Volumes bigger than this are cut: the readers' limits are what is tested.
inline constexpr size_t kMaxFuzzFile = 1 << 20;

inline smart_ptr<I_File> FileOf(uint8_t const* data, size_t size) {
  return RamFileOf(data, size, kMaxFuzzFile);
}

// Opens the volume, checks its trees and reads every embedded file.
inline void ReadVolume(smart_ptr<I_File> const& file) {
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, file));
  try {
    volume->Open();
    volume->Diagnose(nullptr, kVerbose_None);
    std::vector<uint8_t> buffer;
    FilesTableEmb& table = volume->Table();
    for (uint32_t i = 1; i < std::min<uint32_t>(table.get_RecordCount(), 64); ++i) {
      FileRecord const record = table.ReadRecord(static_cast<int32_t>(i));
      if (record.get_Name() == 0) continue;
      smart_ptr<I_File> embedded = volume->CreateEmbeddedFile(record.get_Name());
      try {
        embedded->Open();
        buffer.resize(static_cast<size_t>(std::min<uint64_t>(embedded->get_Length(), kMaxFuzzFile)));
        if (!buffer.empty()) embedded->Read(buffer.data(), 0, static_cast<uint32_t>(buffer.size()));
        // Growing and shrinking walk the tree's insertion and removal.
        embedded->put_Length(embedded->get_Length() + volume->get_SegmentSize(), true);
        embedded->put_Length(1, true);
        embedded->Close();
      } catch (xException const&) {  // a damaged file is refused; the next one is read on
      }
    }
    volume->Close();
  } catch (xException const&) {  // refused with the kernel's own error: the contract holds
  }
}

// Arbitrary bytes as a whole volume file.
inline int FuzzVolumeFile(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  ReadVolume(FileOf(data, size));
  return 0;
}

// A closed sound volume in memory, of 512-byte segments, holding the
// embedded files 1 to 3 of the lengths `lengthOf` gives them.
template <typename LengthOf>
smart_ptr<I_File> SmallVolume(LengthOf const& lengthOf) {
  smart_ptr<I_File> file(new File_RAM());
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, file));
  volume->put_SegmentSize(512);
  volume->Create();
  for (uint64_t name = 1; name <= 3; ++name) {
    smart_ptr<I_File> embedded = volume->CreateEmbeddedFile(name);
    embedded->Create();
    embedded->put_Length(lengthOf(name), true);
    embedded->Close();
  }
  volume->Close();
  return file;
}

// A sound volume of small segments whose segment map is overwritten with
// the bytes: the tree walks must end on any map.
inline int FuzzSegmentMap(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  smart_ptr<I_File> file = SmallVolume([](uint64_t name) { return name * 5 * 512; });
  file->Open();
  // The first map segment holds the records of segments 1 to 64.
  size = std::min<size_t>(size, 512);
  if (size) file->Write(data, 4096, static_cast<uint32_t>(size));
  file->Close();
  ReadVolume(file);
  return 0;
}

// The bytes with the checksums of the journal's header and of every page
// that starts as a service page made right for the byte order: the mutator
// cannot match a checksum, and a page whose checksum fails is refused before
// any of its records is read.
inline std::vector<uint8_t> WithJournalChecksums(uint8_t const* data, size_t size, bool swapped) {
  constexpr uint32_t kServiceSign = 0x73;
  constexpr uint32_t kRecordsStart = 36;
  constexpr uint32_t kHeaderCrcAt = 4088;
  std::vector<uint8_t> bytes(data, data + std::min(size, kMaxFuzzFile));
  if (bytes.size() >= kJournalPageSize)
    StoreOrdered(bytes.data() + kHeaderCrcAt, static_cast<uint64_t>(CRC32(bytes.data(), kHeaderCrcAt)),
                 swapped);
  for (size_t at = kJournalPageSize; at + kJournalPageSize <= bytes.size(); at += kJournalPageSize)
    if (bytes[at] == kServiceSign)
      StoreOrdered(bytes.data() + at + 32,
                   CRC32(bytes.data() + at + kRecordsStart, kJournalPageSize - kRecordsStart), swapped);
  return bytes;
}

// Arbitrary bytes as a rollback journal, read as a rollback reads it, in
// either byte order: a journal's bytes do not say which its database uses.
// Each order reads the bytes as they stand and with their checksums made right.
inline int FuzzJournal(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  for (bool const swapped : {false, true})
    for (bool const checksummed : {false, true}) {
      std::vector<uint8_t> const fixed =
          checksummed ? WithJournalChecksums(data, size, swapped) : std::vector<uint8_t>();
      smart_ptr<I_File> file = checksummed ? FileOf(fixed.data(), fixed.size()) : FileOf(data, size);
      smart_ptr<RollbackJournal> journal(new RollbackJournal(file, "fuzz_journal", swapped));
      if (!journal->OpenForRollback()) continue;
      try {
        journal->Diagnose();
        for (uint32_t count = 0; journal->ReadNextRecord(); ++count)
          if (count > (kMaxFuzzFile / 24 + 1)) return 1;  // more records than the file can hold
      } catch (xException const&) {  // a damaged journal is refused with the kernel's own error
      }
      journal->Close();
    }
  return 0;
}

}  // namespace tqr::fuzz
