// Name maps of a database's schema objects, and the database's refusal to
// stop telling case apart while two names differ only in case.
#include "zkernel/catalog/database/name_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database_stand_ins.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/database/database.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::Named;
using test::Utf8;

int gFirst, gSecond, gThird;

I_Unknown const* Object(int& marker) {
  return reinterpret_cast<I_Unknown const*>(&marker);
}

TEST(NameMap, CaseInsensitiveNamesCompareByTheirCaseFolding) {
  struct Case {
    char const* label;
    char16_t const* stored;
    char16_t const* asked;
    bool found;
  };
  std::vector<Case> const cases = {
      {"ASCII letters", u"Orders", u"oRDERS", true},
      {"sharp s against double s", u"stra\u00dfe", u"STRASSE", true},
      {"final and plain sigma", u"\u03c3\u03bf\u03c6\u03bf\u03c2", u"\u03a3\u039f\u03a6\u039f\u03a3", true},
      // Default folding keeps the dotless i apart from i, as the
      // case-insensitive comparison does.
      {"dotless i", u"\u0131d", u"id", false},
      {"other name", u"Orders", u"Order", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    NameMap names;
    names.Add(String(c.stored), Object(gFirst));
    EXPECT_EQ(names.Find(String(c.asked)) != nullptr, c.found);
    EXPECT_EQ(names.Find(String(c.asked)) != nullptr,
              StringCompare(String(c.stored), String(c.asked), false) == 0);
  }
}

TEST(NameMap, ANamelessObjectIsNeverEntered) {
  NameMap names;
  names.Add(String(), Object(gFirst));
  names.Add(String(u""), Object(gSecond));
  EXPECT_EQ(names.size(), 0u);
  EXPECT_EQ(names.Find(String()), nullptr);
  EXPECT_TRUE(names.FindCollision(false).isEmpty()) << "two empty names do not meet";
}

TEST(NameMap, FindCollisionNamesTheLaterOfTwoNamesThatWouldMeet) {
  NameMap names(true);
  names.Add(String(u"a"), Object(gFirst));
  names.Add(String(u"B"), Object(gSecond));
  names.Add(String(u"A"), Object(gThird));
  EXPECT_EQ(Utf8(names.FindCollision(false)), "A");
  EXPECT_TRUE(names.FindCollision(true).isEmpty());
  // Asking changes nothing: both names are still found as they are.
  EXPECT_EQ(names.Find(String(u"a")), Object(gFirst));
  EXPECT_EQ(names.Find(String(u"A")), Object(gThird));
  ASSERT_TRUE(names.Remove(String(u"A")));
  EXPECT_TRUE(names.FindCollision(false).isEmpty());
}

TEST(NameMap, ChangingTheCaseRuleRekeysEveryName) {
  NameMap names(true);
  names.Add(String(u"Orders"), Object(gFirst));
  EXPECT_EQ(names.Find(String(u"orders")), nullptr);
  names.put_CaseSensitive(false);
  EXPECT_EQ(names.Find(String(u"orders")), Object(gFirst));
  names.put_CaseSensitive(true);
  EXPECT_EQ(names.Find(String(u"orders")), nullptr);
  EXPECT_EQ(names.Find(String(u"Orders")), Object(gFirst));
}

// A database whose names were told apart by case.
class CaseRule : public ::testing::Test {
 protected:
  CaseRule() : database(new Database(kStorage_RAM, false)) { database->put_IdentsCaseSensitive(true); }
  smart_ptr<Database> database;
};

TEST_F(CaseRule, NamesThatWouldMeetKeepTheRuleAndEveryName) {
  struct Case {
    char const* label;
    std::function<void(Database&)> add;
    uint32_t code;
  };
  std::vector<Case> const cases = {
      {"tables",
       [](Database& d) {
         d.AddTable(smart_ptr<I_Table>(new test::NamedTable(u"A", 1)), false);
         d.AddTable(smart_ptr<I_Table>(new test::NamedTable(u"a", 2)), false);
       },
       ERR_TABLE_NAME_NOT_UNIQUE},
      {"views",
       [](Database& d) {
         d.AddView(smart_ptr<I_View>(new Named<I_View>(u"V", 1)));
         d.AddView(smart_ptr<I_View>(new Named<I_View>(u"v", 2)));
       },
       ERR_VIEW_NAME_NOT_UNIQUE},
      {"links",
       [](Database& d) {
         d.AddLink(smart_ptr<I_Link>(new test::NamedLink(u"L", 1)));
         d.AddLink(smart_ptr<I_Link>(new test::NamedLink(u"l", 2)));
       },
       ERR_LINK_NAME_NOT_UNIQUE},
      {"triggers",
       [](Database& d) {
         d.AddTrigger(smart_ptr<I_Trigger>(new test::NamedTrigger(u"T", 1)));
         d.AddTrigger(smart_ptr<I_Trigger>(new test::NamedTrigger(u"t", 2)));
       },
       ERR_TRIGGER_NAME_NOT_UNIQUE},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    smart_ptr<Database> fresh(new Database(kStorage_RAM, false));
    fresh->put_IdentsCaseSensitive(true);
    c.add(*fresh);
    uint32_t code = 0;
    try {
      fresh->put_IdentsCaseSensitive(false);
    } catch (xException const& error) {
      code = error.get_ErrorCode();
    }
    EXPECT_EQ(code, c.code);
    EXPECT_TRUE(fresh->get_IdentsCaseSensitive());
  }
}

TEST_F(CaseRule, TablesAandaRefuseTheSwitchAndBothStayFound) {
  smart_ptr<I_Table> upper(new test::NamedTable(u"A", 1));
  smart_ptr<I_Table> lower(new test::NamedTable(u"a", 2));
  database->AddTable(upper, false);
  database->AddTable(lower, false);
  uint32_t code = 0;
  std::string named;
  try {
    database->put_IdentsCaseSensitive(false);
  } catch (xTableError const& error) {
    code = error.get_ErrorCode();
    named = Utf8(error.get_Param(1));
  }
  EXPECT_EQ(code, uint32_t{ERR_TABLE_NAME_NOT_UNIQUE});
  EXPECT_EQ(named, "a");
  EXPECT_TRUE(database->get_IdentsCaseSensitive());
  EXPECT_EQ(database->FindTable(String(u"A")), upper.get());
  EXPECT_EQ(database->FindTable(String(u"a")), lower.get());

  // Once one of them is gone the switch goes through, and case stops counting.
  database->RemoveTable(lower.get());
  database->put_IdentsCaseSensitive(false);
  EXPECT_FALSE(database->get_IdentsCaseSensitive());
  EXPECT_EQ(database->FindTable(String(u"a")), upper.get());
}

TEST_F(CaseRule, BecomingCaseSensitiveNeverChecks) {
  smart_ptr<Database> fresh(new Database(kStorage_RAM, false));
  fresh->AddTable(smart_ptr<I_Table>(new test::NamedTable(u"Orders", 1)), false);
  fresh->put_IdentsCaseSensitive(true);
  EXPECT_TRUE(fresh->get_IdentsCaseSensitive());
  EXPECT_NE(fresh->FindTable(String(u"Orders")), nullptr);
  EXPECT_EQ(fresh->FindTable(String(u"orders")), nullptr);
}

}  // namespace
}  // namespace tqr
