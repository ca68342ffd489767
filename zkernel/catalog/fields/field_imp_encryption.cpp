// A column's files when its key, or the key of the table it shares, changes.
#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_imp.h"

namespace tqr {
namespace {

// Rows of a field's item.
constexpr uint32_t kIsEncryptedRow = 91;
constexpr uint32_t kEncryptedExampleRow = 92;

}  // namespace

void Field_Imp::ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  if (auto* storage = dynamic_cast<FldStorage*>(mStorage.get())) storage->ChangeCipher(encryptor, decryptor);
  Encryptable_Imp::ChangeEncryptors(std::move(encryptor), std::move(decryptor));
}

uint32_t Field_Imp::get_EncryptionAttributeRow(uint32_t which) const {
  return which == 0 ? kIsEncryptedRow : which == 1 ? kEncryptedExampleRow : 0;
}

void Field_Imp::CommitKeyChange() {
  I_Database* database = get_DatabasePtr();
  auto* kernel =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  if (kernel) kernel->Flush();
}

}  // namespace tqr
