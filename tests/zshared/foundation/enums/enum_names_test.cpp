#include "zshared/foundation/enums/enum_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tqr {
namespace {

std::string Text(const char* s) {
  return s ? s : "<null>";
}

TEST(EnumNames, TextToValueIgnoresCaseAndFallsBack) {
  EXPECT_EQ(String2DateFormat("kdmy"), kDMY);
  EXPECT_EQ(String2DateFormat("DMY"), -1);
  EXPECT_EQ(String2DateFormat(nullptr), -1);
  EXPECT_EQ(String2TypeCategory("nothing"), vcUnknownType);
  EXPECT_EQ(String2TypeCategory("VCMONEYTYPE"), vcMoneyType);
  EXPECT_EQ(String2DatabaseMode("nothing"), -1);
  EXPECT_EQ(String2DatabaseMode(nullptr), -1);
  EXPECT_EQ(String2DatabaseMode("kdsc_datind_blb"), kDsc_DatInd_Blb);
  EXPECT_EQ(String2StorageType(nullptr), kStorage_Default);
  EXPECT_EQ(String2StorageType("KSTORAGE_RAM"), kStorage_RAM);
  EXPECT_EQ(String2ColAttribValue("KON"), kColAttr_On);
  EXPECT_EQ(String2ColAttribValue("nothing"), kColAttr_Default);
  EXPECT_EQ(String2SP_Language("ZARQUINE_PYTHON"), kSP_Python);
  EXPECT_EQ(String2SP_Language(nullptr), kSP_SQL);
  EXPECT_EQ(String2SP_Language("cobol"), kSP_SQL);
}

TEST(EnumNames, ValueToTextAndUnknownValues) {
  EXPECT_EQ(Text(ColAttribValue2String(static_cast<UColAttributeValue>(18))), "<null>");
  EXPECT_EQ(Text(ColAttribValue2String(kColAttr_Default)), "kDefault");
  EXPECT_EQ(Text(OnUpdate2String(static_cast<EOnUpdate>(0))), "<null>");
  EXPECT_EQ(Text(OnUpdate2String(kOnUpdate_Restrict)), "Restrict");
  EXPECT_EQ(Text(DatabaseMode2String(static_cast<DbMode>(0))), "<null>");
  EXPECT_EQ(Text(DatabaseMode2String(static_cast<DbMode>(9))), "<null>");
  EXPECT_EQ(Text(TableKind2String(kTblResultTable)), "kTblResultTable");
  EXPECT_EQ(Text(LinkType2String(1)), "One");
  EXPECT_EQ(Text(LinkKind2String(kLink_BinaryWithOrderLink)), "BinaryWithOrderLink");
  EXPECT_EQ(Text(GetClientInfoKindAsString(kClient_Sqlite)), "zSqlite");
  EXPECT_EQ(Text(GetZObjectKindAsString(3)), "DUCKDB");
  EXPECT_EQ(Text(GetZObjectKindAsString(4)), "<null>");
  EXPECT_EQ(Text(Bool2String(true)), "true");
  EXPECT_EQ(Text(Bool2String(false)), "false");
}

TEST(EnumNames, EveryTextReadsBackToItsValue) {
  for (int v = 0; v <= 13; ++v)
    EXPECT_EQ(String2TypeCategory(TypeCategory2String(static_cast<TYPE_CATEGORY>(v))), v);
  for (int v = 1; v <= 8; ++v) EXPECT_EQ(String2DatabaseMode(DatabaseMode2String(static_cast<DbMode>(v))), v);
  for (int v = 0; v <= 5; ++v)
    EXPECT_EQ(String2DateFormat(DateFormat2String(static_cast<EDateFormat>(v))), v);
  for (int v : {-1, 0, 1, 2, 3, 15, 16, 17, 20, 21, 24, 25})
    EXPECT_EQ(String2ColAttribValue(ColAttribValue2String(static_cast<UColAttributeValue>(v))), v);
  for (int v = 0; v <= 4; ++v)
    EXPECT_EQ(String2SP_Language(SP_Language2String(static_cast<SP_Language>(v))), v);
}

}  // namespace
}  // namespace tqr
