// ptr->* and ptr->** in a select list: one column for each field of the table
// the pointer reaches, read through the pointer, named as an expression is. A pointer field is made
// through the kernel's table interface: SQL does not define one yet.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr::test {
namespace {

class PointerStar : public SqlSessionTest {
 protected:
  void SetUp() override {
    smart_ptr<I_Table> person = Kernel().CreateTable(String(u"person"), kTblPermanent, kStorage_Default, 0);
    person->CreateField(String(u"name"), kTypeString, kFieldFlagNullable, nullptr);
    person->CreateField(String(u"age"), kTypeLong, kFieldFlagNullable, nullptr);
    smart_ptr<I_Table> phone = Kernel().CreateTable(String(u"phone"), kTblPermanent, kStorage_Default, 0);
    phone->CreateField(String(u"num"), kTypeLong, kFieldFlagNullable, nullptr);
    smart_ptr<I_PropertyContainer> target(new PropertyContainer());
    target->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(person.get()))));
    target->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"holder"))));
    phone->CreateField(String(u"holder"), kTypeObjectPtr, kFieldFlagNullable, target);
    ASSERT_EQ(mSql->SqlExecute(String(u"INSERT INTO person VALUES ('ann', 30), ('bob', 40)")), 2u);
    ASSERT_EQ(mSql->SqlExecute(String(u"INSERT INTO phone VALUES (11, 2), (12, 1), (13, NULL)")), 3u);
  }

  // Every row as "column=value" texts, NULL as "NULL".
  std::vector<std::string> Rows(char16_t const* query) const {
    std::vector<std::string> rows;
    smart_ptr<zsql::I_Cursor> cursor =
        mSql->SqlSelect(String(query), zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord()) {
      std::string row;
      for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i) {
        smart_ptr<I_Field> field = cursor->get_Field(i);
        row += std::string(i > 1 ? " " : "") + field->get_Name().getBufferUtf8() + "=" +
               (field->get_IsNull() ? std::string("NULL")
                                    : std::string(field->get_Value()->get_String().getBufferUtf8()));
      }
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(PointerStar, APointerStarShowsEveryFieldOfTheTableItReaches) {
  EXPECT_EQ(Rows(u"SELECT num, holder->* FROM phone ORDER BY num"),
            (std::vector<std::string>{"num=11 No_name2=bob No_name3=40", "num=12 No_name2=ann No_name3=30",
                                      "num=13 No_name2=NULL No_name3=NULL"}));
}

TEST_F(PointerStar, TheExpandedColumnsKeepTheirPlaceAmongTheOthers) {
  EXPECT_EQ(Rows(u"SELECT holder->*, num + 1 FROM phone WHERE num = 12"),
            (std::vector<std::string>{"No_name1=ann No_name2=30 No_name3=13"}));
}

TEST_F(PointerStar, ADoubleStarShowsTheRecordIdFirst) {
  std::vector<std::string> rows = Rows(u"SELECT holder->** FROM phone WHERE num = 11");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].substr(0, 12), "No_name1=2 N") << rows[0];
  EXPECT_NE(rows[0].find("No_name3=bob No_name4=40"), std::string::npos) << rows[0];
}

TEST_F(PointerStar, APathThatReachesNoTableIsRefused) {
  EXPECT_EQ(ErrorOf([&] { Rows(u"SELECT num->* FROM phone"); }), static_cast<uint32_t>(ERR_LINK_NOT_FOUND));
  EXPECT_EQ(ErrorOf([&] { Rows(u"SELECT nosuch->* FROM phone"); }),
            static_cast<uint32_t>(ERR_DB_IDENTIFIER_NOT_FOUND));
}

}  // namespace
}  // namespace tqr::test
