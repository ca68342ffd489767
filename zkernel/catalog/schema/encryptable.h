// The encryption mix-in of databases, tables and fields. An object is
// encrypted when its state says so (its definition was stored encrypted, or
// a key was set on it); it is usable while it is not encrypted or the calling
// client (the connection of the thread's client context) gave a valid key. A key given to an object reaches
// the children registered with it (a field's files and index, a database's tables), which then use the same
// cipher objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Encryptable : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 502;

  // Throws xEncryptionError ERR_ENCRYPTION_NOT_ROOT_OBJECT for a key given to
  // an object that is no encryption root (a plain object, or a child sharing
  // its root's key) and ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY for a key that
  // does not match the object's check text. No key for a plain object does nothing.
  virtual void UseEncryptionKey(smart_ptr<EncryptionKey> key) = 0;
  virtual bool get_IsEncrypted() const = 0;
  // Accepts the key in use; throws ERR_ENCRYPTION_NOT_ENCRYPTED for a key on
  // an object that is not encrypted and ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY
  // for another key, or for none on an encrypted object (after a pause).
  virtual void VerifyEncryptionKey(smart_ptr<EncryptionKey> key) = 0;
  // Whether the object is an encryption root, and whether it may become one
  // (no object below it has a key of its own).
  virtual bool RequiresEncryptionKey() const = 0;
  virtual bool CanBeEncrypted() const = 0;
  // Encrypts (no old key), decrypts (no new key) or changes the key of an encryption root, rewriting what
  // it and the objects sharing its key store (a failure puts back what was rewritten), and records the
  // state in its schema record; a key of length 0 counts as none. Throws
  // ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED on an object that is not a root, or with a root below it;
  // ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY for an old key that is not the one in
  // use; xDBError ERR_DB_READ_ONLY and xFeatureError on a read-only or closed
  // schema.
  virtual void ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) = 0;
  virtual void Encrypt(smart_ptr<EncryptionKey> key) = 0;
  virtual void Decrypt(smart_ptr<EncryptionKey> key) = 0;

  // The structure key, which enciphers a database's schema; only a
  // database has one, every other object answers false and does nothing.
  virtual bool get_IsStructureEncrypted() const = 0;
  // Installs the key (none: removes it) without rewriting anything: given
  // before Open, it reads the schema.
  virtual void UseStructureEncryptionKey(smart_ptr<EncryptionKey> key) = 0;
  virtual void EncryptStructure(smart_ptr<EncryptionKey> key) = 0;
  virtual void DecryptStructure(smart_ptr<EncryptionKey> key) = 0;
  // Rewrites the schema under the new key (none: in clear) after checking the old one.
  virtual void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey,
                                            smart_ptr<EncryptionKey> newKey) = 0;
  virtual void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) = 0;
};

class I_EncryptableEx : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 554;

  // The state word: 0 not encrypted, 1 encrypted.
  virtual uint8_t get_EncryptionState() const = 0;
  // The loader sets it from "IsEncrypted", which only an encryption root
  // (an object with a key of its own) stores.
  virtual void put_IsEncrypted(bool encrypted) = 0;
  virtual bool get_HasOwnKey() const = 0;
  // The object this one is registered with as a child; null for none.
  virtual I_EncryptableEx* get_EncryptionParent() const = 0;
  virtual void put_EncryptionParent(I_EncryptableEx* parent) = 0;
  // For the calling client, by the key given to the nearest encryption root
  // (this object or one it is registered with).
  virtual bool get_IsKeyValid() const = 0;
  // Direction 0 encrypts, 1 decrypts.
  virtual smart_ptr<I_Encryptor> get_Encryptor(int32_t direction) const = 0;
  virtual void put_Encryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) = 0;
  // Not counted: a child unregisters itself before it goes.
  virtual void AddEncryptionChild(I_EncryptableEx* child) = 0;
  virtual void RemoveEncryptionChild(I_EncryptableEx* child) = 0;
  // The parent's key reached this child: its ciphers, and the key is valid
  // for the calling client.
  virtual void AcceptParentKey(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) = 0;

  // The structure pair of a database; null elsewhere.
  virtual smart_ptr<I_Encryptor> get_StructureEncryptor() const = 0;
  virtual smart_ptr<I_Encryptor> get_StructureDecryptor() const = 0;
  // Enciphers a clear schema with the given pair; nothing when either is
  // missing or the schema is enciphered already.
  virtual void PutStructureEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) = 0;

  // Rewriting stored data when a key changes.
  // Installs the pair and hands it to the children, rewriting nothing.
  virtual void UseEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) = 0;
  // Rewrites what the object and the children sharing its key store (none:
  // in clear), each file read in the pair it is in; then installs the pair.
  virtual void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) = 0;
  // The schema rows of "IsEncrypted" (0) and "EncryptedExample" (1); 0 for any other.
  virtual uint32_t get_EncryptionAttributeRow(uint32_t which) const = 0;
};

class Encryptable_Imp : public I_Encryptable, public I_EncryptableEx {
 public:
  Encryptable_Imp() = default;
  Encryptable_Imp(Encryptable_Imp const&) = delete;
  Encryptable_Imp& operator=(Encryptable_Imp const&) = delete;
  // Leaves its parent's list and lets its children go.
  ~Encryptable_Imp() override;

