// What a column definition makes: the field's type by type word, its length
// or segment size, its flags and its default, read back through the kernel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {
namespace {

using ColumnDefinitions = DefinitionsTest;

// The type a field stores (a VarChar answers the String category).
uint32_t StoredType(I_Field& field) {
  auto* own = dynamic_cast<Field_Imp*>(&field);
  return own ? own->get_StoredType() : field.get_Type();
}

// A segment size for the kinds kept in segments, else the maximal length.
uint32_t LengthOf(I_Field& field) {
  if (auto* blob = static_cast<I_FldBlobEx*>(field.QueryInterface(I_FldBlobEx::kInterfaceId)))
    return blob->get_BlobSegmentSize();
  return field.get_MaxLength();
}

struct TypeCase {
  char const* type;
  uint32_t code;
  // 0: not checked.
  uint32_t length;
};

TEST_F(ColumnDefinitions, TypeWordsMakeTheirFieldTypesWithTheirDefaultLengths) {
  TypeCase const cases[] = {
      {"VARCHAR", kTypeVarChar, 2044},
      {"VARCHAR(10)", kTypeVarChar, 10},
      {"CHAR VARYING(7)", kTypeVarChar, 7},
      {"STRING", kTypeString, 20},
      {"STRING(5)", kTypeString, 5},
      {"CHAR", kTypeString, 1},
      {"CHARACTER(3)", kTypeString, 3},
      {"VARBINARY", kTypeVarBinary, 2044},
      {"FIXEDBINARY", kTypeFixedBinary, 20},
      {"BLOB", kTypeBLOB, 512},
      {"BLOB(1024)", kTypeBLOB, 1024},
      {"TEXT", kTypeText, 512},
      {"LONGTEXT", kTypeText, 512},
      {"PICTURE", kTypePicture, 512},
      {"BOOLEAN", kTypeBoolean, 0},
      {"TINYINT", kTypeByte, 0},
      {"TINYINT UNSIGNED", kTypeByte, 0},
      {"SMALLINT UNSIGNED", kTypeUShort, 0},
      {"MEDIUMINT", kTypeMedium, 0},
      {"INT", kTypeLong, 0},
      {"INT(11) UNSIGNED", kTypeULong, 0},
      {"INTEGER UNSIGNED ZEROFILL", kTypeULong, 0},
      {"BIGINT UNSIGNED", kTypeULLong, 0},
      {"LLONG", kTypeLLong, 0},
      {"FLOAT", kTypeFloat, 0},
      {"DOUBLE PRECISION", kTypeDouble, 0},
      // The kernel keeps a decimal as a double.
      {"DECIMAL(10, 2)", kTypeDouble, 0},
      {"MONEY", kTypeMoney, 0},
      {"DATE", kTypeDate, 0},
      {"TIME", kTypeTime, 0},
      {"TIMESTAMP", kTypeDateTime, 0},
      {"VARIANT", kTypeVariant, 0},
      {"LONG ARRAY[3]", kTypeArray, 0},
  };
  int n = 0;
  for (TypeCase const& c : cases) {
    SCOPED_TRACE(c.type);
    std::string const table = "t" + std::to_string(++n);
    Run("CREATE TABLE " + table + " (a " + c.type + ")");
    I_TableEx* made = Table(String(table.c_str()).c_str());
    ASSERT_TRUE(made);
    I_Field* field = Field(*made, u"a");
    ASSERT_TRUE(field);
    EXPECT_EQ(StoredType(*field), c.code);
    if (c.length != 0) {
      EXPECT_EQ(LengthOf(*field), c.length);
    }
    EXPECT_TRUE(field->get_Nullable());
  }
}

TEST_F(ColumnDefinitions, OptionsBecomeTheFieldsFlags) {
  Run("CREATE TABLE t (a LONG NOT NULL, b VARCHAR(40) WORDS, c VARCHAR(10) HASH INDEXED, d LONG "
      "AUTO_INCREMENT, "
      "e TEXT COMPRESSED, f LONG NULL)");
  I_TableEx& table = *Table(u"t");
  EXPECT_FALSE(Field(table, u"a")->get_Nullable());
  EXPECT_TRUE(Field(table, u"f")->get_Nullable());
  EXPECT_TRUE(Field(table, u"c")->get_IndexHashed());
  EXPECT_TRUE(Field(table, u"c")->get_Indexed());
  EXPECT_FALSE(Field(table, u"b")->get_Indexed());
  EXPECT_TRUE(Field(table, u"d")->get_Identity());
  EXPECT_FALSE(Field(table, u"a")->get_Identity());
}

TEST_F(ColumnDefinitions, ConstantDefaultsTakeTheFieldsOwnType) {
  Run("CREATE TABLE t (a LONG DEFAULT 5, b VARCHAR(10) DEFAULT 'x' DEFAULT 'y', c DOUBLE DEFAULT 7, "
      "d BOOLEAN DEFAULT TRUE, e LONG DEFAULT NULL, f LONG)");
  I_TableEx& table = *Table(u"t");
  smart_ptr<I_Value> a = Field(table, u"a")->get_DefaultValue();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->get_Type(), kTypeLong);
  EXPECT_EQ(a->get_Long(), 5);
  // A later DEFAULT replaces an earlier one.
  smart_ptr<I_Value> b = Field(table, u"b")->get_DefaultValue();
  ASSERT_TRUE(b);
  EXPECT_EQ(std::string(b->get_String().getBufferUtf8()), "y");
  smart_ptr<I_Value> c = Field(table, u"c")->get_DefaultValue();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->get_Type(), kTypeDouble);
  EXPECT_EQ(c->get_Double(), 7.0);
  smart_ptr<I_Value> d = Field(table, u"d")->get_DefaultValue();
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->get_Boolean());
  smart_ptr<I_Value> e = Field(table, u"e")->get_DefaultValue();
  EXPECT_TRUE(!e || e->get_IsNull());
  smart_ptr<I_Value> f = Field(table, u"f")->get_DefaultValue();
  EXPECT_TRUE(!f || f->get_IsNull());
}

