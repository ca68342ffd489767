#include "zshared/values/extensions/field_pointer_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_schema.h"
#include "support/kernel_strings.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr {
namespace {

using namespace test;

class FakeField : public Counted<FieldStub> {
 public:
  uint32_t get_Type() const override { return 3; }
  smart_ptr<I_Value> get_Value() const override { throw xFieldError(); }
};

class TableWithFields : public Counted<TableStub> {
 public:
  smart_ptr<I_Field> CreateField(String const&, uint32_t, uint16_t, smart_ptr<I_PropertyContainer>) override {
    throw xFieldError();
  }
  smart_ptr<I_Field> Add() {
    fields.push_back(smart_ptr<I_Field>(new FakeField));
    return fields.back();
  }
  uint16_t get_FieldCount() const override { return static_cast<uint16_t>(fields.size()); }
  smart_ptr<I_Field> get_Field(uint16_t position) const override {
    return position >= 1 && position <= fields.size() ? fields[position - 1] : smart_ptr<I_Field>();
  }
  std::vector<smart_ptr<I_Field>> fields;
};

TEST(FieldPointerCheck, FieldsOfTablesOfRegisteredDatabasesAreValid) {
  DatabaseManager::CleanUp();
  smart_ptr<FakeDatabase> first(new FakeDatabase(u"first.zdb")), second(new FakeDatabase(u"second.zdb"));
  smart_ptr<TableWithFields> table(new TableWithFields);
  table->Add();
  smart_ptr<I_Field> field = table->Add();
  second->tables().AddItem(smart_ptr<I_Table>(table.get()));
  smart_ptr<I_Field> stranger(new FakeField);

  EXPECT_FALSE(zsql::IsValidFieldPointer(field.get()));  // not registered yet
  first->Open();
  second->Open();
  EXPECT_TRUE(zsql::IsValidFieldPointer(field.get()));
  EXPECT_FALSE(zsql::IsValidFieldPointer(stranger.get()));
  EXPECT_FALSE(zsql::IsValidFieldPointer(nullptr));
  second->Close();
  EXPECT_FALSE(zsql::IsValidFieldPointer(field.get()));
  first->Close();
  DatabaseManager::CleanUp();
}

}  // namespace
}  // namespace tqr
