// The catalogue's invariants (order, uniqueness, markers, encodings) and its
// lookups by code and by name.
#include "zkernel/base/errors/error_table.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <span>
#include <string>

#include "zshared/foundation/errors/error_codes.h"

namespace tqr {
namespace {

const std::span<const ErrorTableRow> kKernel{gKernelErrorTable};
const std::span<const ErrorTableRow> kSql{gSqlErrorTable};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The positions of "%" in a text; every one must start a "%S" marker.
int CountMarkers(const char* text) {
  int markers = 0;
  for (const char* p = std::strchr(text, '%'); p; p = std::strchr(p + 1, '%')) {
    EXPECT_EQ(p[1], 'S') << text;
    ++markers;
  }
  return markers;
}

bool IsValidUtf8(const char* text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text, -1, &status);
  return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

TEST(ErrorTable, EachTableIsStrictlyAscendingByCode) {
  for (auto table : {kKernel, kSql}) {
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].code, table[i].code) << "row " << i;
  }
}

TEST(ErrorTable, CodesAndNamesAreUniqueAcrossBothTables) {
  std::set<uint32_t> codes;
  std::set<std::string> names;
  for (auto table : {kKernel, kSql}) {
    for (const ErrorTableRow& row : table) {
      EXPECT_TRUE(codes.insert(row.code).second) << std::hex << row.code;
      ASSERT_NE(row.name, nullptr);
      EXPECT_EQ(std::string(row.name).rfind("ERR_", 0), 0u) << row.name;
      EXPECT_TRUE(names.insert(Lower(row.name)).second) << row.name;
    }
  }
  EXPECT_EQ(codes.size(), kKernelErrorTableSize + kSqlErrorTableSize);
}

TEST(ErrorTable, EachTableHoldsItsOwnErrorClasses) {
  const std::set<uint32_t> sqlClasses{0x07, 0x21, 0x22, 0x37, 0x42, 0x50, 0x55,
                                      0x56, 0x66, 0x67, 0x68, 0x71, 0x72, 0x74};
  for (const ErrorTableRow& row : kKernel) {
    const uint32_t cls = row.code >> 12;
    EXPECT_TRUE((cls <= 0x99 || cls == 0xF0) && !sqlClasses.count(cls)) << std::hex << row.code;
  }
  for (const ErrorTableRow& row : kSql) EXPECT_TRUE(sqlClasses.count(row.code >> 12)) << std::hex << row.code;
  // User exceptions carry their own text: only the general row is listed.
  for (auto table : {kKernel, kSql}) {
    for (const ErrorTableRow& row : table) {
      if (row.code >> 12 == 0x50) {
        EXPECT_EQ(row.code, ERR_USER_EXCEPTION);
      }
    }
  }
}

TEST(ErrorTable, RussianTextsKeepTheEnglishMarkers) {
  const std::set<uint32_t> englishOnly{ERR_PICTURE_ERROR, ERR_PICTURE_UNKNOWN_TYPE,
                                       ERR_PICTURE_UNKNOWN_ERROR};
  for (auto table : {kKernel, kSql}) {
    for (const ErrorTableRow& row : table) {
      SCOPED_TRACE(row.name);
      ASSERT_NE(row.textEnglish, nullptr);
      EXPECT_TRUE(IsValidUtf8(row.textEnglish));
      const int markers = CountMarkers(row.textEnglish);
      EXPECT_LE(markers, row.code == ERR_JOURNALED_PAGE_NOT_UNIQUE ? 5 : 4);
      if (englishOnly.count(row.code)) {
        EXPECT_EQ(row.textRussian, nullptr);
        continue;
      }
      ASSERT_NE(row.textRussian, nullptr);
      EXPECT_TRUE(IsValidUtf8(row.textRussian));
      EXPECT_EQ(CountMarkers(row.textRussian), markers);
      EXPECT_STRNE(row.textRussian, "");
    }
  }
}

TEST(ErrorTable, TrailingBlanksBelongToTheTexts) {
  for (uint32_t code : {ERR_DUPLICATE_COLUMN, ERR_SYNTAX_ERROR}) {
    const ErrorTableRow* row = FindErrorRow(code);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row->textEnglish).back(), ' ');
    EXPECT_EQ(std::string(row->textRussian).back(), ' ');
  }
  EXPECT_STREQ(FindErrorRow(ERR_SYNTAX_ERROR)->textEnglish, "Row %S. Incorrect syntax near \"%S\". ");
}

TEST(ErrorTable, FindErrorRowFindsEveryListedCodeAndNothingElse) {
  for (auto table : {kKernel, kSql})
    for (const ErrorTableRow& row : table) EXPECT_EQ(FindErrorRow(row.code), &row);

  EXPECT_EQ(FindErrorRow(ERR_CONFIG_FILE_ERROR), &kKernel.back());
  EXPECT_EQ(FindErrorRow(ERR_ADMIN_CREDENTIALS_NOT_FOUND), &kSql.back());
  for (uint32_t absent : {0x12345u, 0x50001u, 0x00001u, 0xFFFFFu, 0xF0001u, 0x74501u, 0x100000u})
    EXPECT_EQ(FindErrorRow(absent), nullptr) << std::hex << absent;
}

TEST(ErrorTable, FindErrorRowByNameIgnoresCase) {
  struct Case {
    const char* name;
    uint32_t code;
  };
  for (const Case& c :
       {Case{"ERR_TABLE_NOT_FOUND", ERR_TABLE_NOT_FOUND}, Case{"err_table_not_found", ERR_TABLE_NOT_FOUND},
        Case{"Err_Ok", ERR_OK}, Case{"err_server_exception", ERR_SERVER_EXCEPTION},
        Case{"ERR_ADMIN_CREDENTIALS_NOT_FOUND", ERR_ADMIN_CREDENTIALS_NOT_FOUND}}) {
    const ErrorTableRow* row = FindErrorRowByName(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->code, c.code) << c.name;
  }
  for (const char* absent : {"", "ERR_", "ERR_TABLE_NOT_FOUND_", "ERR_TABLE_NOT_FOUN"})
    EXPECT_EQ(FindErrorRowByName(absent), nullptr) << absent;
}

}  // namespace
}  // namespace tqr
