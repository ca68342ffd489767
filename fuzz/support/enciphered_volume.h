// For the readers of embedded files whose pages lie enciphered on a volume
// (the fuzz entries and the tests share it): a key pair, a file's bytes read
// through the data cache, and a volume in RAM with its own caches, reopened
// fresh for every step so the cache holds none of the file's pages at first.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/make_file_iterator.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr::fuzz {

// An encryptor and its decryptor under one key; both null: clear pages.
struct CipherPair {
  smart_ptr<I_Encryptor> mEncryptor;
  smart_ptr<I_Encryptor> mDecryptor;
};

inline CipherPair MakeCipherPair(uint8_t const* key, uint32_t length) {
  smart_ptr<EncryptionKey> made(MakeNewEncryptionKey(key, length));
  return CipherPair{smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, made, I_Encryptor::kEncrypt)),
                    smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, made, I_Encryptor::kDecrypt))};
}

// The file's bytes up to its length, or up to where a read comes short.
inline std::vector<uint8_t> ReadThroughCache(smart_ptr<I_File> const& file) {
  std::vector<uint8_t> bytes(static_cast<size_t>(file->get_Length()));
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  iterator->put_Position(0);
  uint32_t done = 0;
  while (done < bytes.size()) {
    uint32_t const got = iterator->Read(bytes.data() + done, static_cast<uint32_t>(bytes.size() - done));
    if (got == 0) break;
    done += got;
  }
  iterator->ReleasePage();
  bytes.resize(done);
  return bytes;
}

// A volume on a RAM file with caches of its own.
class EmbeddedFileVolume {
 public:
  static constexpr uint32_t kSegment = 4096;

  smart_ptr<VolumeOnFile> MakeVolume() {
    smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, mRaw, &mDataCache, &mTableCache, &mMapCache));
    volume->put_SegmentSize(kSegment);
    return volume;
  }

  void CreateVolume(bool swappedByteOrder) {
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->put_SwappedByteOrder(swappedByteOrder);
    volume->Create();
    volume->Close();
  }

  // Runs `step` on the embedded file `name` (made if it is not there yet) of
  // a freshly opened volume.
  template <class Step>
  void WithFile(uint64_t name, Step step) {
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->Open();
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(name);
    if (file->get_Exists())
      file->Open();
    else
      file->Create();
    step(file);
    file->Close();
    volume->Close();
  }

  // The whole volume as it lies in the RAM file.
  std::vector<uint8_t> RawVolume() {
    std::vector<uint8_t> bytes(static_cast<size_t>(mRaw->get_Length()));
    mRaw->Open();
    mRaw->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    mRaw->Close();
    return bytes;
  }

 protected:
  smart_ptr<I_File> mRaw{new File_RAM()};
  Cache mDataCache{16 * kCachePageSize, kCachePageSize, Cache::kDataCache};
  Cache mTableCache{4 * kCachePageSize, kCachePageSize, Cache::kTableCache};
  Cache mMapCache{8 * kCachePageSize, kCachePageSize, Cache::kMapCache};
};

}  // namespace tqr::fuzz
