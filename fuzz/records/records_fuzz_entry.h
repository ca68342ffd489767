// Fuzz entries of the page-file and segment-file readers, shared by the
// libFuzzer targets and the test that runs them over hostile seeds. Each
// returns 0 when the bytes were read or refused with the kernel's own error;
// a crash, a hang or another exception is a finding.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/storage/records/page_file.h"
#include "zkernel/storage/records/segment_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr::fuzz {

// Files bigger than this are cut: the readers' limits are what is tested.
inline constexpr size_t kMaxRecordsFuzzFile = 1 << 18;

inline smart_ptr<I_File> RecordsFileOf(uint8_t const* data, size_t size) {
  return RamFileOf(data, size, kMaxRecordsFuzzFile);
}

// Arbitrary bytes as a page file: open it, read every logical page, check
// it, then insert and delete a page so the inventory is rewritten.
inline int FuzzPageFile(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  smart_ptr<PageFile> file(new PageFile(RecordsFileOf(data, size), 4096));
  try {
    file->Open();
    file->InitOnOpen();
    Page* page = file->get_Page(0);
    uint32_t const count = std::min<uint32_t>(file->get_LogicalPageCount(), 64);
    for (uint32_t k = 1; k <= count; ++k)
      if (page->LoadLogicalPage(k)) page->Unlock();
    file->Diagnose(nullptr, 0);
    (void)file->get_Fragmentation();
    file->MakeNewLogicalPage(1);
    file->DeleteLogicalPage(1);
    file->Close();
  } catch (xException const&) {  // refused with the kernel's own error: the contract holds
  }
  return 0;
}

// Arbitrary bytes as a segment file: the first 8 bytes pick a chain to
// read, rewrite and delete; the rest of the file is checked and shrunk.
inline int FuzzSegmentFile(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  uint32_t first = 1;
  uint32_t length = 64;
  if (size >= 8) {
    first = static_cast<uint32_t>(data[0] | data[1] << 8) % 64 + 1;
    length = static_cast<uint32_t>(data[2] | data[3] << 8) % 8192;
  }
  smart_ptr<SegmentFile> file(new SegmentFile(RecordsFileOf(data, size), 512, "fuzz"));
  try {
    file->Open();
    std::vector<uint32_t> const firsts = {first};
    file->Diagnose(nullptr, 0, firsts);
    std::vector<char> buffer(length);
    try {
      file->ReadRecord(buffer.data(), length, first);
      SegmentFile::Cursor cursor{first, 0};
      file->ReadRecord_SerialAccess(buffer.data(), length / 2, 0, cursor);
    } catch (xException const&) {  // a damaged chain is refused; the file is worked on further
    }
    (void)file->get_DeletedSegments();
    file->WriteRecord(buffer.data(), length, first);
    file->put_RecordLength(first, length / 3);
    file->DeleteRecord(first);
    file->WriteRecord(buffer.data(), length, 0);
    file->TruncateDeletedTail();
    file->Close();
  } catch (xException const&) {  // refused with the kernel's own error: the contract holds
  }
  return 0;
}

}  // namespace tqr::fuzz
