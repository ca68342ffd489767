#include "zkernel/sql/expressions/method_sql.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/index_stand_in.h"
#include "support/real_table.h"
#include "support/test_field.h"
#include "support/warnings_collector.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/value_test_node.h"
#include "zkernel/sql/predicates/truth_tests.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace method_sql_test {
namespace {

using test::RealTable;

class TestGoods final : public UnknownImpl<Goods_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)}, {0, 0}};
    return kTable;
  }
};

// What the test parser saw when it bound a tree.
struct Binding {
  int count = 0;
  uint32_t tables = 0;
  I_Table* table = nullptr;
};

Binding gBinding;
TestGoods* gGoods = nullptr;

// The record id times ten; its binding notes the environment, and with
// `usesGoods` the tree uses gGoods; `unbound` cannot be bound.
class RecordTimesTen final : public ENode {
 public:
  RecordTimesTen(bool usesGoods, bool unbound, int32_t stability)
      : ENode(kENode_Function), mUsesGoods(usesGoods), mUnbound(unbound), mStability(stability) {
    mResultType = kResult_INT;
    mValueType = kTypeLLong;
  }
  RecordTimesTen(RecordTimesTen const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new RecordTimesTen(*this)); }
  int32_t get_Stability() const override { return mStability; }
  int64_t get_LLong(uint32_t record) override {
    mIsNull = false;
    return int64_t{record} * 10;
  }
  int32_t get_Long(uint32_t record) override { return static_cast<int32_t>(get_LLong(record)); }
  String get_TextBelowStability(int32_t level) override {
    return mStability < level ? String(u"RecordTimesTen") : String();
  }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override {
    if (mUnbound) throw xMethodError(ERR_METHOD_WRONG_FIELD_REF, "nowhere");
    ++gBinding.count;
    gBinding.tables = environment->get_Tables().get_Count();
    gBinding.table = gBinding.tables ? environment->get_Tables().get_ItemAt(1)->get_Table().get() : nullptr;
    if (mUsesGoods && gGoods) {
      environment->AddGoodsUsed(gGoods, true);
      environment->AddGoodsUsed(gGoods, true);
    }
    return nullptr;
  }
  void put_ValueLoaded(bool loaded) override { mLoaded.push_back(loaded); }
  void put_ValueSource(void* source) override { mSource = source; }
  bool UsesField(I_Field const* field) const override { return field && field == gUsedField; }
  bool get_IsDirty() const override { return true; }

  bool mUsesGoods;
  bool mUnbound;
  int32_t mStability;
  std::vector<bool> mLoaded;
  void* mSource = nullptr;
  static inline I_Field const* gUsedField = nullptr;
};

// Reads the field of the table that it names (a constant 1 as its value).
class ReadsNamedField final : public ENode {
 public:
  explicit ReadsNamedField(String name) : ENode(kENode_FieldRef), mName(std::move(name)) {
    mResultType = kResult_INT;
    mValueType = kTypeLLong;
  }
  ReadsNamedField(ReadsNamedField const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ReadsNamedField(*this)); }
  int32_t get_Stability() const override { return kStability_PerRecord; }
  int64_t get_LLong(uint32_t) override {
    mIsNull = false;
    return 1;
  }
  bool UsesField(I_Field const* field) const override { return field && field->get_Name() == mName; }

 private:
  String mName;
};

// "reads <name>": reads that field; "rec": the record times ten (stability 3); "volatile": the same,
// stability 1; "seq": the same, using gGoods; "unbound": fails to bind; "x..." (any length): a constant 5;
// "condition rec": "rec" wrapped as a condition; "syntax error": the parser's error; anything else parses to
// nothing.
smart_ptr<I_ENode> ParseTestText(I_Database*, String const& text) {
  std::string const source = text.getBufferUtf8();
  if (source == "rec") return smart_ptr<I_ENode>(new RecordTimesTen(false, false, kStability_PerRecord));
  if (source == "volatile")
    return smart_ptr<I_ENode>(new RecordTimesTen(false, false, kStability_PerEvaluation));
  if (source == "seq") return smart_ptr<I_ENode>(new RecordTimesTen(true, false, kStability_PerRecord));
  if (source == "unbound") return smart_ptr<I_ENode>(new RecordTimesTen(false, true, kStability_PerRecord));
  if (!source.empty() && source[0] == 'x') {
    smart_ptr<test::ValueTestNode> five = test::NumberNode(I_ENode::kResult_INT, 5, kTypeLLong);
    return smart_ptr<I_ENode>(five.get());
  }
  if (source.rfind("reads ", 0) == 0)
    return smart_ptr<I_ENode>(new ReadsNamedField(String(source.substr(6).c_str())));
  if (source == "condition rec") {
    smart_ptr<I_ENode> value(new RecordTimesTen(false, false, kStability_PerRecord));
    return smart_ptr<I_ENode>(new ENode_Pred_Expr(value));
  }
  if (source == "syntax error") throw xMethodError(ERR_METHOD_BAD_EXPRESSION, "near 'error'");
  return nullptr;
}

