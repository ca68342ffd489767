// A search for the records of a WHERE stops at a cancel request: the scan of
// every record and the scan of an integer column a stretch at a time both ask
// it on their way, so that a search that finds nothing is not run to its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/planner/where_condition.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/logic/connectives.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/extensions/engine_extensions.h"

namespace tqr::scan_cancel {
namespace {

using CancellationState::LocalRequest;

I_FieldEx& Ex(I_Field& field) {
  return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
}

// Table "t" of more records than one stretch of the column scan: "n" = the
// record's number, "m" = 0, neither indexed.
class ScanCancel : public ::testing::Test {
 protected:
  static constexpr int32_t kRecords = 10000;

  ScanCancel() {
    zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(1));
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "scan.zdb").c_str())));
    mDatabase->Create();
    smart_ptr<I_Table> made = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    mTable = smart_ptr<Table>(dynamic_cast<Table*>(made.get()));
    mN = AddField(u"n");
    mM = AddField(u"m");
    for (int32_t i = 1; i <= kRecords; ++i) {
      Ex(*mN).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(i);
      Ex(*mM).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(0);
      mTable->AddRecord();
    }
  }
  ~ScanCancel() override {
    mN = mM = nullptr;
    mTable = nullptr;
    mDatabase->Close();
    zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
  }

  smart_ptr<I_Field> AddField(char16_t const* name) {
    smart_ptr<I_Field> field =
        CreateFieldFromProperties(String(name), kTypeLong, kFieldFlagNullable, nullptr, mTable.get());
    Ex(*field).get_Storage()->Create();
    return field;
  }
  static smart_ptr<I_ENode> Ref(I_Field& field) {
    return smart_ptr<I_ENode>(MakeFieldNode(nullptr, &Ex(field), kTriggerReferencing_None).get());
  }
  static smart_ptr<I_ENode> Long(int64_t value) { return smart_ptr<I_ENode>(new ENode_Long(value)); }

  // The error code of the search for the condition's records while a
  // cancel is requested, 0 when it ran to its end.
  uint32_t SearchWhileCancelled(smart_ptr<I_ENode> const& condition) {
    LocalRequest request;
    StCancellationScope scope(request);
    CancellationScopeNode node(scope);
    EXPECT_TRUE(request.RequestCancel());
    StCancellableSearch search(true);
    try {
      WhereCondition where(smart_ptr<I_Table>(mTable.get()), condition);
      smart_ptr<I_RowSet> found;
      ResolveWhere(where, found, nullptr);
    } catch (xInterruptError const& error) {
      return error.get_ErrorCode();
    }
    return 0;
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<Table> mTable;
  smart_ptr<I_Field> mN;
  smart_ptr<I_Field> mM;
};

TEST_F(ScanCancel, ASearchThatFindsNothingStopsAtACancelRequest) {
  struct Case {
    char const* what;
    smart_ptr<I_ENode> condition;
  };
  Case const cases[] = {
      {"n < 0", MakeCmpPredicate(Ref(*mN), Long(0), kPred_Less)},
      {"0 > n, the column scanned a stretch at a time", MakeCmpPredicate(Long(0), Ref(*mN), kPred_Greater)},
      {"n < m, a comparison asked of every record", MakeCmpPredicate(Ref(*mN), Ref(*mM), kPred_Less)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SearchWhileCancelled(c.condition), uint32_t{ERR_INTERRUPT_QUERY});
  }
}

}  // namespace
}  // namespace tqr::scan_cancel
