// The expression node base: the defaults every node class inherits (getters
// that read as NULL, stability by node type, the string getter over
// CopyString, cached string lengths, storage types), the notifications handed
// down to arguments, preprocessing, the same-tree test and the names of the
// result types.
#include "zkernel/sql/expressions/enode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace enode_test {
namespace {

std::string Utf8(String const& text) {
  std::string out;
  for (int i = 0; i < text.length(); ++i) out += static_cast<char>(text.c_str()[i]);
  return out;
}

// A node of any type that keeps nothing of its own.
class BareNode final : public ENode {
 public:
  explicit BareNode(ENodeType type = kENode_Plain) : ENode(type) {}
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new BareNode(*this)); }

  void SetFields(ResultType result, smart_ptr<I_Type> userType, uint32_t valueType, int32_t stringKind,
                 int32_t length, I_Localizable* localizable) {
    mResultType = result;
    mUserType = std::move(userType);
    mValueType = valueType;
    mStringKind = stringKind;
    mStringLength = length;
    mLocalizable = localizable;
    mIsNull = true;
  }
};

// A user type that has nothing but its name.
class NamedType final : public UnknownImpl<I_Type> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Type::kInterfaceId, FaceOffset<I_Type>(this)}, {0, 0}};
    return kTable;
  }
  String const& get_TypeName() const override { return mName; }
  uint32_t get_MaxChars() const override { return 0; }
  String const& get_DefaultValue() const override { return mName; }

 private:
  String mName{"colour"};
};

// A text node: CopyString writes its text (as much as fits), and it counts
// how often its length is computed.
class TextNode final : public ENode {
 public:
  TextNode(std::u16string text, int32_t kind)
      : ENode(kENode_StringConst), mText(std::move(text)), mKind(kind) {
    mResultType = kResult_STRING;
  }
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TextNode(*this)); }

  char16_t* CopyString(uint32_t, char16_t* buffer, int32_t capacity) override {
    mIsNull = mNull;
    if (mNull) return nullptr;
    size_t const n = std::min(mText.size(), static_cast<size_t>(capacity));
    std::copy_n(mText.data(), n, buffer);
    return buffer + n;
  }
  void InitStringKind() override {
    ++mKindInits;
    if (mThrowOnInit) throw std::runtime_error("no kind");
    mStringKind = mKind;
  }
  int32_t CalcStringLength(uint32_t) override {
    ++mLengthCalcs;
    return static_cast<int32_t>(mText.size());
  }
  smart_ptr<I_ENode> Preprocess_alg(Environment*) override { return mReplacement; }

  std::u16string mText;
  int32_t mKind;
  bool mNull = false;
  bool mThrowOnInit = false;
  int mLengthCalcs = 0;
  int mKindInits = 0;
  smart_ptr<I_ENode> mReplacement;
};

// A function-like node with an argument list that records the notifications
// it receives.
class ArgsNode final : public ENode {
 public:
  explicit ArgsNode(std::vector<smart_ptr<I_ENode>> args = {}, ENodeType type = kENode_Function)
      : ENode(type), mArgs(std::move(args)) {}
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ArgsNode(*this)); }
  uint32_t get_ArgCount() const override { return static_cast<uint32_t>(mArgs.size()); }
  I_ENode* get_Arg(uint32_t position) const override {
    return position >= 1 && position <= mArgs.size() ? mArgs[position - 1].get() : nullptr;
  }

  std::vector<smart_ptr<I_ENode>> mArgs;
};

// A leaf that writes every notification it receives to a shared journal.
class RecordingLeaf final : public ENode {
 public:
  RecordingLeaf(std::vector<std::string>* journal, std::string name)
      : ENode(kENode_FieldRef), mJournal(journal), mName(std::move(name)) {}
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new RecordingLeaf(*this)); }
  void put_ValueSource(void* source) override {
    mJournal->push_back(mName + " source " + (source ? "set" : "null"));
  }
  void put_ValueLoaded(bool loaded) override {
    mJournal->push_back(mName + " loaded " + std::to_string(loaded));
  }
  void BindJoinRow(std::span<uint32_t const> row) override {
    mJournal->push_back(mName + " row " + std::to_string(row.size()));
  }
  void ComputeAggregate(void*, void*) override { mJournal->push_back(mName + " aggregate"); }
  void put_RecordSet(I_Set*) override { mJournal->push_back(mName + " set"); }

 private:
  std::vector<std::string>* mJournal;
  std::string mName;
};

