#include "zkernel/catalog/schema/encryptable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>

#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace {

uint32_t CallingClient() {
  return GetClientContext()->ConnectionId;
}

void PauseOneSecond() {
  std::this_thread::sleep_for(std::chrono::seconds(1));
}

std::atomic<WrongKeyPause> gWrongKeyPause{&PauseOneSecond};

bool IsNoKey(smart_ptr<EncryptionKey> const& key) {
  return !key || key->Size() == 0;
}

}  // namespace

std::atomic<uint32_t> Encryptable_Imp::sObjectsWithOwnKey{0};

void Encryptable_Imp::PutHasOwnKey_(bool& flag, bool hasOwnKey) {
  if (hasOwnKey == flag) return;
  flag = hasOwnKey;
  if (hasOwnKey)
    sObjectsWithOwnKey.fetch_add(1, std::memory_order_acq_rel);
  else
    sObjectsWithOwnKey.fetch_sub(1, std::memory_order_acq_rel);
}

WrongKeyPause SetWrongKeyPause(WrongKeyPause pause) {
  return gWrongKeyPause.exchange(pause ? pause : &PauseOneSecond);
}

void PauseBeforeWrongKey() {
  gWrongKeyPause.load()();
}

Encryptable_Imp::~Encryptable_Imp() {
  StGlobalEngineLock guard;
  PutHasOwnKey_(mHasOwnKey, false);
  for (auto const& [number, child] : mChildren) {
    // A child whose last reference another thread drops may be part way
    // through its own destructors, its virtual table already rewritten: its
    // link here is a plain member, which only the engine lock's holder
    // changes, and its own destructor waits for that lock.
    Encryptable_Imp* const registered = static_cast<Encryptable_Imp*>(child);
    if (registered->mParent == this) registered->mParent = nullptr;
  }
  if (mParent) mParent->RemoveEncryptionChild(this);
}

I_EncryptableEx const* Encryptable_Imp::NearestRoot_() const {
  I_EncryptableEx const* object = this;
  // A registration cycle would be a fault of the owners; the bound keeps it from hanging.
  for (int depth = 0; object && depth < 64; ++depth, object = object->get_EncryptionParent())
    if (object->get_HasOwnKey()) return object;
  return nullptr;
}

bool Encryptable_Imp::get_IsKeyValid() const {
  // No root anywhere: the answer is this object's own, as below.
  if (sObjectsWithOwnKey.load(std::memory_order_acquire) == 0)
    return mState == 0 || mKeyedClients.count(CallingClient()) != 0;
  I_EncryptableEx const* root = NearestRoot_();
  // The children of an encrypted root share its key: what counts is whether
  // the caller gave it to the root, whatever the child was handed.
  if (root && root != this) return root->get_IsKeyValid();
  return mState == 0 || mKeyedClients.count(CallingClient()) != 0;
}

void Encryptable_Imp::put_IsEncrypted(bool encrypted) {
  mState = encrypted ? 1 : 0;
  PutHasOwnKey_(mHasOwnKey, encrypted);
  // An object that becomes encrypted from its definition has no key yet.
  if (encrypted && !mEncryptor) mKeyedClients.clear();
}

void Encryptable_Imp::UseEncryptionKey(smart_ptr<EncryptionKey> key) {
  StGlobalEngineLock guard;
  // Only an encryption root takes a key: a plain object has none to open and
  // a child shares its root's.
  if (!mHasOwnKey && !IsNoKey(key)) throw xEncryptionError(ERR_ENCRYPTION_NOT_ROOT_OBJECT);
  // No key for an object that needs none: nothing to open.
  if (mState == 0) return;
  if (!mHasOwnKey && mParent) throw xEncryptionError(ERR_ENCRYPTION_NOT_ROOT_OBJECT);
  smart_ptr<I_Encryptor> encryptor(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt));
  smart_ptr<I_Encryptor> decryptor(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt));
  if (!encryptor || !decryptor) throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  String const check(encryptor->get_CheckString());
  bool const matches =
      mKeyCheck.isEmpty() ? (!mEncryptor || mEncryptor->IsEqual(encryptor.get())) : mKeyCheck == check;
  if (!matches) {
    mKeyedClients.erase(CallingClient());
    throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  }
  mKeyCheck = check;
  mEncryptor = encryptor;
  mDecryptor = decryptor;
  mKeyedClients.insert(CallingClient());
  for (auto const& [number, child] : mChildren) child->AcceptParentKey(mEncryptor, mDecryptor);
}

