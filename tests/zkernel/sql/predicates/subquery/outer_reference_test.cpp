// An outer reference answers the outer column's value for the outer record
// it was pointed at, whatever record the subquery's own reads name; in a
// join, for the record the join row holds of the column's table, NULL where
// the row holds none.
#include "zkernel/sql/predicates/subquery/outer_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/zkernel/sql/predicates/membership/membership_table.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/fields/field_node.h"

namespace tqr::zsql {
namespace {

using OuterReferences = test::MembershipTable;

TEST_F(OuterReferences, ReadTheOuterRecordWhateverRecordTheReadNames) {
  smart_ptr<ENode_OuterReference> reference(new ENode_OuterReference(Ref(mN)));
  EXPECT_EQ(reference->get_ResultType(), I_ENode::kResult_INT);
  EXPECT_EQ(reference->get_Stability(), kStability_PerEvaluation);
  for (uint32_t outer : {mRecords[1], mRecords[4], mRecords[0]}) {
    SCOPED_TRACE("outer record " + std::to_string(outer));
    reference->put_OuterRecord(outer);
    int64_t const expected = outer == mRecords[0] ? 10 : 10 - static_cast<int64_t>(outer - mRecords[1]);
    for (uint32_t inner : {mRecords[2], mRecords[7], 0u}) {
      EXPECT_EQ(reference->get_LLong(inner), expected) << "inner record " << inner;
      EXPECT_FALSE(reference->get_IsNull());
    }
  }
  reference->put_OuterRecord(mRecords[0]);
  smart_ptr<ENode_OuterReference> text(new ENode_OuterReference(Ref(mS)));
  text->put_OuterRecord(mRecords[0]);
  EXPECT_EQ(text->get_String(mRecords[3], -1), String());
  EXPECT_TRUE(text->get_IsNull()) << "the outer NULL, not the inner record's text";
}

TEST_F(OuterReferences, InAJoinReadTheRecordTheRowHoldsOfTheirTable) {
  smart_ptr<ENode_Field> field = AsFieldNode(Ref(mF).get());
  ASSERT_TRUE(field);
  field->put_JoinPosition(2);
  smart_ptr<ENode_OuterReference> reference(new ENode_OuterReference(smart_ptr<I_ENode>(field.get())));
  std::vector<uint32_t> row{mRecords[5], mRecords[3]};
  reference->put_OuterRecord(7);
  reference->put_OuterJoinRow(row);
  EXPECT_EQ(reference->get_LLong(0), 2);
  EXPECT_FALSE(reference->get_IsNull());
  row[1] = 0;
  reference->put_OuterJoinRow(row);
  EXPECT_EQ(reference->get_LLong(0), 0);
  EXPECT_TRUE(reference->get_IsNull()) << "a row without a record of the table";
  reference->put_OuterRecord(mRecords[6]);
  EXPECT_EQ(reference->get_LLong(0), 5) << "a record named again reads it";
}

}  // namespace
}  // namespace tqr::zsql
