#include "zkernel/schema/encryptable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "zkernel/context/client_context.h"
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

WrongKeyPause SetWrongKeyPause(WrongKeyPause pause) {
  return gWrongKeyPause.exchange(pause ? pause : &PauseOneSecond);
}

Encryptable_Imp::~Encryptable_Imp() {
  StGlobalEngineLock guard;
  for (I_EncryptableEx* child : mChildren)
    if (child->get_EncryptionParent() == this) child->put_EncryptionParent(nullptr);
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
  I_EncryptableEx const* root = NearestRoot_();
  // The children of an encrypted root share its key: what counts is whether
  // the caller gave it to the root, whatever the child was handed.
  if (root && root != this) return root->get_IsKeyValid();
  return mState == 0 || mKeyedClients.count(CallingClient()) != 0;
}

void Encryptable_Imp::put_IsEncrypted(bool encrypted) {
  mState = encrypted ? 1 : 0;
  mHasOwnKey = encrypted;
  // An object that becomes encrypted from its definition has no key yet.
  if (encrypted && !mEncryptor) mKeyedClients.clear();
}

void Encryptable_Imp::UseEncryptionKey(smart_ptr<EncryptionKey> key) {
  StGlobalEngineLock guard;
  if (mState == 0) throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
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
  for (I_EncryptableEx* child : mChildren) child->AcceptParentKey(mEncryptor, mDecryptor);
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

void Encryptable_Imp::put_Encryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  mEncryptor = std::move(encryptor);
  mDecryptor = std::move(decryptor);
  for (I_EncryptableEx* child : mChildren) child->AcceptParentKey(mEncryptor, mDecryptor);
}

void Encryptable_Imp::AcceptParentKey(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  mState = 1;
  if (encryptor)
    mKeyedClients.insert(CallingClient());
  else
    mKeyedClients.erase(CallingClient());
  put_Encryptors(std::move(encryptor), std::move(decryptor));
}

void Encryptable_Imp::AddEncryptionChild(I_EncryptableEx* child) {
  StGlobalEngineLock guard;
  if (!child || std::find(mChildren.begin(), mChildren.end(), child) != mChildren.end()) return;
  mChildren.push_back(child);
  child->put_EncryptionParent(this);
}

void Encryptable_Imp::RemoveEncryptionChild(I_EncryptableEx* child) {
  StGlobalEngineLock guard;
  auto const it = std::find(mChildren.begin(), mChildren.end(), child);
  if (it == mChildren.end()) return;
  mChildren.erase(it);
  if (child->get_EncryptionParent() == this) child->put_EncryptionParent(nullptr);
}

void Encryptable_Imp::ThrowIfNoValidKey() const {
  if (!get_IsKeyValid()) throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
}

}  // namespace tqr