void Encryptable_Imp::VerifyEncryptionKey(smart_ptr<EncryptionKey> key) {
  {
    StGlobalEngineLock guard;
    if (!IsNoKey(key)) {
      if (mState == 0) throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
      smart_ptr<I_Encryptor> given(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt));
      bool const matches = given && (mKeyCheck.isEmpty() ? (mEncryptor && mEncryptor->IsEqual(given.get()))
                                                         : mKeyCheck == String(given->get_CheckString()));
      if (!matches) throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
      return;
    }
    if (mState == 0) return;
  }
  // Other connections go on while this one waits (unless its caller holds the lock itself).
  gWrongKeyPause.load()();
  throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
}

bool Encryptable_Imp::HasEncryptedDescendant_() const {
  for (auto const& [number, child] : mChildren) {
    if (child->get_HasOwnKey()) return true;
    if (auto const* imp = dynamic_cast<Encryptable_Imp const*>(child); imp && imp->HasEncryptedDescendant_())
      return true;
  }
  return false;
}

bool Encryptable_Imp::CanBeEncrypted() const {
  StGlobalEngineLock guard;
  return get_IsEncrypted() ? mHasOwnKey : !HasEncryptedDescendant_();
}

void Encryptable_Imp::ReplaceOwnKey_(smart_ptr<EncryptionKey> const& key) {
  smart_ptr<I_Encryptor> encryptor, decryptor;
  if (!IsNoKey(key)) {
    encryptor = smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt));
    decryptor = smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt));
    if (!encryptor || !decryptor) throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  }
  struct State {
    smart_ptr<I_Encryptor> mEncryptor, mDecryptor;
    uint8_t mState;
    bool mHasOwnKey;
    String mKeyCheck;
    std::set<uint32_t> mKeyedClients;
  } const before{mEncryptor, mDecryptor, mState, mHasOwnKey, mKeyCheck, mKeyedClients};
  auto install = [this](State const& state) {
    mState = state.mState;
    PutHasOwnKey_(mHasOwnKey, state.mHasOwnKey);
    mKeyCheck = state.mKeyCheck;
    mKeyedClients = state.mKeyedClients;
    put_Encryptors(state.mEncryptor, state.mDecryptor);
  };
  State after{encryptor,
              decryptor,
              static_cast<uint8_t>(encryptor ? 1 : 0),
              encryptor != nullptr,
              encryptor ? String(encryptor->get_CheckString()) : String(),
              {}};
  if (encryptor) after.mKeyedClients.insert(CallingClient());
  // The rewrite and the new state of the key reach the disk together, after
  // everything before them: a crash leaves the old key and the old bytes, or
  // the new ones.
  CommitKeyChange();
  try {
    ChangeEncryptors(encryptor, decryptor);
    install(after);
    SaveEncryptionState_();
    CommitKeyChange();
  } catch (xException const&) {
    // The files go back to the old pair before the error goes on: a later
    // flush must not store them in a key the schema does not name. The first
    // failure is the one the caller learns of.
    try {
      ChangeEncryptors(before.mEncryptor, before.mDecryptor);
    } catch (xException const&) {  // a file that could not be rewritten was not rewritten either way
    }
    install(before);
    try {
      SaveEncryptionState_();
    } catch (xException const&) {  // as above
    }
    throw;
  }
}

void Encryptable_Imp::SaveEncryptionState_() {
  auto* storable = dynamic_cast<I_SchemaStorable_Impl*>(static_cast<I_SchemaStorable*>(
      static_cast<I_Encryptable*>(this)->QueryInterface(kIID_I_SchemaStorable)));
  if (!storable || !storable->get_IsStored() || !storable->get_IsPersistent()) return;
  smart_ptr<I_Schema> schema = storable->get_SchemaContainer();
  bool const root = mHasOwnKey && mEncryptor;
  String const example = root ? mKeyCheck : String();
  schema->WriteInt(*storable, String(u"IsEncrypted"), root ? 1 : 0);
  schema->WriteString(*storable, String(u"EncryptedExample"), &example);
}

