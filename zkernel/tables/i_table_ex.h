// The kernel-side face of a table: what fields, the database object and the
// storages ask of a table beyond the public interface. Tables answer it to
// QueryInterface; the kernel holds the global engine lock when calling it.
#pragma once

#include <cstdint>

#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/schema/i_type.h"

namespace tqr {

class I_Database;
class Record_Imp;

// The table's field identifiers: a 16-bit counter that hands out its value
// and steps on. 0xFFFF is never handed out: from there on the counter
// answers 0, "no identifier", and stays.
class FieldIdCounter {
 public:
  static constexpr uint16_t kExhausted = 0xFFFF;

  explicit FieldIdCounter(uint16_t next = 1) : mNext(next) {}
  uint16_t Take() { return mNext == kExhausted ? 0 : mNext++; }
  // The value the next Take answers (or kExhausted); kept with the table's
  // definition so that identifiers are never reused.
  uint16_t get_Next() const { return mNext; }
  void put_Next(uint16_t next) { mNext = next; }

 private:
  uint16_t mNext;
};

// Storage kinds of a table: which table storage and which record buffer it
// gets.
enum ETableStorageKind : uint32_t {
  kTableStorage_Separate = 1,
  kTableStorage_Solid = 2,
  kTableStorage_BitSet = 3,
  kTableStorage_ArraySet = 4,
  kTableStorage_Join = 5,
};

class I_TableEx : public I_Table {
 public:
  static constexpr uint32_t kInterfaceId = kIID_TableEx;

  // Negative for a temporary table.
  virtual int32_t get_ID() const = 0;
  virtual bool get_IsTemporary() const = 0;
  virtual bool get_IsSystem() const = 0;
  // True for a table that shows records of another table.
  virtual bool get_IsIndirect() const = 0;
  // The owning database, no reference added; null for a table without one.
  virtual I_Database* get_DatabasePtr() const = 0;

  // The next field identifier (see FieldIdCounter): 0 once they are spent.
  virtual uint16_t TakeNextFieldID() = 0;
  // Enters a field into the table's list of fields (and so its record
  // buffer); a field already there stays where it is.
  virtual void RegisterField(smart_ptr<I_Field> field) = 0;
  virtual void UnregisterField(I_Field const* field) = 0;
  // The field at a position from 1, no reference added; null outside.
  virtual I_Field* get_FieldPtr(uint16_t position) const = 0;
  // Throws when the field may not change: when a compound index of the
  // table includes it (an index error, compound index exists).
  virtual void CheckFieldModification(I_Field const* field) const = 0;

  // The buffer the table's fields share; lives as long as the table.
  virtual Record_Imp* get_Record() const = 0;
  virtual smart_ptr<I_Storage> get_TableStorage() const = 0;
  virtual ETableStorageKind get_StorageKind() const = 0;
  virtual EStorageType get_StorageType() const = 0;
  // Set when the table was set up while its database was closed; a soft
  // close of the database leaves such tables open.
  virtual uint8_t get_StorageFlag() const = 0;
  virtual uint32_t get_RecordCount() const = 0;
  // The highest record id in use; 0 without records.
  virtual uint32_t get_PhysicalRecordCount() const = 0;
  virtual bool get_RecordExists(uint32_t record) const = 0;

  // The table's definition in its database's schema: 0 while not stored.
  virtual uint32_t get_SchemaID() const = 0;
  // The stored-structure flag of the table's schema-storage part, which a
  // field copies when it joins the table.
  virtual uint8_t get_StoredStructureFlag() const = 0;
  // A user type of the table's database by its id; null when absent.
  virtual smart_ptr<I_Type> get_TypeByID(uint32_t typeId) const = 0;
  // The client of that id is gone: the table drops what it kept for it.
  virtual void ForgetClient(uint32_t clientId) = 0;
};

}  // namespace tqr
