// Columns of an enumeration type the database holds: created as Enum8 or
// Enum16 after the type's size, bound to that type.
#include <gtest/gtest.h>

#include <string>

#include "tests/zkernel/sql/definitions/definitions_fixture.h"
#include "zkernel/catalog/fields/fld_enum.h"
#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/enums/enum_type_factory.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"

namespace tqr::test {
namespace {

class EnumColumns : public DefinitionsTest {
 protected:
  smart_ptr<I_Type_Enumerated> MakeEnum(char16_t const* name, uint16_t size) {
    smart_ptr<ArrayOfClasses<String>> idents(new ArrayOfClasses<String>());
    idents->Append(String(u"red"));
    idents->Append(String(u"green"));
    return CreateEnumType(Base(), String(name), idents, size);
  }
  uint32_t CodeOf(std::string const& sql) const {
    try {
      Run(sql);
    } catch (xException const& error) {
      return error.get_ErrorCode();
    }
    return 0;
  }
};

TEST_F(EnumColumns, AColumnOfAnEnumerationTakesItsSizeAndItsType) {
  smart_ptr<I_Type_Enumerated> small = MakeEnum(u"colour", 255);
  smart_ptr<I_Type_Enumerated> large = MakeEnum(u"shade", 65535);
  Run("CREATE TABLE t (c colour, s shade, n LONG)");
  struct Case {
    char16_t const* column;
    uint32_t type;
    I_Type_Enumerated* enumeration;
  } const cases[] = {{u"c", kTypeEnum8, small.get()}, {u"s", kTypeEnum16, large.get()}};
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.column).getBufferUtf8());
    I_Field* field = Field(*Table(u"t"), c.column);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_Type(), c.type);
    auto* enumerated = dynamic_cast<ZEnum_imp*>(field);
    ASSERT_NE(enumerated, nullptr);
    EXPECT_EQ(enumerated->get_EnumType().get(), c.enumeration);
  }
  Run("INSERT INTO t VALUES ('green', 'red', 1)");
  EXPECT_NE(CodeOf("INSERT INTO t VALUES ('blue', 'red', 2)"), 0u);
  // ALTER TABLE ADD takes the same columns.
  Run("ALTER TABLE t ADD d colour DEFAULT 'red'");
  EXPECT_EQ(Field(*Table(u"t"), u"d")->get_Type(), kTypeEnum8);
  EXPECT_EQ(CodeOf("CREATE TABLE u (c nosuch)"), static_cast<uint32_t>(ERR_TYPE_NOT_FOUND));
}

}  // namespace
}  // namespace tqr::test
