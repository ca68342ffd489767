// Stored Python and JavaScript routines called through SQL, over a stand-in
// language: what reaches the language from the stored text and the call,
// and what comes back, also after the database is opened again.
#include <gtest/gtest.h>

#include <string>

#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/sql/scripts/script_language.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr::test {
namespace stored_script_routines_test {
namespace {

// Answers the sum of its Long locals, or nothing when asked for none.
class SummingLanguage final : public zsql::I_ScriptLanguage {
 public:
  zsql::ScriptResult Evaluate(String const& source, zsql::ScriptLocals const& locals,
                              zsql::ScriptLocals*) override {
    ++mCalls;
    mSource = source.getBufferUtf8();
    mLocalNames.clear();
    int32_t sum = 0;
    for (zsql::ScriptLocal const& local : locals) {
      mLocalNames += std::string(local.name.getBufferUtf8()) + ";";
      if (local.value && !local.value->get_IsNull()) sum += local.value->get_Long();
    }
    zsql::ScriptResult result;
    if (!mAnswer) return result;
    result.kind = zsql::ScriptResult::kValue;
    result.value = smart_ptr<I_Value>(internal::CreateValue(kTypeLong, 0));
    result.value->put_Long(sum);
    return result;
  }
  bool mAnswer = false;
  int mCalls = 0;
  std::string mSource;
  std::string mLocalNames;
};

class StoredScriptRoutines : public DefinitionsTest {
 protected:
  StoredScriptRoutines() {
    zsql::SetScriptLanguage(kSP_Python, &mLanguage);
    zsql::SetScriptLanguage(kSP_JS, &mLanguage);
  }
  ~StoredScriptRoutines() override {
    zsql::SetScriptLanguage(kSP_Python, nullptr);
    zsql::SetScriptLanguage(kSP_JS, nullptr);
  }
  int64_t Value(std::string const& sql) const {
    smart_ptr<zsql::I_Cursor> cursor = mConnection->SqlQuery(String(sql.c_str()))->get_AsCursor();
    EXPECT_TRUE(cursor && cursor->FirstRecord()) << "no row: " << sql;
    if (!cursor || !cursor->FirstRecord()) return -1;
    return cursor->get_Field(1)->get_Value()->get_LLong();
  }

  SummingLanguage mLanguage;
};

TEST_F(StoredScriptRoutines, ACallHandsTheStoredSourceAndTheArgumentsToTheLanguage) {
  Run("CREATE PROCEDURE add_up(a LONG, b LONG = 5) LANGUAGE zarquine_python AS 'print(a + b)'");
  struct Case {
    char const* sql;
    std::string locals;
  } const cases[] = {
      {"CALL add_up(1)", "a;b;"},
      {"CALL add_up(1, 2)", "a;b;"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    int const before = mLanguage.mCalls;
    Run(c.sql);
    EXPECT_EQ(mLanguage.mCalls, before + 1);
    EXPECT_EQ(mLanguage.mSource, "print(a + b)");
    EXPECT_EQ(mLanguage.mLocalNames, c.locals);
  }
}

TEST_F(StoredScriptRoutines, AFunctionAnswersTheScriptsValueAlsoAfterReopening) {
  mLanguage.mAnswer = true;
  Run("CREATE FUNCTION total(a LONG, b LONG = 10) RETURNS LONG LANGUAGE zarquine_js AS 'return a + b'");
  EXPECT_EQ(Value("SELECT total(1)"), 11);
  EXPECT_EQ(Value("SELECT total(1, 2)"), 3);
  EXPECT_EQ(mLanguage.mSource, "return a + b");
  Reopen();
  EXPECT_EQ(Value("SELECT total(4)"), 14);
}

TEST_F(StoredScriptRoutines, AProcedureComesBackAfterReopening) {
  Run("CREATE PROCEDURE keep(x LONG) LANGUAGE zarquine_python AS 'x'");
  Reopen();
  Run("CALL keep(3)");
  EXPECT_EQ(mLanguage.mSource, "x");
  EXPECT_EQ(mLanguage.mLocalNames, "x;");
}

}  // namespace
}  // namespace stored_script_routines_test
}  // namespace tqr::test
