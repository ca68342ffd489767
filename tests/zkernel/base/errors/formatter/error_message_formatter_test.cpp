// Messages by code and language, the catalogue's misses and user errors, and
// the formatter installed as the foundation's hook behind every error.
#include "zkernel/base/errors/error_message_formatter.h"

#include <gtest/gtest.h>

#include "support/kernel_environment.h"
#include "zkernel/base/errors/message_language.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/hooks/hooks.h"

namespace tqr {
namespace {

std::u16string Text(const String& s) {
  return std::u16string(s.c_str(), static_cast<std::size_t>(s.length()));
}

class ErrorMessageFormatter : public ::testing::Test {
 protected:
  void TearDown() override { SetGlobalLanguageID(kLanguageEnglish); }
};

struct Case {
  uint32_t code;
  uint32_t language;
  const char16_t* params[4];
  std::u16string_view expected;
};

TEST_F(ErrorMessageFormatter, GivesTheRowTextInTheCurrentLanguage) {
  const Case cases[] = {
      {ERR_TABLE_NOT_FOUND, 1, {u"T1", nullptr, nullptr, nullptr}, u"Table \"T1\" not found."},
      {ERR_TABLE_NOT_FOUND, 2, {u"T1", nullptr, nullptr, nullptr}, u"Таблица \"T1\" не найдена."},
      {ERR_CONSTRAINT_NOT_NULL_VIOLATION,
       1,
       {u"c", u"t", nullptr, nullptr},
       u"The column \"c\" in table \"t\" does not allow null values."},
      {ERR_CONSTRAINT_NOT_NULL_VIOLATION,
       2,
       {u"c", u"t", nullptr, nullptr},
       u"Колонка \"c\" в таблице \"t\" не допускает null значений."},
      {ERR_CONSTRAINT_NOT_NULL_VIOLATION,
       1,
       {nullptr, u"t", nullptr, nullptr},
       u"The column \"%S\" in table \"t\" does not allow null values."},
      {ERR_FEATURE_NOT_SUPPORTED, 1, {nullptr, nullptr, nullptr, nullptr}, u"\"%S\" is not supported."},
      {ERR_FEATURE_NOT_SUPPORTED, 2, {nullptr, nullptr, nullptr, nullptr}, u"\"%S\" не поддерживается."},
      {ERR_OK, 2, {nullptr, nullptr, nullptr, nullptr}, u"Успешное завершение."},
      {ERR_INDEX_FTS_CATALOG_INDEX_NAME_NOT_FOUND,
       2,
       {u"ix", nullptr, nullptr, nullptr},
       u"FTS catalog: индекс \"ix\" не найден."},
      {ERR_SYNTAX_ERROR, 1, {u"3", u"FROM", nullptr, nullptr}, u"Row 3. Incorrect syntax near \"FROM\". "},
      {ERR_SYNTAX_ERROR,
       2,
       {u"3", u"FROM", nullptr, nullptr},
       u"Строка 3. Некорректный синтаксис в районе \"FROM\". "},
      {ERR_SQL_PARSER_ERROR, 2, {u"unexpected token", nullptr, nullptr, nullptr}, u"unexpected token"},
      {ERR_JOURNALED_PAGE_NOT_UNIQUE,
       1,
       {u"a", u"b", u"c", u"d"},
       u"Journal page not unique. Page type: \"a\", Volume: \"b\", File: \"c\", FileOffset: \"d\", "
       u"JournalOffset: \"%S\"."},
      {ERR_CONFIG_FILE_ERROR, 1, {nullptr, nullptr, nullptr, nullptr}, u"Error in configuration file."},
      {ERR_ADMIN_CREDENTIALS_NOT_FOUND,
       1,
       {nullptr, nullptr, nullptr, nullptr},
       u"No admin credentials found required to create master db."},
      // Rows without a Russian text, and unknown languages, fall back to English.
      {ERR_PICTURE_UNKNOWN_TYPE, 2, {nullptr, nullptr, nullptr, nullptr}, u"Unsupported picture format."},
      {ERR_TABLE_NOT_FOUND, 3, {u"T1", nullptr, nullptr, nullptr}, u"Table \"T1\" not found."},
      {ERR_TABLE_NOT_FOUND, 0, {u"T1", nullptr, nullptr, nullptr}, u"Table \"T1\" not found."},
      // The general row of user exceptions is formatted like any other row.
      {ERR_USER_EXCEPTION, 1, {u"mine", nullptr, nullptr, nullptr}, u"User exception."},
  };
  for (const Case& c : cases) {
    SetGlobalLanguageID(c.language);
    EXPECT_EQ(Text(FormatErrorMessageU(c.code, c.params)), c.expected)
        << std::hex << c.code << " language " << c.language;
  }
}

TEST_F(ErrorMessageFormatter, CodesOutsideTheCatalogueGiveParameterOne) {
  const Case cases[] = {
      {0x12345, 2, {u"as is %S", u"ignored", nullptr, nullptr}, u"as is %S"},
      {0x12345, 1, {nullptr, u"ignored", nullptr, nullptr}, u""},
      {ERR_USER_EXCEPTION + 1, 2, {u"Raised by user.", nullptr, nullptr, nullptr}, u"Raised by user."},
      {ERR_USER_EXCEPTION + 0xFFF, 1, {u"", nullptr, nullptr, nullptr}, u""},
      {0xFFFFFFFF, 1, {u"x", nullptr, nullptr, nullptr}, u"x"},
  };
  for (const Case& c : cases) {
    SetGlobalLanguageID(c.language);
    EXPECT_EQ(Text(FormatErrorMessageU(c.code, c.params)), c.expected) << std::hex << c.code;
  }
}

// Errors reach the formatter through the hook that the kernel start fills;
// absent parameters arrive as "UNKNOWN", and SQL user errors keep their own
// text.
class InstalledFormatter : public ErrorMessageFormatter {};

TEST_F(InstalledFormatter, ErrorsTakeTheirMessagesFromTheCatalogue) {
  EXPECT_EQ(gpFormatErrorMessage, &FormatErrorMessageU);
  EXPECT_EQ(Text(xTableError(ERR_TABLE_NOT_FOUND, u"T1").get_ErrorString()), u"Table \"T1\" not found.");
  EXPECT_EQ(Text(xConstraintError(ERR_CONSTRAINT_NOT_NULL_VIOLATION, u"c").get_ErrorString()),
            u"The column \"c\" in table \"UNKNOWN\" does not allow null values.");
  EXPECT_EQ(Text(xConfigError().get_ErrorString()), u"Error in configuration file.");
  EXPECT_EQ(Text(xException(0x12345).get_ErrorString()), u"UNKNOWN");

  SetGlobalLanguageID(kLanguageRussian);
  EXPECT_EQ(Text(xTableError(ERR_TABLE_NOT_FOUND, u"T1").get_ErrorString()), u"Таблица \"T1\" не найдена.");
  EXPECT_EQ(Text(zsql::xSyntaxOrAccessSQLError(ERR_SYNTAX_ERROR, u"2", u"WHERE").get_ErrorString()),
            u"Строка 2. Некорректный синтаксис в районе \"WHERE\". ");
  EXPECT_EQ(Text(zsql::xUserError(ERR_USER_EXCEPTION, u"Stop here.").get_ErrorString()), u"Stop here.");
  EXPECT_EQ(Text(zsql::xUserError(ERR_USER_EXCEPTION + 0x123, u"Custom %S").get_ErrorString()), u"Custom %S");
}

}  // namespace
}  // namespace tqr
