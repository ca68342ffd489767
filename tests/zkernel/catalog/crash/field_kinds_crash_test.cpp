// One table with a column of every field kind, indexed where the kind takes
// an index, on a disk that loses every write not yet synced. A transaction
// adds, changes and deletes records; whatever write the crash falls on, the
// reopened table holds every value as before the transaction or as after it,
// every index agrees with the records and the table and its volumes pass
// their diagnosis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/kernel_environment.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/enums/enum_type_factory.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/array/array_text.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using Layout = test::CrashLayout;

// How a column gets its value for a seed, and how it is read back.
enum class Access { kText, kBinary, kBytes, kArray };

struct Kind {
  char const* mName;
  uint32_t mType;
  uint16_t mFlags;
  Access mAccess;
  // The value of a record made from the seed.
  std::function<std::string(int32_t)> mValue;
  // Creation properties beyond the enumeration and the target.
  uint32_t mMaxLength = 0;
};

constexpr uint16_t kNullable = kFieldFlagNullable;
constexpr uint16_t kIndexed = kFieldFlagNullable | kFieldFlagIndexed;

std::string Number(int32_t seed, int32_t scale) {
  return std::to_string(seed * scale);
}

std::vector<Kind> const& Kinds() {
  static std::vector<Kind> const kinds = {
      {"id", kTypeLong, kIndexed | kFieldFlagUnique, Access::kText, [](int32_t s) { return Number(s, 1); }},
      {"flag", kTypeBoolean, kNullable, Access::kText, [](int32_t s) { return std::to_string(s % 2); }},
      {"byte", kTypeByte, kIndexed, Access::kText, [](int32_t s) { return Number(s, 30); }},
      {"short", kTypeShort, kIndexed, Access::kText, [](int32_t s) { return Number(s, -1000); }},
      {"ushort", kTypeUShort, kNullable, Access::kText, [](int32_t s) { return Number(s, 9000); }},
      {"medium", kTypeMedium, kIndexed, Access::kText, [](int32_t s) { return Number(s, -700000); }},
      {"umedium", kTypeUMedium, kNullable, Access::kText, [](int32_t s) { return Number(s, 900000); }},
      {"ulong", kTypeULong, kIndexed, Access::kText, [](int32_t s) { return Number(s, 300000000); }},
      {"llong", kTypeLLong, kIndexed, Access::kText,
       [](int32_t s) { return std::to_string(int64_t{s} * -1000000000000); }},
      {"ullong", kTypeULLong, kNullable, Access::kText,
       [](int32_t s) { return std::to_string(uint64_t(s) * 1000000000000000000u); }},
      {"float", kTypeFloat, kIndexed, Access::kText, [](int32_t s) { return std::to_string(s) + ".5"; }},
      {"double", kTypeDouble, kIndexed, Access::kText,
       [](int32_t s) { return "-" + std::to_string(s) + ".25"; }},
      {"money", kTypeMoney, kNullable, Access::kText, [](int32_t s) { return std::to_string(s) + ".34"; }},
      {"decimal", kTypeDecimal, kIndexed, Access::kText,
       [](int32_t s) { return std::to_string(s) + ".125"; }},
      {"variant", kTypeVariant, kNullable, Access::kText, [](int32_t s) { return "v" + std::to_string(s); }},
      {"date", kTypeDate, kIndexed, Access::kText,
       [](int32_t s) { return "2024-02-" + std::to_string(10 + s); }},
      {"time", kTypeTime, kIndexed, Access::kText,
       [](int32_t s) { return std::to_string(10 + s) + ":45:30"; }},
      {"stamp", kTypeDateTime, kIndexed, Access::kText,
       [](int32_t s) { return "2023-11-0" + std::to_string(s) + " 13:45:30"; }},
      {"enum8", kTypeEnum8, kIndexed, Access::kText, [](int32_t s) { return s % 2 ? "red" : "green"; }},
      {"enum16", kTypeEnum16, kNullable, Access::kText, [](int32_t s) { return s % 3 ? "blue" : "red"; }},
      {"fixed", kTypeFixedBinary, kIndexed, Access::kBinary,
       [](int32_t s) { return "fb" + std::to_string(10 + s); }, 4},
      {"hashed", kTypeFixedBinary, kIndexed | kFieldFlagIndexHashed, Access::kBinary,
       [](int32_t s) { return "h" + std::to_string(100 + s); }, 4},
      {"varbin", kTypeVarBinary, kIndexed, Access::kBinary,
       [](int32_t s) { return std::string(static_cast<size_t>(s), 'v'); }, 16},
      {"string", kTypeString, kIndexed, Access::kText,
       [](int32_t s) { return "string " + std::to_string(s); }, 20},
      {"varchar", kTypeVarChar, kIndexed, Access::kText,
       [](int32_t s) { return "a varchar of its real length " + std::to_string(s); }, 60},
      {"text", kTypeText, kIndexed, Access::kText,
       [](int32_t s) { return std::string(300, static_cast<char>('a' + s)); }},
      {"json", kTypeJSON, kNullable, Access::kText,
       [](int32_t s) { return "{\"n\":" + std::to_string(s) + "}"; }},
      {"jsonb", kTypeJSONB, kNullable, Access::kBytes,
       [](int32_t s) { return "{\"m\":" + std::to_string(s) + "}"; }},
      {"blob", kTypeBLOB, kNullable, Access::kBytes,
       [](int32_t s) { return std::string(1500, static_cast<char>('A' + s)); }},
      {"picture", kTypePicture, kNullable, Access::kBytes,
       [](int32_t s) { return std::string(700, static_cast<char>('0' + s)); }},
      {"array", kTypeArray, kNullable, Access::kArray,
       [](int32_t s) {
         return "[" + std::to_string(s) + "," + std::to_string(s * 2) + "," + std::to_string(s * 3) + "]";
       }},
      {"pointer", kTypeObjectPtr, kIndexed, Access::kText,
       [](int32_t s) { return std::to_string(1 + s % 3); }},
  };
  return kinds;
}

