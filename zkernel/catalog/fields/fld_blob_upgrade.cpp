// The files of an encrypted BLOB-like column written by the formats before
// 577, brought to the current layout by the database's format upgrade.
//
//   file                    before 577              now
//   data file (kind 3)      enciphered, field pair  clear
//   segment file (kind 7)   clear                   enciphered, field pair
//
// Enciphered means every page of the file as the page cache writes it: each
// whole 8-byte block of the page's bytes through the pair's encryptor, the
// last one padded with zero bytes. The bytes themselves, the segment
// numbers and the chains, are laid out the same in both.
#include "zkernel/access/columns/blob_storage.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/storage/records/segment_file.h"
#include "zkernel/storage/volumes/file_embedded.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// Runs `change` on the embedded file under `file` while the logical file is
// closed, so that no page held or cached in the pair the file had before
// outlives it. A file in memory was never enciphered, and a file the column
// never made holds nothing: nothing to do.
template <class Change>
void ChangeClosed(I_LogicalFile& file, Change change) {
  smart_ptr<I_File> storage = file.get_FileStorage();
  auto* embedded = dynamic_cast<File_Embedded_OnFile*>(storage.get());
  if (!embedded || !embedded->get_Exists()) return;
  bool const open = file.get_IsOpen();
  if (open) file.Close();
  storage->Open();
  change(*embedded);
  storage->Close();
  if (open) file.Open();
}

}  // namespace

void ZBlob::ReencryptForUpgrade() {
  auto* storage = dynamic_cast<BLOBStorage*>(mStorage.get());
  if (!storage) return;
  smart_ptr<I_Encryptor> encryptor = get_Encryptor(I_Encryptor::kEncrypt);
  smart_ptr<I_Encryptor> decryptor = get_Encryptor(I_Encryptor::kDecrypt);
  if (!encryptor || !decryptor) throw xEncryptionError(ERR_ENCRYPTION_ERROR);
  if (I_LogicalFile* data = storage->get_DataFile())
    ChangeClosed(*data, [&](File_Embedded_OnFile& file) { file.Reencipher(decryptor, nullptr, nullptr); });
  EncipherChainsForUpgrade(encryptor, decryptor);
}

void ZBlob::EncipherChainsForUpgrade(smart_ptr<I_Encryptor> const& encryptor,
                                     smart_ptr<I_Encryptor> const& decryptor) {
  SegmentFile* segments = get_SegmentFile();
  if (!segments) return;
  ChangeClosed(*segments,
               [&](File_Embedded_OnFile& file) { file.Reencipher(nullptr, encryptor, decryptor); });
  // The header may have been read in the pair the file had before.
  if (segments->get_IsOpen()) segments->ReadHeader();
}

void ZBlob::ReadChainsClearForUpgrade() {
  SegmentFile* segments = get_SegmentFile();
  if (!segments) return;
  ChangeClosed(*segments, [](File_Embedded_OnFile& file) { file.put_PagesCipher(nullptr, nullptr); });
  if (segments->get_IsOpen()) segments->ReadHeader();
}

}  // namespace tqr