TEST_F(ColumnDefinitions, OnlyAStatementThatMadeSomethingReportsASchemaChange) {
  EXPECT_TRUE(FlagsOf("CREATE TABLE t (a LONG)") & zsql::kSchemaWasModified);
  EXPECT_FALSE(FlagsOf("CREATE TABLE IF NOT EXISTS t (b LONG)") & zsql::kSchemaWasModified);
  EXPECT_FALSE(Field(*Table(u"t"), u"b"));
  EXPECT_TRUE(FlagsOf("CREATE TABLE IF NOT EXISTS t2 (b LONG)") & zsql::kSchemaWasModified);
  EXPECT_TRUE(FlagsOf("CREATE INDEX i ON t (a)") & zsql::kSchemaWasModified);
  EXPECT_TRUE(FlagsOf("DROP INDEX i ON t") & zsql::kSchemaWasModified);
}

TEST_F(ColumnDefinitions, TheKindOfTableFollowsTheFlagsAndTheName) {
  struct KindCase {
    char const* sql;
    char16_t const* name;
    bool temporary;
    bool system;
  };
  KindCase const cases[] = {
      {"CREATE TABLE p (a LONG)", u"p", false, false},
      {"CREATE TEMPORARY TABLE q (a LONG)", u"q", true, false},
      {"CREATE GLOBAL TEMPORARY TABLE r (a LONG)", u"r", true, false},
      {"CREATE RAM TABLE s (a LONG)", u"s", true, false},
      {"CREATE SYSTEM TABLE u (a LONG)", u"u", false, true},
      {"CREATE TABLE #v (a LONG)", u"#v", true, false},
  };
  for (KindCase const& c : cases) {
    SCOPED_TRACE(c.sql);
    Run(c.sql);
    I_TableEx* table = Table(c.name);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->get_IsTemporary(), c.temporary);
    EXPECT_EQ(table->get_IsSystem(), c.system);
  }
}

}  // namespace
}  // namespace tqr::test
