// The encryption mix-in of databases, tables and fields. An object is
// encrypted when its state says so (its definition was stored encrypted, or
// a key was set on it); it is usable while it is not encrypted or a valid key
// was given. A key given to an object reaches the children registered with
// it (a field's files and index, a database's tables), which then use the
// same cipher objects.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/cipher/encryptor.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Encryptable : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 502;

  // Throws xEncryptionError ERR_ENCRYPTION_NOT_ENCRYPTED on an object that is
  // not encrypted and ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY for a key that does
  // not match the object's check text.
  virtual void UseEncryptionKey(smart_ptr<EncryptionKey> key) = 0;
  virtual bool get_IsEncrypted() const = 0;
};

class I_EncryptableEx : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 554;

  // The state word: 0 not encrypted, 1 encrypted.
  virtual uint8_t get_EncryptionState() const = 0;
  // The loader sets it from "IsEncrypted".
  virtual void put_IsEncrypted(bool encrypted) = 0;
  virtual bool get_IsKeyValid() const = 0;
  // Direction 0 encrypts, 1 decrypts.
  virtual smart_ptr<I_Encryptor> get_Encryptor(int32_t direction) const = 0;
  virtual void put_Encryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) = 0;
  // Not counted: a child unregisters itself before it goes.
  virtual void AddEncryptionChild(I_EncryptableEx* child) = 0;
  virtual void RemoveEncryptionChild(I_EncryptableEx* child) = 0;
  // The parent's key reached this child: its ciphers, and the key is valid.
  virtual void AcceptParentKey(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) = 0;
};

class Encryptable_Imp : public I_Encryptable, public I_EncryptableEx {
 public:
  Encryptable_Imp() = default;
  Encryptable_Imp(Encryptable_Imp const&) = delete;
  Encryptable_Imp& operator=(Encryptable_Imp const&) = delete;
  ~Encryptable_Imp() override = default;

  void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;
  bool get_IsEncrypted() const override { return mState != 0; }

  uint8_t get_EncryptionState() const override { return mState; }
  void put_IsEncrypted(bool encrypted) override;
  bool get_IsKeyValid() const override { return mState == 0 || mKeyValid != 0; }
  smart_ptr<I_Encryptor> get_Encryptor(int32_t direction) const override {
    return direction == 0 ? mEncryptor : mDecryptor;
  }
  void put_Encryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
  void AddEncryptionChild(I_EncryptableEx* child) override;
  void RemoveEncryptionChild(I_EncryptableEx* child) override;
  void AcceptParentKey(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;

  // The check text a key's encryptor must give (stored with the encrypted
  // definition); empty when none is known.
  String const& get_KeyCheck() const { return mKeyCheck; }
  void put_KeyCheck(String const& check) { mKeyCheck = check; }
  size_t get_EncryptionChildCount() const { return mChildren.size(); }

  // Throws xEncryptionError ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY when the
  // object is encrypted and no valid key was given.
  void ThrowIfNoValidKey() const;

 private:
  smart_ptr<I_Encryptor> mEncryptor;
  smart_ptr<I_Encryptor> mDecryptor;
  uint8_t mState = 0;
  uint8_t mKeyValid = 1;
  String mKeyCheck;
  std::vector<I_EncryptableEx*> mChildren;
};

}  // namespace tqr