// The column of the kind: columns are made in the order of the kinds.
smart_ptr<I_Field> FieldOf(Table& table, Kind const& kind) {
  return table.get_Field(static_cast<uint16_t>(&kind - Kinds().data() + 1));
}

// The seed whose record has every column but the id NULL.
constexpr int32_t kNullSeed = 4;

class FieldKindsCrash : public ::testing::TestWithParam<Layout> {
 protected:
  smart_ptr<Database> MakeDatabase() {
    return test::MakeCrashDatabase(mDisk, "kinds.zdb", GetParam().mMode, GetParam().mSwapped);
  }

  static void Put(Table& table, Kind const& kind, int32_t seed, EValueAccess access) {
    I_Field& field = *FieldOf(table, kind);
    std::string const value = kind.mValue(seed);
    bool const null = seed == kNullSeed && kind.mName != std::string("id");
    if (null) {
      test::FieldEx(field).put_IsNull(true, access);
      return;
    }
    switch (kind.mAccess) {
      case Access::kBytes:
        dynamic_cast<I_FldBlob&>(field).WriteData(value.data(), static_cast<uint32_t>(value.size()));
        return;
      case Access::kArray: {
        I_Value& array = *test::FieldEx(field).get_ValueForUpdate(access);
        auto* items = static_cast<I_ValueArray*>(array.QueryInterface(kIID_ValueArray));
        for (uint32_t i = 1; i <= 3; ++i) {
          smart_ptr<I_Value> item(internal::CreateValue(kTypeLong, 0));
          item->put_Long(seed * static_cast<int32_t>(i));
          items->put_ValueAt(i, item);
        }
        return;
      }
      case Access::kBinary:
        test::FieldEx(field).get_ValueForUpdate(access)->put_String(value.data(),
                                                                    value.data() + value.size());
        return;
      case Access::kText:
        test::FieldEx(field).get_ValueForUpdate(access)->put_String(String(value.c_str()));
        return;
    }
  }

  // The current record's value of the column, "NULL" for none.
  static std::string Get(Table& table, Kind const& kind) {
    I_Field& field = *FieldOf(table, kind);
    if (field.get_Value()->get_IsNull()) return "NULL";
    switch (kind.mAccess) {
      case Access::kBytes: {
        auto& blob = dynamic_cast<I_FldBlob&>(field);
        std::string data(blob.get_DataSize(), '\0');
        data.resize(blob.ReadData(data.data(), static_cast<uint32_t>(data.size())));
        return data;
      }
      case Access::kArray:
        return Array2String(field.get_Value().get()).getBufferUtf8();
      case Access::kBinary:
        return std::string(field.get_Value()->begin(), field.get_Value()->end());
      case Access::kText:
        return field.get_Value()->get_String(-1).getBufferUtf8();
    }
    return "?";
  }

