// MIN, MAX and COUNT(DISTINCT) over a whole table answer from the field's
// index only while the index tells the truth about the records: an index
// that lost a record's key, or one marked invalid (a build that broke off)
// whose keys no longer match the records, leaves the answer to the records.
// SQL cannot damage an index; these cases change its keys directly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {
namespace index_answers_test {
namespace {

struct Damage {
  char const* mName;
  void (*mApply)(Index_Imp& index);
};

// A Long key.
smart_ptr<I_Value> LongKey(int32_t value) {
  smart_ptr<I_Value> key(internal::CreateValue(kTypeLong, internal::kValueNullable, nullptr));
  key->put_Long(value);
  return key;
}

class IndexAnswers : public SqlSessionTest, public ::testing::WithParamInterface<Damage> {
 protected:
  IndexAnswers() {
    mSql->SqlExecute(String(u"CREATE TABLE t (n LONG INDEXED)"));
    mSql->SqlExecute(String(u"INSERT INTO t VALUES (5), (1), (NULL), (9), (5), (3)"));
  }

  Index_Imp* IndexOfN() const {
    smart_ptr<I_Table> table = Kernel().get_Table(String(u"t"));
    smart_ptr<I_Field> field = table ? table->get_Field(1) : nullptr;
    auto* kernel = field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
    smart_ptr<I_FldStorage> storage = kernel ? kernel->get_Storage() : nullptr;
    return storage ? dynamic_cast<Index_Imp*>(storage->get_Index(false)) : nullptr;
  }

  // The one row of the query as texts, NULL as "NULL".
  std::vector<std::string> Row(char16_t const* query) const {
    smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(String(query));
    std::vector<std::string> row;
    if (!cursor || !cursor->FirstRecord()) return row;
    for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i) {
      smart_ptr<I_Value> value = cursor->get_Field(i)->get_Value();
      row.emplace_back(value->get_IsNull() ? "NULL" : value->get_String().getBufferUtf8());
    }
    return row;
  }
};

TEST_P(IndexAnswers, GiveWayToTheRecords) {
  ASSERT_EQ(Row(u"SELECT MIN(n), MAX(n), COUNT(DISTINCT n) FROM t"),
            (std::vector<std::string>{"1", "9", "4"}));
  Index_Imp* index = IndexOfN();
  ASSERT_NE(index, nullptr);
  GetParam().mApply(*index);
  EXPECT_EQ(Row(u"SELECT MIN(n), MAX(n), COUNT(DISTINCT n) FROM t"),
            (std::vector<std::string>{"1", "9", "4"}));
  // Beside an aggregate that needs the records too.
  EXPECT_EQ(Row(u"SELECT MIN(n), MAX(n), COUNT(DISTINCT n), SUM(n) FROM t"),
            (std::vector<std::string>{"1", "9", "4", "23"}));
}

INSTANTIATE_TEST_SUITE_P(Damages, IndexAnswers,
                         ::testing::Values(
                             // Record 2 (1, the least) and record 4 (9, the greatest) lose their keys.
                             Damage{"KeysLost",
                                    [](Index_Imp& index) {
                                      index.RemoveKey(*LongKey(1), 2);
                                      index.RemoveKey(*LongKey(9), 4);
                                    }},
                             // The keys of those records stand for other values, and the build
                             // that would put them right broke off.
                             Damage{"Invalid",
                                    [](Index_Imp& index) {
                                      index.RemoveKey(*LongKey(1), 2);
                                      index.InsertKey(*LongKey(7), 2);
                                      index.RemoveKey(*LongKey(9), 4);
                                      index.InsertKey(*LongKey(-4), 4);
                                      index.put_IsValid(false);
                                    }}),
                         [](::testing::TestParamInfo<Damage> const& each) {
                           return std::string(each.param.mName);
                         });

}  // namespace
}  // namespace index_answers_test
}  // namespace tqr::test
