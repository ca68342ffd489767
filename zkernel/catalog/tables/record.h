// The record buffers of the storage kinds: separate columns, whole records
// kept together in one data file, and the rows of a join.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "zkernel/catalog/names/hash_map.h"
#include "zkernel/faces/schema/i_record.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zkernel/storage/table_storage/solid_record_store.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/noncopyable.h"

namespace tqr {

class Field_Imp;
class I_FieldEx;

class Record_Imp : public UnknownImpl<I_Record>, public noncopyable {
 public:
  // The buffer never owns its table: the table owns the buffer. The name
  // index follows the case rule of the table's database; without one it
  // ignores letter case.
  explicit Record_Imp(I_Table* table);
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  I_Table* get_Table() const override { return mTable; }
  uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mFields->get_Count()); }
  uint32_t get_RecID() const override { return mRecID; }
  void put_RecID(uint32_t record) override { mRecID = record; }
  void put_IdentsCaseSensitive(bool sensitive) override;
  bool get_IdentsCaseSensitive() const override { return Names().get_CaseSensitive(); }

  I_Field* FindField(String const& name) const override;
  I_Field* get_Field(uint16_t position) const override;
  ArrayOfFields const& get_Fields() const override { return *mFields; }
  void AddField(smart_ptr<I_Field> field) override;
  // AddField at `position` (past the fields or 0: last), the fields from
  // there on moving one on.
  void InsertFieldAt(smart_ptr<I_Field> field, uint16_t position);
  void put_Field(smart_ptr<I_Field> field, uint16_t position) override;
  uint16_t RemoveFieldAt(uint16_t position) override;
  uint16_t RemoveField(I_Field const* field) override;
  void ReplaceField(I_Field* oldField, smart_ptr<I_Field> newField) override;
  uint16_t get_FieldPosition(I_Field const* field) const override;
  // Whether the buffer holds `field`, without a walk of its fields.
  bool Holds(I_Field const* field) const { return mListed.contains(field); }
  void SortFields() override;
  bool RenameField(I_Field const* field, String const& newName) override;
  void CheckFieldNamesUnique(bool caseSensitive) const override;
  // The name index goes at once, made again from the fields at its next
  // use: a table letting its thousands of fields go one by one would move
  // the names after each one's place at its removal.
  void DropNames();

  void SetBlank(EValueAccess access) override;
  void LoadOldValues(ArrayOfFields const* /*fields*/) override {}

  uint32_t put_Mark(uint32_t value) override { return mMark = value; }
  void put_Flag(uint8_t flag) override { mFlag = flag; }
  uint8_t get_Flag() const override { return mFlag; }

  // How many leading fields are the RecID and OID pseudo-fields (0 to 2):
  // blanking and writing pass them over.
  uint16_t get_SystemFieldCount() const;

  // A field behind the pseudo-fields as a record's writes take it.
  struct UserField {
    I_Field* field;
    // Null for a field without the kernel's face.
    I_FieldEx* face;
    // A face whose field keeps a value of its own (not calculated).
    bool stored;
    // The face as the kernel's field class, null for any other class.
    Field_Imp const* own;
    // The changed mark of a stored field of the kernel's class, which a
    // cursor reads before each read of the row it holds; null for the others.
    bool const* mark;
  };
  // The fields behind the pseudo-fields in their order. Every record added
  // would otherwise ask each field for its face and whether it is
  // calculated: the answers are kept until the field list changes. A field
  // is listed while it is being made, before it knows whether it is
  // calculated: the list is made at its first use, and the table makes it
  // again when it learns of a calculated field (ForgetUserFields).
  std::span<UserField const> get_UserFields() const {
    return mUserFieldsKnown ? std::span<UserField const>(mUserFields) : ListUserFields();
  }
  void ForgetUserFields() { mUserFieldsKnown = false; }

 protected:
  // Whether the table asks that a field whose value cannot be read be
  // blanked instead of stopping the load.
  bool get_ForceRead() const;
  // Reads one field's value of the record `recID` (its saved value with
  // `saved`) under the force-read rule; false when the field was blanked.
  bool ReadField(I_Field* field, uint32_t recID, bool forceRead, bool saved) const;
  // The same with the field's kernel face already at hand (null: none).
  bool ReadField(I_Field* field, I_FieldEx* face, uint32_t recID, bool forceRead, bool saved) const;

 private:
  HashMap& Names() const;
  std::span<UserField const> ListUserFields() const;
  // Renumbers the fields from `position` on after a removal or an insert.
  void Renumber(uint16_t position);
  void List(I_Field const* field);
  void Unlist(I_Field const* field);

  uint32_t mMark = 0;
  I_Table* mTable;
  uint32_t mRecID = 0;
  uint8_t mFlag = 0;
  smart_ptr<ArrayOfFields> mFields{new ArrayOfFields()};
  // How many slots of mFields hold each field, so that adding one of a
  // table's thousands of fields needs no walk of the list to refuse a field
  // listed already.
  std::unordered_map<I_Field const*, uint32_t> mListed;
  mutable smart_ptr<HashMap> mNames;
  mutable bool mNamesDropped = false;
  mutable std::vector<UserField> mUserFields;
  mutable bool mUserFieldsKnown = false;
};

