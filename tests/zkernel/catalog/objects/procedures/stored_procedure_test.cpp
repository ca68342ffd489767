// Stored procedures made through the database: names, the source text and
// its stored form, the settings that outlive a close, what a change does to
// the compiled body and its users, and running one.
#include "zkernel/catalog/objects/stored_procedure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using test::ErrorOf;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

class Node final : public UnknownImpl<I_SqlNode> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1, 0}, {0, 0}};
    return table;
  }
  void Run(void* arguments) override { lastArguments = arguments; }
  void* lastArguments = nullptr;
};

// An object compiled against what it uses.
class User final : public UnknownJoined<UnknownImpl<I_Unknown>, Consumer_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)}, {0, 0}};
    return table;
  }
  int32_t get_ConsumerKind() const override { return 4; }
  void ResetCompiled() override { ++resets; }
  int resets = 0;
};

// The preparation hook of a test, put back as it was when it goes.
class PrepareHook {
 public:
  explicit PrepareHook(ProcedurePrepareHook hook) : mOld(GetProcedurePrepareHook()) {
    GetProcedurePrepareHook() = std::move(hook);
  }
  ~PrepareHook() { GetProcedurePrepareHook() = mOld; }
  PrepareHook(PrepareHook const&) = delete;
  PrepareHook& operator=(PrepareHook const&) = delete;

 private:
  ProcedurePrepareHook mOld;
};

class Procedures : public ::testing::Test {
 protected:
  void SetUp() override { mDatabase = Make(true); }
  void TearDown() override {
    if (mDatabase) mDatabase->Close();
  }

  smart_ptr<Database> Make(bool create) {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "procedures.zdb").c_str())));
    if (create)
      database->Create();
    else
      database->Open();
    return database;
  }
  void Reopen() {
    mDatabase->Close();
    mDatabase = nullptr;
    mDatabase = Make(false);
  }
  smart_ptr<I_StoredProcedure> Create(char16_t const* name, String const& text = String(u"BEGIN END"),
                                      smart_ptr<I_SqlNode> compiled = nullptr,
                                      SP_Language language = kSP_SQL) {
    return mDatabase->CreateStoredProcedure(String(name), text, std::move(compiled), language);
  }
  smart_ptr<I_StoredProcedure> Find(char16_t const* name) {
    StWarningsModeSaver const quiet;
    return mDatabase->get_Procedure(String(name));
  }
  // The stored text attribute of the procedure: its short and its long column.
  std::pair<String, String> StoredText(I_StoredProcedure& procedure) {
    auto* schema = dynamic_cast<SysTablesSchema*>(mDatabase->get_Schema().get());
    auto* stored = dynamic_cast<I_SchemaStorable_Impl*>(
        static_cast<I_SchemaStorable*>(procedure.QueryInterface(I_SchemaStorable::kInterfaceId)));
    if (!schema || !stored) return {};
    uint32_t const row = *CatalogueRowOfId(-902);
    uint32_t const id = static_cast<uint32_t>(stored->get_SchemaID());
    return {schema->get_Store().GetString(id, row), schema->get_Store().GetText(id, row)};
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(Procedures, BadOrTakenNamesAreRefused) {
  smart_ptr<I_StoredProcedure> refill = Create(u"Refill");
  smart_ptr<I_StoredProcedure> other = Create(u"other");
  struct Case {
    char const* name;
    String procedureName;
    uint32_t code;
  };
  std::vector<Case> const cases = {{"empty", String(), ERR_SP_BAD_NAME},
                                   {"leading minus", String(u"-p"), ERR_SP_BAD_NAME},
                                   {"129 units", String(std::u16string(129, u'a').c_str()), ERR_SP_BAD_NAME},
                                   {"another procedure has it", String(u"REFILL"), ERR_SP_NAME_NOT_UNIQUE}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { Create(c.procedureName.c_str()); }), c.code);
    EXPECT_EQ(ErrorOf([&] { other->put_Name(c.procedureName); }), c.code) << "a rename checks the same";
    EXPECT_EQ(Utf8(other->get_Name()), "other");
  }
  EXPECT_EQ(mDatabase->get_ProcedureCount(), 2u);
  refill->put_Name(String(u"REFILL"));
  EXPECT_EQ(Utf8(refill->get_Name()), "Refill") << "letter case alone changes nothing";
  refill->put_Name(String(u"Restock"));
  EXPECT_EQ(Find(u"restock").get(), refill.get());
  EXPECT_FALSE(Find(u"Refill"));
}

