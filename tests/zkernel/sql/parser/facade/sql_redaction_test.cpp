#include "zkernel/sql/parser/sql_redaction.h"

#include <gtest/gtest.h>

namespace tqr::zsql {
namespace {

TEST(SqlRedaction, HidesPasswordLiterals) {
  struct Case {
    std::string sql, redacted;
  };
  const Case cases[] = {
      {"create user u identified by 'secret'", "create user u identified by '***'"},
      {"CREATE USER u IDENTIFIED BY PASSWORD 'it''s' WITH ADMIN OPTION",
       "CREATE USER u IDENTIFIED BY PASSWORD '***' WITH ADMIN OPTION"},
      {"set password of user u identified by 'old' to 'new'; select 'kept'",
       "set password of user u identified by '***' to '***'; select 'kept'"},
      {"__mail __user 'me' __password 'pw' __ssl true", "__mail __user 'me' __password '***' __ssl true"},
      {"__mail __user v __password $$pw$$", "__mail __user v __password '***'"},
      // An unclosed password literal hides the rest of the text.
      {"create user u identified by 'secr", "create user u identified by '***'"},
      {"select 'identified by' from t", "select 'identified by' from t"},
      {"select 1", "select 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactSqlSecretsUtf8(c.sql), c.redacted) << c.sql;
}

TEST(SqlRedaction, KeepsUtf16TextsIntact) {
  EXPECT_EQ(RedactSqlSecrets(u"-- \U0001F600\ncreate user \u00e9 identified by '\u00e9t\u00e9'"),
            u"-- \U0001F600\ncreate user \u00e9 identified by '***'");
  const std::u16string loneSurrogate = u"select '\xD800'";
  EXPECT_EQ(RedactSqlSecrets(loneSurrogate), loneSurrogate);
}

}  // namespace
}  // namespace tqr::zsql
