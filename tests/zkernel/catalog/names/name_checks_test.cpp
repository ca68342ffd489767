#include "zkernel/catalog/names/name_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "named_objects.h"
#include "support/kernel_environment.h"
#include "support/warnings_collector.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/startup/kernel_globals.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::Named;
using test::Utf8;

struct Thrown {
  uint32_t code = 0;
  std::string firstParam;
};

Thrown CodeOf(std::function<void()> const& action) {
  try {
    action();
  } catch (xException const& error) {
    return {error.get_ErrorCode(), Utf8(error.get_Param(1))};
  }
  return {};
}

// A database with one object of each kind, every name ending in its kind.
class NameChecks : public ::testing::Test {
 protected:
  NameChecks() : database(new Database(kStorage_RAM, false)) {
    database->AddTable(smart_ptr<I_Table>(new test::NamedTable(u"OrdersTable", 1)), false);
    database->AddLink(smart_ptr<I_Link>(new test::NamedLink(u"OrdersLink", 1)));
    database->AddView(smart_ptr<I_View>(new Named<I_View>(u"OrdersView", 1)));
    database->AddTrigger(smart_ptr<I_Trigger>(new test::NamedTrigger(u"OrdersTrigger", 1)));
    database->AddType(smart_ptr<I_Type>(new test::NamedType(u"OrdersType", 1)));
    database->AddSequence(smart_ptr<Sequence>(new Named<Sequence>(u"OrdersSequence", 1)));
    database->AddProcedure(smart_ptr<I_StoredProcedure>(new Named<I_StoredProcedure>(u"OrdersProcedure", 1)));
    database->AddUDF_Aggr(smart_ptr<I_UDF_Aggr>(new Named<I_UDF_Aggr>(u"OrdersAggregate", 1)));
    database->AddIndex(test::NamedIndex(u"OrdersIndex"));
  }
  smart_ptr<Database> database;
};

struct CheckCase {
  char const* label;
  std::function<void(I_DatabaseEx&, String const&)> check;
  char16_t const* taken;
  char16_t const* free;
  uint32_t code;
};

TEST_F(NameChecks, EachKindRefusesATakenNameOfItsNamespaceAndNamesIt) {
  std::vector<CheckCase> const cases = {
      {"table named like a table", CheckTableNameIsUnique, u"orderstable", u"OrdersView",
       ERR_TABLE_NAME_NOT_UNIQUE},
      {"table named like a link", CheckTableNameIsUnique, u"OrdersLink", u"OrdersType",
       ERR_TABLE_NAME_NOT_UNIQUE},
      {"link named like a table", CheckLinkNameIsUnique, u"OrdersTable", u"OrdersIndex",
       ERR_LINK_NAME_NOT_UNIQUE},
      {"link named like a link", CheckLinkNameIsUnique, u"ORDERSLINK", u"OrdersView",
       ERR_LINK_NAME_NOT_UNIQUE},
      {"constraint named like an index", CheckConstraintNameIsUnique, u"ordersindex", u"OrdersTable",
       ERR_CONSTRAINT_NAME_NOT_UNIQUE},
      {"view", CheckViewNameIsUnique, u"OrdersView", u"OrdersTable", ERR_VIEW_NAME_NOT_UNIQUE},
      {"trigger", CheckTriggerNameIsUnique, u"orderstrigger", u"OrdersTable", ERR_TRIGGER_NAME_NOT_UNIQUE},
      {"type", CheckTypeNameIsUnique, u"OrdersType", u"OrdersTable", ERR_TYPE_NAME_NOT_UNIQUE},
      {"sequence", CheckSequenceNameIsUnique, u"ORDERSSEQUENCE", u"OrdersTable",
       ERR_SEQUENCE_NAME_NOT_UNIQUE},
      {"procedure named like a procedure",
       [](I_DatabaseEx& d, String const& n) { CheckStoredProcedureNameIsUnique(&d, n); }, u"OrdersProcedure",
       u"OrdersTable", ERR_SP_NAME_NOT_UNIQUE},
      {"procedure named like an aggregate",
       [](I_DatabaseEx& d, String const& n) { CheckStoredProcedureNameIsUnique(&d, n); }, u"ordersaggregate",
       u"OrdersView", ERR_SP_NAME_NOT_UNIQUE},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    Thrown const refused = CodeOf([&] { c.check(*database, String(c.taken)); });
    EXPECT_EQ(refused.code, c.code);
    EXPECT_EQ(refused.firstParam, Utf8(String(c.taken)));
    EXPECT_EQ(CodeOf([&] { c.check(*database, String(c.free)); }).code, 0u);
  }
}

