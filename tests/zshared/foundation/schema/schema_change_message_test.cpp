// Schema-change messages: exact text, every action and kind, and valid JSON
// for names that need escaping.
#include "zshared/foundation/schema/schema_change_message.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>

#include "support/kernel_strings.h"

namespace tqr {
namespace {

std::string Utf8(const String& s) {
  return s.getBufferUtf8();
}

TEST(SchemaChangeMessage, ExactText) {
  EXPECT_EQ(Utf8(CreateMessage(kCreateActionType, kTableObjectType, String("T1"))),
            R"({ "Action": "kCreateActionType", "ObjectType": "kTableObjectType", "ObjectName": "T1" })");
}

TEST(SchemaChangeMessage, EveryActionAndKindInOrder) {
  const std::pair<ActionType, const char*> actions[] = {
      {kCreateActionType, "kCreateActionType"},
      {kDeleteActionType, "kDeleteActionType"},
      {kAlterActionType, "kAlterActionType"},
  };
  const std::pair<ObjectType, const char*> kinds[] = {
      {kDatabaseObjectType, "kDatabaseObjectType"},
      {kTableObjectType, "kTableObjectType"},
      {kViewObjectType, "kViewObjectType"},
      {kLinkObjectType, "kLinkObjectType"},
      {kTriggerObjectType, "kTriggerObjectType"},
      {kConstraintObjectType, "kConstraintObjectType"},
      {kSPObjectType, "kSPObjectType"},
      {kFieldObjectType, "kFieldObjectType"},
      {kKeyValueObjectType, "kKeyValueObjectType"},
      {kUDF_AggrObjectType, "kUDF_AggrObjectType"},
  };
  for (auto [action, actionText] : actions)
    for (auto [kind, kindText] : kinds) {
      std::string m = Utf8(CreateMessage(action, kind, String("x")));
      size_t a = m.find(std::string("\"") + actionText + "\"");
      size_t k = m.find(std::string("\"") + kindText + "\"");
      ASSERT_NE(a, std::string::npos) << m;
      ASSERT_NE(k, std::string::npos) << m;
      EXPECT_LT(m.find("\"Action\""), a);
      EXPECT_LT(a, m.find("\"ObjectType\""));
      EXPECT_LT(k, m.find("\"ObjectName\""));
    }
}

TEST(SchemaChangeMessage, NamesAreEscapedIntoValidJson) {
  for (const char* name : {"a\"b", "back\\slash", "line\nbreak", "caf\xC3\xA9"}) {
    std::string m = Utf8(CreateMessage(kAlterActionType, kFieldObjectType, String(name, -1, "UTF-8")));
    EXPECT_EQ(m.find('\n'), std::string::npos);
    std::unique_ptr<cJSON, void (*)(cJSON*)> json(cJSON_Parse(m.c_str()), cJSON_Delete);
    ASSERT_TRUE(json) << m;
    cJSON* objectName = cJSON_GetObjectItemCaseSensitive(json.get(), "ObjectName");
    ASSERT_TRUE(cJSON_IsString(objectName));
    EXPECT_STREQ(objectName->valuestring, name);
  }
}

}  // namespace
}  // namespace tqr
