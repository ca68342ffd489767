// A table for constraint tests: a real table of no database (permanent, its
// files in memory) with its own constraint list, which notes every
// suspension of its fields' flag constraints, and record changes through the
// table, whose constraints refuse a change before it touches the records.
// A link that a test steers stands in for the links of foreign keys.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/constraints/constraint_imp.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/constraints/i_referential_link.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

// The table notes when its fields' flag constraints are suspended and
// resumed, which only the constraint factory asks.
class ConstrainedTable final : public Table {
 public:
  ConstrainedTable(int32_t id, String name) : Table(nullptr, std::move(name), id, kTableStorage_Separate) {}
  void put_SuspendConstraints(bool suspend) override {
    mSuspensions.push_back(suspend);
    Table::put_SuspendConstraints(suspend);
  }

  std::vector<bool> mSuspensions;  // every put_SuspendConstraints, in order
};

// The table with its fields, and record changes through the table.
class ConstraintTable {
 public:
  explicit ConstraintTable(int32_t id = 3, String name = String(u"T"))
      : mTable(new ConstrainedTable(id, std::move(name))) {
    mTable->get_TableStorage()->Create();
  }
  ConstraintTable(ConstraintTable const&) = delete;
  ConstraintTable& operator=(ConstraintTable const&) = delete;

  ConstrainedTable& table() { return *mTable; }
  ConstrainedTable* operator->() { return mTable.get(); }
  smart_ptr<I_TableEx> TableEx() { return smart_ptr<I_TableEx>(static_cast<I_TableEx*>(mTable.get())); }

  // A field made by the table.
  smart_ptr<Field_Imp> Add(const char16_t* name, uint16_t flags = kFieldFlagNullable,
                           uint32_t type = kTypeLong, smart_ptr<I_PropertyContainer> properties = nullptr) {
    smart_ptr<I_Field> made = mTable->CreateField(String(name), type, flags, std::move(properties));
    smart_ptr<Field_Imp> field(dynamic_cast<Field_Imp*>(made.get()));
    mFields.push_back(field);
    return field;
  }

  // The factory's constraint, registered as the table registers the
  // constraints it creates: its records are checked then.
  smart_ptr<I_Constraint> Create(String const& name, EConstraintKind kind, EConstraintLevel level,
                                 smart_ptr<const I_PropertyContainer> properties) {
    smart_ptr<I_Constraint> made =
        CreateConstraint(TableEx(), name, kind, level, false, std::move(properties));
    mTable->RegisterConstraint(made);
    return made;
  }

  // Sets the current values (nullopt: NULL), one per field.
  void SetValues(std::vector<std::optional<int32_t>> const& values, EValueAccess access) {
    for (size_t i = 0; i < mFields.size(); ++i) {
      I_Value* value = mFields[i]->get_ValueForUpdate(access);
      if (i < values.size() && values[i])
        value->put_Long(*values[i]);
      else
        value->put_IsNull(true);
    }
  }

  // Adds a record of the values through the table.
  uint32_t Insert(std::vector<std::optional<int32_t>> const& values) {
    mTable->SetBlank(kValueAccess_ForAdd);
    SetValues(values, kValueAccess_ForAdd);
    return mTable->AddRecord();
  }

  // Gives record `record` the values through the table.
  void Update(uint32_t record, std::vector<std::optional<int32_t>> const& values) {
    if (!mTable->put_RecID(record)) throw std::logic_error("no such record");
    SetValues(values, kValueAccess_ForUpdate);
    mTable->UpdateRecord();
  }

  // Stored values of a field's records, "-" for NULL.
  std::string Column(Field_Imp& field) {
    std::string text;
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    for (uint32_t record = 1; record <= mTable->get_PhysicalRecordCount(); ++record) {
      field.ReadValueInto(record, *value);
      if (!text.empty()) text += ",";
      text += value->get_IsNull() ? std::string("-") : std::to_string(value->get_Long());
    }
    return text;
  }

  std::vector<smart_ptr<Field_Imp>> mFields;

 private:
  smart_ptr<ConstrainedTable> mTable;
};