TEST_F(NameChecks, IndexNamesIgnoreCaseEvenWhereOtherNamesDoNot) {
  database->put_IdentsCaseSensitive(true);
  EXPECT_EQ(CodeOf([&] { CheckConstraintNameIsUnique(*database, String(u"ORDERSINDEX")); }).code,
            uint32_t{ERR_CONSTRAINT_NAME_NOT_UNIQUE});
  EXPECT_EQ(Utf8(MakeUniqueIndexName(*database, 1)), "Index_1");
  database->AddIndex(test::NamedIndex(u"INDEX_1"));
  EXPECT_EQ(Utf8(MakeUniqueIndexName(*database, 1)), "Index_11");
  // Tables do tell case apart now.
  EXPECT_EQ(CodeOf([&] { CheckTableNameIsUnique(*database, String(u"orderstable")); }).code, 0u);
}

TEST_F(NameChecks, LookUpsLogNothingAndTheModeComesBackAfterARefusal) {
  test::WarningsCollector warnings;
  gWarningsMode.Set(1);
  CheckLinkNameIsUnique(*database, String(u"Fresh"));
  CheckSequenceNameIsUnique(*database, String(u"Fresh"));
  EXPECT_EQ(MakeUniqueIndexName(*database, 2).length(), 7);
  EXPECT_EQ(CodeOf([&] { CheckTypeNameIsUnique(*database, String(u"OrdersType")); }).code,
            uint32_t{ERR_TYPE_NAME_NOT_UNIQUE});
  EXPECT_EQ(gWarningsMode.Get(), 1);
  gWarningsMode.Set(0);
  EXPECT_TRUE(warnings.Entries().empty()) << warnings.Entries().front();
}