// A leaf that reads one joined table (position > 0), several (-1) or none
// (0), with the stability given.
class JoinLeaf final : public ENode {
 public:
  JoinLeaf(int32_t position, int32_t stability)
      : ENode(kENode_FieldRef), mPosition(position), mLevel(stability) {}
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new JoinLeaf(*this)); }
  JoinIndex get_JoinIndex() const override {
    if (mPosition < 0) return {JoinIndex::kSeveralTables, 0};
    if (mPosition == 0) return {};
    return {JoinIndex::kOneTable, static_cast<uint32_t>(mPosition)};
  }
  int32_t get_Stability() const override { return mLevel; }

 private:
  int32_t mPosition;
  int32_t mLevel;
};

TEST(ENodeArguments, AFunctionReadsTheTablesOfItsArguments) {
  struct Case {
    char const* name;
    std::vector<int32_t> positions;  // per argument; INT32_MIN: a null argument
    uint8_t kind;
    uint32_t position;
  };
  std::vector<Case> const cases{
      {"no arguments", {}, JoinIndex::kNoTable, 0},
      {"arguments that read no table", {0, 0}, JoinIndex::kNoTable, 0},
      {"one table", {0, 2, 0}, JoinIndex::kOneTable, 2},
      {"the same table twice", {3, 3}, JoinIndex::kOneTable, 3},
      {"two tables", {1, 2}, JoinIndex::kSeveralTables, 0},
      {"an argument over several tables", {0, -1}, JoinIndex::kSeveralTables, 0},
      {"several tables before one", {-1, 4}, JoinIndex::kSeveralTables, 0},
      {"a null argument is skipped", {INT32_MIN, 5}, JoinIndex::kOneTable, 5},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<smart_ptr<I_ENode>> args;
    for (int32_t p : c.positions)
      args.push_back(p == INT32_MIN ? nullptr : smart_ptr<I_ENode>(new JoinLeaf(p, kStability_PerRecord)));
    smart_ptr<ArgsNode> call(new ArgsNode(args));
    JoinIndex const join = JoinIndexOfArguments(*call);
    EXPECT_EQ(join.mKind, c.kind);
    EXPECT_EQ(join.mPosition, c.position);
  }
}

TEST(ENodeArguments, AFunctionIsAsStableAsItsLeastStableArgument) {
  struct Case {
    char const* name;
    std::vector<int32_t> levels;  // 0: a null argument
    int32_t stability;
  };
  std::vector<Case> const cases{
      {"no arguments", {}, kStability_Constant},
      {"constants", {4, 4}, kStability_Constant},
      {"a field and a constant", {4, 3}, kStability_PerRecord},
      {"a volatile argument", {3, 1, 2}, kStability_PerEvaluation},
      {"a null argument is skipped", {0, 2}, kStability_PerStatement},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<smart_ptr<I_ENode>> args;
    for (int32_t level : c.levels)
      args.push_back(level == 0 ? nullptr : smart_ptr<I_ENode>(new JoinLeaf(0, level)));
    smart_ptr<ArgsNode> call(new ArgsNode(args));
    EXPECT_EQ(StabilityOfArguments(*call), c.stability);
  }
}

TEST(ResultTypeNames, EachCodeHasItsUpperCaseNameButEnumAndVariantHaveNone) {
  struct Case {
    int32_t code;
    char const* name;
  };
  for (Case const& c : std::vector<Case>{{0, "NULL"},
                                         {1, "INT"},
                                         {2, "DOUBLE"},
                                         {3, "STRING"},
                                         {4, "DATETIME"},
                                         {5, "DATE"},
                                         {6, "TIME"},
                                         {7, "POINTER"},
                                         {8, ""},
                                         {9, "MONEY"},
                                         {10, "ARRAY"},
                                         {11, ""},
                                         {12, ""},
                                         {-1, ""}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Utf8(GetResultTypeName(static_cast<I_ENode::ResultType>(c.code))), c.name);
  }
}

