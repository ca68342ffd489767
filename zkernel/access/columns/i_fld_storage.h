// The storage of one stored column as its field and its table see it, the
// typed reader and writer of one record's value, and what the storage asks
// of the field that owns it.
#pragma once

#include <cstdint>

#include "zkernel/storage/table_storage/table_host.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class FileOfBits;
class I_Field;
class I_File;
class I_Index;
class I_IndexStyle;
class I_Localizable;
class I_LogicalFile;
class I_Method;
class I_Value;
class TableStorage_Imp;
struct StoredTexts;

// The field flags word, kept by the column storage and read by the field.
inline constexpr uint16_t kFldNullable = 0x0001;
inline constexpr uint16_t kFldIndexed = 0x0002;
inline constexpr uint16_t kFldUnique = 0x0004;
inline constexpr uint16_t kFldIndexByWords = 0x0008;
inline constexpr uint16_t kFldCompressed = 0x0010;
inline constexpr uint16_t kFldMethod = 0x0020;
inline constexpr uint16_t kFldIdentity = 0x0040;
inline constexpr uint16_t kFldRecIDMethod = 0x0080;
inline constexpr uint16_t kFldTemporary = 0x0100;
inline constexpr uint16_t kFldHashIndex = 0x0200;

// What a column storage asks of the field that owns it, and through the
// field of its table and database. The field implements it; the storage
// never keeps its field alive.
class I_FldStorageOwner {
 public:
  // The field's public face, handed to its index; may be null.
  virtual I_Field* get_FieldFace() = 0;
  virtual uint16_t get_ID() const = 0;
  virtual String const& get_Name() const = 0;
  // The field's current value: its storage size sizes the column's items,
  // and it is the key model of the column's index.
  virtual smart_ptr<I_Value> get_Value() const = 0;
  // Bytes of one record's item in the column: the current value's storage
  // size, unless the field keeps its values in another form.
  virtual uint32_t get_ColumnItemSize() const;
  // Makes the file objects: the data file, the null map for a nullable
  // field and the index for an indexed one (made when `create`).
  virtual void OpenStorage(bool create) = 0;
  // The record's stored (or computed) value into `value`.
  virtual void ReadValueInto(uint32_t recID, I_Value& value) = 0;
  // The column's stored texts when they are the machine's UTF-16 units of
  // the values ReadValueInto gives; false otherwise.
  virtual bool GetStoredTexts(StoredTexts& column) const {
    (void)column;
    return false;
  }

  virtual bool get_IsEncrypted() const = 0;
  // True when the field is not encrypted or a valid key is known.
  virtual bool get_IsKeyUsable() const = 0;
  // The field hands its encryption to one of its files.
  virtual void ApplyEncryptionToFile(I_File* file) = 0;
  // Detaches the field from every object it uses, last first.
  virtual void DetachFromUsed() = 0;

  virtual String get_IndexName() const = 0;
  virtual void put_IndexName(String const& name) = 0;
  virtual int32_t get_IndexKind() const = 0;
  virtual I_IndexStyle* get_IndexStyle() const = 0;
  // What the field's index is made with besides its kind (the string kinds
  // read "bywords" and its companions); null for none.
  virtual smart_ptr<I_PropertyContainer> get_IndexOptions() const { return nullptr; }
  // For string collation; null when the field has no locale.
  virtual I_Localizable* get_Localizable() const = 0;
  // The segment size of a field whose values live in segment chains.
  virtual uint32_t get_SegmentSize() const = 0;
  // The first segment of the record's value in the column's segment file,
  // 0 when it has none there.
  virtual uint32_t get_RecordSegment(uint32_t recID) = 0;
  // The column's files are about to close: what the field keeps in them for
  // a change that can no longer be undone once they are closed goes now.
  virtual void ReleaseBeforeClose() {}

  // Of the field's table.
  virtual String get_TableName() const = 0;
  virtual int32_t get_TableID() const = 0;
  virtual uint32_t get_TableRecordCount() const = 0;
  virtual uint32_t get_TablePhysicalRecordCount() const = 0;
  // The records in use; null when there are none.
  virtual smart_ptr<BitSet> SelectAllTableRecords() const = 0;
  // Whether the record is one of those, without the map of all of them.
  virtual bool get_TableRecordExists(uint32_t recID) const {
    smart_ptr<BitSet> records = SelectAllTableRecords();
    return records && records->Include(recID);
  }
  // True when the table accepts index changes.
  virtual bool get_TableIndexChanges() const = 0;
  // The field's 1-based position in the table's record buffer, 0 when absent.
  virtual uint32_t get_RecordFieldPosition() const = 0;

  // Of the field's database.
  virtual void RegisterIndex(I_Index* index) = 0;
  virtual void UnregisterIndex(I_Index* index) = 0;
  // The name itself while no index of the database bears it, else a numbered one.
  virtual String MakeUniqueIndexName(String const& name) = 0;
  virtual uint32_t get_NextTemporaryNumber() = 0;

 protected:
  ~I_FldStorageOwner() = default;
};

class I_FldStorage : public I_ColumnStorage {
 public:
  static constexpr uint32_t kInterfaceId = kIID_FldStorage;

  virtual I_FldStorageOwner* get_Field() const = 0;
  virtual void put_Field(I_FldStorageOwner* field) = 0;
  virtual uint16_t& get_Flags() = 0;
  virtual void SetFlags(uint16_t mask) = 0;
  virtual void ClearFlags(uint16_t mask) = 0;
  // Without a reference.
  virtual I_LogicalFile* get_DataFile() const = 0;
  virtual I_LogicalFile* get_ValuesFile() const = 0;
  virtual I_LogicalFile* get_ExtraFile() const = 0;
  virtual uint32_t get_RecordFieldIndex() const = 0;
  virtual void Drop() = 0;
  virtual FileOfBits* get_NullMap() const = 0;
  virtual void MakeNullable() = 0;
  virtual void MakeNotNullable() = 0;

  // Without a reference.
  virtual I_Index* get_Index(bool create = false) = 0;
  virtual void CreateTemporaryIndex() = 0;
  virtual void MakeIndexed() = 0;
  virtual void DropIndex() = 0;
  virtual void RemoveIndexing() = 0;
  virtual void Reindex() = 0;
  virtual void MakeUnique() = 0;
  virtual void MakeNotUnique() = 0;
  virtual void DeleteIndex() = 0;

  // The calculated field's method; null for a stored field.
  virtual smart_ptr<I_Method> get_Method() const = 0;
  virtual void put_Method(smart_ptr<I_Method> method) = 0;

  // SetRecordCount for a record about to be written: the NULL marks of the
  // records added take `nullMark`, the one that write gives, so that it
  // does not set and clear them again. A storage that keeps more than an
  // item per record grows as SetRecordCount does.
  virtual void GrowForNewRecord(uint32_t count, bool /*nullMark*/) { SetRecordCount(count); }
};

class I_FldStorageMaster : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_FldStorageMaster;

  // Fills the value from the record; the item size (a computed value's length).
  virtual uint32_t ReadColumnValue(uint32_t recID, I_Value& value) = 0;
  // Stores the value as the record; the item size.
  virtual uint32_t WriteColumnValue(uint32_t recID, I_Value const& value) = 0;
  // The NULL records of a nullable column; null otherwise.
  virtual smart_ptr<BitSet> get_NullRecords() = 0;
};

}  // namespace tqr
