// A table for constraint tests: the field tests' in-memory table with a
// constraint list that follows the table's rules (generated names, one
// primary key, unique names, kind order, attach then check the records
// already there), and record changes that run the constraints first, so
// that a refused change leaves the records and their index as they were.
// A link that a test steers stands in for the links of foreign keys.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/table_stand_in.h"
#include "support/test_field.h"
#include "zkernel/constraints/constraint_imp.h"
#include "zkernel/constraints/i_constraint.h"
#include "zkernel/constraints/i_referential_link.h"
#include "zkernel/fields/table_expression.h"
#include "zkernel/storage/table_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

class ConstrainedTable final : public UnknownJoined<TableStandIn, I_Constrainable>,
                               public I_SchemaStorable_Impl {
 public:
  explicit ConstrainedTable(int32_t id) : UnknownJoined(id, nullptr, 0) { mStorageType = kStorage_RAM; }
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {
        {I_Table::kInterfaceId, FaceOffset<I_Table>(this)},
        {I_TableEx::kInterfaceId, FaceOffset<I_TableEx>(this)},
        {I_Constrainable::kInterfaceId, FaceOffset<I_Constrainable>(this)},
        {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
        {0, 0}};
    return kTable;
  }
  uint32_t get_SchemaID() const override {
    return static_cast<uint32_t>(I_SchemaStorable_Impl::get_SchemaID());
  }
  uint32_t get_RecID() const override { return mCurrent; }
  bool put_RecID(uint32_t record) override {
    if (!get_RecordExists(record)) return false;
    mCurrent = record;
    return true;
  }

  // The constraint face.
  uint16_t get_ConstraintCount() const override { return static_cast<uint16_t>(mConstraints.size()); }
  I_Constraint* get_ConstraintAt(uint16_t position) const override {
    return position >= 1 && position <= mConstraints.size() ? mConstraints[position - 1u].get() : nullptr;
  }
  I_Constraint* get_ConstraintByName(String const& name) const override {
    return FindConstraintByName(mConstraints, name).get();
  }
  void put_SuspendConstraints(bool suspend) override {
    mSuspensions.push_back(suspend);
    mSuspended = suspend;
  }
  void AddConstraint(smart_ptr<I_Constraint> constraint) override {
    if (constraint->get_Kind() == kConstraint_PrimaryKey && !mConstraints.empty() &&
        mConstraints.front()->get_Kind() == kConstraint_PrimaryKey)
      throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_ALREADY_DEFINED, get_Name().c_str(),
                             constraint->get_Name().c_str(), mConstraints.front()->get_Name().c_str());
    if (constraint->get_Name().isEmpty())
      constraint->put_Name(MakeUniqueConstraintName(static_cast<I_TableEx*>(this), *constraint));
    if (get_ConstraintByName(constraint->get_Name()))
      throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, constraint->get_Name().c_str());
    // As the table does: a suspended list only checks the name.
    if (mSuspended) return;
    auto at = mConstraints.end();
    while (at != mConstraints.begin() && (*(at - 1))->get_Kind() > constraint->get_Kind()) --at;
    at = mConstraints.insert(at, constraint);
    try {
      constraint->OnAttach();
      constraint->CheckExistingRecords();
    } catch (xException const&) {
      mConstraints.erase(std::find(mConstraints.begin(), mConstraints.end(), constraint));
      throw;
    }
  }
  void RemoveConstraint(I_Constraint* constraint) override {
    auto at =
        std::find_if(mConstraints.begin(), mConstraints.end(),
                     [constraint](smart_ptr<I_Constraint> const& own) { return own.get() == constraint; });
    if (at == mConstraints.end())
      throw xConstraintError(ERR_CONSTRAINT_NOT_FOUND, get_Name().c_str(), constraint->get_Name().c_str());
    constraint->OnDetach();
    mConstraints.erase(at);
  }

  std::vector<smart_ptr<I_Constraint>> mConstraints;
  std::vector<bool> mSuspensions;  // every put_SuspendConstraints, in order
  bool mSuspended = false;
  uint32_t mCurrent = 0;
};

