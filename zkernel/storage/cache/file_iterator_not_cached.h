// The iterator over a file without a cache: one page of the file in a
// private 4096-byte buffer, written back when the iterator moves on, with
// optional cipher objects for the whole pages it reads and writes. Reading
// past the end of the file gives zero bytes.
#pragma once

#include <array>
#include <cstdint>

#include "zkernel/storage/cache/file_iterator.h"
#include "zkernel/storage/volumes/encryptor.h"

namespace tqr {

class FileIterator_NotCached final : public FileIterator_imp {
 public:
  FileIterator_NotCached(smart_ptr<I_File> file, smart_ptr<I_Encryptor> encryptor = nullptr,
                         smart_ptr<I_Encryptor> decryptor = nullptr)
      : FileIterator_imp(std::move(file)),
        mEncryptor(std::move(encryptor)),
        mDecryptor(std::move(decryptor)) {}
  ~FileIterator_NotCached() override;

  smart_ptr<I_FileIterator> Clone() const override;
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(void const* buffer, uint32_t count) override;
  void Flush() override;
  PageView LockPage(EZAccessType access) override;
  void OnTruncate(uint64_t length) override;

 private:
  static constexpr uint32_t kPage = 4096;

  // The buffer holds the page with the position; the old one is written first.
  void LoadBuffer(uint64_t position);
  void WriteBack();
  // count bytes at position straight from the file, decrypting whole pages.
  void ReadDirect(char* out, uint64_t position, uint32_t count);

  smart_ptr<I_Encryptor> mEncryptor;
  smart_ptr<I_Encryptor> mDecryptor;
  std::array<char, kPage> mBuffer{};
  uint64_t mBufferOffset = 0;
  uint32_t mValid = 0;
  bool mDirty = false;
  bool mUsed = false;
};

}  // namespace tqr
