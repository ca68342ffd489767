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

#include "fuzz/support/enciphered_volume.h"
#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::fuzz {

inline constexpr size_t kPageCipherFuzzLimit = 6 * 4096 + 100;

// The embedded file the entry reads.
inline constexpr uint64_t kFuzzCipherFile = 0x2468;

inline I_File_Embedded& EmbeddedOf(smart_ptr<I_File> const& file) {
  return *static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId));
}

// Opens the file with the pair, as the storage does for an encrypted file.
inline void UseFuzzCipher(smart_ptr<I_File> const& file, CipherPair const& cipher) {
  I_File_Embedded& embedded = EmbeddedOf(file);
  embedded.put_UserFlag(true);
  embedded.put_Encryptor(cipher.mEncryptor, I_Encryptor::kEncrypt);
  embedded.put_Encryptor(cipher.mDecryptor, I_Encryptor::kDecrypt);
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
  CipherPair const cipher = MakeCipherPair(data, keyLength);
  std::vector<uint8_t> otherKey(data, data + keyLength);
  otherKey.push_back(0x5A);
  CipherPair const other = MakeCipherPair(otherKey.data(), static_cast<uint32_t>(otherKey.size()));
  data += keyLength;
  size = std::min(size - keyLength, kPageCipherFuzzLimit);

  // The pages as the key deciphers them.
  std::vector<uint8_t> plain(data, data + size);
  for (size_t at = 0; at < size; at += kCachePageSize)
    cipher.mDecryptor->Process(plain.data() + at, static_cast<uint32_t>(std::min(size - at, size_t{4096})));

  EmbeddedFileVolume volume;
  volume.CreateVolume(swapped);
  volume.WithFile(kFuzzCipherFile, [&](smart_ptr<I_File> const& file) {
    if (size) file->Write(data, 0, static_cast<uint32_t>(size));
  });
  int result = 0;
  volume.WithFile(kFuzzCipherFile, [&](smart_ptr<I_File> const& file) {
    UseFuzzCipher(file, cipher);
    if (ReadThroughCache(file) != plain) result = 1;
  });
  if (result) return result;
  if (size) {
    volume.WithFile(kFuzzCipherFile, [&](smart_ptr<I_File> const& file) {
      UseFuzzCipher(file, CipherPair{});
      try {
        (void)ReadThroughCache(file);
        result = 1;  // pages that must be deciphered were read without a key
      } catch (xEncryptionError const&) {
      }
    });
    if (result) return result;
  }
  // Rewritten under another key, the file reads as before.
  volume.WithFile(kFuzzCipherFile, [&](smart_ptr<I_File> const& file) {
    UseFuzzCipher(file, cipher);
    I_File_Embedded& embedded = EmbeddedOf(file);
    embedded.put_Encryptor(other.mEncryptor, I_Encryptor::kEncrypt);
    embedded.put_Encryptor(other.mDecryptor, I_Encryptor::kDecrypt);
    embedded.ApplyEncryptors();
  });
  volume.WithFile(kFuzzCipherFile, [&](smart_ptr<I_File> const& file) {
    UseFuzzCipher(file, other);
    if (!ReadsAsPadded(ReadThroughCache(file), plain)) result = 1;
  });
  if (result || size < 32) return result;
  // A value written through the cache in the middle of the file.
  uint8_t const value[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  size_t const at = size / 2 - 8;
  std::copy(std::begin(value), std::end(value), plain.begin() + static_cast<std::ptrdiff_t>(at));
  volume.WithFile(kFuzzCipherFile, [&](smart_ptr<I_File> const& file) {
    UseFuzzCipher(file, other);
    smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
    iterator->put_Position(at);
    iterator->Write(value, sizeof value);
    iterator->Flush();
    iterator->ReleasePage();
  });
  volume.WithFile(kFuzzCipherFile, [&](smart_ptr<I_File> const& file) {
    UseFuzzCipher(file, other);
    if (!ReadsAsPadded(ReadThroughCache(file), plain)) result = 1;
  });
  return result;
}

}  // namespace tqr::fuzz
