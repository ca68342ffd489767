// The message language: its table, per-connection sets beside the
// process-wide one, and the language the error formatter writes in.
#include "zkernel/base/context/global_properties.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "fake_client_handler.h"
#include "support/kernel_environment.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/errors/error_message_formatter.h"
#include "zkernel/base/errors/message_language.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {
namespace {

std::u16string Text(String const& s) {
  return std::u16string(s.c_str(), static_cast<size_t>(s.length()));
}

TEST(GlobalProperties, ANewSetSpeaksEnglishAndKnowsTwoLanguages) {
  smart_ptr<I_GlobalPropertiesEx> properties = CreateGlobalProperties();
  EXPECT_EQ(Text(properties->get_Language()), u"en");
  EXPECT_EQ(properties->get_LanguageID(), 1u);
  std::vector<String> names = properties->get_AvailableLanguages();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(Text(names[0]), u"en");
  EXPECT_EQ(Text(names[1]), u"ru");
}

TEST(GlobalProperties, LanguagesAreChosenWithoutRegardToCase) {
  struct Case {
    char16_t const* set;
    char16_t const* name;
    uint32_t id;
  } const cases[] = {{u"EN", u"en", 1}, {u"Ru", u"ru", 2}, {u"ru", u"ru", 2}, {u"en", u"en", 1}};
  smart_ptr<I_GlobalPropertiesEx> properties = CreateGlobalProperties();
  for (Case const& c : cases) {
    properties->put_Language(String(c.set));
    EXPECT_EQ(Text(properties->get_Language()), c.name) << "after " << String(c.set).getBufferUtf8();
    EXPECT_EQ(properties->get_LanguageID(), c.id) << "after " << String(c.set).getBufferUtf8();
    EXPECT_EQ(properties->get_LanguageIDFor(String(c.set)), c.id);
  }
}

TEST(GlobalProperties, AnUnknownLanguageIsRefusedAndChangesNothing) {
  smart_ptr<I_GlobalPropertiesEx> properties = CreateGlobalProperties();
  properties->put_Language(String("ru"));
  for (char16_t const* name : {u"de", u"", u"english"}) {
    try {
      properties->put_Language(String(name));
      ADD_FAILURE() << "accepted " << String(name).getBufferUtf8();
    } catch (xExternalError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_EXTERNAL_INVALID_PARAMETER);
      EXPECT_EQ(Text(error.get_Param(1)), name);
    }
    EXPECT_THROW(properties->get_LanguageIDFor(String(name)), xExternalError);
    EXPECT_EQ(properties->get_LanguageID(), 2u);
  }
}

TEST(GlobalProperties, AnswersItsTwoInterfaces) {
  smart_ptr<I_GlobalPropertiesEx> properties = CreateGlobalProperties();
  EXPECT_EQ(properties->QueryInterface(kIID_GlobalPropertiesEx), properties.get());
  EXPECT_EQ(properties->QueryInterface(kIID_Unknown), properties.get());
  auto* plugin = static_cast<I_ForeignPlugin*>(properties->QueryInterface(kIID_ForeignPlugin));
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->get_Xtra(), nullptr);
  EXPECT_EQ(properties->QueryInterface(kIID_Task), nullptr);
}

// Sets the process-wide language for one test and puts English back.
class ProcessLanguage : public ::testing::Test {
 protected:
  void TearDown() override {
    GetGlobalProperties()->put_Language(String("en"));
    ClearCurrentClientContext();
  }
};

TEST_F(ProcessLanguage, AConnectionsSetLeavesTheProcessWideOneAlone) {
  smart_ptr<I_GlobalPropertiesEx> connection = CreateGlobalProperties();
  connection->put_Language(String("ru"));
  EXPECT_EQ(GetGlobalProperties()->get_LanguageID(), 1u);
  EXPECT_EQ(GetGlobalLanguageID(), kLanguageEnglish);
}

TEST_F(ProcessLanguage, TheProcessWideSetIsOneObjectForEveryThread) {
  I_GlobalPropertiesEx* seen[4] = {};
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = GetGlobalProperties().get(); });
  for (auto& thread : threads) thread.join();
  for (auto* properties : seen) EXPECT_EQ(properties, GetGlobalProperties().get());
}

TEST_F(ProcessLanguage, MessagesFollowTheProcessOrTheConnection) {
  char16_t const* const params[4] = {u"T1", nullptr, nullptr, nullptr};
  GetGlobalProperties()->put_Language(String("RU"));
  EXPECT_EQ(GetGlobalLanguageID(), kLanguageRussian);
  EXPECT_EQ(Text(FormatErrorMessageU(ERR_TABLE_NOT_FOUND, params)), u"Таблица \"T1\" не найдена.");

  test::FakeClientHandler handler;
  handler.language = kLanguageEnglish;
  GetClientContext()->ClientHandler = &handler;
  EXPECT_EQ(Text(FormatErrorMessageU(ERR_TABLE_NOT_FOUND, params)), u"Table \"T1\" not found.");

  GetGlobalProperties()->put_Language(String("en"));
  handler.language = kLanguageRussian;
  EXPECT_EQ(Text(FormatErrorMessageU(ERR_TABLE_NOT_FOUND, params)), u"Таблица \"T1\" не найдена.");
}

}  // namespace
}  // namespace tqr