class ParserScope {
 public:
  explicit ParserScope(ExpressionTextParser parser = &ParseTestText)
      : mPrevious(SetExpressionTextParser(parser)) {}
  ~ParserScope() { SetExpressionTextParser(mPrevious); }
  ParserScope(ParserScope const&) = delete;
  ParserScope& operator=(ParserScope const&) = delete;

 private:
  ExpressionTextParser mPrevious;
};

smart_ptr<I_PropertyContainer> WithMethod(I_Method& method) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(
      smart_ptr<I_Property>(new PropertyIUnknown(String(u"METHOD_TREE"), smart_ptr<I_Unknown>(&method))));
  return properties;
}

// A permanent table of four records: its objects' schema writes are
// refused in a read-only schema.
class MethodSqlTest : public ::testing::Test {
 protected:
  MethodSqlTest() { mTable.AddBlankRecords(4); }
  void SetUp() override {
    gBinding = {};
    gGoods = mGoods.get();
  }
  void TearDown() override { gGoods = nullptr; }

  smart_ptr<Method_SQL> Method(char16_t const* text) {
    smart_ptr<Method_SQL> method(new Method_SQL(nullptr, String(text)));
    method->put_Table(mTable.get().get());
    return method;
  }

  test::IndexStandInScope mIndexes{test::StandInKinds::kOnlyWithoutPagedIndex};
  RealTable mTable{RealTable::kNoDatabase};
  smart_ptr<TestGoods> mGoods{new TestGoods()};
};

TEST_F(MethodSqlTest, WithoutTheSqlLayerNothingCompiles) {
  ParserScope none(nullptr);
  std::vector<I_Goods*> goods;
  EXPECT_THROW(CompileTableExpression(mTable.table(), goods, String(u"rec")), xFeatureError);
  smart_ptr<Method_SQL> method = Method(u"rec");
  EXPECT_THROW(method->Compile(), xFeatureError);
  // Lazily it stays uncompiled.
  EXPECT_FALSE(method->get_IsCompiled());
  smart_ptr<I_Method> made = MakeSqlMethod(&mTable.table(), String(u"rec"));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->get_DeterministicLevel(), kStability_PerEvaluation);
}

TEST_F(MethodSqlTest, CompilingBindsTheTreeAgainstTheTableAlone) {
  ParserScope parser;
  std::vector<I_Goods*> goods;
  smart_ptr<I_ENode> node = CompileTableExpression(mTable.table(), goods, String(u"seq"));
  ASSERT_TRUE(node);
  EXPECT_EQ(gBinding.count, 1);
  EXPECT_EQ(gBinding.tables, 1u);
  EXPECT_EQ(gBinding.table, static_cast<I_Table*>(&mTable.table()));
  EXPECT_EQ(goods, std::vector<I_Goods*>{mGoods.get()});
}

TEST_F(MethodSqlTest, ACompiledConditionIsTheValueItWraps) {
  ParserScope parser;
  std::vector<I_Goods*> goods;
  smart_ptr<I_ENode> node = CompileTableExpression(mTable.table(), goods, String(u"condition rec"));
  ASSERT_TRUE(node);
  EXPECT_FALSE(dynamic_cast<ENode_Pred_Expr*>(node.get())) << "the wrapper is taken off";
  ASSERT_TRUE(dynamic_cast<RecordTimesTen*>(node.get()));
  EXPECT_EQ(gBinding.count, 1) << "the wrapped value is bound";
  EXPECT_EQ(node->get_LLong(4), 40);
}

