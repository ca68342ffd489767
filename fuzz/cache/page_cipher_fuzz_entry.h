// Fuzz entry of the decrypting read of encrypted pages, shared by the
// libFuzzer target and the test that runs it over hostile seeds. Byte 0
// picks the volume's byte order (bit 0) and the key's length (bits 1-4: 1 to
// 16 bytes, which follow); the other bytes are an embedded file's pages as
// they lie on the volume, enciphered under that key. Read through the data
// cache with the key, the file must read as its pages deciphered one by one
// (the whole 8-byte blocks of each; a shorter tail lies in clear); read
// without a key it is refused with the kernel's encryption error; rewritten
// under another key, and after a value is written through the cache, it
// reads the same again, with zeros where its last block was filled up.
// Returns 0 when every read agrees, 1 for the first that does not.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/make_file_iterator.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr::fuzz {

inline constexpr size_t kPageCipherFuzzLimit = 6 * 4096 + 100;

struct FuzzCipher {
  smart_ptr<I_Encryptor> mEncryptor;
  smart_ptr<I_Encryptor> mDecryptor;
};

inline FuzzCipher MakeFuzzCipher(uint8_t const* key, uint32_t length) {
  smart_ptr<EncryptionKey> made(MakeNewEncryptionKey(key, length));
  return FuzzCipher{smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, made, I_Encryptor::kEncrypt)),
                    smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, made, I_Encryptor::kDecrypt))};
}

// A volume in memory with caches of its own, opened afresh for every step so
// that the cache holds none of the file's pages at first.
class FuzzCipherVolume {
 public:
  explicit FuzzCipherVolume(bool swapped) {
    smart_ptr<VolumeOnFile> volume = Make();
    volume->put_SwappedByteOrder(swapped);
    volume->Create();
    volume->Close();
  }

  template <class Step>
  void WithFile(Step step) {
    smart_ptr<VolumeOnFile> volume = Make();
    volume->Open();
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(kName);
    if (file->get_Exists())
      file->Open();
    else
      file->Create();
    step(file);
    file->Close();
    volume->Close();
  }

 private:
  static constexpr uint64_t kName = 0x2468;
  smart_ptr<VolumeOnFile> Make() {
    smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, mRaw, &mDataCache, &mTableCache, &mMapCache));
    volume->put_SegmentSize(4096);
    return volume;
  }

  smart_ptr<I_File> mRaw{new File_RAM()};
  Cache mDataCache{16 * kCachePageSize, kCachePageSize, Cache::kDataCache};
  Cache mTableCache{4 * kCachePageSize, kCachePageSize, Cache::kTableCache};
  Cache mMapCache{8 * kCachePageSize, kCachePageSize, Cache::kMapCache};
};

inline I_File_Embedded& EmbeddedOf(smart_ptr<I_File> const& file) {
  return *static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId));
}

// Opens the file with the pair, as the storage does for an encrypted file.
inline void UseFuzzCipher(smart_ptr<I_File> const& file, FuzzCipher const& cipher) {
  I_File_Embedded& embedded = EmbeddedOf(file);
  embedded.put_UserFlag(true);
  embedded.put_Encryptor(cipher.mEncryptor, I_Encryptor::kEncrypt);
  embedded.put_Encryptor(cipher.mDecryptor, I_Encryptor::kDecrypt);
}

inline std::vector<uint8_t> ReadFuzzFileThroughCache(smart_ptr<I_File> const& file) {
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

// `expected`, then nothing but the zeros that fill its last block up.
inline bool ReadsAsPadded(std::vector<uint8_t> const& read, std::vector<uint8_t> const& expected) {
  if (read.size() < expected.size() || read.size() > (expected.size() + 7) / 8 * 8) return false;
  if (!std::equal(expected.begin(), expected.end(), read.begin())) return false;
  return std::all_of(read.begin() + static_cast<std::ptrdiff_t>(expected.size()), read.end(),
                     [](uint8_t byte) { return byte == 0; });
}

inline int FuzzPageCipher(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  if (size == 0) return 0;
  bool const swapped = (data[0] & 1) != 0;
  uint32_t const keyLength = ((data[0] >> 1) & 15) + 1u;
  ++data;
  --size;
  if (size < keyLength) return 0;
  FuzzCipher const cipher = MakeFuzzCipher(data, keyLength);
  std::vector<uint8_t> otherKey(data, data + keyLength);
  otherKey.push_back(0x5A);
  FuzzCipher const other = MakeFuzzCipher(otherKey.data(), static_cast<uint32_t>(otherKey.size()));
  data += keyLength;
  size = std::min(size - keyLength, kPageCipherFuzzLimit);

  // The pages as the key deciphers them.
  std::vector<uint8_t> plain(data, data + size);
  for (size_t at = 0; at < size; at += kCachePageSize)
    cipher.mDecryptor->Process(plain.data() + at, static_cast<uint32_t>(std::min(size - at, size_t{4096})));

  FuzzCipherVolume volume(swapped);
  volume.WithFile([&](smart_ptr<I_File> const& file) {
    if (size) file->Write(data, 0, static_cast<uint32_t>(size));
  });
  int result = 0;
  volume.WithFile([&](smart_ptr<I_File> const& file) {
    UseFuzzCipher(file, cipher);
    if (ReadFuzzFileThroughCache(file) != plain) result = 1;
  });
  if (result) return result;
  if (size) {
    volume.WithFile([&](smart_ptr<I_File> const& file) {
      UseFuzzCipher(file, FuzzCipher{});
      try {
        (void)ReadFuzzFileThroughCache(file);
        result = 1;  // pages that must be deciphered were read without a key
      } catch (xEncryptionError const&) {
      }
    });
    if (result) return result;
  }
  // Rewritten under another key, the file reads as before.
  volume.WithFile([&](smart_ptr<I_File> const& file) {
    UseFuzzCipher(file, cipher);
    I_File_Embedded& embedded = EmbeddedOf(file);
    embedded.put_Encryptor(other.mEncryptor, I_Encryptor::kEncrypt);
    embedded.put_Encryptor(other.mDecryptor, I_Encryptor::kDecrypt);
    embedded.ApplyEncryptors();
  });
  volume.WithFile([&](smart_ptr<I_File> const& file) {
    UseFuzzCipher(file, other);
    if (!ReadsAsPadded(ReadFuzzFileThroughCache(file), plain)) result = 1;
  });
  if (result || size < 32) return result;
  // A value written through the cache in the middle of the file.
  uint8_t const value[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  size_t const at = size / 2 - 8;
  std::copy(std::begin(value), std::end(value), plain.begin() + static_cast<std::ptrdiff_t>(at));
  volume.WithFile([&](smart_ptr<I_File> const& file) {
    UseFuzzCipher(file, other);
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
    iterator->put_Position(at);
    iterator->Write(value, sizeof value);
    iterator->Flush();
    iterator->ReleasePage();
  });
  volume.WithFile([&](smart_ptr<I_File> const& file) {
    UseFuzzCipher(file, other);
    if (!ReadsAsPadded(ReadFuzzFileThroughCache(file), plain)) result = 1;
  });
  return result;
}

}  // namespace tqr::fuzz
