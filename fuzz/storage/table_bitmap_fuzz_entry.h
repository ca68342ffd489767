// Fuzz entry of the table storage's reader of its record bitmap, shared by
// the libFuzzer target and the test that runs it over hostile seeds. The
// first byte picks the volume's byte order, the rest is the bitmap file.
// Returns 0 when the bytes were read or refused with the kernel's own error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_table.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/text/strings/init_backpointers.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::fuzz {

inline int FuzzTableBitmap(uint8_t const* data, size_t size) {
  static bool const installed = [] {
    InitBackpointers();
    return true;
  }();
  (void)installed;
  if (size == 0) return 0;
  size = std::min<size_t>(size - 1, 1 << 16);
  DbStorage db("fuzz.zdb", kDsc_Dat_Blb_Ind, DbStorage::kInMemory);
  db.put_SegmentSize(4096);
  db.put_SwappedByteOrder((data[0] & 1) != 0);
  db.Create();
  FuzzTable table(&db);
  smart_ptr<TableStorage_Separate> storage(new TableStorage_Separate(&table, kTblPermanent, kStorage_Disk));
  {
    smart_ptr<I_File> file = storage->MakeFile(kFileColumn, 0);
    file->Create();
    if (size) file->Write(data + 1, 0, static_cast<uint32_t>(size));
    file->Close();
  }
  try {
    storage->Open();
    storage->Diagnose(nullptr);
    uint32_t visited = 0;
    for (uint32_t r = storage->FirstRecordID(); r != 0; r = storage->NextRecordID())
      if (++visited > size * 8) return 1;  // more records than the file has bits
    storage->get_Records();
    uint32_t const free = storage->ScanFreeRecordID();
    // An id far past the file's bits would only test how fast a file grows.
    if (free <= size * 8 + 64) {
      storage->FindFreeRecordID();
      storage->AddRecordID(free);
    }
    storage->DeleteRecordID(storage->LastRecordID());
    storage->DeleteRecordID(storage->FirstRecordID());
    storage->put_PhysicalRecordCount(storage->get_PhysicalRecordCount() / 2);
    storage->Close();
  } catch (xException const&) {  // a damaged bitmap is refused with the kernel's own error
  }
  storage = nullptr;
  db.Close();
  return 0;
}

}  // namespace tqr::fuzz
