// Test support: small in-memory stand-ins for what the SQL layer's shared
// types read and write: native fields, cursors and tables, a native
// database behind an SQL database, and SQLite and DuckDB cursors. Cells are
// values (null for no value) or, in BLOB-like fields, bytes.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/fake_schema.h"
#include "zshared/foundation/interfaces/connectable.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/json/value_json.h"
#include "zshared/values/sql/engine_cursors.h"
#include "zshared/values/sql/i_cursor.h"
#include "zshared/values/sql/i_sql_database.h"
#include "zshared/values/support/sql_stubs.h"
#include "zshared/values/value_test_support.h"

namespace tqr::test {

// One cell of a record: a value, or the bytes of a BLOB-like field
// (nullopt bytes: NULL).
struct Cell {
  smart_ptr<I_Value> value;
  std::optional<std::string> bytes;

  static Cell Of(smart_ptr<I_Value> v) { return Cell{std::move(v), std::nullopt}; }
  static Cell Blob(std::optional<std::string> data) { return Cell{nullptr, std::move(data)}; }
};

// A value of the type made from its text.
inline smart_ptr<I_Value> ValueOf(uint32_t type, const String& text) {
  smart_ptr<I_Value> value = MakeValue(type, true);
  value->put_String(text);
  return value;
}

// A JSON value holding text that the check now refuses, as a JSON column
// reads back a document stored before it did.
inline smart_ptr<I_Value> StoredJsonOf(const String& text) {
  smart_ptr<I_Value> value = MakeValue(kTypeJSON, true);
  auto* document = dynamic_cast<Value_JSON_null*>(value.get());
  if (document == nullptr) throw std::logic_error("a JSON value is no Value_JSON_null");
  document->Value_text_null::put_String(text.c_str(), text.c_str() + text.length());
  return value;
}

inline smart_ptr<I_Value> NullOf(uint32_t type) {
  smart_ptr<I_Value> value = MakeValue(type, true);
  value->put_IsNull(true);
  return value;
}

class FakeField : public UnknownImpl<FieldStub, I_FldBlob> {
 public:
  FakeField(const String& name, uint32_t type) : mName(name), mType(type) {}

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{I_Field::kInterfaceId, FaceOffset<I_Field>(this)},
                                            {I_FldBlob::kInterfaceId, FaceOffset<I_FldBlob>(this)},
                                            {0, 0}};
    return kTable;
  }

  // I_Field
  uint32_t get_Type() const override { return mType; }
  smart_ptr<I_Value> get_Value() const override {
    if (failReads) throw xFieldError(ERR_FIELD_ERROR, mName.c_str());
    return mCell.value;
  }
  const String& get_Name() const override { return mName; }
  bool get_Nullable() const override { return nullable; }
  bool get_IsMethod() const override { return isMethod; }
  uint32_t get_MaxLength() const override { return maxLength; }
  bool get_Identity() const override { return identity; }
  smart_ptr<I_PropertyContainer> get_Properties() const override { return properties; }
  bool get_IsNull() const override {
    if (mCell.value) return mCell.value->get_IsNull();
    return !mCell.bytes.has_value();
  }
  void put_Value(smart_ptr<I_Value> value) override {
    ++puts;
    mCell.value = value ? value->Clone(true) : nullptr;
  }

  // I_FldBlob
  uint32_t get_DataSize() const override {
    return mCell.bytes ? static_cast<uint32_t>(mCell.bytes->size()) : 0;
  }
  uint32_t ReadData(char* buffer, uint32_t size) const override {
    if (failReads) throw xFieldError(ERR_FIELD_ERROR, mName.c_str());
    const std::string& data = *mCell.bytes;
    const uint32_t n = size < data.size() ? size : static_cast<uint32_t>(data.size());
    data.copy(buffer, n);
    return n;
  }
  void WriteData(const char* buffer, uint32_t size) override {
    ++writes;
    mCell.bytes = std::string(buffer ? buffer : "", size);
  }

  const Cell& cell() const { return mCell; }
  void put_Cell(Cell cell) { mCell = std::move(cell); }

  bool nullable = true;
  bool isMethod = false;
  uint32_t maxLength = 0;
  bool identity = false;
  bool failReads = false;
  smart_ptr<I_PropertyContainer> properties;
  int puts = 0;
  int writes = 0;

 private:
  String mName;
  uint32_t mType;
  Cell mCell;
};

