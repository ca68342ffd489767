// Which algorithm a pair join takes by the sizes: one seek per record of the
// driving side against one walk over the link's index.

#include <gtest/gtest.h>

#include <string>

#include "support/linked_tables.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/sql/joins/pair_joiner.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr::test {
namespace {

class AlgorithmChoice : public SqlSessionTest {
 protected:
  // "INSERT INTO <table> VALUES (f(1)), ..., (f(count))".
  template <class Value>
  void Fill(char const* table, uint32_t count, Value value) const {
    std::string text = std::string("INSERT INTO ") + table + " VALUES ";
    for (uint32_t i = 1; i <= count; ++i) text += (i > 1 ? ", (" : "(") + value(i) + ")";
    mSql->SqlExecute(String(text.c_str()));
  }
  I_TableEx& Table(char16_t const* name) const {
    return *dynamic_cast<I_TableEx*>(Kernel().FindTable(String(name)));
  }
  // The first `count` records of the table.
  static smart_ptr<I_RowSet> First(I_TableEx& table, uint32_t count) {
    smart_ptr<I_RowSet> rows = MakeNewRowSet(smart_ptr<I_Set>(new BitSet(table.get_PhysicalRecordCount())));
    for (uint32_t r = 1; r <= count; ++r) rows->Append(r);
    return rows;
  }
  int32_t Choice(I_TableEx& left, uint32_t leftCount, I_TableEx& right, smart_ptr<I_Link> link) const {
    JoinPair pair(JoinOperand(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(&left))),
                              First(left, leftCount)),
                  JoinOperand(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(&right))),
                              right.SelectAllRecords()),
                  std::move(link), kJoin_Inner, kFromParentToChild);
    return PairJoiner(pair).ChooseAlgorithm();
  }
};

TEST_F(AlgorithmChoice, ALinkOnValuesMergesOnceTheDrivingRecordsFillItsIndex) {
  mSql->SqlExecute(String(u"CREATE TABLE k (id LONG UNIQUE INDEXED)"));
  mSql->SqlExecute(String(u"CREATE TABLE r (kid LONG INDEXED)"));
  Fill("k", 1000, [](uint32_t i) { return std::to_string(i); });
  Fill("r", 1200, [](uint32_t i) { return std::to_string(1 + i % 1000); });
  auto field = [&](char16_t const* table, char16_t const* name) {
    return dynamic_cast<I_FieldEx*>(Table(table).get_FieldByName(String(name)).get());
  };
  smart_ptr<I_Link> link = CreateKeyLink(Kernel(), field(u"k", u"id"), field(u"r", u"kid"));
  EXPECT_EQ(Choice(Table(u"k"), 999, Table(u"r"), link), 1);
  EXPECT_EQ(Choice(Table(u"k"), 1000, Table(u"r"), link), 2);
}

TEST_F(AlgorithmChoice, APointerFieldMergesWhenSeeksCostMoreThanAWalk) {
  mSql->SqlExecute(String(u"CREATE TABLE k (id LONG)"));
  mSql->SqlExecute(String(u"CREATE TABLE r (n LONG)"));
  Fill("k", 100, [](uint32_t i) { return std::to_string(i); });
  smart_ptr<I_PropertyContainer> target(new PropertyContainer());
  target->Add(
      smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(static_cast<I_Table*>(&Table(u"k"))))));
  target->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"toK"))));
  smart_ptr<I_Field> pointer =
      Table(u"r").CreateField(String(u"p"), kTypeObjectPtr, kFieldFlagNullable | kFieldFlagIndexed, target);
  Fill("r", 1024, [](uint32_t i) { return std::to_string(i) + ", " + std::to_string(1 + i % 100); });
  smart_ptr<I_Link> link(static_cast<I_Link*>(pointer->QueryInterface(kIID_Link)));
  // 1024 keys: a seek costs 11, a walk 1024 / 11 = 93 seeks.
  EXPECT_EQ(Choice(Table(u"k"), 93, Table(u"r"), link), 1);
  EXPECT_EQ(Choice(Table(u"k"), 94, Table(u"r"), link), 2);
}

}  // namespace
}  // namespace tqr::test
