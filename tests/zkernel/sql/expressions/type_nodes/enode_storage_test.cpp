#include "zkernel/sql/expressions/type_nodes/enode_storage.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>

#include "support/kernel_environment.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace enode_storage_test {
namespace {

smart_ptr<ArraySet> SetOf(std::initializer_list<uint32_t> ids) {
  smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(ids.size())));
  for (uint32_t id : ids) set->Append(id);
  return set;
}

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

TEST(ENodeStorage, ReadsTheItemAtTheRowItFollows) {
  smart_ptr<ENode_Storage> node(new ENode_Storage(SetOf({40, 50, 60})));
  EXPECT_EQ(node->get_NodeType(), kENode_IntConst);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT);
  EXPECT_EQ(node->get_Stability(), kStability_PerStatement);
  EXPECT_EQ(node->get_Long(2), 50);
  // Record 0 keeps the row.
  EXPECT_EQ(node->get_LLong(0), 50);
  node->put_StorageSlot(3);
  EXPECT_EQ(node->get_Double(0), 60.0);
  EXPECT_EQ(node->get_Long(1), 40);
  EXPECT_FALSE(node->get_IsNull());
}

TEST(ENodeStorage, ARowOutsideTheSetReadsAsZeroAndNull) {
  struct Case {
    char const* mWhat;
    bool mWithSet;
    uint32_t mRow;
  };
  Case const cases[] = {{"row 0", true, 0}, {"no set", false, 1}, {"past the end", true, 4}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mWhat);
    smart_ptr<ENode_Storage> node(new ENode_Storage(c.mWithSet ? SetOf({7, 8, 9}) : nullptr));
    node->put_StorageSlot(c.mRow);
    EXPECT_EQ(node->get_Long(0), 0);
    EXPECT_TRUE(node->get_IsNull());
    EXPECT_EQ(node->get_LLong(0), 0);
    EXPECT_EQ(node->get_Double(0), 0.0);
    std::array<char16_t, 8> buffer{};
    char16_t* end = node->CopyString(0, buffer.data(), 7);
    EXPECT_EQ(std::u16string(buffer.data(), end), u"0");
    EXPECT_EQ(*end, 0);
    smart_ptr<I_Value> value = node->get_Value();
    ASSERT_TRUE(value);
    EXPECT_TRUE(value->get_IsNull());
  }
}

TEST(ENodeStorage, AnIdAboveTheSignedRangeReadsNegative) {
  smart_ptr<ENode_Storage> node(new ENode_Storage(SetOf({0x80000001u})));
  EXPECT_EQ(node->get_LLong(1), -2147483647);
  EXPECT_EQ(node->get_Long(1), -2147483647);
  EXPECT_EQ(Utf8(node->get_String(1, -1)), "-214748364");
}

TEST(ENodeStorage, TheTextIsCutToTheCapacityAndTenCharactersAtMost) {
  smart_ptr<ENode_Storage> node(new ENode_Storage(SetOf({1234567, 4000000000u, 5})));
  std::array<char16_t, 5> buffer{};
  char16_t* end = node->CopyString(1, buffer.data(), 4);
  EXPECT_EQ(std::u16string(buffer.data(), end), u"1234");
  EXPECT_EQ(end, buffer.data() + 4);
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(node->get_StringKind(), I_ENode::kStringKind_Fixed);
  EXPECT_EQ(node->get_MaxStringLength(1), 10);
  EXPECT_EQ(Utf8(node->get_String(3, -1)), "5");
  EXPECT_EQ(Utf8(node->get_String(1, 3)), "123");
}

TEST(ENodeStorage, TheValueIsANullableUnsignedId) {
  smart_ptr<ENode_Storage> node(new ENode_Storage(SetOf({11, 4000000000u})));
  node->put_StorageSlot(2);
  smart_ptr<I_Value> value = node->get_Value();
  ASSERT_TRUE(value);
  EXPECT_TRUE(value->get_IsNullable());
  EXPECT_FALSE(value->get_IsNull());
  EXPECT_EQ(value->get_ULong(), 4000000000u);
}

TEST(ENodeStorage, ACloneSharesTheSetAndStartsAtRowZero) {
  smart_ptr<ArraySet> set = SetOf({3, 4});
  smart_ptr<ENode_Storage> node(new ENode_Storage(set));
  node->put_StorageSlot(2);
  smart_ptr<I_Node> copy = node->Clone();
  auto* clone = dynamic_cast<ENode_Storage*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->get_StorageSlot(), 0u);
  EXPECT_EQ(clone->get_ResultType(), I_ENode::kResult_INT);
  EXPECT_EQ(clone->get_Long(0), 0);
  set->Append(5);
  EXPECT_EQ(clone->get_Long(3), 5);
}

TEST(ENodeStorage, PrintsItsClassName) {
  smart_ptr<ENode_Storage> node(new ENode_Storage(SetOf({1})));
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  node->Print(*stream);
  EXPECT_EQ(Utf8(text), "ENode_Storage\n");
}

}  // namespace
}  // namespace enode_storage_test
}  // namespace tqr