// A link between a pointer field and a key whose answers a test sets; it
// records the calls it gets.
class TestLink final : public UnknownImpl<I_ReferentialLink> {
 public:
  explicit TestLink(String name, bool temporary = false) : mName(std::move(name)), mTemporary(temporary) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Link::kInterfaceId, FaceOffset<I_Link>(this)}, {0, 0}};
    return kTable;
  }
  String const& get_LinkName() const override { return mName; }
  bool get_IsTemporary() const override { return mTemporary; }
  bool IsUpdateAllowedFor(I_Table*, uint32_t recID) override {
    mCalls.push_back("update? " + std::to_string(recID));
    return mAllowUpdate;
  }
  bool IsDeletionAllowedFor(I_Table*, uint32_t recID) override {
    mCalls.push_back("delete? " + std::to_string(recID));
    return mAllowDelete;
  }
  void UpdateLinkedRecords(uint32_t recID, I_Table*) override {
    mCalls.push_back("update " + std::to_string(recID));
  }
  void DeleteLinkedRecords(uint32_t recID, I_Table*) override {
    mCalls.push_back("delete " + std::to_string(recID));
  }

  String mName;
  bool mTemporary;
  bool mAllowUpdate = true;
  bool mAllowDelete = true;
  std::vector<std::string> mCalls;
};

// A compiled check: "<field> > <n>" compares a field of the table with an
// integer (NULL when the field is NULL); "<n>" is a constant truth. What a
// compilation reads is every field it names.
class TestCheckExpression final : public UnknownImpl<I_TableExpression> {
 public:
  TestCheckExpression(I_Field* field, int32_t bound) : mField(field), mBound(bound) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, FaceOffset<I_TableExpression>(this)}, {0, 0}};
    return kTable;
  }
  bool get_DependsOnFields() const override { return mField != nullptr; }
  void EvaluateInto(I_Value& value) const override {
    if (!mField) {
      value.put_Long(mBound);
      return;
    }
    smart_ptr<I_Value> current = mField->get_Value();
    if (current->get_IsNull())
      value.put_IsNull(true);
    else
      value.put_Long(current->get_Long() > mBound ? 1 : 0);
  }

 private:
  I_Field* mField;
  int32_t mBound;
};

// Also: "a + b + c > n" reads the three fields (their sum is compared).
class TestSumExpression final : public UnknownImpl<I_TableExpression> {
 public:
  TestSumExpression(std::vector<I_Field*> fields, int32_t bound)
      : mFields(std::move(fields)), mBound(bound) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, FaceOffset<I_TableExpression>(this)}, {0, 0}};
    return kTable;
  }
  bool get_DependsOnFields() const override { return true; }
  void EvaluateInto(I_Value& value) const override {
    int32_t sum = 0;
    for (I_Field* field : mFields) sum += field->get_Value()->get_Long();
    value.put_Long(sum > mBound ? 1 : 0);
  }

 private:
  std::vector<I_Field*> mFields;
  int32_t mBound;
};

inline smart_ptr<I_TableExpression> CompileTestCheck(I_Table* table, String const& text,
                                                     std::vector<smart_ptr<I_Unknown>>& reads) {
  std::string source = text.getBufferUtf8();
  const size_t gt = source.find(" > ");
  std::vector<I_Field*> named;
  std::string left = gt == std::string::npos ? source : source.substr(0, gt);
  for (size_t at = 0; at <= left.size();) {
    size_t end = left.find(" + ", at);
    std::string name = left.substr(at, end == std::string::npos ? std::string::npos : end - at);
    for (uint16_t i = 1; i <= table->get_FieldCount(); ++i)
      if (table->get_Field(i)->get_Name() == name.c_str()) named.push_back(table->get_Field(i).get());
    if (end == std::string::npos) break;
    at = end + 3;
  }
  for (I_Field* field : named) reads.push_back(smart_ptr<I_Unknown>(field));
  if (gt == std::string::npos) {
    if (!named.empty()) throw xException(ERR_METHOD_WRONG_PARAM_VALUE, "test check", "no comparison");
    return smart_ptr<I_TableExpression>(new TestCheckExpression(nullptr, std::stoi(source)));
  }
  const int32_t bound = std::stoi(source.substr(gt + 3));
  if (named.size() == 1) return smart_ptr<I_TableExpression>(new TestCheckExpression(named.front(), bound));
  return smart_ptr<I_TableExpression>(new TestSumExpression(named, bound));
}

class TestCheckCompilerScope {
 public:
  TestCheckCompilerScope() : mPrevious(SetTableExpressionCompiler(&CompileTestCheck)) {}
  ~TestCheckCompilerScope() { SetTableExpressionCompiler(mPrevious); }
  TestCheckCompilerScope(TestCheckCompilerScope const&) = delete;
  TestCheckCompilerScope& operator=(TestCheckCompilerScope const&) = delete;

 private:
  TableExpressionCompiler mPrevious;
};

}  // namespace tqr::test