TEST_F(NameChecks, ATableAndAViewOfOneNameWarnOnlyWhileWarningsAreOn) {
  struct Case {
    char const* label;
    std::function<void()> check;
    uint16_t mode;
    char const* warning;  // empty: nothing logged
  };
  std::vector<Case> const cases = {
      {"view over a table", [&] { CheckViewNameIsUnique(*database, String(u"OrdersTable")); }, 1,
       "View name is unique but it hides the table with name "},
      {"table under a view", [&] { CheckTableNameIsUnique(*database, String(u"ordersview")); }, 1,
       "Table name is unique but it will be hiden by the view with name "},
      {"view over a table, warnings off", [&] { CheckViewNameIsUnique(*database, String(u"OrdersTable")); },
       0, ""},
      {"table alone", [&] { CheckTableNameIsUnique(*database, String(u"Alone")); }, 1, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> entries;
    {
      test::WarningsCollector warnings;
      gWarningsMode.Set(c.mode);
      c.check();
      gWarningsMode.Set(0);
      entries = warnings.Entries();
    }
    if (*c.warning == 0) {
      EXPECT_TRUE(entries.empty());
    } else {
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_NE(entries[0].find(c.warning), std::string::npos) << entries[0];
    }
  }
}

// The function catalogs are the process's; a test adds its names and takes
// them away again.
class RoutineNames : public NameChecks {
 protected:
  void SetUp() override {
    mAddedFunction = gFuncMap.emplace(String(u"upper"), MakeFuncDesc{}).second;
    mAddedAggregate = gAggrFuncMap.emplace(String(u"sum"), MakeFuncDesc{}).second;
  }
  void TearDown() override {
    if (mAddedFunction) gFuncMap.erase(String(u"upper"));
    if (mAddedAggregate) gAggrFuncMap.erase(String(u"sum"));
  }
  bool mAddedFunction = false;
  bool mAddedAggregate = false;
};

TEST_F(RoutineNames, FunctionAndAggregateNamesAreTakenInAnyCase) {
  for (char16_t const* name : {u"SUM", u"sum", u"Upper", u"uPPER"}) {
    SCOPED_TRACE(Utf8(String(name)));
    EXPECT_FALSE(IsRoutineNameFree(database.get(), String(name)));
    EXPECT_EQ(CodeOf([&] { CheckStoredProcedureNameIsUnique(database.get(), String(name)); }).code,
              uint32_t{ERR_SP_NAME_NOT_UNIQUE});
  }
  EXPECT_TRUE(IsRoutineNameFree(database.get(), String(u"Summary")));
  // Without a database no name is free, not even an unused one.
  EXPECT_FALSE(IsRoutineNameFree(nullptr, String(u"Summary")));
}

TEST_F(NameChecks, DefaultNamesRepeatTheNumberUntilFree) {
  database->AddTable(smart_ptr<I_Table>(new test::NamedTable(u"Link_4", 2)), false);
  database->AddLink(smart_ptr<I_Link>(new test::NamedLink(u"Link_44", 2)));
  database->AddLink(smart_ptr<I_Link>(new test::NamedLink(u"tmp_table_-3", -1)));
  database->AddTable(smart_ptr<I_Table>(new test::NamedTable(u"_lnk_0", 3)), false);
  database->AddIndex(test::NamedIndex(u"Index_12"));
  database->AddSequence(smart_ptr<Sequence>(new Named<Sequence>(u"Sequence_5", 2)));
  // Names of other namespaces do not push a name on.
  database->AddView(smart_ptr<I_View>(new Named<I_View>(u"Sequence_55", 2)));
  struct Case {
    char const* expected;
    std::function<String()> make;
  };
  std::vector<Case> const cases = {
      {"Link_444", [&] { return MakeUniqueLinkName(*database, 4); }},
      {"Link_5", [&] { return MakeUniqueLinkName(*database, 5); }},
      {"tmp_table_-3-3", [&] { return MakeUniqueTmpTableName(*database, -3); }},
      {"_LNK_00", [&] { return MakeUniqueLinkTableName(*database, 0); }},
      {"Index_1212", [&] { return MakeUniqueIndexName(*database, 12); }},
      {"Sequence_55", [&] { return MakeUniqueSequenceName(*database, 5); }},
  };
  for (auto const& c : cases) EXPECT_EQ(Utf8(c.make()), c.expected);
}

TEST(SequenceParameters, ChecksIncrementThenBoundsThenStart) {
  struct Case {
    char const* label;
    int64_t minimum, maximum, increment, start;
    uint32_t code;
    char const* secondParam;
  };
  int64_t const least = INT64_MIN;
  int64_t const most = INT64_MAX;
  std::vector<Case> const cases = {
      {"fits", 1, 10, 1, 5, 0, ""},
      {"bounds swapped", 10, 1, 1, 5, ERR_SEQUENCE_BOUNDARY_ERROR, ""},
      {"increment 0 before a bad start", 1, 10, 0, 50, ERR_SEQUENCE_BAD_INCREMENT_VALUE, "0"},
      {"increment 0 before swapped bounds", 10, 1, 0, 5, ERR_SEQUENCE_BAD_INCREMENT_VALUE, "0"},
      {"start below", 1, 10, 1, 0, ERR_SEQUENCE_BAD_START_VALUE, "0"},
      {"start above", -10, -1, -1, 0, ERR_SEQUENCE_BAD_START_VALUE, "0"},
      {"start negative", -5, 5, 2, -6, ERR_SEQUENCE_BAD_START_VALUE, "-6"},
      {"signed extremes", least, most, -1, least, 0, ""},
      {"single value", 7, 7, 1, 7, 0, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    uint32_t code = 0;
    try {
      CheckSequenceParameters(String(u"seq"), c.minimum, c.maximum, c.increment, c.start);
    } catch (xSequenceError const& error) {
      code = error.get_ErrorCode();
      EXPECT_EQ(Utf8(error.get_Param(1)), "seq");
      EXPECT_EQ(Utf8(error.get_Param(2)), c.secondParam);
    }
    EXPECT_EQ(code, c.code);
  }
}

// A type that keeps the list of its users; it lives on the stack.
class UsedType final : public I_Type, public Goods_Imp {
 public:
  uint32_t AddRef() const override { return 1; }
  uint32_t Release() const override { return 1; }
  uint32_t get_RefsCount() const override { return 1; }
  void* QueryInterface(uint32_t id) const override {
    auto* self = const_cast<UsedType*>(this);
    if (id == I_Goods::kInterfaceId) return static_cast<I_Goods*>(self);
    if (id == I_Type::kInterfaceId || id == 1) return static_cast<I_Type*>(self);
    return nullptr;
  }
  const String& get_TypeName() const override { return mName; }
  uint32_t get_MaxChars() const override { return 0; }
  const String& get_DefaultValue() const override { return String::sEmpty(); }

 private:
  String mName{u"Colour"};
};

class TypeUser final : public Consumer_Imp {
 public:
  explicit TypeUser(char16_t const* name) : mName(name) {}
  uint32_t AddRef() const override { return 1; }
  uint32_t Release() const override { return 1; }
  uint32_t get_RefsCount() const override { return 1; }
  void* QueryInterface(uint32_t) const override { return nullptr; }
  String get_ConsumerName() const override { return mName; }

 private:
  String mName;
};

TEST(TypeInUse, IsRefusedNamingTheTypeAndItsFirstUser) {
  UsedType type;
  TypeUser first(u"Orders.colour");
  TypeUser second(u"Stock.colour");
  EXPECT_EQ(CodeOf([&] { CheckTypeNotInUse(type); }).code, 0u);
  type.AddConsumer(&first);
  type.AddConsumer(&second);
  uint32_t code = 0;
  try {
    CheckTypeNotInUse(type);
  } catch (xTypeError const& error) {
    code = error.get_ErrorCode();
    EXPECT_EQ(Utf8(error.get_Param(1)), "Colour");
    EXPECT_EQ(Utf8(error.get_Param(2)), "Orders.colour");
  }
  EXPECT_EQ(code, uint32_t{ERR_TYPE_IN_USE});
  type.RemoveConsumer(&first);
  type.RemoveConsumer(&second);
  EXPECT_EQ(CodeOf([&] { CheckTypeNotInUse(type); }).code, 0u);
  // A type that keeps no list of users is never in use.
  test::NamedType plain(u"Size", 1);
  EXPECT_EQ(CodeOf([&] { CheckTypeNotInUse(plain); }).code, 0u);
}

TEST(UserTypeCategory, NamesEachCategoryAndRefusesTheRest) {
  struct Case {
    uint32_t category;
    uint16_t limit;
    char const* text;  // null: refused
  };
  std::vector<Case> const cases = {
      {1, 0, "vcIntegerType"},
      {2, 0, "vcUIntegerType"},
      {3, 0, "vcRealType"},
      {4, 0, "vcStringType"},
      {5, 0, "vcDateType"},
      {6, 0, "vcTimeType"},
      {7, 0, "vcDateTimeType"},
      {8, 0, "vcBinaryType"},
      {10, 0, "vcCompositeType"},
      {11, 255, "vcEnumeratedType8"},
      {11, 65535, "vcEnumeratedType16"},
      {11, 1000, "vcEnumeratedType"},
      {12, 0, "vcMoneyType"},
      {0, 0, nullptr},
      {9, 0, nullptr},
      {13, 0, nullptr},
      {1000, 0, nullptr},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.category);
    if (c.text) {
      EXPECT_EQ(Utf8(UserTypeCategoryString(c.category, c.limit)), c.text);
    } else {
      EXPECT_EQ(CodeOf([&] { UserTypeCategoryString(c.category, c.limit); }).code,
                uint32_t{ERR_TYPE_UNKNOWN_CATEGORY});
    }
  }
}

TEST(EnumerationValueNames, AreOneTo128UnitsWithoutTheFiveSeparators) {
  struct Case {
    char const* label;
    std::u16string name;
    bool valid;
  };
  std::vector<Case> const cases = {
      {"empty", u"", false},
      {"one unit", u"a", true},
      {"128 units", std::u16string(128, u'x'), true},
      {"129 units", std::u16string(129, u'x'), false},
      {"spaces and symbols", u"red & blue-green!", true},
      {"colon", u"a:b", false},
      {"comma", u"a,b", false},
      {"double quote", u"\"a", false},
      {"backslash", u"a\\", false},
      {"apostrophe", u"it's", false},
      {"non-ASCII", u"\u00e9t\u00e9", true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(IsValidIdentifierName(String(c.name.c_str())), c.valid);
  }
  EXPECT_FALSE(IsValidIdentifierName(String()));
}

// The thread's client context as a connection sets it; put back after.
class ClientSuffix : public ::testing::Test {
 protected:
  void TearDown() override { ClearCurrentClientContext(); }
  void Connect(uint32_t connection, uint32_t serial, bool withHandler) {
    ClientContext* context = GetClientContext();
    context->ConnectionId = connection;
    context->ConnectionSerial = serial;
    context->ClientHandler = withHandler ? &mHandler : nullptr;
  }
  test::OrderHandler mHandler;
};

TEST_F(ClientSuffix, RemovesOnlyTheCallersOwnNumbers) {
  struct Case {
    char const* label;
    uint32_t connection, serial;
    bool handler;
    char16_t const* name;
    bool own;
    char const* after;
  };
  std::vector<Case> const cases = {
      {"local call", 0, 0, false, u"#t_0", true, "#t"},
      {"connection without handler", 7, 0, false, u"#t_7", true, "#t"},
      {"another connection", 7, 0, false, u"#t_8", false, "#t_8"},
      {"handler and connection", 7, 3, true, u"#my_t_7_3", true, "#my_t"},
      {"handler of another serial", 7, 3, true, u"#t_7_4", false, "#t_7_4"},
      {"serial matches, connection not", 7, 3, true, u"#t_8_3", false, "#t_8"},
      {"no number", 7, 0, false, u"#t_x7", false, "#t_x7"},
      {"no underscore", 7, 0, false, u"#t7", false, "#t7"},
      {"trailing underscore", 0, 0, false, u"#t_", false, "#t_"},
      {"number beyond 64 bits", 0, 0, false, u"#t_18446744073709551616", false, "#t_18446744073709551616"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    Connect(c.connection, c.serial, c.handler);
    String name(c.name);
    EXPECT_EQ(StripCurrentClientSuffix(name), c.own);
    EXPECT_EQ(Utf8(name), c.after);
  }
}

}  // namespace
}  // namespace tqr
