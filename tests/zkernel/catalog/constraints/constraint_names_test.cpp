// What every constraint shares: generated names, look-up by name, the
// warning about calculated fields, the diagnosis, renaming and the schema
// definition, and running the constraints of changed fields in order.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "constraint_table.h"
#include "support/kernel_environment.h"
#include "support/test_field.h"
#include "support/test_field_methods.h"
#include "support/warnings_collector.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/constraints/constraint_factory.h"
#include "zkernel/catalog/constraints/constraint_keys.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace constraint_names_test {
namespace {

using test::ConstraintTable;

std::optional<xException> Thrown(std::function<void()> const& call) {
  try {
    call();
  } catch (xException const& error) {
    return error;
  }
  return std::nullopt;
}

smart_ptr<const I_PropertyContainer> FieldProperty(const char16_t* name, I_Field* field) {
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new PropertyIUnknown(name, smart_ptr<I_Unknown>(field))));
  return smart_ptr<const I_PropertyContainer>(properties.get());
}

// A constraint that only records the calls the table's helpers make.
class RecordingConstraint final : public Constraint_Imp {
 public:
  RecordingConstraint(String name, std::vector<std::string>& calls)
      : Constraint_Imp(std::move(name), kConstraintLevel_Table, true), mCalls(calls) {}
  EConstraintKind get_Kind() const override { return kConstraint_Check; }
  I_FieldEx* get_Field(uint16_t) const override { return nullptr; }
  void put_Field(uint16_t, I_FieldEx*) override {}
  uint16_t get_FieldCount() const override { return 0; }
  bool UsesField(I_Field const*) const override { return true; }
  void CheckUpdate(uint32_t recID) override { Record("check", recID); }
  void CascadeUpdate(uint32_t recID) override { Record("cascade", recID); }

 private:
  void Record(const char* what, uint32_t recID) {
    mCalls.push_back(get_Name().getBufferUtf8() + std::string(" ") + what + " " + std::to_string(recID));
  }
  std::vector<std::string>& mCalls;
};

class ConstraintNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mA = mTable.Add(u"a");
    mB = mTable.Add(u"b");
  }
  smart_ptr<I_Constraint> Make(EConstraintKind kind, const char16_t* property, I_Field* field,
                               const char16_t* name = u"") {
    return CreateConstraint(mTable.TableEx(), String(name), kind, kConstraintLevel_Column, false,
                            FieldProperty(property, field));
  }

  ConstraintTable mTable;
  smart_ptr<Field_Imp> mA;
  smart_ptr<Field_Imp> mB;
};