TEST_F(MethodSqlTest, ATextThatDoesNotParseGivesNothingButBindingErrorsPass) {
  ParserScope parser;
  std::vector<I_Goods*> goods;
  for (char16_t const* text : {u"syntax error", u"gibberish"}) {
    SCOPED_TRACE(String(text).getBufferUtf8());
    EXPECT_FALSE(CompileTableExpression(mTable.table(), goods, String(text)));
  }
  EXPECT_THROW(CompileTableExpression(mTable.table(), goods, String(u"unbound")), xMethodError);
}

TEST_F(MethodSqlTest, StabilityAndTextBelowItComeFromTheTree) {
  ParserScope parser;
  struct Case {
    char16_t const* text;
    bool compiles;
    int32_t stability;
    bool textBelowImmutable;
  };
  Case const cases[] = {{u"rec", true, kStability_PerRecord, true},
                        {u"volatile", true, kStability_PerEvaluation, true},
                        {u"x", true, kStability_Constant, false},
                        {u"gibberish", false, kStability_PerEvaluation, false},
                        {u"unbound", false, kStability_PerEvaluation, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    smart_ptr<Method_SQL> method = Method(c.text);
    EXPECT_EQ(method->get_IsCompiled(), c.compiles);
    EXPECT_EQ(method->get_DeterministicLevel(), c.stability);
    EXPECT_EQ(method->get_DeterministicNodeText(kDeterministic_Const).isEmpty(), !c.textBelowImmutable);
    EXPECT_EQ(method->get_MethodKind(), kMethod_SQL);
    EXPECT_EQ(method->get_Flags(), 1u);
  }
}

TEST_F(MethodSqlTest, AFailedCompilationIsLoggedWithTheFieldsName) {
  ParserScope parser;
  test::WarningsCollector warnings;
  smart_ptr<Field_Imp> field = mTable.Add(u"calc");
  smart_ptr<Method_SQL> method = Method(u"gibberish");
  EXPECT_FALSE(method->get_IsCompiled());
  method->put_Field(field.get());
  EXPECT_THROW(Method(u"unbound")->Compile(), xMethodError);
  EXPECT_FALSE(method->get_IsCompiled());
  std::vector<std::string> const entries = warnings.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].rfind("Method compilation failed - ", 0), 0u) << entries[0];
  EXPECT_NE(entries[0].find(".gibberish"), std::string::npos) << entries[0];
  EXPECT_NE(entries[1].find(".unbound"), std::string::npos) << entries[1];
  EXPECT_NE(entries[2].find(".calc"), std::string::npos) << entries[2];
}

TEST_F(MethodSqlTest, ACalculatedFieldComputesItsValuesThroughTheFormula) {
  ParserScope parser;
  smart_ptr<Method_SQL> method = Method(u"rec");
  smart_ptr<Field_Imp> field = mTable.Add(u"calc", kTypeLong, 0, WithMethod(*method));
  EXPECT_EQ(method->get_Field(), static_cast<I_Field*>(field.get()));
  field->ReadValue(2);
  EXPECT_EQ(field->get_Value()->get_Long(), 20);
  EXPECT_FALSE(field->get_Value()->get_IsNull());
  // Without a tree the value is NULL.
  smart_ptr<Method_SQL> broken = Method(u"gibberish");
  smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, internal::kValueNullable));
  value->put_Long(1);
  broken->CalculateValue(3, *value);
  EXPECT_TRUE(value->get_IsNull());
}