// The table with its storage and fields, and record changes through the
// constraints.
class ConstraintTable {
 public:
  explicit ConstraintTable(int32_t id = 3, String name = String(u"T")) {
    mTable = smart_ptr<ConstrainedTable>(new ConstrainedTable(id));
    mTable->mName = std::move(name);
    mStorage = smart_ptr<TableStorage_Separate>(
        new TableStorage_Separate(mTable.get(), kTblPermanent, kStorage_RAM));
    mTable->mTableStorage = smart_ptr<I_Storage>(mStorage.get());
  }
  ConstraintTable(ConstraintTable const&) = delete;
  ConstraintTable& operator=(ConstraintTable const&) = delete;
  ~ConstraintTable() {
    // Constraints hold fields: they go first, the table before its storage.
    mTable->mConstraints.clear();
    mTable->mTableStorage = nullptr;
  }

  ConstrainedTable& table() { return *mTable; }
  ConstrainedTable* operator->() { return mTable.get(); }
  smart_ptr<I_TableEx> TableEx() { return smart_ptr<I_TableEx>(static_cast<I_TableEx*>(mTable.get())); }

  smart_ptr<TestField> Add(const char16_t* name, uint16_t flags = kFieldFlagNullable,
                           uint32_t type = kTypeLong, smart_ptr<I_PropertyContainer> properties = nullptr) {
    smart_ptr<TestField> field(new TestField(String(name)));
    field->FinishCreate(mTable.get(), type, flags, std::move(properties));
    mTable->RegisterField(smart_ptr<I_Field>(field.get()));
    mFields.push_back(field);
    return field;
  }

  // Sets the current values for a new record (nullopt: NULL), one per field.
  void SetValues(std::vector<std::optional<int32_t>> const& values, EValueAccess access) {
    for (size_t i = 0; i < mFields.size(); ++i) {
      I_Value* value = mFields[i]->get_ValueForUpdate(access);
      if (i < values.size() && values[i])
        value->put_Long(*values[i]);
      else
        value->put_IsNull(true);
    }
  }

  // Adds a record of the values after every constraint's CheckInsert.
  uint32_t Insert(std::vector<std::optional<int32_t>> const& values) {
    SetValues(values, kValueAccess_ForAdd);
    try {
      for (auto const& constraint : mTable->mConstraints) constraint->CheckInsert();
    } catch (xException const&) {
      for (auto const& field : mFields) field->put_IsDirty(false);
      throw;
    }
    const uint32_t record = ++mTable->mRecordCount;
    for (auto const& field : mFields) {
      field->GrowToTable();
      field->WriteValue(record);
      field->InsertIntoIndex(record, false);
      field->put_IsDirty(false);
    }
    return record;
  }

  // Gives record `record` the values after every constraint's CheckUpdate.
  void Update(uint32_t record, std::vector<std::optional<int32_t>> const& values) {
    mTable->mCurrent = record;
    for (auto const& field : mFields) {
      field->put_IsDirty(false);
      field->ReadValue(record);
    }
    SetValues(values, kValueAccess_ForUpdate);
    try {
      for (auto const& constraint : mTable->mConstraints) constraint->CheckUpdate(record);
    } catch (xException const&) {
      for (auto const& field : mFields) field->put_IsDirty(false);
      throw;
    }
    for (auto const& field : mFields) {
      field->RemoveFromIndex(record, true);
      field->WriteValue(record);
      field->InsertIntoIndex(record, false);
      field->put_IsDirty(false);
    }
  }

  // Stored values of a field's records, "-" for NULL.
  std::string Column(TestField& field) {
    std::string text;
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    for (uint32_t record = 1; record <= mTable->mRecordCount; ++record) {
      field.ReadValueInto(record, *value);
      if (!text.empty()) text += ",";
      text += value->get_IsNull() ? std::string("-") : std::to_string(value->get_Long());
    }
    return text;
  }

  std::vector<smart_ptr<TestField>> mFields;

 private:
  smart_ptr<TableStorage_Separate> mStorage;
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
