// Finding a table's records by a condition tree: whichever way the records
// are reached (an indexed field's search or every record), the result is the
// records for which the tree is TRUE, checked here against the tree evaluated
// on every record.
#include "zkernel/sql/planner/where_condition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zkernel/sql/predicates/logic/connectives.h"
#include "zkernel/sql/predicates/membership/is_null.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

I_FieldEx& Ex(I_Field& field) {
  return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
}

// The condition resolved once over the table, as its users do.
smart_ptr<I_RowSet> Resolved(I_Table* table, smart_ptr<I_ENode> const& condition) {
  WhereCondition where(smart_ptr<I_Table>(table), condition);
  smart_ptr<I_RowSet> found;
  ResolveWhere(where, found, nullptr);
  return found;
}

std::vector<uint32_t> Members(smart_ptr<I_RowSet> const& set) {
  std::vector<uint32_t> members;
  smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    members.push_back(record);
  return members;
}

// Table "t" of ten records i = 1..10: "n" (indexed) = i % 4 with NULL for 0,
// "m" (not indexed) = i % 3 with NULL for 0, "s" = "v" and i % 2.
class WhereConditionTest : public ::testing::Test {
 protected:
  WhereConditionTest() {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "search.zdb").c_str())));
    mDatabase->put_SegmentSize(4096);
    mDatabase->Create();
    smart_ptr<I_Table> made = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    mTable = smart_ptr<Table>(dynamic_cast<Table*>(made.get()));
    mN = AddField(u"n", kTypeLong, kFieldFlagNullable | kFieldFlagIndexed);
    mM = AddField(u"m", kTypeLong, kFieldFlagNullable);
    mS = AddField(u"s", kTypeVarChar, kFieldFlagNullable);
    for (int32_t i = 1; i <= 10; ++i) {
      SetLong(*mN, i % 4);
      SetLong(*mM, i % 3);
      Ex(*mS).get_ValueForUpdate(kValueAccess_ForAdd)->put_String(("v" + std::to_string(i % 2)).c_str());
      mTable->AddRecord();
    }
    mN->Reindex();
  }
  ~WhereConditionTest() override {
    mN = mM = mS = nullptr;
    mTable = nullptr;
    mDatabase->Close();
  }

  smart_ptr<I_Field> AddField(const char16_t* name, uint32_t type, uint16_t flags) {
    smart_ptr<I_Field> field = CreateFieldFromProperties(String(name), type, flags, nullptr, mTable.get());
    Ex(*field).get_Storage()->Create();
    return field;
  }
  static void SetLong(I_Field& field, int32_t value) {
    I_Value* current = Ex(field).get_ValueForUpdate(kValueAccess_ForAdd);
    if (value == 0)
      current->put_IsNull(true);
    else
      current->put_Long(value);
  }
  static smart_ptr<I_ENode> Ref(I_Field& field) {
    return smart_ptr<I_ENode>(MakeFieldNode(nullptr, &Ex(field), kTriggerReferencing_None).get());
  }
  static smart_ptr<I_ENode> Long(int64_t value) { return smart_ptr<I_ENode>(new ENode_Long(value)); }
  static smart_ptr<I_ENode> Equal(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    return MakeCmpPredicate(std::move(a), std::move(b), kPred_Equal);
  }
  static smart_ptr<I_ENode> And(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    smart_ptr<ArrayOfENodes> operands(new ArrayOfENodes());
    operands->AddItem(std::move(a));
    operands->AddItem(std::move(b));
    return smart_ptr<I_ENode>(new ENode_Pred_And(std::move(operands)));
  }
  // The records for which the tree is TRUE, one by one.
  std::vector<uint32_t> EveryRecord(I_ENode& condition) const {
    std::vector<uint32_t> records;
    for (uint32_t record = 1; record <= 10; ++record)
      if (TruthOf(condition, record) == kTruth_True) records.push_back(record);
    return records;
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<Table> mTable;
  smart_ptr<I_Field> mN;
  smart_ptr<I_Field> mM;
  smart_ptr<I_Field> mS;
};