TEST(ResultTypeNames, DeclaredNamesGiveTheirResultTypeWhateverTheCase) {
  struct Case {
    char const* name;
    I_ENode::ResultType type;
  };
  for (Case const& c : std::vector<Case>{{"int", I_ENode::kResult_INT},
                                         {"UINT", I_ENode::kResult_INT},
                                         {"Long", I_ENode::kResult_INT},
                                         {"ulong", I_ENode::kResult_INT},
                                         {"LLONG", I_ENode::kResult_INT},
                                         {"ullong", I_ENode::kResult_INT},
                                         {"short", I_ENode::kResult_INT},
                                         {"ushort", I_ENode::kResult_INT},
                                         {"double", I_ENode::kResult_DOUBLE},
                                         {"String", I_ENode::kResult_STRING},
                                         {"money", I_ENode::kResult_MONEY},
                                         {"DateTime", I_ENode::kResult_DATETIME},
                                         {"date", I_ENode::kResult_DATE},
                                         {"time", I_ENode::kResult_TIME},
                                         {"pointer", I_ENode::kResult_POINTER},
                                         {"array", I_ENode::kResult_ARRAY},
                                         {"enum", I_ENode::kResult_ENUM},
                                         {"Variant", I_ENode::kResult_VARIANT},
                                         {"float", I_ENode::kResult_NULL},
                                         {"integer", I_ENode::kResult_NULL},
                                         {"", I_ENode::kResult_NULL}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResultTypeFromName(String(c.name)), c.type);
  }
}

