// The two keys of a database. The data key enciphers the user tables (the
// encryptable mix-in passes it down to them); the database checks it at open
// against the example stored in its own item. The structure key enciphers the
// pages of the two system tables, and the database header keeps its check
// text (database_header.h), so that a wrong key is refused before the schema
// is read. Keys are never kept: only the cipher objects made from them.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// Rows of the database item.
constexpr uint32_t kIsEncryptedRow = 39;
constexpr uint32_t kEncryptedExampleRow = 40;

bool IsNoKey(smart_ptr<EncryptionKey> const& key) {
  return !key || key->Size() == 0;
}

struct CipherPair {
  smart_ptr<I_Encryptor> mEncryptor;
  smart_ptr<I_Encryptor> mDecryptor;
};

// Both cipher objects of a key; none for no key.
CipherPair PairOf(smart_ptr<EncryptionKey> const& key) {
  if (IsNoKey(key)) return {};
  CipherPair pair{smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt)),
                  smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt))};
  if (!pair.mEncryptor || !pair.mDecryptor) throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  return pair;
}

bool SameKey(I_Encryptor const& one, I_Encryptor const& other) {
  return std::strcmp(one.get_CheckString(), other.get_CheckString()) == 0;
}

// The header keeps the first characters of the check text, as many as the
// encryptor's check length.
bool MatchesHeader(I_Encryptor const& encryptor, std::string_view stored) {
  size_t const length = std::min<size_t>(encryptor.get_BlockSize(), DatabaseHeader::kMaxKeyCheckLength);
  std::string_view const check(encryptor.get_CheckString());
  return stored.size() == std::min(length, check.size()) && check.substr(0, stored.size()) == stored;
}

Schema_OnSysTables* StoreOf(I_Schema* schema) {
  auto* onTables = dynamic_cast<SysTablesSchema*>(schema);
  return onTables ? &onTables->get_Store() : nullptr;
}

}  // namespace

uint32_t Database_imp::get_EncryptionAttributeRow(uint32_t which) const {
  return which == 0 ? kIsEncryptedRow : which == 1 ? kEncryptedExampleRow : 0;
}

// ---- the data key

void Database_imp::UseEncryptionKey(smart_ptr<EncryptionKey> key) {
  StGlobalEngineLock lock;
  if (mStorage->get_IsOpen()) {
    if (get_Encryptor(I_Encryptor::kEncrypt) && get_Encryptor(I_Encryptor::kDecrypt)) {
      // The tables' files are enciphered with the pair already: this caller only proves it has the key.
      Encryptable_Imp::UseEncryptionKey(std::move(key));
      return;
    }
    // The tables that share the database's key opened their files without
    // it: they are opened again with the pair, or as they were when the key is refused.
    std::vector<smart_ptr<I_Storage>> reopened;
    for (uint32_t i = 1; i <= mTables.size(); ++i) {
      auto* table = dynamic_cast<Table*>(mTables.At(i).get());
      if (!table || table->get_HasOwnKey() ||
          table->get_EncryptionParent() != static_cast<I_EncryptableEx const*>(this))
        continue;
      smart_ptr<I_Storage> files = table->get_TableStorage();
      if (!files || !files->get_IsOpen()) continue;
      files->Close();
      reopened.push_back(std::move(files));
    }
    try {
      Encryptable_Imp::UseEncryptionKey(std::move(key));
    } catch (xException const&) {
      for (smart_ptr<I_Storage> const& files : reopened) files->Open();
      throw;
    }
    for (smart_ptr<I_Storage> const& files : reopened) files->Open();
    return;
  }
  CipherPair pair = PairOf(key);
  mOpeningEncryptor = std::move(pair.mEncryptor);
  mOpeningDecryptor = std::move(pair.mDecryptor);
}

