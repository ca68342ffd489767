#include "zshared/values/sql/duckdb_envelopes.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zshared/values/json/i_value_json.h"
#include "zshared/values/support/fake_cursors.h"

namespace tqr::zsql {
namespace {

using namespace test;

struct Member {
  std::string key;
  std::string text;  // "true" for the marker
};

// The members of the envelope's object, in order.
std::vector<Member> MembersOf(const I_Value& envelope) {
  const std::string text = U8(envelope.get_String(-1));
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_ParseWithOpts(text.c_str(), nullptr, true),
                                                       &cJSON_Delete);
  EXPECT_TRUE(cJSON_IsObject(root.get())) << text;
  std::vector<Member> members;
  for (const cJSON* item = root ? root->child : nullptr; item; item = item->next)
    members.push_back({item->string, cJSON_IsTrue(item)     ? "true"
                                     : cJSON_IsString(item) ? item->valuestring
                                                            : "?"});
  return members;
}

TEST(DuckDBEnvelopes, ValueAndVariantEnvelopesNameTheirTypeAndCarryTheText) {
  UseKernelStrings();
  struct Row {
    const char* what;
    smart_ptr<I_Value> envelope;
    std::vector<Member> members;
  };
  const std::vector<Row> rows = {
      {"interval value",
       CreateDuckDBValueEnvelope(String(u"INTERVAL"), String(u"1 day 02:00:00")),
       {{"duckdb_value", "true"}, {"value_type", "INTERVAL"}, {"value", "1 day 02:00:00"}}},
      {"variant",
       CreateDuckDBVariantEnvelope(String(u"UNION(a INT)"), String(u"{\"a\": 1}")),
       {{"duckdb_variant", "true"}, {"variant_type", "UNION(a INT)"}, {"value", "{\"a\": 1}"}}},
      {"empty texts",
       CreateDuckDBValueEnvelope(String(u""), String(u"")),
       {{"duckdb_value", "true"}, {"value_type", ""}, {"value", ""}}},
      {"quotes and controls",
       CreateDuckDBValueEnvelope(String(u"T\"1"), String(u"a\\b\u0001\"")),
       {{"duckdb_value", "true"}, {"value_type", "T\"1"}, {"value", "a\\b\x01\""}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(row.envelope);
    EXPECT_EQ(row.envelope->get_Type(), kTypeJSON);
    EXPECT_TRUE(row.envelope->get_IsNullable());
    EXPECT_FALSE(row.envelope->get_IsNull());
    EXPECT_NE(row.envelope->QueryInterface(kIID_I_ValueJson), nullptr);
    const std::vector<Member> members = MembersOf(*row.envelope);
    ASSERT_EQ(members.size(), row.members.size());
    for (size_t i = 0; i < members.size(); ++i) {
      EXPECT_EQ(members[i].key, row.members[i].key);
      EXPECT_EQ(members[i].text, row.members[i].text);
    }
  }
}

}  // namespace
}  // namespace tqr::zsql