  // What Get answers for a seed: the kind's text as a value of the
  // field's type shows it.
  static std::string Expected(Table& table, Kind const& kind, int32_t seed) {
    if (seed == kNullSeed && kind.mName != std::string("id")) return "NULL";
    if (kind.mAccess != Access::kText) return kind.mValue(seed);
    // The text as a value of the field's type shows it.
    smart_ptr<I_Value> value = FieldOf(table, kind)->get_Value()->Clone(false);
    value->put_String(String(kind.mValue(seed).c_str()));
    return value->get_String(-1).getBufferUtf8();
  }

  void AddRecord(Table& table, int32_t seed) {
    table.SetBlank(kValueAccess_ForAdd);
    for (Kind const& kind : Kinds()) Put(table, kind, seed, kValueAccess_ForAdd);
    table.AddRecord();
  }

  void UpdateRecord(Table& table, uint32_t record, int32_t seed) {
    ASSERT_TRUE(table.put_RecID(record));
    for (Kind const& kind : Kinds()) Put(table, kind, seed, kValueAccess_ForUpdate);
    table.UpdateRecord(record);
  }

  void Prepare() {
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    smart_ptr<ArrayOfClasses<String>> idents(new ArrayOfClasses<String>());
    for (char16_t const* ident : {u"red", u"green", u"blue"}) idents->Append(String(ident));
    smart_ptr<I_Type_Enumerated> small =
        CreateEnumType(smart_ptr<I_Database>(database.get()), String(u"Small"), idents, 255);
    smart_ptr<I_Type_Enumerated> wide =
        CreateEnumType(smart_ptr<I_Database>(database.get()), String(u"Wide"), idents, 65535);
    smart_ptr<I_Table> targets =
        database->CreateTable(String(u"targets"), kTblPermanent, kStorage_Default, 0);
    targets->CreateField(String(u"t"), kTypeLong, 0, nullptr);
    smart_ptr<I_Table> kinds = database->CreateTable(String(u"kinds"), kTblPermanent, kStorage_Default, 0);
    for (Kind const& kind : Kinds()) {
      SCOPED_TRACE(kind.mName);
      smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
      if (kind.mMaxLength) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(kind.mMaxLength)));
      if (kind.mType == kTypeEnum8 || kind.mType == kTypeEnum16)
        properties->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(
            static_cast<I_Type_Enumerated*>(kind.mType == kTypeEnum8 ? small.get() : wide.get())))));
      if (kind.mType == kTypeArray) {
        properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)));
        properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(3)));
      }
      if (kind.mType == kTypeObjectPtr) {
        properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(targets.get()))));
        properties->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"toTarget"))));
      }
      smart_ptr<I_Field> field = kinds->CreateField(String(kind.mName), kind.mType, kind.mFlags, properties);
      ASSERT_TRUE(field);
      if (kind.mFlags & kFieldFlagIndexed) {
        EXPECT_TRUE(field->get_Indexed());
      }
    }
    for (int32_t t : {7, 8, 9}) {
      targets->SetBlank(kValueAccess_ForAdd);
      test::FieldEx(*targets->get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(t);
      targets->AddRecord();
    }
    for (int32_t seed : {1, 2, 3}) AddRecord(test::NativeTable(kinds), seed);
    targets = nullptr;
    kinds = nullptr;
    mBase = test::CloseAndKeepBase(*database, mDisk);
  }

  // Adds two records (one of NULLs), changes every column of another and
  // deletes a fourth.
  void Transaction() {
    test::RunCrashTransaction(MakeDatabase(), [&](Database& database) {
      Table& kinds = test::NativeTable(database.get_Table(String(u"kinds")));
      AddRecord(kinds, kNullSeed);
      AddRecord(kinds, 5);
      UpdateRecord(kinds, 2, 6);
      kinds.DeleteRecord(1);
    });
  }

  // Each record as "RecID=seed", the seed read from the id; a column whose
  // value is not the seed's adds "!name(value)".
  static std::string Rows(Table& table) {
    std::string rows;
    for (uint32_t record : Table::IDsOf(table.SelectAllRecordIDs())) {
      table.put_RecID(record);
      int32_t const seed = FieldOf(table, Kinds().front())->get_Value()->get_Long();
      rows += std::to_string(record) + "=" + std::to_string(seed);
      for (Kind const& kind : Kinds())
        if (std::string const got = Get(table, kind); got != Expected(table, kind, seed))
          rows += std::string("!") + kind.mName + "(" + got.substr(0, 40) + ")";
      rows += " ";
    }
    return rows;
  }

  // Empty when each indexed column's index holds every record under its
  // value and no more keys than records.
  static std::string IndexMismatch(Table& table) {
    std::string mismatch;
    std::vector<uint32_t> const records = Table::IDsOf(table.SelectAllRecordIDs());
    for (Kind const& kind : Kinds()) {
      I_Field& field = *FieldOf(table, kind);
      // A Boolean column is its own index: only the kinds asked to be indexed are checked.
      if (!(kind.mFlags & kFieldFlagIndexed)) continue;
      I_Index* index = test::FieldEx(field).get_Storage()->get_Index(true);
      if (!index) {
        mismatch += std::string(kind.mName) + ": no index; ";
        continue;
      }
      for (uint32_t record : records) {
        table.put_RecID(record);
        smart_ptr<I_Value> value = field.get_Value()->Clone(true);
        // A NULL key is counted but found by no value.
        if (value->get_IsNull()) continue;
        smart_ptr<BitSet> found = index->FindValue(*value, table.get_PhysicalRecordCount());
        if (!found || !found->Include(record))
          mismatch += std::string(kind.mName) + ": record " + std::to_string(record) + " not under its key; ";
      }
      if (index->get_KeyCount() != records.size())
        mismatch += std::string(kind.mName) + ": " + std::to_string(index->get_KeyCount()) + " keys for " +
                    std::to_string(records.size()) + " records; ";
    }
    return mismatch;
  }

  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    smart_ptr<Database> database = MakeDatabase();
    if (std::string const problem = test::OpenAfterCrash(*database); !problem.empty()) return where + problem;
    Table& kinds = test::NativeTable(database->get_Table(String(u"kinds")));
    std::string const state = Rows(kinds);
    std::string const mismatch = IndexMismatch(kinds);
    String report;
    smart_ptr<I_OStream> out(new String_Stream(report));
    bool const tableSound = kinds.DiagnoseStream(out.get(), kVerbose_High);
    bool const volumesSound = database->get_Storage()->Diagnose(nullptr, kVerbose_None);
    database->Close();
    if (!volumesSound) return where + "volumes do not check";
    if (!tableSound) return where + "the table does not check: " + report.getBufferUtf8();
    if (!mismatch.empty()) return where + mismatch + "(" + state + ")";
    if (state == "1=1 2=2 3=3 ") return "before";
    if (state == "2=6 3=3 4=4 5=5 ") return "after";
    return where + "records of neither state: " + state;
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
};

