// The cipher of encrypted databases: Blowfish, the published 64-bit block
// cipher, applied to every whole 8-byte block of a buffer on its own (no
// chaining), in place; a tail shorter than a block stays in clear. One
// encryptor works in one direction. Blocks are read as two big-endian 32-bit
// halves. An encryptor only reads its tables once made, so it may serve one
// thread at a time; the page cache keeps one per direction and file.
#pragma once

#include <openssl/blowfish.h>

#include <cstdint>
#include <mutex>

#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

enum EncryptorTypes : int32_t { kEncryptorBlowfish = 1 };

class I_Encryptor : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 551;
  // 0 encrypts; any other value decrypts.
  enum EDirection : int32_t { kEncrypt = 0, kDecrypt = 1 };

  // Another Blowfish encryptor with the same subkeys in the same order: the
  // same key and direction.
  virtual bool IsEqual(I_Encryptor const* other) const = 0;
  // Every whole block of the buffer in turn, in place.
  virtual void Process(void* buffer, uint32_t length) const = 0;
  // A fixed test block through this encryptor, as 16 upper-case hexadecimal
  // digits; made on the first call and kept by the encryptor. Two keys with
  // the same check string are taken for the same key.
  virtual char const* get_CheckString() const = 0;
  virtual uint32_t get_BlockSize() const = 0;
  // One block; source and destination may be the same place.
  virtual void ProcessBlock(void const* source, void* destination) const = 0;
  virtual void ProcessBlockInPlace(void* block) const = 0;
  virtual uint32_t BlockSize() const = 0;
};

// What every encryptor has: its direction and its check string.
class Encryptor : public UnknownImpl<I_Encryptor> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  EDirection get_Direction() const { return mDirection; }
  void Process(void* buffer, uint32_t length) const override;
  char const* get_CheckString() const override;
  uint32_t get_BlockSize() const override { return BlockSize(); }
  void ProcessBlockInPlace(void* block) const override { ProcessBlock(block, block); }

 protected:
  explicit Encryptor(EDirection direction) : mDirection(direction) {}

 private:
  EDirection mDirection;
  mutable std::once_flag mCheckMade;
  mutable char mCheckString[17] = {};
};

class Blowfish : public Encryptor {
 public:
  static constexpr uint32_t kSubkeyCount = 18;

  bool IsEqual(I_Encryptor const* other) const override;
  void ProcessBlock(void const* source, void* destination) const override;
  uint32_t BlockSize() const override { return 8; }

  // Subkey i of the block transform as it runs in this direction: a
  // decryptor runs the encryptor's subkeys in reverse order.
  uint32_t get_Subkey(uint32_t i) const;

 protected:
  // The key bytes are used cyclically; only the first 72 can matter.
  Blowfish(EncryptionKey const& key, EDirection direction);

 private:
  BF_KEY mTables;
};

class BlowfishEncryptor final : public Blowfish {
 public:
  explicit BlowfishEncryptor(EncryptionKey const& key) : Blowfish(key, kEncrypt) {}
};

class BlowfishDecryptor final : public Blowfish {
 public:
  explicit BlowfishDecryptor(EncryptionKey const& key) : Blowfish(key, kDecrypt) {}
};

// A new encryptor (reference count 0) for the type, key and direction; null
// for a null or empty key and for any type but Blowfish.
I_Encryptor* CreateEncryptor(EncryptorTypes type, smart_ptr<EncryptionKey> key,
                             I_Encryptor::EDirection direction);

}  // namespace tqr