TEST_F(ConstraintNamesTest, UnnamedConstraintsGetThePrefixOfTheirKindAndANumberWhenTaken) {
  EXPECT_EQ(Make(kConstraint_PrimaryKey, u"PrimaryKey", mA.get())->get_Name().getBufferUtf8(),
            std::string("PK_T_a"));
  const char* expected[] = {"U_T_b", "U_T_b1", "U_T_b2"};
  for (const char* name : expected)
    EXPECT_EQ(Make(kConstraint_Unique, u"Unique", mB.get())->get_Name().getBufferUtf8(), std::string(name));
  EXPECT_EQ(Make(kConstraint_Index, u"Index", mB.get())->get_Name().getBufferUtf8(), std::string("I_T_b"));
  // A second primary key is refused, named or not.
  std::optional<xException> error = Thrown([&] { Make(kConstraint_PrimaryKey, u"PrimaryKey", mB.get()); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->get_ErrorCode(), 0x23509u);
  EXPECT_EQ(mTable->get_ConstraintCount(), 5u);
}

TEST_F(ConstraintNamesTest, NamesAreMadeFromTheTableOrAFieldAndNeverForKindFive) {
  smart_ptr<I_Constraint> key = Make(kConstraint_Unique, u"Unique", mA.get(), u"given");
  EXPECT_EQ(MakeUniqueConstraintName(static_cast<I_Field*>(mA.get()), *key).getBufferUtf8(),
            std::string("U_T_a"));
  EXPECT_EQ(MakeUniqueConstraintName(static_cast<I_TableEx*>(&mTable.table()), *key).getBufferUtf8(),
            std::string("U_T_a"));
  std::optional<xException> error = Thrown([&] { MakeUniqueConstraintName(nullptr, *key); });
  ASSERT_TRUE(error);
  EXPECT_EQ(std::string(error->get_ErrorString().getBufferUtf8()),
            "Function \"MakeUniqueConstraintName\" - wrong param \"inConstrainable\" value.");
  error = Thrown([&] { MakeUniqueConstraintName(String(u"a"), kConstraint_Undefined, mTable.table()); });
  ASSERT_TRUE(error);
  EXPECT_EQ(std::string(error->get_ErrorString().getBufferUtf8()),
            "Function \"MakeUniqueConstraintName\" - wrong param \"inConstraint\" value.");
}

TEST_F(ConstraintNamesTest, LookUpByNameIgnoresCaseAndGivesThePosition) {
  std::vector<std::string> calls;
  std::deque<smart_ptr<I_Constraint>> list{
      smart_ptr<I_Constraint>(new RecordingConstraint(String(u"One"), calls)),
      smart_ptr<I_Constraint>(new RecordingConstraint(String(u"Two"), calls))};
  uint32_t position = 99;
  EXPECT_EQ(FindConstraintByName(list, String(u"tWO"), &position), list[1]);
  EXPECT_EQ(position, 2u);
  position = 99;
  EXPECT_EQ(FindConstraintByName(list, String(u"three"), &position), nullptr);
  EXPECT_EQ(position, 99u) << "untouched when none";
}

TEST_F(ConstraintNamesTest, ChangedFieldsRunTheirConstraintsInPositionOrder) {
  std::vector<std::string> calls;
  std::deque<smart_ptr<I_Constraint>> list;
  for (const char16_t* name : {u"c1", u"c2", u"c3"})
    list.emplace_back(new RecordingConstraint(String(name), calls));
  smart_ptr<ArraySet> positions(new ArraySet());
  positions->Append(3);
  positions->Append(1);
  CallCheckUpdateFor(*positions, 8, list);
  CallCascadeUpdateFor(*positions, 9, list);
  EXPECT_EQ(calls, (std::vector<std::string>{"c1 check 8", "c3 check 8", "c1 cascade 9", "c3 cascade 9"}));
}

TEST_F(ConstraintNamesTest, CalculatedFieldsOfLowDeterminismAreAcceptedWithAWarning) {
  for (bool warnings : {true, false}) {
    SCOPED_TRACE(warnings ? "warnings on" : "warnings off");
    ConstraintTable table;
    smart_ptr<Field_Imp> field = table.Add(u"m");
    smart_ptr<test::TestMethod> method(new test::TestMethod(String(u"NOW()"), 10, kDeterministic_Stable));
    field->get_Storage()->put_Method(smart_ptr<I_Method>(method.get()));
    field->get_Storage()->SetFlags(kFieldFlagMethod);
    ASSERT_TRUE(field->get_IsMethod());
    std::vector<std::string> logged;
    {
      std::optional<test::WarningsCollector> collector;
      if (warnings) collector.emplace();
      StWarningsModeSaver mode(warnings ? 1 : 0);
      CreateConstraint(table.TableEx(), String(u"UM"), kConstraint_Unique, kConstraintLevel_Column, false,
                       FieldProperty(u"Unique", field.get()));
      if (collector) logged = collector->Entries();
    }
    EXPECT_EQ(table->get_ConstraintCount(), 1u);
    if (warnings) {
      ASSERT_FALSE(logged.empty());
      EXPECT_EQ(logged.front(),
                "Constraint warning : Calculated field T.m should not be part of constraint UM because its "
                "deterministic level 'Stable' less than 'Immutable'\n. See node: NOW()\n");
    } else {
      EXPECT_TRUE(logged.empty());
    }
    while (table->get_ConstraintCount() != 0) table->RemoveConstraint(table->get_ConstraintAt(1));
    field->get_Storage()->ClearFlags(kFieldFlagMethod);
    field->get_Storage()->put_Method(nullptr);
  }
}

TEST_F(ConstraintNamesTest, DiagnoseWritesOnlyAtTheHighestLevelAndWarnsOfCalculatedFields) {
  smart_ptr<test::TestMethod> method(new test::TestMethod(String(u"NOW()"), 10, kDeterministic_Volatile));
  smart_ptr<I_Constraint> key;
  {
    StWarningsModeSaver quiet(0);
    key = Make(kConstraint_Unique, u"Unique", mA.get(), u"UA");
  }
  mA->get_Storage()->put_Method(smart_ptr<I_Method>(method.get()));
  mA->get_Storage()->SetFlags(kFieldFlagMethod);
  for (uint32_t level : {0u, 1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(level);
    String text;
    EXPECT_TRUE(key->Diagnose(smart_ptr<I_OStream>(new String_Stream(text)).get(), level, nullptr));
    const std::string report = text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
    if (level < 4) {
      EXPECT_EQ(report, "");
    } else {
      EXPECT_NE(report.find("Constraint: UA"), std::string::npos) << report;
      EXPECT_NE(
          report.find("\t WARNING: Calculated field T.a should not be part of constraint UA because its "
                      "deterministic level 'Volatile' less than 'Immutable'\n\t See node: NOW()\n"),
          std::string::npos)
          << report;
    }
  }
  EXPECT_TRUE(key->Diagnose(nullptr, 4, nullptr)) << "no stream, nothing to write";
  mA->get_Storage()->ClearFlags(kFieldFlagMethod);
  mA->get_Storage()->put_Method(nullptr);
}

TEST_F(ConstraintNamesTest, RenamingAndStoringWriteTheDefinitionOfAStoredConstraint) {
  smart_ptr<test::RecordingSchema> schema(new test::RecordingSchema());
  mTable->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  smart_ptr<I_Constraint> key = Make(kConstraint_Unique, u"Unique", mB.get(), u"UB");
  auto& storable = dynamic_cast<Constraint_Imp&>(*key);
  storable.put_SchemaParent(&mTable.table());
  storable.SaveToSchema(0, 0);
  EXPECT_EQ(storable.ReadSchemaString(kConstraintProp_Name).getBufferUtf8(), std::string("UB"));
  EXPECT_EQ(storable.ReadSchemaInt(kConstraintProp_Kind), kConstraint_Unique);
  EXPECT_EQ(storable.ReadSchemaInt(kConstraintProp_Level), kConstraintLevel_Column);
  EXPECT_EQ(storable.ReadSchemaInt(kConstraintProp_FieldID), mB->get_ID());
  key->put_Name(String(u"UB2"));
  EXPECT_EQ(storable.ReadSchemaString(kConstraintProp_Name).getBufferUtf8(), std::string("UB2"));
  mTable->put_SchemaContainer(nullptr);
}

TEST_F(ConstraintNamesTest, ATemporaryConstraintOnlyCountsItsSchemaChanges) {
  smart_ptr<test::RecordingSchema> schema(new test::RecordingSchema());
  mTable->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  smart_ptr<I_Constraint> key =
      CreateConstraint(mTable.TableEx(), String(u"T1"), kConstraint_Unique, kConstraintLevel_Column, true,
                       FieldProperty(u"Unique", mB.get()));
  ASSERT_TRUE(key->get_IsTemporary());
  auto& storable = dynamic_cast<Constraint_Imp&>(*key);
  storable.put_SchemaParent(&mTable.table());
  const uint64_t before = schema->get_ChangeCounter();
  storable.SaveToSchema(0, 0);
  key->put_Name(String(u"T2"));
  EXPECT_EQ(schema->get_ChangeCounter(), before + 2);
  EXPECT_TRUE(storable.ReadSchemaString(kConstraintProp_Name).isEmpty());
  EXPECT_EQ(key->get_Name().getBufferUtf8(), std::string("T2"));
  mTable->put_SchemaContainer(nullptr);
}

}  // namespace
}  // namespace constraint_names_test
}  // namespace tqr
