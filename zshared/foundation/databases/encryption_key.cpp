#include "zshared/foundation/databases/encryption_key.h"

#include <cstring>
#include <vector>

namespace tqr {

namespace {

std::unique_ptr<uint8_t[]> CopyBytes(const uint8_t* key, uint32_t size) {
  if (size == 0) return nullptr;
  auto bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
  std::memcpy(bytes.get(), key, size);
  return bytes;
}

// Zeroing through a volatile pointer, so the compiler cannot drop the stores
// as writes to memory that is about to be freed.
void Wipe(uint8_t* bytes, uint32_t size) {
  volatile uint8_t* p = bytes;
  for (uint32_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace

EncryptionKey::EncryptionKey(const uint8_t* key, uint32_t size) : mSize(size), mBytes(CopyBytes(key, size)) {}

EncryptionKey::EncryptionKey(const EncryptionKey& other)
    : UnknownImpl(), mSize(other.mSize), mBytes(CopyBytes(other.mBytes.get(), other.mSize)) {}

EncryptionKey::~EncryptionKey() {
  if (mBytes) Wipe(mBytes.get(), mSize);
}

const INTERFACE_ITEM* EncryptionKey::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{1, 0}, {0, 0}};
  return table;
}

String EncryptionKey::ToString() const {
  std::vector<char16_t> units(mSize + 1, 0);
  for (uint32_t i = 0; i < mSize; ++i) units[i] = mBytes[i];
  String text(units.data(), static_cast<int>(mSize));
  Wipe(reinterpret_cast<uint8_t*>(units.data()), static_cast<uint32_t>(units.size() * sizeof(char16_t)));
  return text;
}

EncryptionKey* MakeNewEncryptionKey(const uint8_t* key, uint32_t size) {
  return new EncryptionKey(key, size);
}

}  // namespace tqr