TEST(ENodeBase, EveryUnsupportedGetterReadsAsNull) {
  struct Case {
    char const* name;
    std::function<bool(ENode&)> answersNothing;
  };
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  std::vector<Case> const cases{
      {"get_Long", [](ENode& n) { return n.get_Long(1) == 0; }},
      {"get_LLong", [](ENode& n) { return n.get_LLong(1) == 0; }},
      {"get_Double", [](ENode& n) { return n.get_Double(1) == 0.0; }},
      {"CopyString", [&](ENode& n) { return n.CopyString(1, buffer, 4) == nullptr && buffer[0] == u'x'; }},
      {"get_Array", [](ENode& n) { return !n.get_Array(1); }},
      {"get_Variant", [](ENode& n) { return !n.get_Variant(1); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<BareNode> node(new BareNode(kENode_Function));
    ASSERT_FALSE(node->get_IsNull()) << "a new node is not NULL";
    EXPECT_TRUE(c.answersNothing(*node));
    EXPECT_TRUE(node->get_IsNull());
  }
}

TEST(ENodeBase, StringGetterCutsTheTextAtTheMaximumLength) {
  struct Case {
    int32_t max;
    char const* expected;
  };
  for (Case const& c : std::vector<Case>{{0, ""}, {10, "abc"}, {-1, "abc"}, {2, "ab"}, {3, "abc"}}) {
    for (int32_t kind : {I_ENode::kStringKind_Fixed, I_ENode::kStringKind_Variable}) {
      SCOPED_TRACE(std::to_string(c.max) + " kind " + std::to_string(kind));
      smart_ptr<TextNode> node(new TextNode(u"abc", kind));
      EXPECT_EQ(Utf8(node->get_String(7, c.max)), c.expected);
    }
  }
}

TEST(ENodeBase, StringGetterOfANullTextIsEmpty) {
  smart_ptr<TextNode> node(new TextNode(u"abc", I_ENode::kStringKind_Fixed));
  node->mNull = true;
  EXPECT_TRUE(node->get_String(0, -1).isEmpty());
  EXPECT_TRUE(node->get_IsNull());
  smart_ptr<TextNode> empty(new TextNode(u"", I_ENode::kStringKind_Variable));
  EXPECT_TRUE(empty->get_String(0, -1).isEmpty());
}

TEST(ENodeBase, AFixedLengthIsComputedOnceAVariableOneEveryTime) {
  smart_ptr<TextNode> fixed(new TextNode(u"abcd", I_ENode::kStringKind_Fixed));
  EXPECT_EQ(fixed->get_MaxStringLength(1), 4);
  EXPECT_EQ(fixed->get_MaxStringLength(2), 4);
  EXPECT_EQ(fixed->mLengthCalcs, 1);
  smart_ptr<TextNode> variable(new TextNode(u"abcd", I_ENode::kStringKind_Variable));
  EXPECT_EQ(variable->get_MaxStringLength(1), 4);
  EXPECT_EQ(variable->get_MaxStringLength(2), 4);
  EXPECT_EQ(variable->mLengthCalcs, 2);
  EXPECT_EQ(variable->mKindInits, 1) << "the kind is asked for once";
}

TEST(ENodeBase, TheBaseStringKindIsVariable) {
  smart_ptr<BareNode> node(new BareNode());
  EXPECT_EQ(node->get_StringKind(), I_ENode::kStringKind_Variable);
}

TEST(ENodeBase, OnlyAPlainNodeIsFixedForEver) {
  for (int32_t type = 0; type <= 8; ++type) {
    SCOPED_TRACE(type);
    smart_ptr<BareNode> node(new BareNode(static_cast<ENodeType>(type)));
    EXPECT_EQ(node->get_Stability(), type == 0 ? kStability_Constant : kStability_PerEvaluation);
  }
}

TEST(ENodeBase, StorageTypeOfAStringFollowsItsKind) {
  smart_ptr<TextNode> fixed(new TextNode(u"abc", I_ENode::kStringKind_Fixed));
  uint32_t length = 99;
  EXPECT_EQ(fixed->get_StorageValueType(&length, nullptr), kTypeString);
  EXPECT_EQ(length, 3u);
  smart_ptr<TextNode> variable(new TextNode(u"abc", I_ENode::kStringKind_Variable));
  length = 99;
  EXPECT_EQ(variable->get_StorageValueType(&length, nullptr), kTypeText);
  EXPECT_EQ(length, 99u) << "a variable text leaves the length alone";
}

TEST(ENodeBase, StorageAndElementTypesByResultType) {
  struct Case {
    I_ENode::ResultType result;
    uint32_t storage;
    uint32_t element;
  };
  for (Case const& c : std::vector<Case>{{I_ENode::kResult_NULL, kTypeLLong, kTypeLong},
                                         {I_ENode::kResult_INT, kTypeLLong, kTypeLLong},
                                         {I_ENode::kResult_DOUBLE, kTypeDouble, kTypeDouble},
                                         {I_ENode::kResult_DATETIME, kTypeDateTime, kTypeDateTime},
                                         {I_ENode::kResult_DATE, kTypeDate, kTypeDate},
                                         {I_ENode::kResult_TIME, kTypeTime, kTypeTime},
                                         {I_ENode::kResult_POINTER, 0, 0},
                                         {I_ENode::kResult_ENUM, kTypeEnum16, 0},
                                         {I_ENode::kResult_MONEY, kTypeMoney, kTypeMoney},
                                         {I_ENode::kResult_ARRAY, kTypeArray, 0},
                                         {I_ENode::kResult_VARIANT, kTypeVariant, kTypeVariant}}) {
    SCOPED_TRACE(Utf8(GetResultTypeName(c.result)) + " " + std::to_string(c.result));
    smart_ptr<BareNode> node(new BareNode());
    node->SetFields(c.result, nullptr, 0, 0, 0, nullptr);
    EXPECT_EQ(node->get_StorageValueType(nullptr, nullptr), c.storage);
    EXPECT_EQ(ElementValueTypeOf(c.result), c.element);
  }
  smart_ptr<BareNode> node(new BareNode());
  EXPECT_EQ(node->get_ElementValueType(), kTypeLong) << "the base element type is NULL";
}

TEST(ENodeBase, ArgumentNotificationsReachEveryArgumentInOrder) {
  std::vector<std::string> journal;
  smart_ptr<I_ENode> a(new RecordingLeaf(&journal, "a"));
  smart_ptr<I_ENode> b(new RecordingLeaf(&journal, "b"));
  smart_ptr<ArgsNode> inner(new ArgsNode({b}));
  smart_ptr<ArgsNode> root(new ArgsNode({a, nullptr, smart_ptr<I_ENode>(inner.get())}));
  int source = 0;
  uint32_t const row[] = {4, 0, 9};
  root->put_ValueSource(&source);
  root->put_ValueLoaded(true);
  root->BindJoinRow(row);
  EXPECT_EQ(journal, (std::vector<std::string>{"a source set", "b source set", "a loaded 1", "b loaded 1",
                                               "a row 3", "b row 3"}));
  journal.clear();
  // The aggregate feeds are the functions' to hand down, not the base's.
  root->ComputeAggregate(nullptr, nullptr);
  root->put_RecordSet(nullptr);
  EXPECT_TRUE(journal.empty());
}

TEST(ENodeBase, SameTreeComparesNodeTypesAndArgumentStructure) {
  auto leaf = [](ENodeType type) { return smart_ptr<I_ENode>(new BareNode(type)); };
  auto call = [](std::vector<smart_ptr<I_ENode>> args, ENodeType type = kENode_Function) {
    return smart_ptr<I_ENode>(new ArgsNode(std::move(args), type));
  };
  struct Case {
    char const* name;
    smart_ptr<I_ENode> left;
    smart_ptr<I_ENode> right;
    bool same;
  };
  std::vector<Case> const cases{
      {"two different functions with the same arguments", call({leaf(kENode_IntConst)}),
       call({leaf(kENode_IntConst)}), true},
      {"no arguments", call({}), call({}), true},
      {"different node types", leaf(kENode_IntConst), leaf(kENode_DoubleConst), false},
      {"different argument counts", call({leaf(kENode_Plain)}),
       call({leaf(kENode_Plain), leaf(kENode_Plain)}), false},
      {"a nested argument differs", call({call({leaf(kENode_IntConst)})}),
       call({call({leaf(kENode_StringConst)})}), false},
      {"a null argument against a node", call({nullptr}), call({leaf(kENode_Plain)}), false},
      {"null arguments on both sides", call({nullptr}), call({nullptr}), true},
      {"a function against a field reference", call({}), call({}, kENode_FieldRef), false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.left->IsSame(c.right.get()), c.same);
    EXPECT_EQ(c.right->IsSame(c.left.get()), c.same);
  }
  EXPECT_FALSE(call({})->IsSame(nullptr));
}

TEST(ENodeBase, PreprocessHandsBackTheReplacementAndAsksTheStringKindAgain) {
  smart_ptr<TextNode> node(new TextNode(u"abc", I_ENode::kStringKind_Fixed));
  EXPECT_FALSE(node->Preprocess(nullptr)) << "no replacement";
  EXPECT_EQ(node->mKindInits, 1);
  EXPECT_EQ(node->get_StringKind(), I_ENode::kStringKind_Fixed);
  node->mKind = I_ENode::kStringKind_Variable;
  smart_ptr<I_ENode> replacement(new BareNode());
  node->mReplacement = replacement;
  EXPECT_EQ(node->Preprocess(nullptr).get(), replacement.get());
  EXPECT_EQ(node->mKindInits, 2);
  EXPECT_EQ(node->get_StringKind(), I_ENode::kStringKind_Variable);
}

TEST(ENodeBase, APreprocessThatFailsReleasesTheReplacement) {
  smart_ptr<TextNode> node(new TextNode(u"abc", I_ENode::kStringKind_Fixed));
  smart_ptr<I_ENode> replacement(new BareNode());
  node->mReplacement = replacement;
  node->mThrowOnInit = true;
  EXPECT_THROW(node->Preprocess(nullptr), std::runtime_error);
  node->mReplacement = nullptr;
  EXPECT_EQ(replacement->get_RefsCount(), 1u);
}

TEST(ENodeBase, ACloneCopiesTheStateButNotTheCachedSettings) {
  smart_ptr<I_Type> userType(new NamedType());
  smart_ptr<BareNode> node(new BareNode(kENode_IntConst));
  int settings = 0;
  node->SetFields(I_ENode::kResult_MONEY, userType, kTypeMoney, I_ENode::kStringKind_Fixed, 12,
                  reinterpret_cast<I_Localizable*>(&settings));
  ASSERT_EQ(node->get_Localizable(), reinterpret_cast<I_Localizable*>(&settings));
  smart_ptr<I_ENode> clone = node->CloneENode();
  ASSERT_TRUE(clone);
  EXPECT_NE(clone.get(), static_cast<I_ENode*>(node.get()));
  EXPECT_EQ(clone->get_RefsCount(), 1u) << "a copy starts with no references of its own";
  EXPECT_EQ(clone->get_NodeType(), kENode_IntConst);
  EXPECT_EQ(clone->get_ResultType(), I_ENode::kResult_MONEY);
  EXPECT_EQ(clone->get_ValueType(), kTypeMoney);
  EXPECT_TRUE(clone->get_IsNull());
  EXPECT_EQ(clone->get_StringKind(), I_ENode::kStringKind_Fixed);
  EXPECT_EQ(clone->CalcStringLength(0), 12);
  EXPECT_EQ(clone->get_Localizable(), nullptr);
  EXPECT_EQ(clone->get_UserType().get(), userType.get());
  EXPECT_EQ(userType->get_RefsCount(), 3u) << "the node and its clone hold the type";
  clone = nullptr;
  node = nullptr;
  EXPECT_EQ(userType->get_RefsCount(), 1u) << "both let it go";
}

TEST(ENodeBase, BothFacesAnswerAndIdOneGivesTheNodeFace) {
  smart_ptr<BareNode> node(new BareNode());
  void* asNode = static_cast<I_Node*>(node.get());
  void* asENode = static_cast<I_ENode*>(node.get());
  EXPECT_EQ(node->QueryInterface(1), asNode);
  EXPECT_EQ(node->QueryInterface(I_Node::kInterfaceId), asNode);
  EXPECT_EQ(node->QueryInterface(I_ENode::kInterfaceId), asENode);
  EXPECT_EQ(node->QueryInterface(2001), nullptr);
  // Either face counts the one object.
  smart_ptr<I_Node> viaNode(static_cast<I_Node*>(asNode));
  smart_ptr<I_ENode> viaENode(static_cast<I_ENode*>(asENode));
  EXPECT_EQ(node->get_RefsCount(), 3u);
}

TEST(ENodeBase, TextBelowStabilityPrintsOnlyLessStableNodes) {
  smart_ptr<BareNode> perEvaluation(new BareNode(kENode_Function));
  EXPECT_EQ(Utf8(perEvaluation->get_TextBelowStability(2)), "Dummy Node (ops?)\n");
  EXPECT_TRUE(perEvaluation->get_TextBelowStability(1).isEmpty());
  smart_ptr<BareNode> literal(new BareNode(kENode_Plain));
  EXPECT_TRUE(literal->get_TextBelowStability(4).isEmpty());
  EXPECT_EQ(Utf8(literal->get_TextBelowStability(5)), "Dummy Node (ops?)\n");
}

TEST(ENodeBase, LockingThroughABaseNodeLocksNothingAndReleasesTheSet) {
  smart_ptr<ArraySet> set(new ArraySet(4));
  smart_ptr<BareNode> node(new BareNode());
  EXPECT_EQ(node->LockRecords(smart_ptr<I_Set>(set.get()), kLockWrite, 7), nullptr);
  EXPECT_TRUE(node->UnlockRecords(smart_ptr<I_Set>(set.get()), 7));
  EXPECT_EQ(set->get_RefsCount(), 1u);
}

TEST(ENodeBase, TheQuietDefaults) {
  smart_ptr<BareNode> node(new BareNode(kENode_Function));
  EXPECT_EQ(node->get_SpecialKind(), kSpecial_None);
  EXPECT_FALSE(node->get_UserType());
  EXPECT_EQ(node->get_ElementNodeType(), kENode_Plain);
  EXPECT_EQ(node->get_ElementResultType(), I_ENode::kResult_NULL);
  EXPECT_EQ(Utf8(node->get_ElementResultTypeName()), "NULL");
  EXPECT_EQ(Utf8(node->get_ResultTypeName()), "NULL");
  EXPECT_FALSE(node->get_IsIndirect());
  EXPECT_FALSE(node->get_IsFunction());
  EXPECT_FALSE(node->get_HasFieldReference());
  EXPECT_TRUE(node->get_IsSimple());
  EXPECT_EQ(node->get_ArgCount(), 0u);
  EXPECT_EQ(node->get_Arg(1), nullptr);
  EXPECT_FALSE(node->get_HasAggregate());
  EXPECT_FALSE(node->get_HasWindowFunction());
  EXPECT_EQ(node->get_JoinIndex().mKind, JoinIndex::kNoTable);
  EXPECT_EQ(node->get_JoinIndex().mPosition, 0u);
  EXPECT_FALSE(node->get_Table());
  EXPECT_EQ(node->get_DTFormat(), nullptr);
  EXPECT_EQ(node->get_Bytes(0), nullptr);
  EXPECT_FALSE(node->get_IsDirty());
  EXPECT_FALSE(node->UsesField(nullptr));
  EXPECT_EQ(node->FindField(), nullptr);
  EXPECT_EQ(node->get_Field(), nullptr);
  EXPECT_FALSE(node->Simplify());
  EXPECT_TRUE(node->IsCoveredByFields(nullptr));
  EXPECT_EQ(node->IndexOfArg(node.get()), 0u);
  EXPECT_FALSE(node->get_Ranges());
  EXPECT_FALSE(node->get_Value());
  smart_ptr<ArrayOfENodeSequences> sequences;
  node->CollectSequences(sequences);
  EXPECT_FALSE(sequences);
}

}  // namespace
}  // namespace enode_test
}  // namespace tqr
