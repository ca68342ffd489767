// A record change whose compound index fails on a write: whichever write of
// the change fails (a forward step of the keys or one taken back), the
// change reports the file's error, and the index then either holds every
// record's key as it stands or is marked invalid, refuses its searches and
// is made whole again by a rebuild.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/made_field.h"
#include "support/record_change.h"
#include "zkernel/access/indexes/index_compound.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {
namespace {

using test::ErrorOf;

class StoredTable final : public Table {
 public:
  StoredTable() : Table(nullptr, String(u"T"), 7, kTableStorage_Separate) {}
};

// Table T with the Long fields a, b and c and the compound index ca over
// (c, a) on a disk whose writes can be made to fail.
struct Fixture {
  smart_ptr<Schema_InMemory> schema{new Schema_InMemory()};
  smart_ptr<StoredTable> table{new StoredTable()};
  std::vector<smart_ptr<Field_Imp>> fields;
  test::CrashDisk disk;
  smart_ptr<Index_Imp> ca;

  Fixture() {
    schema->CreateSystemTables();
    table->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
    for (char16_t const* name : {u"a", u"b", u"c"})
      fields.push_back(test::MadeField(*table, name, kTypeLong, kFieldFlagNullable));
    table->get_TableStorage()->Create();
    ca = CreateCompoundIndex({fields[2].get(), fields[0].get()},
                             smart_ptr<I_File>(new test::CrashFile(disk, "ca")), String(u"ca"), false, 0);
    ca->Create();
    table->AddCompoundIndex(smart_ptr<I_Index>(ca.get()));
  }
  ~Fixture() {
    disk.PlanFailureAt(0);
    table->DropCompoundIndexes();
  }

  void Add(int32_t a, int32_t c) {
    fields[0]->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(a);
    fields[1]->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(a);
    fields[2]->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(c);
    table->AddRecord();
  }
  // a and c of the record change, as a record change that puts the old
  // values back when its keys fail.
  void Update(uint32_t recID, int32_t a, int32_t c) {
    table->put_RecID(recID);
    fields[0]->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(a);
    fields[2]->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(c);
    test::WriteChangedRecord(*table, fields, recID);
  }
  // The records ca holds for (c, a).
  std::vector<uint32_t> Keys(int32_t c, int32_t a) {
    smart_ptr<I_Value> key = ca->get_Value()->Clone(false);
    auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(kIID_I_ValueCompound));
    compound->get_SubValue(1)->put_Long(c);
    compound->get_SubValue(2)->put_Long(a);
    std::vector<uint32_t> members;
    if (smart_ptr<BitSet> set = ca->FindValue(*key, table->get_PhysicalRecordCount()))
      for (uint32_t n = 1; n <= set->get_Count(); ++n) members.push_back(set->FindNth_1_Bit(n));
    return members;
  }
};

TEST(TableIndexWriteFailureTest, AKeyChangeThatFailsOnAWriteLeavesTheIndexWholeOrMarkedInvalid) {
  Fixture t;
  // The record's old key lies on the first page of ca, its new one on a
  // full page in the middle, which splits.
  constexpr int32_t kRecords = 2000;
  for (int32_t i = 1; i <= kRecords; ++i) t.Add(i, 1000 + i);
  uint32_t const r1 = 1;
  ASSERT_GT(t.ca->get_LogicalPageCount(), 3u);
  t.ca->Flush();

  uint32_t marked = 0;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails");
    bool updated = false;
    t.disk.PlanFailureAt(k);
    uint32_t const code = ErrorOf([&] {
      t.Update(r1, 0, 1500);
      updated = true;
      t.ca->Flush();
    });
    t.disk.PlanFailureAt(0);
    if (code != 0) {
      EXPECT_EQ(code, ERR_OS_FILE) << "the file's own error";
    }
    if (!t.ca->get_IsValid()) {
      ++marked;
      EXPECT_EQ(ErrorOf([&] { t.Keys(1001, 1); }), ERR_INDEX_BUILD) << "an invalid index is not searched";
      t.table->ReindexCompoundIndex(t.ca.get());
      ASSERT_TRUE(t.ca->get_IsValid());
    }
    // The index holds r1 under the values it has: the new ones once the
    // change returned, else the old ones, which the failed change put back.
    std::vector<uint32_t> const r1Only{r1};
    EXPECT_EQ(t.Keys(1001, 1), updated ? std::vector<uint32_t>{} : r1Only);
    EXPECT_EQ(t.Keys(1500, 0), updated ? r1Only : std::vector<uint32_t>{});
    EXPECT_EQ(t.ca->get_KeyCount(), static_cast<uint32_t>(kRecords));
    EXPECT_TRUE(t.ca->Diagnose(nullptr, kVerbose_None));
    if (code == 0) break;
    if (updated) t.Update(r1, 1, 1001);
    t.ca->Flush();
  }
  EXPECT_GT(marked, 0u) << "no failure struck within the keys' change";
}

}  // namespace
}  // namespace tqr
