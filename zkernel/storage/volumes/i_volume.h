// One file of a native database, divided into segments that embedded files
// share (see volume_on_file.h for the layout and the rules).
#pragma once

#include <cstdint>

#include "zkernel/storage/header/i_volume_header_custom.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_File_Embedded;
class RollbackJournal;

class I_Volume : public I_Storage {
 public:
  static constexpr uint32_t kInterfaceId = 2251;

  virtual smart_ptr<I_Location> get_Location() const = 0;
  virtual void put_Location(smart_ptr<I_Location> location) = 0;
  virtual uint32_t get_SegmentSize() const = 0;
  // Takes effect at Create.
  virtual void put_SegmentSize(uint32_t size) = 0;
  virtual bool get_SwappedByteOrder() const = 0;
  // Takes effect at Create; Open takes the order from the file.
  virtual void put_SwappedByteOrder(bool swapped) = 0;
  virtual bool get_NeedByteSwap() const = 0;
  virtual bool get_ZeroNewSegments() const = 0;
  virtual void put_ZeroNewSegments(bool zero) = 0;
  virtual bool get_ZeroMovedSegments() const = 0;
  virtual void put_ZeroMovedSegments(bool zero) = 0;
  // No reference is held.
  virtual void put_HeaderCustom(I_VolumeHeaderCustom* header) = 0;
  virtual uint16_t get_Index() const = 0;
  virtual void put_AllowMissingFiles(bool allow) = 0;
  virtual bool get_AllowMissingFiles() const = 0;
  // Moves used segments into the holes before them and cuts the free tail.
  virtual void Compact() = 0;
  // True when every check passes; a null stream stops at the first failure.
  virtual bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) = 0;
  virtual bool CheckIntegrity(String& text, uint32_t& count1, uint32_t& count2) = 0;
  virtual void WriteHeader() = 0;
  // A new embedded-file object of that name, closed; Create or Open follows.
  virtual smart_ptr<I_File> CreateEmbeddedFile(uint64_t name) = 0;
  // The old content of a page of an embedded file, before it first changes.
  virtual void JournalDataPage(void const* data, I_File_Embedded* file, uint64_t offset) = 0;
  // As JournalDataPage for a page that the cache holds only up to its file's
  // end, zeros behind it. The disk's bytes behind the end can matter only
  // to a file shortened since the journal was last emptied; a volume that
  // cannot tell reads the page from the disk.
  virtual void JournalShortDataPage(void const* data, I_File_Embedded* file, uint64_t offset) {
    (void)data;
    JournalDataPage(nullptr, file, offset);
  }
  // Rereads the header, the segment map and the file table after a rollback
  // rewrote the file underneath.
  virtual void Reload() = 0;
  // Brings the journal's pending records to the disk.
  virtual void FlushJournal() = 0;
  // The journal is not owned.
  virtual void put_Journal(RollbackJournal* journal) = 0;
  // While a commit gathers its pages, a flush of the file's cached pages
  // leaves them to the commit, which journals them all before one sync.
  virtual bool HoldsWritesOf(I_File_Embedded const* file) const {
    (void)file;
    return false;
  }
};

}  // namespace tqr
