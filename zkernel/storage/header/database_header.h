// The database header: the format and schema versions, the database mode and
// whether the schema is stored encrypted, kept by the first volume of every
// native database through its custom-header hook. The storage holds the
// header by reference and reads and sets the mode; the database reads and sets
// the schema version, rewrites the format version when it upgrades an older
// database and sets the encryption fields when it encrypts its structure.
//
// On disk, 80 bytes at byte 1024 of the volume file:
//
//   offset  width  field
//        0      4  magic "ZARQ"
//        4      2  unnamed, written as 32, never read
//        6      2  database format version (800 for this kernel)
//        8      2  schema version
//       10      2  database mode, 1 to 8
//       12      2  structure-encrypted flag, 1 or 0; taken as 0 when the
//                  length at 14 is 0
//       14      2  length of the key check text, 0 to 64
//       16     64  key check text, 8-bit characters, the rest zero bytes
//
// The six 16-bit fields are little-endian in a volume of native order and
// big-endian in a swapped volume; the magic and the key check text are
// stored as they stand. In memory the fields are held in the processor's
// order.
#pragma once

#include <cstdint>
#include <string_view>

#include "zkernel/storage/header/i_volume_header_custom.h"
#include "zshared/foundation/enums/enum_types.h"

namespace tqr {

class I_Encryptor;

class DatabaseHeader final : public UnknownImpl<I_VolumeHeaderCustom> {
 public:
  static constexpr uint64_t kFileOffset = 1024;
  static constexpr uint32_t kSize = 80;
  static constexpr uint32_t kMaxKeyCheckLength = 64;
  static constexpr uint16_t kCurrentVersion = 800;

  // A dirty header with the values of a new database: version 800, schema
  // version 1, mode 4, not encrypted.
  DatabaseHeader();
  ~DatabaseHeader() override = default;
  DatabaseHeader(DatabaseHeader const&) = delete;
  DatabaseHeader& operator=(DatabaseHeader const&) = delete;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  bool get_IsDirty() const override { return mIsDirty; }
  // Throws xOSFileError ERR_OS_FILE_NOT_ZARQUINE_DATABASE with the file's path
  // when the file is too short or lacks the magic; the format version then reads 0.
  void Read(I_File* file, bool swap) override;
  // Writes only when dirty; clean afterwards in every case.
  void Write(I_File* file, bool swap) override;

  uint16_t get_FormatVersion() const { return Field(kVersionAt); }
  void put_FormatVersion(uint16_t version) { Change(kVersionAt, version); }
  uint16_t get_SchemaVersion() const { return Field(kSchemaVersionAt); }
  void put_SchemaVersion(uint16_t version) { Change(kSchemaVersionAt, version); }
  DbMode get_Mode() const { return static_cast<DbMode>(Field(kModeAt)); }
  void put_Mode(DbMode mode) { Change(kModeAt, static_cast<uint16_t>(mode)); }
  bool get_IsStructureEncrypted() const { return Field(kEncryptedAt) != 0; }
  std::string_view get_KeyCheckText() const;
  // After the structure was encrypted with `encryptor` (null: decrypted):
  // the flag, and the first block-size characters of the encryptor's check
  // string (at most 64), or all cleared.
  void put_StructureEncryption(I_Encryptor const* encryptor);

  // The record in its in-memory form.
  uint8_t const* get_Record() const { return mRecord; }

 private:
  static constexpr uint32_t kUnnamedAt = 4;
  static constexpr uint32_t kVersionAt = 6;
  static constexpr uint32_t kSchemaVersionAt = 8;
  static constexpr uint32_t kModeAt = 10;
  static constexpr uint32_t kEncryptedAt = 12;
  static constexpr uint32_t kKeyCheckLengthAt = 14;
  static constexpr uint32_t kKeyCheckAt = 16;

  uint16_t Field(uint32_t at) const;
  void SetField(uint32_t at, uint16_t value);
  void Change(uint32_t at, uint16_t value) {
    SetField(at, value);
    mIsDirty = true;
  }

  bool mIsDirty = true;
  uint8_t mRecord[kSize] = {};
};

}  // namespace tqr
