// The raw bytes of an encryption key on their way to the kernel's cipher
// factory. The object owns a private copy of the bytes and wipes it when it
// goes, so no key material stays behind in freed memory.
#pragma once

#include <cstdint>
#include <memory>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class EncryptionKey : public UnknownImpl<I_Unknown> {
 public:
  // Copies `size` bytes from `key`; with size 0 nothing is read.
  EncryptionKey(const uint8_t* key, uint32_t size);
  EncryptionKey(const EncryptionKey& other);
  EncryptionKey& operator=(const EncryptionKey&) = delete;
  ~EncryptionKey() override;

  const INTERFACE_ITEM* GetInterfaceTable() const override;

  // Null for an empty key.
  const uint8_t* Key() const { return mBytes.get(); }
  uint32_t Size() const { return mSize; }
  // One UTF-16 unit per byte, with the byte's value (0 to 255).
  String ToString() const;

 private:
  uint32_t mSize;
  std::unique_ptr<uint8_t[]> mBytes;
};

// A new key with reference count 0; the caller wraps it in a smart_ptr.
EncryptionKey* MakeNewEncryptionKey(const uint8_t* key, uint32_t size);

}  // namespace tqr
