// What a volume does with its custom header, and no more: a volume file with
// its 20-byte volume header, which reads the custom record right after its
// own header and writes it when it flushes, while the record is dirty and the
// file writable.
#pragma once

#include <cstdint>
#include <string>

#include "zkernel/storage/header/i_volume_header_custom.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr::test {

class FakeVolume {
 public:
  explicit FakeVolume(std::string const& path) : mFile(CreateFile(path.c_str())) {}
  ~FakeVolume() {
    if (mFile->get_IsOpen()) mFile->Close();
  }

  void put_HeaderCustom(I_VolumeHeaderCustom* header) { mHeader = header; }

  // A new volume: byte-order mark, 2 reserved bytes, then segment size, map
  // count, file count and table segment, 32 bits each in the volume's order.
  void Create(bool swapped, uint32_t segmentSize) {
    mSwapped = swapped;
    mFile->Create();
    uint8_t head[20] = {};
    head[0] = head[1] = swapped ? 0xFF : 0x00;
    uint32_t const fields[4] = {segmentSize, 1, 1, 2};
    for (int f = 0; f < 4; ++f)
      for (int b = 0; b < 4; ++b) {
        int const shift = swapped ? 24 - 8 * b : 8 * b;
        head[4 + 4 * f + b] = static_cast<uint8_t>(fields[f] >> shift);
      }
    mFile->Write(head, 0, sizeof head);
    mFile->put_Length(4096);
    Flush();
  }

  void Open(bool readOnly = false) {
    mFile->put_IsReadOnly(readOnly);
    mFile->Open();
    uint8_t mark[2] = {};
    mFile->Read(mark, 0, 2);
    mSwapped = mark[0] == 0xFF && mark[1] == 0xFF;
    if (mHeader) mHeader->Read(mFile.get(), mSwapped);
  }

  void Flush() {
    if (mHeader && mHeader->get_IsDirty() && !mFile->get_IsReadOnly()) mHeader->Write(mFile.get(), mSwapped);
    mFile->Flush();
  }

  // Hands the header the file whatever it reports, as a careless volume might.
  void WriteHeaderAnyway() { mHeader->Write(mFile.get(), mSwapped); }

  void Close() { mFile->Close(); }

 private:
  smart_ptr<I_File> mFile;
  I_VolumeHeaderCustom* mHeader = nullptr;
  bool mSwapped = false;
};

}  // namespace tqr::test
