// A column conversion on a disk where one write fails: whatever write of the
// conversion throws (the new column's files, the copy of the values, the
// removal of the old column, the index build, the stored definition), the
// conversion either fails and leaves the old column with its values and its
// constraints, in the session and after the database is opened again, or
// reports success and leaves the new one. A later crash sweep covers a conversion that a power
// loss cuts short. The column's user-defined property stays with it in either
// state.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/schema/stored_property.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {
namespace field_convert_failure_test {
namespace {

constexpr int32_t kRecords = 5;
// The record whose column is NULL.
constexpr int32_t kNullRecord = 2;

struct Conversion {
  char const* mName;
  DbMode mMode;
  uint32_t mFrom;
  uint32_t mTo;
  // The kind of the column's named key or index; a check for none.
  EConstraintKind mKey;
};

void PrintTo(Conversion const& conversion, std::ostream* out) {
  *out << conversion.mName;
}

// The text of the column in record i, which reads the same in either type.
std::string ValueOf(int32_t i) {
  return i == kNullRecord ? "NULL" : std::to_string(i * 11);
}

constexpr uint16_t kColumnFlags = kFieldFlagNullable | kFieldFlagIndexed;
constexpr char16_t const* kCheckName = u"v_check";
constexpr char16_t const* kKeyName = u"v_key";
constexpr char16_t const* kNoteName = u"Note";
constexpr char const* kNote = "kept";

class FieldConvertFailure : public ::testing::TestWithParam<Conversion> {
 protected:
  smart_ptr<Database> MakeDatabase() {
    return test::MakeCrashDatabase(mDisk, "convert.zdb", GetParam().mMode);
  }

  void Prepare() {
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    Table& table = test::NativeTable(database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0));
    table.CreateField(String(u"id"), kTypeLong, kFieldFlagIndexed, nullptr);
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    if (GetParam().mFrom == kTypeVarChar) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(20)));
    table.CreateField(String(u"v"), GetParam().mFrom, kColumnFlags, properties);
    for (int32_t i = 1; i <= kRecords; ++i) {
      table.SetBlank(kValueAccess_ForAdd);
      test::FieldEx(*table.get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(i);
      if (i != kNullRecord)
        test::FieldEx(*table.get_Field(2))
            .get_ValueForUpdate(kValueAccess_ForAdd)
            ->put_String(String(ValueOf(i).c_str()));
      table.AddRecord();
    }
    // Constraints of the old field that its flags do not bring: they go
    // with a conversion that succeeds and stay with one that fails.
    smart_ptr<I_Unknown> const column(static_cast<I_Unknown*>(table.get_Field(uint16_t{2}).get()));
    smart_ptr<PropertyContainer> check(new PropertyContainer());
    check->Add(smart_ptr<I_Property>(
        new PropertyString(String(u"METHOD_TEXT"), String(u"v IS NULL OR v IS NOT NULL"))));
    table.CreateTableConstraint(String(kCheckName), kConstraint_Check, false,
                                smart_ptr<const I_PropertyContainer>(check.get()));
    if (EConstraintKind const kind = GetParam().mKey; kind != kConstraint_Check) {
      smart_ptr<PropertyContainer> key(new PropertyContainer());
      if (kind == kConstraint_Unique)
        key->Add(smart_ptr<I_Property>(new Prop_Unique(column)));
      else
        key->Add(smart_ptr<I_Property>(new Prop_Indexed(column)));
      table.CreateTableConstraint(String(kKeyName), kind, false,
                                  smart_ptr<const I_PropertyContainer>(key.get()));
    }
    // A property a user set on the column, as SET PROPERTY stores it.
    auto& field = dynamic_cast<Field_Imp&>(*table.get_Field(uint16_t{2}));
    smart_ptr<I_Property> note(new StoredProperty(String(kNoteName)));
    note->put_String(String(kNote));
    field.get_SchemaProperties()->Add(note);
    field.get_SchemaContainer()->WriteString(field, String(kNoteName), &note->get_String());
    mTypeBefore = table.get_Field(uint16_t{2})->get_Type();
    mBase = test::CloseAndKeepBase(*database, mDisk);
  }

  // The old field's named constraints that the table still holds over the
  // column, as "check" and "index" or "unique".
  static std::string NamedConstraintsOf(Table& table, I_Field* column) {
    std::string held;
    for (char16_t const* name : {kCheckName, kKeyName}) {
      I_Constraint* constraint = table.get_ConstraintByName(String(name));
      if (!constraint) continue;
      if (!constraint->UsesField(column)) return std::string("a constraint of another field");
      held += held.empty() ? "" : " and ";
      held += KindName(constraint->get_Kind());
    }
    return held;
  }

  static std::string KindName(EConstraintKind kind) {
    return kind == kConstraint_Check ? "check" : kind == kConstraint_Unique ? "unique" : "index";
  }

  // The first one that succeeds tells the column's new type, as the
  // declared one (a short VARCHAR) may be stored as another.
  void Convert(Database& database) {
    Table& table = test::NativeTable(database.get_Table(String(u"t")));
    smart_ptr<I_Field> converted =
        table.ConvertField(table.get_Field(uint16_t{2}), GetParam().mTo, kColumnFlags, nullptr);
    if (mTypeAfter == 0) mTypeAfter = converted->get_Type();
  }