void Database_imp::VerifyDataKey() {
  bool found = false;
  bool const stored = ReadSchemaInt(kIsEncryptedRow, &found) != 0 && found;
  // A key given for this open, else the one the database kept from before.
  bool const given = mOpeningEncryptor && mOpeningDecryptor;
  smart_ptr<I_Encryptor> const encryptor = given ? mOpeningEncryptor : get_Encryptor(I_Encryptor::kEncrypt);
  smart_ptr<I_Encryptor> const decryptor = given ? mOpeningDecryptor : get_Encryptor(I_Encryptor::kDecrypt);
  mOpeningEncryptor = nullptr;
  mOpeningDecryptor = nullptr;
  if (!stored) {
    put_IsEncrypted(false);
    put_KeyCheck(String());
    if (encryptor || decryptor) {
      put_Encryptors(nullptr, nullptr);
      GiveUpOpen_();
      throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
    }
    return;
  }
  String const example = ReadSchemaString(kEncryptedExampleRow);
  put_IsEncrypted(true);
  put_KeyCheck(example);
  if (!example.isEmpty() && (!encryptor || example != String(encryptor->get_CheckString()))) {
    put_Encryptors(nullptr, nullptr);
    GiveUpOpen_();
    throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  }
  // The opening client gave the key: it may use the data, and so may the tables below.
  if (encryptor && decryptor) AcceptParentKey(encryptor, decryptor);
}

void Database_imp::TakeDataKeyForNewDatabase_() {
  smart_ptr<I_Encryptor> const encryptor = std::move(mOpeningEncryptor);
  smart_ptr<I_Encryptor> const decryptor = std::move(mOpeningDecryptor);
  mOpeningEncryptor = nullptr;
  mOpeningDecryptor = nullptr;
  if (!encryptor || !decryptor) return;
  // The database becomes the root of the key; its tables, declared or made
  // later, take the pair and write every page of theirs under it.
  AcceptParentKey(encryptor, decryptor);
  put_IsEncrypted(true);
  String const example(encryptor->get_CheckString());
  put_KeyCheck(example);
  WriteSchemaInt(kIsEncryptedRow, 1);
  WriteSchemaString(kEncryptedExampleRow, example);
}

void Database_imp::CommitKeyChange() {
  // The journal keeps the old pages of every table from here to the next
  // flush, which makes the tables' rewrite and the stored example durable at once.
  Flush();
}

// ---- the structure key

bool Database_imp::get_IsStructureEncrypted() const {
  StGlobalEngineLock lock;
  return mStructureEncryptor && mStructureDecryptor;
}

smart_ptr<I_Encryptor> Database_imp::get_StructureEncryptor() const {
  StGlobalEngineLock lock;
  return mStructureEncryptor;
}

smart_ptr<I_Encryptor> Database_imp::get_StructureDecryptor() const {
  StGlobalEngineLock lock;
  return mStructureDecryptor;
}

void Database_imp::UseStructureEncryptionKey(smart_ptr<EncryptionKey> key) {
  StGlobalEngineLock lock;
  CipherPair pair = PairOf(key);
  // The schema of an open database is read and written through the pair at
  // once: a key it is not in would garble every read and every write.
  if (mStorage->get_IsOpen() && !mStorage->get_IsInMemory()) {
    DatabaseHeader const& header = mStorage->Header();
    if (header.get_IsStructureEncrypted()) {
      if (!pair.mEncryptor || !MatchesHeader(*pair.mEncryptor, header.get_KeyCheckText()))
        throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
    } else if (pair.mEncryptor) {
      throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
    }
  }
  mStructureEncryptor = std::move(pair.mEncryptor);
  mStructureDecryptor = std::move(pair.mDecryptor);
  if (Schema_OnSysTables* store = StoreOf(mSchema.get()))
    store->UseEncryptors(mStructureEncryptor, mStructureDecryptor);
}

void Database_imp::EncryptStructure(smart_ptr<EncryptionKey> key) {
  ChangeStructureEncryptionKey(nullptr, std::move(key));
}

void Database_imp::DecryptStructure(smart_ptr<EncryptionKey> key) {
  ChangeStructureEncryptionKey(std::move(key), nullptr);
}

void Database_imp::ThrowIfStructureUnchangeable_() const {
  if (!mStorage->get_IsOpen() || !mSchema || !mSchema->get_IsActive())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Encrypt/Decrypt closed database");
  ThrowIfReadOnly_();
}

void Database_imp::ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey,
                                                smart_ptr<EncryptionKey> newKey) {
  StGlobalEngineLock lock;
  ThrowIfStructureUnchangeable_();
  bool const hasOld = !IsNoKey(oldKey);
  bool const hasNew = !IsNoKey(newKey);
  if (!hasOld && !hasNew) return;
  bool const encrypted = mStructureEncryptor && mStructureDecryptor;
  if (encrypted) {
    CipherPair const given = PairOf(oldKey);
    if (!given.mEncryptor || !SameKey(*given.mEncryptor, *mStructureEncryptor))
      throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  }
  if (hasNew) {
    CipherPair pair = PairOf(newKey);
    RewriteStructure_(std::move(pair.mEncryptor), std::move(pair.mDecryptor));
  } else if (encrypted) {
    RewriteStructure_(nullptr, nullptr);
  } else {
    // Nothing was enciphered: only the header is made to say so.
    PublishStructurePair_();
    Flush();
  }
}