// The fields and the current-record walk of a native cursor, which is its own
// table: moving to a record puts that record's cells into the fields.
class FakeCursor : public UnknownImpl<CursorStub> {
 public:
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {
        {zsql::I_Cursor::kInterfaceId, 0}, {I_Table::kInterfaceId, 0}, {0, 0}};
    return kTable;
  }

  FakeField& AddField(const String& name, uint32_t type) {
    fields.push_back(smart_ptr<FakeField>(new FakeField(name, type)));
    return *fields.back();
  }
  void AddRow(std::vector<Cell> row) { rows.push_back(std::move(row)); }

  // I_Table
  smart_ptr<I_Field> CreateField(const String& name, uint32_t, uint16_t,
                                 smart_ptr<I_PropertyContainer>) override {
    throw xFieldError(ERR_FIELD_ERROR, name.c_str());
  }
  uint16_t get_FieldCount() const override { return static_cast<uint16_t>(fields.size()); }
  smart_ptr<I_Field> get_Field(uint16_t position) const override {
    if (position < 1 || position > fields.size()) return nullptr;
    return smart_ptr<I_Field>(fields[position - 1].get());
  }
  const String& get_Name() const override { return String::sEmpty(); }
  void put_ForceRead(bool force) override { forceReadCalls.push_back(force); }
  bool FirstRecord() override { return MoveTo(0); }
  bool NextRecord() override { return MoveTo(mCurrent + 1); }
  void SetBlank(EValueAccess) override {}
  uint32_t AddRecord() override { return 0; }

  // I_Cursor
  smart_ptr<I_Table> get_Table() const override { return smart_ptr<I_Table>(const_cast<FakeCursor*>(this)); }

  std::vector<smart_ptr<FakeField>> fields;
  std::vector<std::vector<Cell>> rows;
  std::vector<bool> forceReadCalls;
  // From this record on, reading any field throws.
  std::optional<size_t> unreadableFrom;

 private:
  bool MoveTo(size_t row) {
    mCurrent = row;
    if (row >= rows.size()) return false;
    if (unreadableFrom && row >= *unreadableFrom)
      for (const smart_ptr<FakeField>& field : fields) field->failReads = true;
    for (size_t i = 0; i < fields.size() && i < rows[row].size(); ++i) fields[i]->put_Cell(rows[row][i]);
    return true;
  }

  size_t mCurrent = 0;
};

// A table that a database makes: records its fields with what they were made
// from, and each added record as the fields' cells. Identity fields get the
// record number.
class FakeTargetTable : public UnknownImpl<TableStub> {
 public:
  struct Made {
    std::string name;
    uint32_t type;
    uint16_t flags;
    smart_ptr<I_PropertyContainer> options;
  };

  explicit FakeTargetTable(const String& name) : mName(name) {}

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{I_Table::kInterfaceId, 0}, {0, 0}};
    return kTable;
  }

  smart_ptr<I_Field> CreateField(const String& name, uint32_t type, uint16_t flags,
                                 smart_ptr<I_PropertyContainer> options) override {
    if (failOnField == made.size() + 1) throw xFieldError(ERR_FIELD_ERROR, name.c_str());
    made.push_back(Made{name.getBufferUtf8(), type, flags, options});
    smart_ptr<FakeField> field(new FakeField(name, type));
    for (const std::string& identityName : identityNames)
      if (identityName == made.back().name) field->identity = true;
    fields.push_back(field);
    return smart_ptr<I_Field>(field.get());
  }
  uint16_t get_FieldCount() const override { return static_cast<uint16_t>(fields.size()); }
  smart_ptr<I_Field> get_Field(uint16_t position) const override {
    if (position < 1 || position > fields.size()) return nullptr;
    return smart_ptr<I_Field>(fields[position - 1].get());
  }
  const String& get_Name() const override { return mName; }
  void SetBlank(EValueAccess access) override {
    blankAccess.push_back(access);
    for (const smart_ptr<FakeField>& field : fields) field->put_Cell(Cell{});
  }
  uint32_t AddRecord() override {
    const uint32_t recID = static_cast<uint32_t>(records.size() + 1);
    std::vector<Cell> record;
    for (const smart_ptr<FakeField>& field : fields) {
      if (field->identity) field->put_Cell(Cell::Of(ValueOf(kTypeLong, String().setUInt(recID))));
      record.push_back(field->cell());
    }
    records.push_back(std::move(record));
    return recID;
  }

  std::vector<Made> made;
  std::vector<smart_ptr<FakeField>> fields;
  std::vector<std::vector<Cell>> records;
  std::vector<EValueAccess> blankAccess;
  std::vector<std::string> identityNames;
  size_t failOnField = 0;  // the CreateField call (from 1) that throws; 0: none

 private:
  String mName;
};

// A native database that makes FakeTargetTables and keeps them until dropped.
class FakeNativeDatabase : public FakeDatabase {
 public:
  FakeNativeDatabase() : FakeDatabase(u"native.zdb") {}