TEST_F(WhereConditionTest, TheRecordsAreThoseForWhichTheConditionIsTrue) {
  struct Case {
    char const* what;
    smart_ptr<I_ENode> condition;
    std::vector<uint32_t> expected;
  };
  std::vector<Case> const cases = {
      {"indexed n = 1", Equal(Ref(*mN), Long(1)), {1, 5, 9}},
      {"indexed, constant first: 2 = n", Equal(Long(2), Ref(*mN)), {2, 6, 10}},
      {"plain m = 2", Equal(Ref(*mM), Long(2)), {2, 5, 8}},
      {"n = 1 AND m = 2", And(Equal(Ref(*mN), Long(1)), Equal(Ref(*mM), Long(2))), {5}},
      {"m = 1 AND s = 'v0'",
       And(Equal(Ref(*mM), Long(1)), Equal(Ref(*mS), smart_ptr<I_ENode>(new ENode_Str(String(u"v0"))))),
       {4, 10}},
      {"n > 2, no equality", MakeCmpPredicate(Ref(*mN), Long(2), kPred_Greater), {3, 7}},
      {"n IS NOT NULL AND m IS NOT NULL",
       And(MakeIsNullPredicate(Ref(*mN), true), MakeIsNullPredicate(Ref(*mM), true)),
       {1, 2, 5, 7, 10}},
      {"no record: n = 4", Equal(Ref(*mN), Long(4)), {}},
      {"no record: n = 3 AND m = 2", And(Equal(Ref(*mN), Long(3)), Equal(Ref(*mM), Long(2))), {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    smart_ptr<I_RowSet> found = Resolved(mTable.get(), c.condition);
    EXPECT_EQ(Members(found), c.expected);
    EXPECT_EQ(Members(found), EveryRecord(*c.condition)) << "as evaluated record by record";
    EXPECT_EQ(found == nullptr, c.expected.empty()) << "null when nothing matches";
  }
}

// The index holds the records whose n is NULL; the equality with a NULL
// constant is UNKNOWN for every record, so none is found.
TEST_F(WhereConditionTest, AnEqualityWithANullConstantFindsNothingWhateverTheIndexHolds) {
  for (bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed n" : "plain m");
    smart_ptr<I_ENode> constant(new ENode_Long(0));
    constant->SetNull();
    smart_ptr<I_ENode> condition = Equal(Ref(indexed ? *mN : *mM), constant);
    EXPECT_EQ(Resolved(mTable.get(), condition), nullptr);
    smart_ptr<I_ENode> literal = Equal(Ref(indexed ? *mN : *mM), smart_ptr<I_ENode>(new ENode_Null()));
    EXPECT_EQ(Resolved(mTable.get(), literal), nullptr) << "the NULL literal";
  }
}

TEST_F(WhereConditionTest, DeletedRecordsAreNotFound) {
  mTable->DeleteRecord(5);
  mN->Reindex();
  smart_ptr<I_ENode> condition = Equal(Ref(*mN), Long(1));
  EXPECT_EQ(Members(Resolved(mTable.get(), condition)), (std::vector<uint32_t>{1, 9}));
  smart_ptr<I_ENode> plain = Equal(Ref(*mM), Long(2));
  EXPECT_EQ(Members(Resolved(mTable.get(), plain)), (std::vector<uint32_t>{2, 8}));
}

TEST_F(WhereConditionTest, NoTableOrNoConditionFindsNothing) {
  smart_ptr<I_ENode> condition = Equal(Ref(*mN), Long(1));
  EXPECT_EQ(Resolved(nullptr, condition), nullptr);
  EXPECT_EQ(Resolved(mTable.get(), nullptr), nullptr);
}

}  // namespace
}  // namespace tqr