TEST_F(Procedures, TextsUpTo503UnitsAreStoredPlainAndLongerOnesAsLongText) {
  struct Case {
    char const* name;
    char16_t const* procedure;
    size_t length;
    bool plain;
  };
  std::vector<Case> const cases = {{"503", u"p503", 503, true}, {"504", u"p504", 504, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    String const text(std::u16string(c.length, u'x').c_str());
    smart_ptr<I_StoredProcedure> procedure = Create(c.procedure, text);
    auto const [shortForm, longForm] = StoredText(*procedure);
    EXPECT_EQ(shortForm.length(), c.plain ? static_cast<int32_t>(c.length) : 0);
    EXPECT_EQ(longForm.length(), c.plain ? 0 : static_cast<int32_t>(c.length));
  }
  Reopen();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_StoredProcedure> procedure = Find(c.procedure);
    ASSERT_TRUE(procedure);
    EXPECT_EQ(procedure->get_Text().length(), static_cast<int32_t>(c.length));
  }
}

TEST_F(Procedures, TheSettingsOutliveAClose) {
  smart_ptr<I_StoredProcedure> procedure = Create(u"scripted", String(u"return 1"), nullptr, kSP_JS);
  procedure->put_IsUDF(true);
  procedure->put_UDFResultLength(12);
  procedure->put_Text(String(u"return 2"));
  smart_ptr<I_StoredProcedure> zero = Create(u"zero");
  zero->put_DeterministicLevel(0);
  int32_t const id = procedure->get_ID();
  procedure = nullptr;
  zero = nullptr;
  Reopen();
  smart_ptr<I_StoredProcedure> again = Find(u"scripted");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get_ID(), id);
  EXPECT_EQ(again->get_Language(), kSP_JS);
  EXPECT_TRUE(again->get_IsUDF());
  EXPECT_EQ(again->get_UDFResultLength(), 12);
  EXPECT_EQ(Utf8(again->get_Text()), "return 2");
  EXPECT_EQ(again->get_DeterministicLevel(), 1);
  EXPECT_EQ(Find(u"zero")->get_DeterministicLevel(), 1) << "a stored level 0 keeps the level 1";
  EXPECT_GT(Create(u"later")->get_ID(), Find(u"zero")->get_ID()) << "IDs continue above the stored ones";
}

TEST_F(Procedures, ANewTextDropsTheCompiledBodyAndWarnsTheUsers) {
  smart_ptr<I_StoredProcedure> procedure =
      Create(u"p", String(u"BEGIN END"), smart_ptr<I_SqlNode>(new Node()));
  smart_ptr<User> user(new User());
  user->RegisterUsed(smart_ptr<I_Unknown>(procedure.get()), 5);
  EXPECT_TRUE(procedure->get_SqlNode());
  procedure->put_Text(String(u"BEGIN SELECT 1; END"));
  EXPECT_FALSE(procedure->get_SqlNode());
  EXPECT_EQ(user->resets, 1);
  EXPECT_EQ(user->get_UsedCount(), 0u);
  EXPECT_EQ(procedure->get_Statistics()->Get(0), 2) << "each read of the compiled body counts";
}

// Something a procedure calls.
class Used final : public UnknownJoined<UnknownImpl<I_Unknown>, Goods_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)}, {0, 0}};
    return table;
  }
};

TEST_F(Procedures, AChangeOfWhatTheProcedureUsesRunsDownTheChainOfUsers) {
  smart_ptr<I_StoredProcedure> procedure =
      Create(u"p", String(u"BEGIN END"), smart_ptr<I_SqlNode>(new Node()));
  auto* consumer = dynamic_cast<Consumer_Imp*>(
      static_cast<I_Consumer*>(procedure->QueryInterface(I_Consumer::kInterfaceId)));
  ASSERT_TRUE(consumer);
  smart_ptr<Used> table(new Used());
  consumer->RegisterUsed(smart_ptr<I_Unknown>(static_cast<I_Goods*>(table.get())), 1);
  smart_ptr<User> user(new User());
  user->RegisterUsed(smart_ptr<I_Unknown>(procedure.get()), 5);
  String const reason(u"Drop field f");
  table->WarnAffectedConsumers(reason);
  EXPECT_FALSE(procedure->get_SqlNode());
  EXPECT_EQ(user->resets, 1);
  EXPECT_EQ(table->get_ConsumerCount(), 0u);
  auto* goods = static_cast<I_Goods*>(procedure->QueryInterface(I_Goods::kInterfaceId));
  EXPECT_EQ(Utf8(goods->get_Description()), "stored procedure 'p'");
  EXPECT_EQ(Utf8(consumer->get_ConsumerName()), "stored procedure 'p'");
}

