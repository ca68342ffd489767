// Test support: a database on disk whose "children" reach "parents" three
// ways (a pointer field, a link on values and a binary link), for formulas
// that read the other table through a path.
//
//   parents   id  name    price
//     1       1   "ann"   2.5
//     2       2   NULL    NULL
//     3       3   "cy"    10
//
//   children  ptr   pid   label   bl (binary link to parents)
//     1       1     1     "a"     1
//     2       NULL  NULL  "b"     -
//     3       2     2     "c"     2
//     4       3     3     NULL    -
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

// The link on values "fk" from `key` to `reference`: deleting a key clears
// its references, changing a referenced key is refused.
inline smart_ptr<I_Link> CreateKeyLink(I_DatabaseEx& database, I_FieldEx* key, I_FieldEx* reference) {
  smart_ptr<I_PropertyContainer> onValues = Create_Link_On_Value_Properties(
      smart_ptr<I_Unknown>(static_cast<I_Field*>(key)),
      smart_ptr<I_Unknown>(static_cast<I_Field*>(reference)), kOnDelete_SetNull, kOnUpdate_Restrict);
  return database.CreateLink(String(u"fk"), kLink_RdbLink,
                             smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(onValues.get())),
                             false, 1);
}

// The permanent binary link "bl", many to many, between `one` and `other`;
// deleting a linked record is refused.
inline smart_ptr<I_Link> CreateManyToManyLink(I_DatabaseEx& database, I_Table& one, I_Table& other) {
  smart_ptr<I_PropertyContainer> binary = Create_Binary_Link_Properties(
      smart_ptr<I_Unknown>(&one), smart_ptr<I_Unknown>(&other), kLinkSide_Many, kLinkSide_Many,
      kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
  return database.CreateLink(String(u"bl"), kLink_BinaryLink,
                             smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(binary.get())),
                             false, 1);
}

class LinkedTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = MakeDatabase();
    mDatabase->Create();
    parents = NewTable(u"parents");
    children = NewTable(u"children");
    id = AddField(*parents, u"id", kTypeLong, kFieldFlagIndexed | kFieldFlagUnique | kFieldFlagNullable);
    name = AddField(*parents, u"name", kTypeString);
    price = AddField(*parents, u"price", kTypeDouble);
    smart_ptr<I_PropertyContainer> target(new PropertyContainer());
    target->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(parents.get()))));
    target->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"toParent"))));
    ptr = AddField(*children, u"ptr", kTypeObjectPtr, kFieldFlagNullable, target);
    pid = AddField(*children, u"pid", kTypeLong, kFieldFlagIndexed | kFieldFlagNullable);
    label = AddField(*children, u"label", kTypeString);

    struct Parent {
      int32_t id;
      char16_t const* name;  // null: NULL
      double price;          // 0: NULL
    };
    for (Parent const& p : {Parent{1, u"ann", 2.5}, Parent{2, nullptr, 0}, Parent{3, u"cy", 10}}) {
      parents->SetBlank(kValueAccess_ForAdd);
      id->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(p.id);
      Put(*name, p.name);
      if (p.price != 0)
        price->get_ValueForUpdate(kValueAccess_ForAdd)->put_Double(p.price);
      else
        price->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
      parents->AddRecord();
    }
    struct Child {
      uint32_t ptr;  // 0: NULL
      int32_t pid;   // 0: NULL
      char16_t const* label;
    };
    for (Child const& c : {Child{1, 1, u"a"}, Child{0, 0, u"b"}, Child{2, 2, u"c"}, Child{3, 3, nullptr}}) {
      children->SetBlank(kValueAccess_ForAdd);
      if (c.ptr)
        ptr->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(static_cast<int32_t>(c.ptr));
      else
        ptr->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
      if (c.pid)
        pid->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(c.pid);
      else
        pid->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
      Put(*label, c.label);
      children->AddRecord();
    }

    fk = CreateKeyLink(Ex(), id, pid);
    bl = CreateManyToManyLink(Ex(), *parents, *children);
    for (LinkPair const& pair : {LinkPair{1, 1}, LinkPair{2, 3}}) LinkExOf(bl.get())->LinkRecords(pair);
  }

  void TearDown() override {
    fk = nullptr;
    bl = nullptr;
    parents = nullptr;
    children = nullptr;
    if (mDatabase) mDatabase->Close();
  }

  smart_ptr<Database> MakeDatabase() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "linked.zdb").c_str())));
    return database;
  }

  // Closes the database and opens it again from its files; the tables and
  // fields are looked up anew.
  void Reopen() {
    fk = nullptr;
    bl = nullptr;
    parents = nullptr;
    children = nullptr;
    mDatabase->Close();
    mDatabase = MakeDatabase();
    mDatabase->Open();
    parents = smart_ptr<I_Table>(Ex().FindTable(String(u"parents")));
    children = smart_ptr<I_Table>(Ex().FindTable(String(u"children")));
    ASSERT_TRUE(parents && children);
  }

  smart_ptr<I_Table> NewTable(char16_t const* tableName) {
    return mDatabase->CreateTable(String(tableName), kTblPermanent, kStorage_Default, 0);
  }
  static I_FieldEx* AddField(I_Table& table, char16_t const* fieldName, uint32_t type,
                             uint16_t flags = kFieldFlagNullable,
                             smart_ptr<I_PropertyContainer> properties = nullptr) {
    smart_ptr<I_Field> field = table.CreateField(String(fieldName), type, flags, std::move(properties));
    return static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  }
  // A calculated field of `table` over the SQL text.
  static I_FieldEx* AddFormula(I_Table& table, char16_t const* fieldName, uint32_t type,
                               char16_t const* text) {
    smart_ptr<I_PropertyContainer> formula(new PropertyContainer());
    formula->Add(smart_ptr<I_Property>(new Prop_MethodSql(text)));
    return AddField(table, fieldName, type, kFieldFlagNullable, formula);
  }
  static void Put(I_FieldEx& field, char16_t const* text) {
    if (text)
      field.get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(text));
    else
      field.get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
  }
  static I_TableEx& TableEx(I_Table& table) {
    return *static_cast<I_TableEx*>(table.QueryInterface(kIID_TableEx));
  }
  I_DatabaseEx& Ex() { return *dynamic_cast<I_DatabaseEx*>(mDatabase.get()); }

  TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> parents, children;
  I_FieldEx* id = nullptr;
  I_FieldEx* name = nullptr;
  I_FieldEx* price = nullptr;
  I_FieldEx* ptr = nullptr;
  I_FieldEx* pid = nullptr;
  I_FieldEx* label = nullptr;
  smart_ptr<I_Link> fk, bl;
};

}  // namespace tqr::test