void Encryptable_Imp::LoadEncryptionState() {
  auto* storable = dynamic_cast<I_SchemaStorable_Impl*>(static_cast<I_SchemaStorable*>(
      static_cast<I_Encryptable*>(this)->QueryInterface(kIID_I_SchemaStorable)));
  smart_ptr<I_Schema> schema = storable ? storable->get_SchemaContainer() : nullptr;
  if (!schema || schema->ReadInt(*storable, String(u"IsEncrypted")) == 0) return;
  // A key of its own, which its user gives later: not its parent's.
  put_Encryptors(nullptr, nullptr);
  put_IsEncrypted(true);
  mKeyCheck = schema->ReadString(*storable, String(u"EncryptedExample"));
}

void Encryptable_Imp::ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) {
  {
    StGlobalEngineLock guard;
    auto* storable = dynamic_cast<I_SchemaStorable_Impl*>(static_cast<I_SchemaStorable*>(
        static_cast<I_Encryptable*>(this)->QueryInterface(kIID_I_SchemaStorable)));
    if (storable) {
      smart_ptr<I_Schema> schema = storable->get_SchemaContainer();
      if (!schema || !schema->get_IsActive())
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Encrypt/Decrypt closed database");
      storable->ThrowIfSchemaReadOnly();
    }
    bool const hasOld = !IsNoKey(oldKey);
    bool const hasNew = !IsNoKey(newKey);
    if (!hasOld && !hasNew) return;
    bool const changesOwnKey = !hasNew || get_IsEncrypted();
    // Only a root's own key may be changed, and only by the holder of the key.
    if (changesOwnKey && !mHasOwnKey) throw xEncryptionError(ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED);
    if (!changesOwnKey && hasOld) throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
    if (!changesOwnKey && HasEncryptedDescendant_())
      throw xEncryptionError(ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED);
    if (!changesOwnKey || hasOld || !get_IsEncrypted()) {
      if (changesOwnKey && hasOld) VerifyEncryptionKey(oldKey);
      ReplaceOwnKey_(hasNew ? newKey : smart_ptr<EncryptionKey>());
      return;
    }
  }
  // The key of an encrypted root was not given: refused as a verify without a key is.
  gWrongKeyPause.load()();
  throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
}

void Encryptable_Imp::put_Encryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  mEncryptor = std::move(encryptor);
  mDecryptor = std::move(decryptor);
  // A child with a key of its own keeps it.
  for (auto const& [number, child] : mChildren)
    if (!child->get_HasOwnKey()) child->AcceptParentKey(mEncryptor, mDecryptor);
}

void Encryptable_Imp::ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  if (!encryptor || !decryptor) encryptor = decryptor = nullptr;
  // A child with a key of its own keeps its bytes in that key.
  for (auto const& [number, child] : mChildren)
    if (!child->get_HasOwnKey()) child->ChangeEncryptors(encryptor, decryptor);
  mEncryptor = std::move(encryptor);
  mDecryptor = std::move(decryptor);
}

void Encryptable_Imp::AcceptParentKey(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  // A parent that lost its key (decrypted) leaves its children plain.
  mState = encryptor ? 1 : 0;
  if (encryptor)
    mKeyedClients.insert(CallingClient());
  else
    mKeyedClients.erase(CallingClient());
  put_Encryptors(std::move(encryptor), std::move(decryptor));
}

void Encryptable_Imp::AddEncryptionChild(I_EncryptableEx* child) {
  StGlobalEngineLock guard;
  if (!child || !mChildNumbers.try_emplace(child, mChildrenRegistered).second) return;
  mChildren.emplace_hint(mChildren.end(), mChildrenRegistered++, child);
  child->put_EncryptionParent(this);
}

void Encryptable_Imp::RemoveEncryptionChild(I_EncryptableEx* child) {
  StGlobalEngineLock guard;
  auto const registered = mChildNumbers.find(child);
  if (registered == mChildNumbers.end()) return;
  mChildren.erase(registered->second);
  mChildNumbers.erase(registered);
  if (child->get_EncryptionParent() == this) child->put_EncryptionParent(nullptr);
}

void Encryptable_Imp::ThrowIfNoValidKeyFully_() const {
  if (!get_IsKeyValid()) throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
}

}  // namespace tqr