TEST_F(Procedures, RunningNeedsACompiledBody) {
  smart_ptr<Node> given(new Node());
  smart_ptr<I_StoredProcedure> compiled =
      Create(u"compiled", String(u"BEGIN END"), smart_ptr<I_SqlNode>(given.get()));
  int arguments = 0;
  compiled->RunSqlNode(&arguments);
  EXPECT_EQ(given->lastArguments, &arguments);

  smart_ptr<I_StoredProcedure> bare = Create(u"bare");
  {
    PrepareHook const none{ProcedurePrepareHook()};
    EXPECT_EQ(ErrorOf([&] { bare->RunSqlNode(&arguments); }), ERR_FEATURE_NOT_SUPPORTED);
  }
  smart_ptr<Node> prepared(new Node());
  int prepares = 0;
  PrepareHook const hook([&](I_DatabaseEx&, I_StoredProcedure& procedure) {
    ++prepares;
    EXPECT_EQ(Utf8(procedure.get_Name()), "bare");
    return smart_ptr<I_SqlNode>(prepared.get());
  });
  bare->RunSqlNode(&arguments);
  bare->RunSqlNode(&arguments);
  EXPECT_EQ(prepares, 1) << "compiled once";
  EXPECT_EQ(prepared->lastArguments, &arguments);
}

TEST_F(Procedures, ADroppedProcedureLeavesTheSchema) {
  smart_ptr<I_StoredProcedure> procedure = Create(u"gone");
  smart_ptr<User> user(new User());
  user->RegisterUsed(smart_ptr<I_Unknown>(procedure.get()), 5);
  mDatabase->DropStoredProcedure(procedure.get());
  EXPECT_EQ(user->resets, 1);
  EXPECT_FALSE(Find(u"gone"));
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kDropStoredProcedure), 1);
  procedure = nullptr;
  Reopen();
  EXPECT_FALSE(Find(u"gone"));
}

TEST_F(Procedures, AReadOnlyDatabaseRefusesEveryChange) {
  smart_ptr<I_StoredProcedure> procedure = Create(u"p");
  mDatabase->put_IsReadOnly(true);
  std::vector<std::pair<char const*, std::function<void()>>> const changes = {
      {"name", [&] { procedure->put_Name(String(u"q")); }},
      {"text", [&] { procedure->put_Text(String(u"x")); }},
      {"udf", [&] { procedure->put_IsUDF(true); }},
      {"level", [&] { procedure->put_DeterministicLevel(2); }},
      {"result length", [&] { procedure->put_UDFResultLength(3); }},
      {"create", [&] { Create(u"more"); }},
      {"drop", [&] { mDatabase->DropStoredProcedure(procedure.get()); }}};
  for (auto const& [name, change] : changes) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorOf(change), ERR_DB_READ_ONLY);
  }
  EXPECT_EQ(Utf8(procedure->get_Text()), "BEGIN END");
  EXPECT_FALSE(procedure->get_IsUDF());
  mDatabase->put_IsReadOnly(false);
}

void NativeEntry() {}

// A procedure an extension registers keeps the extension's settings and no
// definition: placed under the database, nothing of it reaches the schema,
// and a read-only database does not refuse its changes.
TEST_F(Procedures, AnExtensionProcedureIsNeverStored) {
  Create(u"kept");
  int userData = 0;
  smart_ptr<StoredProcedure_Extension> native(
      new StoredProcedure_Extension(mDatabase.get(), String(u"native"), 1, 3, 2, &NativeEntry, &userData));
  native->put_SchemaParent(mDatabase.get());
  mDatabase->AddProcedure(smart_ptr<I_StoredProcedure>(native.get()));
  EXPECT_EQ(Find(u"native").get(), static_cast<I_StoredProcedure*>(native.get()));
  EXPECT_EQ(native->get_Language(), kSP_Extension);
  EXPECT_EQ(native->get_MinArgumentCount(), 1);
  EXPECT_EQ(native->get_MaxArgumentCount(), 3);
  EXPECT_EQ(native->get_Entry(), &NativeEntry);
  EXPECT_EQ(native->get_UserData(), &userData);
  mDatabase->put_IsReadOnly(true);
  native->put_Text(String(u"x"));
  native->put_IsUDF(true);
  native->put_DeterministicLevel(3);
  native->put_UDFResultLength(4);
  mDatabase->put_IsReadOnly(false);
  EXPECT_EQ(native->get_DeterministicLevel(), 2) << "the extension's level";
  native->SaveToSchema(0, 0);
  EXPECT_EQ(native->get_SchemaID(), 0) << "no item written";
  native = nullptr;
  Reopen();
  EXPECT_TRUE(Find(u"kept"));
  EXPECT_FALSE(Find(u"native")) << "registered again by its extension, never read back";
}

}  // namespace
}  // namespace tqr
