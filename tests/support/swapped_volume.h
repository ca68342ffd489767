// A volume in memory, in the machine's byte order or the other one, that
// holds one embedded file for a storage test to work on.
#pragma once

#include <cstdint>
#include <vector>

#include "support/kernel_strings.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr::test {

class SwappedVolume {
 public:
  // With a data cache, which must outlive the volume, the embedded files
  // are read and written through it.
  explicit SwappedVolume(bool swapped, Cache* dataCache = nullptr)
      : mVolume(new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM()), dataCache)) {
    UseKernelStrings();
    mVolume->put_SegmentSize(4096);
    mVolume->put_SwappedByteOrder(swapped);
    mVolume->Create();
    mFile = mVolume->CreateEmbeddedFile(77);
  }

  smart_ptr<I_File> const& File() const { return mFile; }
  VolumeOnFile* Volume() const { return mVolume.get(); }

  std::vector<uint8_t> Bytes(uint64_t offset, uint32_t count) const {
    std::vector<uint8_t> bytes(count);
    bytes.resize(mFile->Read(bytes.data(), offset, count));
    return bytes;
  }
  // Writes into the file, closed or open, as damage from outside would.
  void Poke(uint64_t offset, std::vector<uint8_t> const& bytes) const {
    bool const wasOpen = mFile->get_IsOpen();
    if (!wasOpen) mFile->Open();
    mFile->Write(bytes.data(), offset, static_cast<uint32_t>(bytes.size()));
    if (!wasOpen) mFile->Close();
  }

 private:
  smart_ptr<VolumeOnFile> mVolume;
  smart_ptr<I_File> mFile;
};

}  // namespace tqr::test