TEST_F(MethodSqlTest, TheFieldConsumesWhatTheFormulaUsesWhenEverItIsSet) {
  ParserScope parser;
  for (bool fieldFirst : {true, false}) {
    SCOPED_TRACE(fieldFirst ? "field set before compiling" : "field set after compiling");
    smart_ptr<TestGoods> goods(new TestGoods());
    gGoods = goods.get();
    smart_ptr<Field_Imp> field = mTable.Add(fieldFirst ? u"first" : u"second");
    smart_ptr<Method_SQL> method(new Method_SQL(nullptr, String(u"seq")));
    method->put_Table(mTable.get().get());
    if (fieldFirst) method->put_Field(field.get());
    ASSERT_TRUE(method->Compile());
    EXPECT_EQ(goods->get_ConsumerCount(), fieldFirst ? 1u : 0u);
    if (!fieldFirst) method->put_Field(field.get());
    ASSERT_EQ(goods->get_ConsumerCount(), 1u);
    EXPECT_EQ(goods->get_Consumer(1), static_cast<I_Consumer*>(field.get()));
    // A new formula that uses nothing lets go of it.
    method->put_Text(String(u"rec"));
    EXPECT_EQ(goods->get_ConsumerCount(), 0u);
    method->put_Field(nullptr);
  }
}

TEST_F(MethodSqlTest, ANewTextIsStoredShortOrLong) {
  ParserScope parser;
  smart_ptr<test::RecordingSchema> schema(new test::RecordingSchema());
  smart_ptr<Method_SQL> method = Method(u"rec");
  smart_ptr<Field_Imp> field = mTable.Add(u"calc", kTypeLong, 0, WithMethod(*method));
  field->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  String const shortText(std::u16string(503, u'x').c_str());
  String const longText(std::u16string(504, u'x').c_str());
  method->put_Text(shortText);
  EXPECT_TRUE(schema->mLongTexts.empty()) << "503 characters are an ordinary text";
  EXPECT_EQ(schema->ReadString(*field, String(u"MethodText")), shortText);
  method->put_Text(longText);
  EXPECT_EQ(schema->mLongTexts, std::vector<std::string>{"MethodText"});
  EXPECT_EQ(schema->ReadLongText(*field, String(u"MethodText")), longText);
  EXPECT_TRUE(method->get_IsCompiled());
  field->ReadValue(1);
  EXPECT_EQ(field->get_Value()->get_Long(), 5);
}

TEST_F(MethodSqlTest, ARefusedTextKeepsTheOldFormula) {
  ParserScope parser;
  smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
  smart_ptr<Method_SQL> method = Method(u"rec");
  smart_ptr<Field_Imp> field = mTable.Add(u"calc", kTypeLong, 0, WithMethod(*method));
  field->put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
  ASSERT_TRUE(method->get_IsCompiled());
  I_ENode* const tree = method->get_Expression();
  struct Case {
    char16_t const* text;
    bool readOnly;
    uint32_t error;
  };
  Case const cases[] = {{u"x", true, ERR_DB_READ_ONLY},
                        {u"unbound", false, ERR_METHOD_WRONG_FIELD_REF},
                        {u"gibberish", false, ERR_METHOD_BAD_EXPRESSION}};
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    schema->put_IsReadOnly(c.readOnly);
    uint64_t const changes = schema->get_ChangeCounter();
    try {
      method->put_Text(String(c.text));
      ADD_FAILURE() << "accepted";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.error);
    }
    EXPECT_EQ(method->get_Text(), String(u"rec"));
    EXPECT_EQ(method->get_Expression(), tree);
    EXPECT_EQ(schema->get_ChangeCounter(), changes);
  }
  schema->put_IsReadOnly(false);
}

TEST_F(MethodSqlTest, DroppingTheTreeCompilesItAgainOnTheNextEvaluation) {
  ParserScope parser;
  smart_ptr<Method_SQL> method = Method(u"rec");
  ASSERT_TRUE(method->get_IsCompiled());
  method->DropExpression();
  EXPECT_FALSE(method->get_Expression());
  smart_ptr<I_Value> value(internal::CreateValue(kTypeLLong, internal::kValueNullable));
  method->EvaluateInto(4, *value);
  EXPECT_EQ(value->get_LLong(), 40);
  EXPECT_TRUE(method->get_Expression());
  EXPECT_EQ(gBinding.count, 2);
}

