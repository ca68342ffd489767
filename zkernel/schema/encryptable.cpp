#include "zkernel/schema/encryptable.h"

#include <algorithm>

#include "zshared/foundation/errors/exception.h"

namespace tqr {

void Encryptable_Imp::put_IsEncrypted(bool encrypted) {
  mState = encrypted ? 1 : 0;
  // An object that becomes encrypted from its definition has no key yet.
  mKeyValid = encrypted && !mEncryptor ? 0 : 1;
}

void Encryptable_Imp::UseEncryptionKey(smart_ptr<EncryptionKey> key) {
  if (mState == 0) throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
  smart_ptr<I_Encryptor> encryptor(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt));
  smart_ptr<I_Encryptor> decryptor(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt));
  if (!encryptor || !decryptor) throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  String const check(encryptor->get_CheckString());
  bool const matches =
      mKeyCheck.isEmpty() ? (!mEncryptor || mEncryptor->IsEqual(encryptor.get())) : mKeyCheck == check;
  if (!matches) {
    mKeyValid = 0;
    throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  }
  mKeyCheck = check;
  mEncryptor = encryptor;
  mDecryptor = decryptor;
  mKeyValid = 1;
  for (I_EncryptableEx* child : mChildren) child->AcceptParentKey(mEncryptor, mDecryptor);
}

void Encryptable_Imp::put_Encryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  mEncryptor = std::move(encryptor);
  mDecryptor = std::move(decryptor);
  for (I_EncryptableEx* child : mChildren) child->AcceptParentKey(mEncryptor, mDecryptor);
}

void Encryptable_Imp::AcceptParentKey(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  mState = 1;
  mKeyValid = encryptor ? 1 : 0;
  put_Encryptors(std::move(encryptor), std::move(decryptor));
}

void Encryptable_Imp::AddEncryptionChild(I_EncryptableEx* child) {
  if (child && std::find(mChildren.begin(), mChildren.end(), child) == mChildren.end())
    mChildren.push_back(child);
}

void Encryptable_Imp::RemoveEncryptionChild(I_EncryptableEx* child) {
  mChildren.erase(std::remove(mChildren.begin(), mChildren.end(), child), mChildren.end());
}

void Encryptable_Imp::ThrowIfNoValidKey() const {
  if (!get_IsKeyValid()) throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
}

}  // namespace tqr