  void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;
  bool get_IsEncrypted() const override { return mState != 0; }
  void VerifyEncryptionKey(smart_ptr<EncryptionKey> key) override;
  bool RequiresEncryptionKey() const override { return mHasOwnKey; }
  bool CanBeEncrypted() const override;
  void ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) override;
  void Encrypt(smart_ptr<EncryptionKey> key) override { ChangeEncryptionKey(nullptr, std::move(key)); }
  void Decrypt(smart_ptr<EncryptionKey> key) override { ChangeEncryptionKey(std::move(key), nullptr); }

  uint8_t get_EncryptionState() const override { return mState; }
  void put_IsEncrypted(bool encrypted) override;
  bool get_HasOwnKey() const override { return mHasOwnKey; }
  I_EncryptableEx* get_EncryptionParent() const override { return mParent; }
  void put_EncryptionParent(I_EncryptableEx* parent) override { mParent = parent; }
  bool get_IsKeyValid() const override;
  smart_ptr<I_Encryptor> get_Encryptor(int32_t direction) const override {
    return direction == 0 ? mEncryptor : mDecryptor;
  }
  void put_Encryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
  void AddEncryptionChild(I_EncryptableEx* child) override;
  void RemoveEncryptionChild(I_EncryptableEx* child) override;
  void AcceptParentKey(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;

  // Only a database has a structure key.
  bool get_IsStructureEncrypted() const override { return false; }
  void UseStructureEncryptionKey(smart_ptr<EncryptionKey>) override {}
  void EncryptStructure(smart_ptr<EncryptionKey>) override {}
  void DecryptStructure(smart_ptr<EncryptionKey>) override {}
  void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey>, smart_ptr<EncryptionKey>) override {}
  void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey>) override {}
  smart_ptr<I_Encryptor> get_StructureEncryptor() const override { return nullptr; }
  smart_ptr<I_Encryptor> get_StructureDecryptor() const override { return nullptr; }
  void PutStructureEncryptors(smart_ptr<I_Encryptor>, smart_ptr<I_Encryptor>) override {}

  void UseEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override {
    put_Encryptors(std::move(encryptor), std::move(decryptor));
  }
  void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;

  // The check text a key's encryptor must give (stored with the encrypted
  // definition); empty when none is known.
  String const& get_KeyCheck() const { return mKeyCheck; }
  void put_KeyCheck(String const& check) { mKeyCheck = check; }
  size_t get_EncryptionChildCount() const { return mChildren.size(); }

  // Throws xEncryptionError ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY when the
  // nearest encryption root is encrypted and the calling client gave it no
  // valid key. Every record read asks: while no object of the process has a
  // key of its own, a plain object answers from its own state, inline.
  void ThrowIfNoValidKey() const {
    if (mState == 0 && sObjectsWithOwnKey.load(std::memory_order_acquire) == 0) return;
    ThrowIfNoValidKeyFully_();
  }

  // The loader of an encryption root: "IsEncrypted" makes the object wait
  // for its key, which "EncryptedExample" then checks.
  void LoadEncryptionState();

 protected:
  // Around the rewrite of a key change: what came before is made durable, and
  // then the rewrite with the new state of the key, so that a crash leaves
  // the one or the other (a database flushes its storage).
  virtual void CommitKeyChange() {}

 private:
  // How many objects of the process have a key of their own. While there is
  // none, no object has a root above it, and the key check of a record read
  // needs no walk up the owners.
  static std::atomic<uint32_t> sObjectsWithOwnKey;
  // The one way an object's flag of its own key changes, so that the count
  // stays true.
  static void PutHasOwnKey_(bool& flag, bool hasOwnKey);
  // The whole check: the walk up to the nearest root and the clients that gave it a key.
  void ThrowIfNoValidKeyFully_() const;

  // This object or the nearest object above it with a key of its own; null
  // when there is none.
  I_EncryptableEx const* NearestRoot_() const;
  bool HasEncryptedDescendant_() const;
  // Rewrites the stored data under the key (null: in clear) and makes it
  // the object's own, for the caller; puts everything back on a failure.
  void ReplaceOwnKey_(smart_ptr<EncryptionKey> const& key);
  // "IsEncrypted" and "EncryptedExample" of the object's schema record.
  void SaveEncryptionState_();

  smart_ptr<I_Encryptor> mEncryptor;
  smart_ptr<I_Encryptor> mDecryptor;
  uint8_t mState = 0;
  bool mHasOwnKey = false;
  I_EncryptableEx* mParent = nullptr;  // not counted: it unregisters its children before it goes
  String mKeyCheck;
  // The clients that gave a valid key.
  std::set<uint32_t> mKeyedClients;
  // Each an Encryptable_Imp, the one class of the extended face, by the
  // number of its registration, so in the order registered; the map beside
  // answers each one's number without a walk (a table registers each of its
  // thousands of fields, which leave it first to last when it goes).
  std::map<uint64_t, I_EncryptableEx*> mChildren;
  std::unordered_map<I_EncryptableEx*, uint64_t> mChildNumbers;
  uint64_t mChildrenRegistered = 0;
};

// The pause before a missing key is refused, which slows down guessing. It
// runs outside the engine lock; tests replace it. Returns the previous one.
using WrongKeyPause = void (*)();
WrongKeyPause SetWrongKeyPause(WrongKeyPause pause);
// Runs the pause in place; the caller should not hold the engine lock.
void PauseBeforeWrongKey();

}  // namespace tqr
