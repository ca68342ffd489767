// The key schedule and block transform are OpenSSL's low-level Blowfish,
// deprecated there in favour of its cipher objects, which leave Blowfish to a
// legacy provider.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "zkernel/storage/volumes/encryptor.h"

#include <algorithm>
#include <cstring>

#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace {

// The block behind every check string; changing it makes every stored
// check string stale.
constexpr uint8_t kCheckBlock[8] = {'Z', 'Q', 'K', 'E', 'Y', 'C', 'H', 'K'};

void SetKey(BF_KEY* tables, uint8_t const* key, uint32_t size) {
  int const used = static_cast<int>(std::min<uint32_t>(size, 72));
  BF_set_key(tables, used, key);
}

}  // namespace

INTERFACE_ITEM const* Encryptor::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{kIID_Encryptor, FaceOffset<I_Encryptor>(this)}, {0, 0}};
  return table;
}

void Encryptor::Process(void* buffer, uint32_t length) const {
  auto* bytes = static_cast<uint8_t*>(buffer);
  uint32_t const block = BlockSize();
  for (uint32_t at = 0; at + block <= length; at += block) ProcessBlockInPlace(bytes + at);
}

char const* Encryptor::get_CheckString() const {
  std::call_once(mCheckMade, [this] {
    uint8_t block[sizeof kCheckBlock];
    std::memcpy(block, kCheckBlock, sizeof block);
    Process(block, sizeof block);
    for (size_t i = 0; i < sizeof block; ++i) std::memcpy(mCheckString + 2 * i, sHex[block[i]], 2);
    mCheckString[2 * sizeof block] = '\0';
  });
  return mCheckString;
}

Blowfish::Blowfish(EncryptionKey const& key, EDirection direction) : Encryptor(direction) {
  SetKey(&mTables, key.Key(), key.Size());
}

uint32_t Blowfish::get_Subkey(uint32_t i) const {
  return get_Direction() == kEncrypt ? mTables.P[i] : mTables.P[kSubkeyCount - 1 - i];
}

bool Blowfish::IsEqual(I_Encryptor const* other) const {
  auto const* blowfish = dynamic_cast<Blowfish const*>(other);
  if (!blowfish) return false;
  for (uint32_t i = 0; i < kSubkeyCount; ++i)
    if (get_Subkey(i) != blowfish->get_Subkey(i)) return false;
  return true;
}

void Blowfish::ProcessBlock(void const* source, void* destination) const {
  BF_ecb_encrypt(static_cast<unsigned char const*>(source), static_cast<unsigned char*>(destination),
                 &mTables, get_Direction() == kEncrypt ? BF_ENCRYPT : BF_DECRYPT);
}

I_Encryptor* CreateEncryptor(EncryptorTypes type, smart_ptr<EncryptionKey> key,
                             I_Encryptor::EDirection direction) {
  StGlobalEngineLock engine;
  if (!key || key->Size() == 0) return nullptr;
  if (type != kEncryptorBlowfish) return nullptr;
  if (direction != I_Encryptor::kEncrypt) return new BlowfishDecryptor(*key);
  return new BlowfishEncryptor(*key);
}

}  // namespace tqr