void Database_imp::PutStructureEncryptors(smart_ptr<I_Encryptor> encryptor,
                                          smart_ptr<I_Encryptor> decryptor) {
  StGlobalEngineLock lock;
  ThrowIfStructureUnchangeable_();
  if (!encryptor || !decryptor || (mStructureEncryptor && mStructureDecryptor)) return;
  RewriteStructure_(std::move(encryptor), std::move(decryptor));
}

void Database_imp::VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) {
  {
    StGlobalEngineLock lock;
    bool const encrypted = mStructureEncryptor && mStructureDecryptor;
    if (!IsNoKey(key)) {
      if (!encrypted) throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
      CipherPair const given = PairOf(key);
      if (!SameKey(*given.mEncryptor, *mStructureEncryptor))
        throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
      return;
    }
    if (!encrypted) return;
  }
  // As for the data key, other connections go on during the pause.
  PauseBeforeWrongKey();
  throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
}

void Database_imp::PublishStructurePair_() {
  bool const encrypted = mStructureEncryptor && mStructureDecryptor;
  mStorage->Header().put_StructureEncryption(encrypted ? mStructureEncryptor.get() : nullptr);
  if (Schema_OnSysTables* store = StoreOf(mSchema.get()))
    store->UseEncryptors(mStructureEncryptor, mStructureDecryptor);
}

void Database_imp::RewriteStructure_(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
  Schema_OnSysTables* store = StoreOf(mSchema.get());
  if (!store) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Structure encryption of a database in memory");
  // What came before is safe on the disk: a crash from here on rolls back
  // to it, and the rewrite and the header reach the disk in one run.
  Flush();
  CipherPair const old{mStructureEncryptor, mStructureDecryptor};
  try {
    store->ChangeEncryptors(encryptor, decryptor);
    mStructureEncryptor = std::move(encryptor);
    mStructureDecryptor = std::move(decryptor);
    PublishStructurePair_();
    Flush();
  } catch (xException const&) {
    // The tables go back to the old pair before the error goes on: a later
    // flush must not store them in a key the header does not name.
    mStructureEncryptor = old.mEncryptor;
    mStructureDecryptor = old.mDecryptor;
    try {
      store->ChangeEncryptors(old.mEncryptor, old.mDecryptor);
      PublishStructurePair_();
    } catch (xException const&) {  // the first failure is the one the caller learns of
    }
    throw;
  }
}

void Database_imp::OnDatabaseNew() {
  // The system tables hold only what Create wrote so far: rewritten under
  // the pair, with the header naming it, before Create makes them durable.
  if (!mStructureEncryptor || !mStructureDecryptor || mStorage->get_IsInMemory()) return;
  Schema_OnSysTables* store = StoreOf(mSchema.get());
  if (!store) return;
  store->ChangeEncryptors(mStructureEncryptor, mStructureDecryptor);
  PublishStructurePair_();
}

// ---- the open path

void Database_imp::GiveUpOpen_() {
  // The open that called this closes what it opened when the error reaches it.
  mOpeningEncryptor = nullptr;
  mOpeningDecryptor = nullptr;
}

void Database_imp::CheckStructureKey() {
  if (mStorage->get_IsInMemory()) return;
  DatabaseHeader const& header = mStorage->Header();
  bool const keyed = mStructureEncryptor && mStructureDecryptor;
  if (header.get_IsStructureEncrypted()) {
    if (!keyed || !MatchesHeader(*mStructureEncryptor, header.get_KeyCheckText())) {
      GiveUpOpen_();
      throw xEncryptionError(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
    }
  } else if (mStructureEncryptor || mStructureDecryptor) {
    GiveUpOpen_();
    throw xEncryptionError(ERR_ENCRYPTION_NOT_ENCRYPTED);
  }
  if (Schema_OnSysTables* store = StoreOf(mSchema.get()))
    store->UseEncryptors(mStructureEncryptor, mStructureDecryptor);
}

}  // namespace tqr
