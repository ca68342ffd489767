// The table's side of its key. The pages of its fields' files are enciphered
// by the page cache with the pair the table shares with its fields (its own,
// or its database's); when the key changes, every such file is read in the
// pair it is in and written back in the new one, under the journal, so that
// the change reaches the disk whole or not at all.
#include <utility>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace {

// Rows of a table's item.
constexpr uint32_t kIsEncryptedRow = 61;
constexpr uint32_t kEncryptedExampleRow = 62;

}  // namespace

bool Table::get_KeepsBytesClear() const {
  if (!mStorage) return false;
  auto const* storage = dynamic_cast<TableStorage_Imp const*>(mStorage.get());
  return get_IsTemporary() || (storage && storage->get_StorageType() == kStorage_RAM);
}

void Table::UseEncryptionKey(smart_ptr<EncryptionKey> key) {
  StGlobalEngineLock lock;
  if (!mStorage) {
    Encryptable_Imp::UseEncryptionKey(std::move(key));
    return;
  }
  // The files are opened again with the key, which they were opened without.
  mStorage->Close();
  try {
    Encryptable_Imp::UseEncryptionKey(std::move(key));
  } catch (xException const&) {
    mStorage->Open();
    throw;
  }
  mStorage->Open();
}

void Table::UseEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  if (get_KeepsBytesClear()) return;
  Encryptable_Imp::UseEncryptors(std::move(encryptor), std::move(decryptor));
}

void Table::ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  if (get_KeepsBytesClear()) return;
  Encryptable_Imp::ChangeEncryptors(std::move(encryptor), std::move(decryptor));
}

uint32_t Table::get_EncryptionAttributeRow(uint32_t which) const {
  return which == 0 ? kIsEncryptedRow : which == 1 ? kEncryptedExampleRow : 0;
}

void Table::CommitKeyChange() {
  if (mDatabase) mDatabase->Flush();
}

I_FieldEx* Table::CreateFieldEx(String const& name, uint32_t typeCode, uint16_t flags,
                                smart_ptr<I_PropertyContainer> options) {
  smart_ptr<I_Field> field = CreateField(name, typeCode, flags, std::move(options));
  // The table's record holds the field.
  return field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
}

void Table::PassEncryptionToField(I_Field* field) {
  auto* keyed =
      field ? static_cast<I_EncryptableEx*>(field->QueryInterface(I_EncryptableEx::kInterfaceId)) : nullptr;
  // A field with a key of its own keeps it.
  if (!keyed || keyed->get_HasOwnKey()) return;
  AddEncryptionChild(keyed);
  smart_ptr<I_Encryptor> const encryptor = get_Encryptor(I_Encryptor::kEncrypt);
  smart_ptr<I_Encryptor> const decryptor = get_Encryptor(I_Encryptor::kDecrypt);
  if (encryptor && decryptor) keyed->AcceptParentKey(encryptor, decryptor);
}

bool Table::get_NeedSwap() const {
  StGlobalEngineLock lock;
  DbStorage* storage = mDatabase ? mDatabase->get_Storage() : nullptr;
  return storage && storage->get_ByteOrderFlag();
}

}  // namespace tqr
