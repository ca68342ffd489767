// A volume in memory, in the machine's byte order or the other one, that
// holds the embedded file under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "support/storage_checks.h"
#include "zkernel/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr::test {

class SwappedVolume {
 public:
  explicit SwappedVolume(bool swapped) : mVolume(new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM()))) {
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

 private:
  smart_ptr<VolumeOnFile> mVolume;
  smart_ptr<I_File> mFile;
};

}  // namespace tqr::test
