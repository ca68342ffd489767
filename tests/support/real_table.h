// A table of the kernel for tests of what lives on a table (fields, their
// columns and indexes): the table of a database, in memory by default (where
// every table is temporary), or in files of a fresh folder when a test closes
// the database and opens it again or needs a permanent table. A table of no
// database (permanent, its files in memory) serves what a field does without
// one. Fields are made by the table's own factory (CreateField by type, flags
// and properties); a field class of a test's own joins the table the way the
// factory's fields do. Records go through the table's record path.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr::test {

class RealTable {
 public:
  // Where the database keeps its files; on disk they may be in the byte
  // order of the other kind of machine.
  enum Keep { kInMemory, kOnDisk, kOnDiskSwapped, kNoDatabase };

  explicit RealTable(Keep keep = kInMemory, char16_t const* name = u"t") : mKeep(keep), mName(name) {
    if (keep == kNoDatabase) {
      mTable = smart_ptr<I_Table>(
          static_cast<I_TableEx*>(new Table(nullptr, String(name), 3, kTableStorage_Separate)));
      table().get_TableStorage()->Create();
      return;
    }
    mDatabase = MakeDatabase();
    if (keep == kOnDiskSwapped) mDatabase->put_BigEndian(std::endian::native == std::endian::little);
    mDatabase->Create();
    mTable = mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
  }
  ~RealTable() {
    mTable = nullptr;
    if (mDatabase) mDatabase->Close();
  }
  RealTable(RealTable const&) = delete;
  RealTable& operator=(RealTable const&) = delete;

  Table& table() const { return dynamic_cast<Table&>(*mTable); }
  Table* operator->() const { return &table(); }
  smart_ptr<I_Table> const& get() const { return mTable; }
  Database& database() const { return *mDatabase; }
  I_DatabaseEx& databaseEx() const { return *dynamic_cast<I_DatabaseEx*>(mDatabase.get()); }
  bool onDisk() const { return mKeep == kOnDisk || mKeep == kOnDiskSwapped; }
  // The folder of a database on disk.
  std::string const& folder() const { return mFolder->path(); }

  // A field made by the table's factory, as the class the type makes (a
  // class other than `Field` is an error of the test).
  template <class Field = Field_Imp>
  smart_ptr<Field> Add(char16_t const* name, uint32_t type = kTypeLong, uint16_t flags = 0,
                       smart_ptr<I_PropertyContainer> properties = nullptr) {
    smart_ptr<I_Field> made = mTable->CreateField(String(name), type, flags, std::move(properties));
    auto* field = dynamic_cast<Field*>(made.get());
    if (!field) throw std::logic_error("the factory makes another class of field");
    return smart_ptr<Field>(field);
  }

  // A field of a class of the test's own joins the table as the factory's
  // fields do: it is registered, completed, given its files when the
  // table's exist and stored with the table's definition.
  template <class Field>
  smart_ptr<Field> Host(smart_ptr<Field> field, uint32_t type, uint16_t flags = 0,
                        smart_ptr<I_PropertyContainer> properties = nullptr) {
    StGlobalEngineLock lock;
    Table& host = table();
    host.CheckFieldNameIsUnique(field->get_Name());
    host.RegisterField(smart_ptr<I_Field>(field.get()));
    try {
      field->FinishCreate(&host, type, flags, properties);
    } catch (...) {
      host.UnregisterField(field.get());
      throw;
    }
    if (smart_ptr<I_Storage> files = host.get_TableStorage(); files && files->get_IsOpen())
      if (smart_ptr<I_FldStorage> storage = field->get_Storage(); storage && !storage->get_Exists())
        storage->Create();
    if (field->get_IsMethod()) host.AddCalculatedField(smart_ptr<I_Field>(field.get()));
    host.SaveFieldToSchema(*field);
    field->CreateFlagConstraint(&host);
    return field;
  }

  // The field of the name (after a reopen the fields are new objects).
  template <class Field = Field_Imp>
  Field& Named(char16_t const* name) const {
    auto* field = dynamic_cast<Field*>(table().FindField(String(name)));
    if (!field) throw std::logic_error("no such field, or of another class");
    return *field;
  }

  // Properties of a field with the maximal length given.
  static smart_ptr<I_PropertyContainer> MaxLength(uint32_t length) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
    return properties;
  }

  // A new record through the table: the record buffer is blanked for the
  // add, `fill` puts the values, the table stores them. Answers its id.
  template <class Fill>
  uint32_t AddRecord(Fill&& fill) {
    mTable->SetBlank(kValueAccess_ForAdd);
    fill();
    return mTable->AddRecord();
  }
  // A new record of the values the fields hold now.
  uint32_t AddRecord() { return mTable->AddRecord(); }
  // One record per value of a LONG field, in order; an empty value is NULL.
  void AddLongRecords(I_Field& field, std::initializer_list<std::optional<int32_t>> values) {
    for (std::optional<int32_t> const& v : values)
      AddRecord([&] {
        I_Value* current = dynamic_cast<I_FieldEx&>(field).get_ValueForUpdate(kValueAccess_ForAdd);
        if (v)
          current->put_Long(*v);
        else
          current->put_IsNull(true);
      });
  }
  // Records of blank values (NULL where a field is nullable).
  void AddBlankRecords(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) AddRecord([] {});
  }
  // How often the table was flushed.
  int64_t Flushes() const { return table().get_Statistics()->Get(Table_Statistics::kFlush); }
  // Makes the record current: every field loads its value.
  void Load(uint32_t recID) {
    if (!table().put_RecID(recID)) throw std::logic_error("no such record");
  }

  // Closes the field's column files and opens them again; the database
  // stays open.
  static void ReopenColumn(Field_Imp& field) {
    field.get_Storage()->Close();
    field.get_Storage()->Open();
  }

  // Closes the database and opens it again from its files; the table and
  // its fields are new objects afterwards.
  void Reopen(bool readOnly = false) {
    if (!onDisk()) throw std::logic_error("a database in memory does not keep its table");
    mTable = nullptr;
    mDatabase->Close();
    mDatabase = MakeDatabase();
    mDatabase->Open();
    if (readOnly) mDatabase->put_IsReadOnly(true);
    mTable = mDatabase->get_Table(String(mName.c_str()));
    if (!mTable) throw std::logic_error("the table did not come back");
  }

 private:
  smart_ptr<Database> MakeDatabase() const {
    smart_ptr<Database> database(new Database(onDisk() ? kStorage_Disk : kStorage_RAM, false));
    std::string const path = onDisk() ? *mFolder / "table.zdb" : std::string("table.zdb");
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    if (onDisk()) database->put_SegmentSize(4096);
    return database;
  }

  Keep mKeep;
  std::u16string mName;
  // A folder only for a database on disk.
  std::unique_ptr<TempFolder> mFolder{onDisk() ? new TempFolder() : nullptr};
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> mTable;
};

}  // namespace tqr::test