  smart_ptr<I_Table> CreateTable(const String& name, ETableKind kind, EStorageType storage,
                                 uint32_t tableClass) override {
    if (failCreate) throw xTableError(ERR_TABLE_ERROR, name.c_str());
    lastKind = kind;
    lastStorage = storage;
    lastClass = tableClass;
    smart_ptr<FakeTargetTable> table(new FakeTargetTable(name));
    table->identityNames = identityNames;
    table->failOnField = failOnField;
    made.push_back(table);
    return smart_ptr<I_Table>(table.get());
  }
  void DropTable(smart_ptr<I_Table> table) override {
    for (size_t i = 0; i < made.size(); ++i)
      if (made[i].get() == table.get()) {
        made.erase(made.begin() + static_cast<long>(i));
        ++drops;
        return;
      }
  }

  std::vector<smart_ptr<FakeTargetTable>> made;
  std::vector<std::string> identityNames;
  size_t failOnField = 0;
  bool failCreate = false;
  int drops = 0;
  ETableKind lastKind = kTblTemporary;
  EStorageType lastStorage = kStorage_Default;
  uint32_t lastClass = 0;
};

// An SQL database over a native one; with a remote id it answers the
// remote-object face as a client library's database would.
class FakeSqlDatabase : public UnknownImpl<SqlDatabaseStub, I_Connectable> {
 public:
  explicit FakeSqlDatabase(smart_ptr<I_Database> base, std::optional<int64_t> remoteID = std::nullopt)
      : mBase(std::move(base)), mRemoteID(remoteID) {}

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kLocal[] = {{zsql::I_SqlDatabase::kInterfaceId, 0}, {0, 0}};
    static const INTERFACE_ITEM kRemote[] = {{zsql::I_SqlDatabase::kInterfaceId, 0},
                                             {I_Connectable::kInterfaceId, FaceOffset<I_Connectable>(this)},
                                             {0, 0}};
    return mRemoteID ? kRemote : kLocal;
  }

  smart_ptr<I_Database> get_BaseDatabase() const override { return mBase; }
  int64_t get_RemoteID() const override { return *mRemoteID; }

 private:
  smart_ptr<I_Database> mBase;
  std::optional<int64_t> mRemoteID;
};

// An SQLite or DuckDB cursor over rows of values; it stands before its first
// row until NextRecord is called.
template <class Face>
class FakeEngineCursor : public UnknownImpl<Face> {
 public:
  using FaceType = Face;

  explicit FakeEngineCursor(std::vector<String> names) : mNames(std::move(names)) {}

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{Face::kInterfaceId, 0}, {0, 0}};
    return kTable;
  }

  void AddRow(std::vector<smart_ptr<I_Value>> row) { mRows.push_back(std::move(row)); }

  int32_t get_ColumnCount() const override { return static_cast<int32_t>(mNames.size()); }
  std::conditional_t<std::is_same_v<Face, zsql::I_DuckDBCursor>, const String&, String> get_ColumnName(
      uint32_t column) const override {
    return column < mNames.size() ? mNames[column] : String::sEmpty();
  }
  String get_ColumnType(uint32_t column) const override {
    return column < types.size() ? types[column] : String();
  }
  bool FirstRecord() override {
    mNext = 0;
    return NextRecord();
  }
  bool NextRecord() override {
    if (mNext >= mRows.size()) return false;
    mCurrent = mNext++;
    return true;
  }
  smart_ptr<I_Value> get_Value(uint32_t column) override {
    if (failOnRow && *failOnRow == mCurrent) throw xValueError(ERR_VALUE_INVALID, "unreadable");
    return column < mRows[mCurrent].size() ? mRows[mCurrent][column] : nullptr;
  }

  std::optional<size_t> failOnRow;
  std::vector<String> types;

 private:
  std::vector<String> mNames;
  std::vector<std::vector<smart_ptr<I_Value>>> mRows;
  size_t mNext = 0;
  size_t mCurrent = 0;
};

using FakeSqliteCursor = FakeEngineCursor<zsql::I_SqliteCursor>;
using FakeDuckDBCursor = FakeEngineCursor<zsql::I_DuckDBCursor>;

// The cursor as its engine's interface, which picks the rendering's overload.
template <class Cursor>
smart_ptr<typename Cursor::FaceType> AsFace(const smart_ptr<Cursor>& cursor) {
  return smart_ptr<typename Cursor::FaceType>(cursor.get());
}

// Text as std::string in UTF-8.
inline std::string U8(const String& text) {
  const char* utf8 = text.getBufferUtf8();
  return utf8 ? std::string(utf8) : std::string();
}

}  // namespace tqr::test