  // "before" or "after" by the column's type, when its values and its index
  // are whole; else what is wrong.
  std::string StateOf(Database& database) const {
    smart_ptr<I_Table> found = database.get_Table(String(u"t"));
    if (!found) return "the table is lost";
    Table& table = test::NativeTable(found);
    if (table.get_FieldCount() != 2) return std::to_string(table.get_FieldCount()) + " fields";
    smart_ptr<I_Field> const v = table.get_Field(uint16_t{2});
    if (std::string(v->get_Name().getBufferUtf8()) != "v") return "the column is not second";
    bool const text = v->get_Type() == kTypeText;
    if (!text && !v->get_Indexed()) return "the column lost its index";
    auto const* field = dynamic_cast<Field_Imp const*>(v.get());
    smart_ptr<I_Property> const note =
        field ? field->get_SchemaProperties()->get_Property(kNoteName) : nullptr;
    if (!note || std::string(note->get_String().getBufferUtf8()) != kNote) return "the column lost its note";
    for (int32_t i = 1; i <= kRecords; ++i) {
      if (!table.put_RecID(static_cast<uint32_t>(i))) return "record " + std::to_string(i) + " lost";
      if (table.get_Field(1)->get_Value()->get_Long() != i) return "id of record " + std::to_string(i);
      smart_ptr<I_Value> value = v->get_Value();
      std::string const got = value->get_IsNull() ? "NULL" : std::string(value->get_String().getBufferUtf8());
      if (got != ValueOf(i)) return "record " + std::to_string(i) + " holds " + got;
    }
    if (!text) {
      smart_ptr<I_Value> wanted = v->get_Value()->Clone(false);
      wanted->put_String(String(ValueOf(3).c_str()));
      smart_ptr<I_Set> hits = v->FindValue(*wanted, nullptr, 0);
      if (!hits || hits->get_Count() != 1 || !hits->Include(3)) return "the index does not find record 3";
    }
    String report;
    smart_ptr<I_OStream> out(new String_Stream(report));
    if (!table.DiagnoseStream(out.get(), kVerbose_High))
      return std::string("the table does not check: ") + report.getBufferUtf8();
    std::string const named = NamedConstraintsOf(table, v.get());
    if (v->get_Type() == mTypeBefore) {
      EConstraintKind const key = GetParam().mKey;
      std::string const wanted = key == kConstraint_Check ? "check" : "check and " + KindName(key);
      if (named == wanted) return "before";
      return "before, with " + (named.empty() ? std::string("none") : "only its " + named) + " of its " +
             wanted;
    }
    if (v->get_Type() == mTypeAfter) return named.empty() ? "after" : "after, holding the old " + named;
    return "the column has type " + std::to_string(v->get_Type());
  }

  std::string Reopened() {
    smart_ptr<Database> database = MakeDatabase();
    if (std::string const problem = test::OpenAfterCrash(*database); !problem.empty()) return problem;
    std::string state = StateOf(*database);
    String report;
    if (!database->get_Storage()->Diagnose(smart_ptr<I_OStream>(new String_Stream(report)), kVerbose_High))
      state = std::string("the volumes do not check: ") + report.getBufferUtf8();
    database->Close();
    return state;
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
  uint32_t mTypeBefore = 0;
  uint32_t mTypeAfter = 0;
};

TEST_P(FieldConvertFailure, AFailedWriteLeavesTheOldColumnOrTheNew) {
  Prepare();
  uint64_t writes = 0;
  {
    smart_ptr<Database> database = MakeDatabase();
    database->Open();
    mDisk.PlanFailureAt(0);
    Convert(*database);
    writes = mDisk.get_Attempts();
    database->Close();
  }
  ASSERT_GT(writes, 0u);
  mDisk.Restart();
  ASSERT_EQ(Reopened(), "after");
  bool sawFailure = false;
  for (uint64_t k = 1; k <= writes; ++k) {
    SCOPED_TRACE("failure at write " + std::to_string(k) + " of " + std::to_string(writes));
    mDisk.Load(mBase);
    std::string expected;
    {
      smart_ptr<Database> database = MakeDatabase();
      database->Open();
      mDisk.PlanFailureAt(k);
      // The file error may reach the caller as the error of the step it
      // broke.
      uint32_t const error = test::ErrorOf([&] { Convert(*database); });
      mDisk.PlanFailureAt(0);
      sawFailure = sawFailure || error != 0;
      expected = error == 0 ? "after" : "before";
      EXPECT_EQ(StateOf(*database), expected) << "in the session";
      EXPECT_EQ(test::ErrorOf([&] { database->Close(); }), 0u);
    }
    mDisk.Restart();
    EXPECT_EQ(Reopened(), expected) << "after opening again";
  }
  EXPECT_TRUE(sawFailure) << "no write of the conversion failed it";
}

// The sweep is spread over at most this many crashes.
constexpr uint64_t kCrashPoints = 60;

TEST_P(FieldConvertFailure, ACrashLeavesTheOldColumnOrTheNew) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase,
      [&] { test::RunCrashTransaction(MakeDatabase(), [&](Database& database) { Convert(database); }); },
      [&](uint64_t k) {
        std::string const state = Reopened();
        return state == "before" || state == "after" ? state
                                                     : "crash at write " + std::to_string(k) + ": " + state;
      },
      kCrashPoints);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FieldConvertFailure,
    // A TEXT column takes no key or index of its own.
    ::testing::Values(
        Conversion{"VarCharToLongInOneFile", kDscDatBlbInd, kTypeVarChar, kTypeLong, kConstraint_Index},
        Conversion{"LongToTextInFourFiles", kDsc_Dat_Blb_Ind, kTypeLong, kTypeText, kConstraint_Unique},
        Conversion{"TextToVarCharInOneFile", kDscDatBlbInd, kTypeText, kTypeVarChar, kConstraint_Check}),
    [](::testing::TestParamInfo<Conversion> const& row) { return std::string(row.param.mName); });

}  // namespace
}  // namespace field_convert_failure_test
}  // namespace tqr
