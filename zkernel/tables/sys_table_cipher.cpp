// The page cipher of the schema's own tables. The structure key enciphers
// every page of every file of the two tables (the record bitmap, the
// columns' data, null maps, text segments and indexes) in the page cache, as
// the data key does for a user column; the items keep their clear layout, so
// a table can change its key without its columns being rebuilt.
#include <vector>

#include "zkernel/storage/table_storage.h"
#include "zkernel/tables/table_indexes.h"
#include "zkernel/tables/table_schema.h"
#include "zkernel/volumes/db_storage.h"
#include "zkernel/volumes/file_embedded.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

TableStorage_Imp& StorageOf(Table& table) {
  auto* storage = dynamic_cast<TableStorage_Imp*>(table.get_TableStorage().get());
  if (!storage) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "a system table without its storage");
  return *storage;
}

uint16_t KindOf(File_Embedded_OnFile const& file) {
  return static_cast<uint16_t>(file.get_InternalName() >> 32);
}

// The kinds a table's storage names the files of the table and its columns
// by. A link's files, or a key-value store's, may carry the same id.
bool IsTableFileKind(uint16_t kind) {
  switch (kind) {
    case kFileColumn:
    case kFileIndex:
    case kFileSortMap:
    case kFileSegments:
    case kFileNullMap:
    case kFileVarCharCompanion:
    case kFileCompoundIndex:
      return true;
    default:
      return false;
  }
}

// The file objects of the table, in every volume but the temporary one:
// the table's id is the first part of each of their names. A table makes
// some of them before it opens them.
std::vector<smart_ptr<File_Embedded_OnFile>> FilesOf(Table& table) {
  std::vector<smart_ptr<File_Embedded_OnFile>> files;
  DbStorage* storage = table.get_DbStorage();
  if (!storage) return files;
  uint32_t const id = static_cast<uint32_t>(table.get_ID());
  for (VolumeOnFile* volume : storage->LastingVolumes()) {
    if (!volume) continue;
    for (smart_ptr<File_Embedded_OnFile>& file : volume->OpenFiles())
      if (static_cast<uint32_t>(file->get_InternalName()) == id && IsTableFileKind(KindOf(*file)))
        files.push_back(std::move(file));
  }
  return files;
}

}  // namespace

void NativeSysTable::UseEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  if (!encryptor || !decryptor) encryptor = decryptor = nullptr;
  StorageOf(*mTable).put_FileCipher(encryptor, decryptor);
  // Files already made take the pair as the one their pages are in.
  for (smart_ptr<File_Embedded_OnFile> const& file : FilesOf(*mTable)) {
    file->put_UserFlag(encryptor != nullptr);
    file->put_Encryptor(encryptor, I_Encryptor::kEncrypt);
    file->put_Encryptor(decryptor, I_Encryptor::kDecrypt);
  }
}

void NativeSysTable::ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  if (!encryptor || !decryptor) encryptor = decryptor = nullptr;
  // Every page is read in the pair it is in and written back in the new
  // one; in a journaled database the old pages go to the journal first.
  Flush();
  for (smart_ptr<File_Embedded_OnFile> const& file : FilesOf(*mTable)) {
    file->put_Encryptor(encryptor, I_Encryptor::kEncrypt);
    file->put_Encryptor(decryptor, I_Encryptor::kDecrypt);
    file->put_UserFlag(encryptor != nullptr);
    if (file->get_IsOpen()) file->ApplyEncryptors();
  }
  StorageOf(*mTable).put_FileCipher(std::move(encryptor), std::move(decryptor));
}

}  // namespace tqr