// Fields that keep their values in storages of their own.
class Record_Separate : public Record_Imp {
 public:
  using Record_Imp::Record_Imp;

  // Every field reads the current record and is marked unchanged.
  void LoadRecord(ArrayOfFields const* fields) override;
  void LoadOldValues(ArrayOfFields const* fields) override;
  // Writes the fields behind the pseudo-fields and marks them unchanged.
  void StoreNewRecord() override;
  // Sets the storages of the fields not yet written back to the table's
  // physical record count.
  void CancelNewRecord() override;
};

// Holds the whole current record as read from the table's data file, where
// record n lies at byte (n - 1) * record size. The table's storage attaches
// the file and sizes the buffer before the first load or store.
class Record_Solid final : public Record_Imp, public I_SolidRecordBuffer {
 public:
  using Record_Imp::Record_Imp;

  uint8_t* get_Buffer() const { return mBuffer.get(); }
  uint32_t get_BufferSize() const { return mBufferSize; }
  // A zeroed buffer of `size` bytes (the record size) replaces the previous one.
  void ResizeBuffer(uint32_t size) override;
  smart_ptr<I_File> const& get_DataFile() const override { return mDataFile; }
  void put_DataFile(smart_ptr<I_File> file) override { mDataFile = std::move(file); }

  // Reads the record's bytes, then lets every field read its value.
  void LoadRecord(ArrayOfFields const* fields) override;
  // Every field (the pseudo-fields too) writes into the buffer, then the
  // buffer goes to the file.
  void StoreNewRecord() override;
  void CancelNewRecord() override {}

 private:
  uint64_t RecordOffset() const;

  std::unique_ptr<uint8_t[]> mBuffer;
  uint32_t mBufferSize = 0;
  smart_ptr<I_File> mDataFile;
};

// A row of a join: each field reads the record its source table has in the
// row; a field of a table the row has no record of reads as NULL.
class Record_Join final : public Record_Imp {
 public:
  using Record_Imp::Record_Imp;

  TableStorage_Join_Array* get_JoinStorage() const { return mJoin.get(); }
  void put_JoinStorage(smart_ptr<TableStorage_Join_Array> storage);

  // Moves the join storage to the row first.
  void put_RecID(uint32_t record) override;
  void LoadRecord(ArrayOfFields const* fields) override;
  void StoreNewRecord() override {}
  void CancelNewRecord() override {}

 private:
  smart_ptr<TableStorage_Join_Array> mJoin;
};

// The record buffer for a storage kind (see ETableStorageKind): whole
// records for solid storage, join rows for joins, separate columns for the
// others; null outside 1 to 5.
smart_ptr<Record_Imp> MakeRecord(uint32_t storageKind, I_Table* table);

}  // namespace tqr
