// The page cipher of the schema's own tables. The structure key enciphers,
// in the page cache, the files of the two tables that a field's key covers
// in a user table: each column's data file (a BLOB-like column's file of
// segment numbers excepted), the index files and the segment files of the
// long texts. The record bitmaps, the null maps, the segment numbers and the
// first-record lists of the VarChar files stay clear. The items keep their
// clear layout, so a table can change its key without its columns being
// rebuilt.
//
// Databases written before kept every file of the two tables enciphered. A
// table's layout shows in its bitmap's header: in clear its reserved bytes
// are zero and it counts no more live records than ids, which an enciphered
// header shows only once deciphered. An open reads such a table as it is
// kept; the next change of the key (or its removal) rewrites it into the
// layout above.
#include <vector>

#include "zkernel/access/columns/blob_storage.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table_indexes.h"
#include "zkernel/catalog/tables/table_schema.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/file_embedded.h"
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

uint16_t FieldIdOf(File_Embedded_OnFile const& file) {
  return static_cast<uint16_t>(file.get_InternalName() >> 48);
}

// The files a field's key covers, as the columns of the table hand it on;
// asked of the table's columns when each file is made, so that a column
// defined after the pair came covers its files too.
TableStorage_Imp::FileCipherCover ColumnFilesCover(Table& table) {
  return [owner = &table](uint16_t kind, uint16_t fieldId) {
    switch (kind) {
      case kFileColumn: {
        if (fieldId == 0) return false;
        // The segment numbers of a BLOB-like column stay clear; its chains do not.
        auto* field = dynamic_cast<Field_Imp*>(owner->FindFieldByID(fieldId));
        return !field || !dynamic_cast<BLOBStorage*>(field->get_Storage().get());
      }
      case kFileIndex:
      case kFileSortMap:
      case kFileSegments:
      case kFileCompoundIndex:
        return true;
      default:
        return false;
    }
  };
}

bool ConsistentHeader(uint8_t const* bytes, bool swapped, uint64_t length) {
  TableHeader const header = TableHeader::Decode(bytes, swapped);
  return header.mReserved == 0 && header.mRecordCount <= header.mPhysicalRecCount &&
         TableHeader::kSize + (uint64_t{header.mPhysicalRecCount} + 7) / 8 <= length;
}

// Whether the table's bitmap on the disk is enciphered, as databases written
// before kept it. Read past the page cache, while the table is closed; a
// bitmap that reads as sound in clear, or as sound in neither form, is taken
// as clear, so that damage shows as it is.
bool BitmapKeptEnciphered(Table& table, I_Encryptor const& decryptor) {
  DbStorage* volumes = table.get_DbStorage();
  if (!volumes || !volumes->get_IsOpen()) return false;
  smart_ptr<I_File> file = StorageOf(table).MakeFile(kFileColumn, 0);
  auto* embedded =
      file ? static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId)) : nullptr;
  if (!embedded || !file->get_Exists()) return false;
  file->Open();
  uint8_t bytes[TableHeader::kSize] = {};
  uint64_t const length = file->get_Length();
  bool const read =
      length >= TableHeader::kSize && file->Read(bytes, 0, TableHeader::kSize) == TableHeader::kSize;
  bool const swapped = embedded->get_NeedByteSwap();
  file->Close();
  if (!read || ConsistentHeader(bytes, swapped, length)) return false;
  decryptor.Process(bytes, TableHeader::kSize);
  return ConsistentHeader(bytes, swapped, length);
}

// The cipher block of a file's pages on the disk: 1 for a clear file.
uint32_t CipherBlockOf(File_Embedded_OnFile const& file) {
  smart_ptr<I_Encryptor> const encryptor = file.get_Encryptor(I_Encryptor::kEncrypt);
  return encryptor ? encryptor->get_BlockSize() : 1;
}

}  // namespace

void NativeSysTable::UseEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  if (!encryptor || !decryptor) encryptor = decryptor = nullptr;
  TableStorage_Imp& storage = StorageOf(*mTable);
  TableStorage_Imp::FileCipherCover covers;
  if (encryptor) {
    if (get_IsOpen())
      covers = storage.get_FileCipherCover();  // the pair of an open table is the one it works in
    else if (!BitmapKeptEnciphered(*mTable, *decryptor))
      covers = ColumnFilesCover(*mTable);
  }
  storage.put_FileCipher(encryptor, decryptor, std::move(covers));
  // Files already made take the pair as the one their pages are in.
  for (smart_ptr<File_Embedded_OnFile> const& file : FilesOf(*mTable)) {
    bool const ciphered = storage.get_FileCiphered(KindOf(*file), FieldIdOf(*file));
    file->put_UserFlag(ciphered);
    file->put_Encryptor(ciphered ? encryptor : nullptr, I_Encryptor::kEncrypt);
    file->put_Encryptor(ciphered ? decryptor : nullptr, I_Encryptor::kDecrypt);
  }
}

void NativeSysTable::ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  if (!encryptor || !decryptor) encryptor = decryptor = nullptr;
  TableStorage_Imp& storage = StorageOf(*mTable);
  // Every page is read in the pair it is in and written back in the new
  // one; in a journaled database the old pages go to the journal first.
  Flush();
  TableStorage_Imp::FileCipherCover const covers =
      encryptor ? ColumnFilesCover(*mTable) : TableStorage_Imp::FileCipherCover{};
  uint32_t bitmapBlock = 1;
  for (smart_ptr<File_Embedded_OnFile> const& file : FilesOf(*mTable)) {
    uint16_t const kind = KindOf(*file);
    uint16_t const fieldId = FieldIdOf(*file);
    bool const ciphered = encryptor && covers(kind, fieldId);
    // A clear file that stays clear has nothing to rewrite.
    if (!ciphered && !file->get_UserFlag() && !file->get_Encryptor(I_Encryptor::kEncrypt)) continue;
    if (kind == kFileColumn && fieldId == 0) bitmapBlock = CipherBlockOf(*file);
    file->put_Encryptor(ciphered ? encryptor : nullptr, I_Encryptor::kEncrypt);
    file->put_Encryptor(ciphered ? decryptor : nullptr, I_Encryptor::kDecrypt);
    file->put_UserFlag(ciphered);
    if (file->get_IsOpen()) file->ApplyEncryptors();
  }
  storage.put_FileCipher(std::move(encryptor), std::move(decryptor), covers);
  // A bitmap that was enciphered keeps the padding of its last cipher block.
  if (auto* separate = dynamic_cast<TableStorage_Separate*>(&storage); separate && get_IsOpen())
    separate->TrimCipherPadding(bitmapBlock);
}

}  // namespace tqr