TEST_F(MethodSqlTest, TheTreeHearsWhatTheFieldTellsIt) {
  ParserScope parser;
  smart_ptr<Field_Imp> used = mTable.Add(u"used");
  smart_ptr<Field_Imp> other = mTable.Add(u"other");
  RecordTimesTen::gUsedField = used.get();
  smart_ptr<Method_SQL> method = Method(u"rec");
  // Before compiling nothing is read or dirty.
  EXPECT_FALSE(method->UsesField(used.get()));
  EXPECT_FALSE(method->get_IsDirty());
  int source = 0;
  method->put_ValueSource(&source);
  auto* tree = dynamic_cast<RecordTimesTen*>(method->get_Expression());
  ASSERT_TRUE(tree) << "handing a value source down compiles the text";
  EXPECT_EQ(tree->mSource, &source);
  method->Recalculate();
  EXPECT_EQ(tree->mLoaded, std::vector<bool>{false});
  EXPECT_TRUE(method->UsesField(used.get()));
  EXPECT_FALSE(method->UsesField(other.get()));
  EXPECT_TRUE(method->get_IsDirty());
  RecordTimesTen::gUsedField = nullptr;
}

TEST_F(MethodSqlTest, AFieldMadeFromSqlTextComputesThroughTheFormula) {
  ParserScope parser;
  FieldMethodFactory previous = SetFieldMethodFactory(&MakeSqlMethod);
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"seq")));
  smart_ptr<Field_Imp> field = mTable.Add(u"calc", kTypeLong, 0, properties);
  SetFieldMethodFactory(previous);
  smart_ptr<I_Method> method = field->get_Method();
  ASSERT_TRUE(method);
  EXPECT_EQ(method->get_Text(), String(u"seq"));
  field->ReadValue(3);
  EXPECT_EQ(field->get_Value()->get_Long(), 30);
  // The formula's sequence learnt of the field when the field took the method.
  ASSERT_EQ(mGoods->get_ConsumerCount(), 1u);
  EXPECT_EQ(mGoods->get_Consumer(1), static_cast<I_Consumer*>(field.get()));
}

TEST_F(MethodSqlTest, AFormulaThatComesBackToItsOwnFieldIsRefused) {
  ParserScope parser;
  struct Case {
    char const* name;
    // The formulas of the fields a, b and c, set in this order; the last one closes the case.
    std::vector<char16_t const*> formulas;
    bool refused;
  };
  Case const cases[] = {
      {"ReadsItself", {u"x", u"x", u"reads c"}, true},
      {"TwoReadEachOther", {u"x", u"reads c", u"reads b"}, true},
      {"ThreeInARing", {u"reads b", u"reads c", u"reads a"}, true},
      {"ReadsAnotherRing", {u"reads b", u"reads a", u"reads a"}, false},
      {"PlainChain", {u"reads b", u"reads c", u"rec"}, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    RealTable table;
    table.AddBlankRecords(2);
    std::vector<smart_ptr<Method_SQL>> methods;
    std::vector<smart_ptr<Field_Imp>> fields;
    char16_t const* const names[] = {u"a", u"b", u"c"};
    for (int i = 0; i < 3; ++i) {
      methods.emplace_back(new Method_SQL(nullptr, String(u"x")));
      methods.back()->put_Table(table.get().get());
      fields.push_back(table.Add(names[i], kTypeLong, 0, WithMethod(*methods.back())));
    }
    // "ReadsAnotherRing" builds a ring a <-> b first; it must not stop c.
    bool ring = false;
    for (int i = 0; i < 2; ++i) {
      try {
        methods[i]->put_Text(String(c.formulas[i]));
      } catch (xMethodError const&) {
        ring = true;
      }
    }
    EXPECT_EQ(ring, std::string(c.name) == "ReadsAnotherRing");
    String const before = methods[2]->get_Text();
    if (c.refused) {
      EXPECT_THROW(methods[2]->put_Text(String(c.formulas[2])), xMethodError);
      EXPECT_EQ(methods[2]->get_Text(), before);
    } else {
      methods[2]->put_Text(String(c.formulas[2]));
      EXPECT_EQ(methods[2]->get_Text(), String(c.formulas[2]));
    }
  }
}

// Reads the value of another calculated field for the same record, plus one.
class ReadsMethod final : public ENode {
 public:
  ReadsMethod() : ENode(kENode_FieldRef) {
    mResultType = kResult_INT;
    mValueType = kTypeLLong;
  }
  ReadsMethod(ReadsMethod const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ReadsMethod(*this)); }
  int32_t get_Stability() const override { return kStability_PerRecord; }
  int64_t get_LLong(uint32_t record) override {
    if (!mRead) return Null(int64_t{0});
    smart_ptr<I_Value> value(internal::CreateValue(kTypeLLong, internal::kValueNullable));
    mRead->CalculateValue(record, *value);
    mIsNull = value->get_IsNull();
    return value->get_LLong() + 1;
  }
  I_Method* mRead = nullptr;
};

