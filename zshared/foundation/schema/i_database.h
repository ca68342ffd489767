// A database as the foundation sees it: its name, location, open state, the
// creation of user types and tables and the lists of its schema objects. The kernel
// implements it; creating or opening a database registers it with the
// DatabaseManager and closing it unregisters it.
#pragma once

#include <cstdint>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/attachments/result_records.h"
#include "zshared/foundation/enums/dt_format.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/database_anchor.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Location;
class I_Link;
class I_KeyValue;
class I_IndexStyle;
struct DTFormat;

using ArrayOfTables = ArrayOfSmartPtrs<smart_ptr<I_Table>>;
using ArrayOfLinks = ArrayOfSmartPtrs<smart_ptr<I_Link>>;
using ArrayOfKeyValues = ArrayOfSmartPtrs<smart_ptr<I_KeyValue>>;
using ArrayOfIndexStyles = ArrayOfSmartPtrs<smart_ptr<I_IndexStyle>>;

class I_Database : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 401;

  // Kind 11 makes an enumerated type.
  virtual smart_ptr<I_Type> CreateType(const String& name, uint32_t kind) = 0;
  virtual void DropType(smart_ptr<I_Type> type) = 0;

  virtual bool get_IsOpen() const = 0;
  // Unregisters the database from the DatabaseManager; may throw.
  virtual void Close() = 0;
  virtual bool get_IsRemote() const = 0;
  // The description file's name with its extension, e.g. "master.zdb".
  virtual const String& get_Name() const = 0;
  virtual smart_ptr<I_Location> get_Location() const = 0;
  // Lives as long as the database.
  virtual DTFormat* get_DTFormat() const = 0;

  // User types by position from 1 (a new reference).
  virtual uint32_t get_TypeCount() const = 0;
  virtual smart_ptr<I_Type> get_Type(uint32_t position) const = 0;

  // The database's own lists, no reference added; readable without calling
  // the objects they hold. May be null when the database has none.
  virtual const ArrayOfTables* get_Tables() const = 0;
  virtual const ArrayOfLinks* get_Links() const = 0;
  virtual const ArrayOfKeyValues* get_KeyValues() const = 0;
  virtual const ArrayOfIndexStyles* get_IndexStyles() const = 0;

  // A new table of the kind and storage; the table class picks what the
  // kernel builds (5 and 6 join tables, any other value a plain table).
  // Throws an xException when the table cannot be made.
  virtual smart_ptr<I_Table> CreateTable(const String& name, ETableKind kind, EStorageType storage,
                                         uint32_t tableClass) = 0;
  virtual void DropTable(smart_ptr<I_Table> table) = 0;

  // The operations below answer as an empty, closed database unless the
  // implementation gives them; the kernel's database gives them all and
  // takes the engine lock in each.

  virtual bool get_Exists() const { return false; }
  // Closes the database when open and deletes its files.
  virtual void ThrowOut() {}
  virtual bool get_IsReadOnly() const { return false; }
  virtual void put_IsReadOnly(bool) {}
  // A new location for the next Create or Open.
  virtual void put_Location(smart_ptr<I_Location>) {}
  virtual DbMode get_Mode() const { return kDscDatBlbInd; }
  virtual void put_Mode(DbMode) {}
  virtual uint32_t get_SegmentSize() const { return 0; }
  virtual void put_SegmentSize(uint32_t) {}
  virtual uint64_t get_Size() const { return 0; }
  // The byte-order flag of volumes made from now on.
  virtual bool get_BigEndian() const { return false; }
  virtual void put_BigEndian(bool) {}
  // Four file type and creator codes kept with the storage.
  virtual void SetMacTypes(uint32_t, uint32_t, uint32_t, uint32_t) {}

  // Schema objects by position (from 1), name or identifier: a new reference,
  // or null (never an exception) when there is none. Links and indexes leave
  // out the schema's own system objects.
  virtual uint32_t get_IndexCount() const { return 0; }
  virtual uint32_t get_TableCount() const { return 0; }
  virtual smart_ptr<I_Table> get_Table(uint32_t) const { return {}; }
  virtual smart_ptr<I_Table> get_Table(const String&) const { return {}; }
  virtual smart_ptr<I_Table> GetTableByID(int32_t) const { return {}; }
  virtual uint32_t get_LinkCount() const { return 0; }
  virtual smart_ptr<I_Link> get_Link(uint32_t) const { return {}; }
  virtual smart_ptr<I_Link> get_Link(const String&) const { return {}; }
  virtual smart_ptr<I_Link> GetLinkByID(int32_t) const { return {}; }
  virtual uint32_t get_KeyValueCount() const { return 0; }
  virtual smart_ptr<I_KeyValue> get_KeyValue(uint32_t) const { return {}; }
  virtual smart_ptr<I_KeyValue> get_KeyValue(const String&) const { return {}; }
  virtual smart_ptr<I_KeyValue> GetKeyValueByID(int32_t) const { return {}; }
  virtual smart_ptr<I_Type> GetTypeByID(int32_t) const { return {}; }

  // The date format this caller sees (a server connection may keep its own).
  virtual EDateFormat get_DateFormat() const { return kDMY; }
  virtual void put_DateFormat(EDateFormat) {}
  virtual char16_t get_DateSep() const { return u'/'; }
  virtual void put_DateSep(char16_t) {}
  virtual char16_t get_TimeSep() const { return u':'; }
  virtual void put_TimeSep(char16_t) {}
  virtual uint16_t get_CenturyBound() const { return 20; }
  virtual void put_CenturyBound(uint16_t) {}
  virtual int32_t get_Century1() const { return 1900; }
  virtual void put_Century1(int32_t) {}
  virtual int32_t get_Century2() const { return 2000; }
  virtual void put_Century2(int32_t) {}
  virtual DTFormat get_DateTimeFormat() const { return DTFormat(); }
  // The schema version kept in the database header.
  virtual uint16_t get_SchemaVersion() const { return 0; }
  virtual void put_SchemaVersion(uint16_t) {}
  // The calling client's last inserted record id; 0 before its first.
  virtual uint32_t get_LastInserted_RecID() const { return 0; }
  // The anchor through which values name this database without keeping it
  // alive; null when the database offers none (values then count it).
  virtual smart_ptr<DatabaseAnchor> get_Anchor() const { return nullptr; }

  // The whole database as a dump file (kind 1 SQL, 2 XML; content 1 the
  // structure, 2 structure and records, 3 the records) and the load of such
  // a dump, whose result holds the lists its option bits ask for (1
  // warnings, 4 outputs). A database whose engine writes no such dump
  // refuses both as not supported.
  virtual void Dump(smart_ptr<I_Location> /*dump*/, uint32_t /*kind*/, uint32_t /*content*/,
                    bool /*formatFlag*/, bool /*flag*/, char const* /*encoding*/) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Dump");
  }
  virtual smart_ptr<DumpResult> LoadDump(uint16_t /*options*/, smart_ptr<I_Location> /*dump*/,
                                         smart_ptr<I_Location> /*database*/, bool /*flag*/,
                                         char const* /*encoding*/) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LoadDump");
  }
};

}  // namespace tqr
