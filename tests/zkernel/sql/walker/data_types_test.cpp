// Data types walked into type definitions: predefined types with their
// modifiers, arrays, rows and user-defined type names.
#include <antlr/CommonAST.hpp>
#include <antlr/RecognitionException.hpp>

#include "walker_fixture.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr::zsql::test {
namespace data_types_test {
namespace {

class DataTypes : public WalkerFixture {
 protected:
  TypeDefPtr Type(std::string const& sql) {
    return Walk<TypeDefPtr>(sql, &ZSQL_Parser::data_type,
                            [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.data_type(t); });
  }
};

TEST_F(DataTypes, PredefinedTypesAndTheirModifiers) {
  struct Case {
    char const* sql;
    uint32_t type;
    uint32_t length;
    uint16_t precision;
    uint16_t scale;
    int32_t zone;
  };
  Case const cases[] = {
      {"integer", kTypeLong, 0, 0, 0, 0},
      {"bigint unsigned", kTypeULLong, 0, 0, 0, 0},
      // A length keeps its number: the field made of the type refuses one it cannot hold.
      {"char", kTypeString, 1, 0, 0, 0},
      {"varchar(70000)", kTypeVarChar, 70000, 0, 0, 0},
      {"varchar(4294967295)", kTypeVarChar, 4294967295u, 0, 0, 0},
      {"numeric(10, 2)", 15, 0, 10, 2, 0},
      {"time(3) with time zone", kTypeTime, 0, 3, 0, 1},
      {"datetime", kTypeDateTime, 0, 0, 0, 0},
      {"blob(100)", kTypeBLOB, 100, 0, 0, 0},
      {"objectptr", kTypeObjectPtr, 0, 0, 0, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    TypeDefPtr type = Type(c.sql);
    EXPECT_EQ(type->mDataType, c.type);
    EXPECT_EQ(type->mLength, c.length);
    EXPECT_EQ(type->mPrecision, c.precision);
    EXPECT_EQ(type->mScale, c.scale);
    EXPECT_EQ(type->mTimeZone, c.zone);
    EXPECT_EQ(type->mArrayItemsCount, 0u);
    EXPECT_EQ(type->get_Attributes(), nullptr);
  }
}

TEST_F(DataTypes, ArraysCarryTheElementTypeAndTheLastSize) {
  TypeDefPtr type = Type("integer[3][7]");
  EXPECT_EQ(type->mDataType, uint32_t{kTypeLong});
  EXPECT_EQ(type->mArrayItemsCount, 7u);
  TypeDefPtr strings = Type("varchar array[3]");
  EXPECT_EQ(strings->mDataType, uint32_t{kTypeVarChar});
  EXPECT_EQ(strings->mLength, 2044u) << "the element's modifiers stay";
  EXPECT_EQ(strings->mArrayItemsCount, 3u);
  EXPECT_EQ(Type("integer array[4]")->mArrayItemsCount, 4u);
  EXPECT_THROW(Type("integer array"), antlr::RecognitionException) << "an array type needs its size";
}

TEST_F(DataTypes, RowsListTheirFieldsInOrder) {
  TypeDefPtr row = Type("row(a integer, b varchar(5), c s.mood)");
  EXPECT_EQ(row->mDataType, 0u);
  ArrayOfTypeDefs const* fields = row->get_Attributes();
  ASSERT_NE(fields, nullptr);
  ASSERT_EQ(fields->get_Count(), 3u);
  char const* const names[] = {"a", "b", "c"};
  uint32_t const types[] = {kTypeLong, kTypeVarChar, ENode_TypeDef::kUserDefinedDataType};
  for (uint32_t i = 1; i <= 3; ++i) {
    SCOPED_TRACE(names[i - 1]);
    EXPECT_EQ(Utf8(fields->get_ItemAt(i)->mUserTypeName), names[i - 1])
        << "the field's name replaces the type's";
    EXPECT_EQ(fields->get_ItemAt(i)->mDataType, types[i - 1]);
  }
}

TEST_F(DataTypes, UserDefinedTypeNamesKeepTheLastName) {
  for (char const* sql : {"mood", "s.mood"}) {
    SCOPED_TRACE(sql);
    TypeDefPtr type = Type(sql);
    EXPECT_EQ(type->mDataType, ENode_TypeDef::kUserDefinedDataType);
    EXPECT_EQ(Utf8(type->mUserTypeName), "mood");
  }
}

TEST_F(DataTypes, ModifiersStopAtTheFirstOtherChild) {
  // NODE_PREDEFINED_TYPE (type 19) NODE_MAX_LENGTH[5] NODE_ZONE... an identifier ends the modifiers.
  auto node = [](int type, char const* text) {
    antlr::RefAST made(new antlr::CommonAST());
    made->setType(type);
    made->setText(text);
    return made;
  };
  antlr::RefAST root = node(ZSQL_Parser::NODE_PREDEFINED_TYPE, "");
  antlr::RefAST code = node(kTypeString, "TypeValue");
  antlr::RefAST length = node(ZSQL_Parser::NODE_MAX_LENGTH, "5");
  antlr::RefAST other = node(ZSQL_Parser::IDENT, "x");
  antlr::RefAST precision = node(ZSQL_Parser::NODE_PRECISION, "9");
  root->setFirstChild(code);
  code->setNextSibling(length);
  length->setNextSibling(other);
  other->setNextSibling(precision);
  TypeDefPtr type = mWalker.data_type(root);
  EXPECT_EQ(type->mDataType, uint32_t{kTypeString});
  EXPECT_EQ(type->mLength, 5u);
  EXPECT_EQ(type->mPrecision, 0u) << "read no further";
}

}  // namespace
}  // namespace data_types_test
}  // namespace tqr::zsql::test