TEST(MethodCycles, AFormulaThatReachesItselfFailsInsteadOfRecursing) {
  struct Case {
    char const* name;
    // Method i reads method reads[i]; -1 reads a constant.
    std::vector<int> reads;
    bool cycle;
  };
  Case const cases[] = {
      {"ReadsItself", {0}, true},        {"TwoReadEachOther", {1, 0}, true},
      {"ThreeInARing", {1, 2, 0}, true}, {"ChainIntoARing", {1, 2, 1}, true},
      {"PlainChain", {1, 2, -1}, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<smart_ptr<ReadsMethod>> nodes;
    std::vector<smart_ptr<Method_SQL>> methods;
    for (size_t i = 0; i < c.reads.size(); ++i) {
      nodes.emplace_back(new ReadsMethod());
      methods.emplace_back(new Method_SQL(smart_ptr<I_ENode>(nodes.back().get()), String(u"f")));
    }
    smart_ptr<Method_SQL> constant(new Method_SQL(
        smart_ptr<I_ENode>(test::NumberNode(I_ENode::kResult_INT, 100).get()), String(u"100")));
    for (size_t i = 0; i < c.reads.size(); ++i)
      nodes[i]->mRead = c.reads[i] < 0 ? static_cast<I_Method*>(constant.get()) : methods[c.reads[i]].get();
    smart_ptr<I_Value> value(internal::CreateValue(kTypeLLong, internal::kValueNullable));
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(testing::Message() << "round " << round);
      if (c.cycle) {
        try {
          methods[0]->CalculateValue(1, *value);
          ADD_FAILURE() << "evaluated";
        } catch (xMethodError const& error) {
          EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(ERR_METHOD_BAD_EXPRESSION));
        }
      } else {
        methods[0]->CalculateValue(1, *value);
        EXPECT_EQ(value->get_LLong(), 103);
      }
    }
    // The methods are free again once the ring is broken.
    for (auto& node : nodes) node->mRead = constant.get();
    methods[0]->CalculateValue(1, *value);
    EXPECT_EQ(value->get_LLong(), 101);
  }
}

// Waits inside the evaluation until every thread of the test is inside too.
class MeetsOtherThreads final : public ENode {
 public:
  explicit MeetsOtherThreads(std::latch& inside) : ENode(kENode_Function), mInside(inside) {
    mResultType = kResult_INT;
    mValueType = kTypeLLong;
  }
  smart_ptr<I_Node> Clone() const override { return nullptr; }
  int32_t get_Stability() const override { return kStability_PerRecord; }
  int64_t get_LLong(uint32_t record) override {
    // The is-NULL flag stays false from the constructor: both threads write
    // nothing into the shared node.
    mInside.arrive_and_wait();
    return record;
  }

 private:
  std::latch& mInside;
};

TEST(MethodCycles, ThreadsEvaluatingOneFormulaAtOnceAreNoCycle) {
  constexpr int kThreads = 2;
  std::latch inside(kThreads);
  smart_ptr<Method_SQL> method(
      new Method_SQL(smart_ptr<I_ENode>(new MeetsOtherThreads(inside)), String(u"meet")));
  std::vector<int64_t> results(kThreads, -1);
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      try {
        smart_ptr<I_Value> value(internal::CreateValue(kTypeLLong, internal::kValueNullable));
        method->CalculateValue(static_cast<uint32_t>(i + 1), *value);
        results[i] = value->get_LLong();
      } catch (xException const& error) {
        errors[i] = String(error.get_Param(1)).getBufferUtf8();
        // Refused before meeting the others: let them go on.
        inside.count_down();
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(testing::Message() << "thread " << i);
    EXPECT_EQ(errors[i], "");
    EXPECT_EQ(results[i], i + 1);
  }
}

}  // namespace
}  // namespace method_sql_test
}  // namespace tqr
