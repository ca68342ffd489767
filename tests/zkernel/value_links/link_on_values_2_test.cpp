// The temporary link that finds records of two tables by the values of
// several fields, as the SQL layer makes it for a join.
#include "zkernel/value_links/link_on_values_2.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/error_of.h"
#include "value_link_tables.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::ErrorOf;

using test::Part;
using test::ValueLinkTables;

std::vector<uint32_t> Members(smart_ptr<I_RowSet> const& set) {
  std::vector<uint32_t> members;
  if (!set) return members;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
    members.push_back(record);
  return members;
}

class LinkOnValues2 : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t k : {1, 2, 3}) mTables.AddKey(k);
    for (Part p : {Part(1), Part(1), Part(2), Part()}) mTables.AddPtr(p);
  }
  smart_ptr<Link_On_Values_2> Make(std::vector<smart_ptr<I_Field>> keys,
                                   std::vector<smart_ptr<I_Field>> ptrs) {
    return MakeTemporaryLinkOnValues(&mTables.database(), &mTables.keys(), &mTables.ptrs(), std::move(keys),
                                     std::move(ptrs));
  }

  ValueLinkTables mTables;
};

TEST_F(LinkOnValues2, AnOpenLinkFindsByTheCurrentValuesOfARecord) {
  smart_ptr<Link_On_Values_2> link = Make(mTables.KeyFields(2), mTables.PtrFields(2));
  EXPECT_LT(link->get_ID(), 0);
  String expected(u"_LNK_");
  expected += String().setULLong(static_cast<uint64_t>(-link->get_ID()));
  EXPECT_EQ(link->get_LinkName(), expected);
  EXPECT_EQ(link->get_Kind(), kLink_PredicateLink);
  EXPECT_TRUE(link->get_IsTemporary());
  EXPECT_EQ(link->FindLinkedFrom1ToMany(1), nullptr) << "closed";

  link->Open();
  EXPECT_EQ(Members(link->FindLinkedFrom1ToMany(1)), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(mTables.keys().get_RecID(), 1u) << "the key record became current";
  EXPECT_EQ(link->CountLinkedFrom1ToMany(2), 1u);
  EXPECT_EQ(Members(link->FindLinkedFromManyTo1(3)), (std::vector<uint32_t>{2}));
  EXPECT_EQ(link->FindLinkedFromManyTo1(4), nullptr) << "a NULL pointer";
  EXPECT_EQ(link->FindLinkedFrom1ToMany(0), nullptr);
  EXPECT_EQ(Members(link->FindLinked(1, &mTables.keys(), &mTables.ptrs(), kFromParentToChild)),
            (std::vector<uint32_t>{1, 2}));

  // It changes nothing and allows nothing.
  link->DeleteLinkedRecords(1, &mTables.keys(), true, kFromParentToChild);
  EXPECT_EQ(mTables.ptrs().get_RecordCount(), 4u);
  EXPECT_FALSE(link->IsDeletionAllowedFor(&mTables.keys(), 3, kFromParentToChild));
  EXPECT_EQ(link->get_Owner(), nullptr);

  link->Close();
  EXPECT_EQ(link->FindLinkedFrom1ToMany(1), nullptr);
  smart_ptr<Link_On_Values_2> second = Make(mTables.KeyFields(1), mTables.PtrFields(1));
  EXPECT_NE(second->get_LinkName(), link->get_LinkName());
}

TEST_F(LinkOnValues2, OpenRefusesFieldListsThatDoNotPair) {
  EXPECT_EQ(ErrorOf([&] { Make(mTables.KeyFields(2), mTables.PtrFields(1))->Open(); }),
            ERR_LINK_ON_VALUES_N_INCONSISTENT_FIELDS_COUNT);
  EXPECT_EQ(ErrorOf([&] { Make({}, {})->Create(); }), ERR_LINK_ON_VALUES_N_INCONSISTENT_FIELDS_COUNT);
  std::vector<smart_ptr<I_Field>> mixed = {mTables.KeyFields(1)[0], mTables.PtrFields(1)[0]};
  EXPECT_EQ(ErrorOf([&] { Make(mixed, mTables.PtrFields(2))->Open(); }),
            ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES);
}

}  // namespace
}  // namespace tqr