// The transaction makes some thousand writes and every crash reopens and
// checks the whole table: the sweep crashes at evenly spread writes (every
// one of the last few, where the journal is settled), at most kCrashPoints
// of them, so that it stays short under the sanitizers.
constexpr uint64_t kCrashPoints = 10;

TEST_P(FieldKindsCrash, EveryKindHoldsTheOldRecordsOrTheNew) {
  Prepare();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(Check(0), "before") << "the records as made";
  test::CrashReplay replay = test::RunForReplay(mDisk, mBase, [this] { Transaction(); });
  uint64_t const writes = replay.get_WriteCount();
  ASSERT_EQ(Check(0), "after");
  uint64_t const stride = std::max<uint64_t>(1, writes / kCrashPoints);
  // The stride stops at the third write from the end, so that the last three
  // are each crashed at whatever the number of writes.
  std::vector<uint64_t> crashes;
  for (uint64_t k = 1; k <= writes; k = k + 3 > writes ? k + 1 : std::min(k + stride, writes - 2))
    crashes.push_back(k);
  bool sawBefore = false;
  bool sawAfter = false;
  test::ForEachCrashState(mDisk, replay, crashes, [&](uint64_t k, std::string const& variant) {
    std::string const state = Check(k);
    EXPECT_TRUE(state == "before" || state == "after") << variant << ": " << state;
    sawBefore = sawBefore || state == "before";
    sawAfter = sawAfter || state == "after";
  });
  EXPECT_TRUE(sawBefore) << "no crash fell before the transaction's commit";
  EXPECT_TRUE(sawAfter) << "no crash fell after the transaction's commit";
}

INSTANTIATE_TEST_SUITE_P(Database, FieldKindsCrash,
                         ::testing::Values(Layout{"OneFile", kDscDatBlbInd},
                                           Layout{"FourFilesSwapped", kDsc_Dat_Blb_Ind, true}),
                         [](::testing::TestParamInfo<Layout> const& row) {
                           return std::string(row.param.mName);
                         });

}  // namespace
}  // namespace tqr
