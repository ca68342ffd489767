// Small in-memory stand-ins for the kernel's schema objects.
#pragma once

#include <string>
#include <vector>

#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/schema/i_type.h"

namespace tqr {

namespace test {

// A counted fake that implements `Faces`; only id 1 answers, with the first
// face.
template <class First, class... Faces>
class Counted : public UnknownImpl<First, Faces...> {
 public:
  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {{1, FaceOffset<First>(this)}, {0, 0}};
    return kTable;
  }
};

// Schema faces whose further operations answer as an empty object would: a
// fake derives from one and overrides what its test reads.
// Answers every field operation a test does not care about; Face is I_Field
// or an interface derived from it.
template <class Face = I_Field>
class FieldStubOf : public Face {
 public:
  const String& get_Name() const override { return String::sEmpty(); }
  bool get_Nullable() const override { return false; }
  bool get_IsMethod() const override { return false; }
  uint32_t get_MaxLength() const override { return 0; }
  bool get_Identity() const override { return false; }
  smart_ptr<I_PropertyContainer> get_Properties() const override { return nullptr; }
  bool get_IsNull() const override { return false; }
  void put_Value(smart_ptr<I_Value>) override {}
};
using FieldStub = FieldStubOf<>;

class TableStub : public I_Table {
 public:
  const String& get_Name() const override { return String::sEmpty(); }
  void put_ForceRead(bool) override {}
  bool FirstRecord() override { return false; }
  bool NextRecord() override { return false; }
  void SetBlank(EValueAccess) override {}
  uint32_t AddRecord() override { return 0; }
};

class FakeLink : public Counted<I_Link> {};
class FakeKeyValue : public Counted<I_KeyValue> {};
class FakeIndexStyle : public Counted<I_IndexStyle> {};

// An enumerated type: identifiers must start with a letter.
class FakeEnumType : public Counted<I_Type, I_Type_Enumerated> {
 public:
  explicit FakeEnumType(const String& name) : mName(name) {}

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM kTable[] = {
        {I_Type::kInterfaceId, FaceOffset<I_Type>(this)},
        {I_Type_Enumerated::kInterfaceId, FaceOffset<I_Type_Enumerated>(this)},
        {0, 0}};
    return kTable;
  }

  const String& get_TypeName() const override { return mName; }
  uint32_t get_MaxChars() const override { return 0; }
  const String& get_DefaultValue() const override { return String::sEmpty(); }

  void put_MaxIdentCount(uint16_t count) override { mMax = count; }
  uint16_t get_MaxIdentCount() const override { return mMax; }
  void AddIdent(const String& ident) override {
    char16_t first = ident.isEmpty() ? 0 : ident.charAt(0);
    if (!((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z')))
      throw xValueError(ERR_ENUM_VALUE_INVALID, ident.c_str(), mName.c_str());
    mIdents.push_back(ident);
  }
  const String& get_IdentAsString(uint16_t index) const override {
    return index >= 1 && index <= mIdents.size() ? mIdents[index - 1] : String::sEmpty();
  }
  String get_LocaleIdentAsString(const String&, uint16_t index) const override {
    return get_IdentAsString(index);
  }
  uint16_t get_IdentAsLong(const String& name) const override {
    for (size_t i = 0; i < mIdents.size(); ++i)
      if (mIdents[i] == name) return static_cast<uint16_t>(i + 1);
    return 0;
  }
  uint16_t get_LocaleIdentAsLong(const String&, const String& name) const override {
    return get_IdentAsLong(name);
  }

  size_t IdentCount() const { return mIdents.size(); }

 private:
  String mName;
  uint16_t mMax = 0;
  std::vector<String> mIdents;
};

// A table without fields: the checks only compare its address.
class FakeTable : public Counted<TableStub> {
 public:
  smart_ptr<I_Field> CreateField(const String& name, uint32_t, uint16_t,
                                 smart_ptr<I_PropertyContainer>) override {
    throw xFieldError(ERR_FIELD_ERROR, name.c_str());
  }
  uint16_t get_FieldCount() const override { return 0; }
  smart_ptr<I_Field> get_Field(uint16_t) const override { return smart_ptr<I_Field>(); }
};

// A database that registers itself on Open and unregisters on Close.
class FakeDatabase : public Counted<I_Database> {
 public:
  explicit FakeDatabase(const char16_t* name, bool remote = false)
      : mName(name),
        mRemote(remote),
        mTables(new ArrayOfTables(0)),
        mLinks(new ArrayOfLinks(0)),
        mKeyValues(new ArrayOfKeyValues(0)),
        mStyles(new ArrayOfIndexStyles(0)) {
    String path(u"/db/");
    path += mName;
    mLocation = smart_ptr<I_Location>(CreateDiskLocation(path.c_str()));
  }

  void Open() {
    mOpen = true;
    DatabaseManager::get_DatabaseManager()->RegisterDatabase(this);
  }

  smart_ptr<I_Type> CreateType(const String& name, uint32_t kind) override {
    lastKind = kind;
    smart_ptr<I_Type> type(new FakeEnumType(name));
    mTypes.push_back(type);
    return type;
  }
  void DropType(smart_ptr<I_Type> type) override {
    for (size_t i = 0; i < mTypes.size(); ++i)
      if (mTypes[i].get() == type.get()) mTypes.erase(mTypes.begin() + static_cast<long>(i));
  }
  bool get_IsOpen() const override { return mOpen; }
  void Close() override {
    ++closeCount;
    mOpen = false;
    DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(this);
    if (failOnClose) throw xDBError(ERR_DB_ERROR, u"close failed");
  }
  bool get_IsRemote() const override { return mRemote; }
  const String& get_Name() const override { return mName; }
  smart_ptr<I_Location> get_Location() const override { return mLocation; }
  DTFormat* get_DTFormat() const override { return nullptr; }
  uint32_t get_TypeCount() const override { return static_cast<uint32_t>(mTypes.size()); }
  smart_ptr<I_Type> get_Type(uint32_t position) const override {
    return position >= 1 && position <= mTypes.size() ? mTypes[position - 1] : smart_ptr<I_Type>();
  }
  const ArrayOfTables* get_Tables() const override { return mTables.get(); }
  const ArrayOfLinks* get_Links() const override { return mLinks.get(); }
  const ArrayOfKeyValues* get_KeyValues() const override { return mKeyValues.get(); }
  const ArrayOfIndexStyles* get_IndexStyles() const override { return mStyles.get(); }
  smart_ptr<I_Table> CreateTable(const String& name, ETableKind, EStorageType, uint32_t) override {
    throw xTableError(ERR_TABLE_ERROR, name.c_str());
  }
  void DropTable(smart_ptr<I_Table>) override {}

  ArrayOfTables& tables() { return *mTables; }
  ArrayOfLinks& links() { return *mLinks; }
  ArrayOfKeyValues& keyValues() { return *mKeyValues; }
  ArrayOfIndexStyles& styles() { return *mStyles; }
  FakeEnumType* type(size_t i) { return static_cast<FakeEnumType*>(mTypes[i].get()); }

  uint32_t lastKind = 0;
  int closeCount = 0;
  bool failOnClose = false;

 private:
  String mName;
  bool mRemote;
  bool mOpen = false;
  smart_ptr<I_Location> mLocation;
  std::vector<smart_ptr<I_Type>> mTypes;
  smart_ptr<ArrayOfTables> mTables;
  smart_ptr<ArrayOfLinks> mLinks;
  smart_ptr<ArrayOfKeyValues> mKeyValues;
  smart_ptr<ArrayOfIndexStyles> mStyles;
};

}  // namespace test
}  // namespace tqr
