// Field descriptors resolved in a statement's environment: names of one or
// more tables, qualifiers and aliases, names no table of the statement has,
// links, paths, variables and parameters, NEW and OLD in trigger bodies,
// printing, cloning, column lists and the upsert data provider.
#include "zkernel/sql/expressions/fields/field_descriptor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../value_test_node.h"
#include "field_tables.h"
#include "support/error_of.h"
#include "support/test_link.h"
#include "support/warnings_collector.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/fields/enode_pointed_field.h"
#include "zkernel/sql/expressions/fields/upsert_data_provider.h"
#include "zkernel/sql/expressions/variables/enode_parameter_def.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace field_descriptor_test {
namespace {

using test::ErrorOf;
using test::TestLink;
using test::TestTrigger;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

std::string Printed(I_Node& node) {
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  node.Print(*stream);
  return Utf8(text);
}

// Installs hooks for one test and puts the former ones back.
class HooksScope {
 public:
  explicit HooksScope(FieldDescriptorHooks const& hooks) : mPrevious(SetFieldDescriptorHooks(hooks)) {}
  ~HooksScope() { SetFieldDescriptorHooks(mPrevious); }
  HooksScope(HooksScope const&) = delete;
  HooksScope& operator=(HooksScope const&) = delete;

 private:
  FieldDescriptorHooks mPrevious;
};

// What the hooks were handed, and the node they answer with.
struct HookLog {
  std::string variable;
  std::string parameter;
  I_Link* link = nullptr;
  std::string pointedField;
  uint32_t operations = 0;
  uint32_t joinPosition = 0;
};
HookLog gLog;

smart_ptr<I_ENode> Marker(int64_t number) {
  smart_ptr<test::ValueTestNode> node(new test::ValueTestNode(I_ENode::kResult_INT, kTypeLLong));
  node->mNumber = number;
  return smart_ptr<I_ENode>(node.get());
}

FieldDescriptorHooks RecordingHooks() {
  FieldDescriptorHooks hooks;
  hooks.findVariable = [](Environment&, String const& name) -> smart_ptr<I_ENode> {
    gLog.variable = Utf8(name);
    return name == String(u"known") ? Marker(1) : nullptr;
  };
  hooks.makeParameterNode = [](Environment&, ENode_ParameterDef& definition) {
    gLog.parameter = Utf8(definition.get_Name());
    return Marker(2);
  };
  hooks.makeLinkNode = [](smart_ptr<I_Link> link) {
    gLog.link = link.get();
    return Marker(3);
  };
  hooks.makePointedFieldNode = [](smart_ptr<ENode_Field> field,
                                  smart_ptr<ArrayOfPointedOperations> operations, uint32_t joinPosition) {
    gLog.pointedField = Utf8(field->get_FieldName());
    gLog.operations = operations->get_Count();
    gLog.joinPosition = joinPosition;
    return Marker(4);
  };
  return hooks;
}

class FieldDescriptors : public test::FieldTablesTest {
 protected:
  void SetUp() override {
    FieldTablesTest::SetUp();
    gLog = HookLog();
    t1 = NewTable(u"t1");
    t2 = NewTable(u"t2");
    other = NewTable(u"other");
    a = AddField(*t1, u"a", kTypeLong);
    x = AddField(*t1, u"x", kTypeLong);
    b = AddField(*t2, u"b", kTypeDouble);
    AddField(*t2, u"x", kTypeLong);
    AddField(*other, u"o", kTypeLong);
  }

  // Preprocesses the descriptor as a statement does: the node that takes its place.
  static smart_ptr<I_ENode> Resolve(ENode_Field_Desc& descriptor, Environment& environment) {
    return descriptor.Preprocess(&environment);
  }

  smart_ptr<I_Table> t1, t2, other;
  I_FieldEx* a = nullptr;
  I_FieldEx* x = nullptr;
  I_FieldEx* b = nullptr;
};

TEST_F(FieldDescriptors, NamesResolveOnlyAmongTheStatementsTables) {
  struct Case {
    char const* name;
    char16_t const* qualifier;  // null: unqualified
    char16_t const* column;
    char16_t const* field;  // the field found, or null
    uint32_t position;
    uint32_t error;
  };
  Case const cases[] = {
      {"FirstTable", nullptr, u"a", u"a", 1, 0},
      {"SecondTable", nullptr, u"b", u"b", 2, 0},
      {"InTwoTables", nullptr, u"x", nullptr, 0, ERR_FIELD_NAME_NOT_UNIQUE},
      {"Nowhere", nullptr, u"zz", nullptr, 0, ERR_DB_IDENTIFIER_NOT_FOUND},
      {"Qualified", u"t1", u"x", u"x", 1, 0},
      {"QualifiedOtherCase", u"T1", u"x", u"x", 1, 0},
      {"ByAlias", u"q", u"x", u"x", 2, 0},
      {"TableNameHiddenByItsAlias", u"t2", u"x", nullptr, 0, ERR_DB_IDENTIFIER_NOT_FOUND},
      {"QualifiedMissingField", u"t1", u"b", nullptr, 0, ERR_DB_IDENTIFIER_NOT_FOUND},
      // The database has the table, but the statement does not name it.
      {"TableOutsideTheStatement", u"other", u"o", nullptr, 0, ERR_DB_IDENTIFIER_NOT_FOUND},
      {"FieldOfTableOutsideTheStatement", nullptr, u"o", nullptr, 0, ERR_DB_IDENTIFIER_NOT_FOUND},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Environment& environment = StatementOver({t1, t2}, {nullptr, u"q"});
    smart_ptr<ENode_Field_Desc> descriptor(c.qualifier
                                               ? new ENode_Field_Desc(String(c.qualifier), String(c.column))
                                               : new ENode_Field_Desc(String(c.column)));
    smart_ptr<I_ENode> node;
    EXPECT_EQ(ErrorOf([&] { node = Resolve(*descriptor, environment); }), c.error);
    if (c.error != 0) {
      EXPECT_FALSE(descriptor->get_BoundField()) << "the descriptor stays unresolved";
      continue;
    }
    smart_ptr<ENode_Field> field = AsFieldNode(node.get());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->get_FieldName(), String(c.field));
    EXPECT_EQ(field->get_JoinPosition(), c.position);
    EXPECT_EQ(field->get_Descriptor(), descriptor.get());
    EXPECT_EQ(field->get_Qualifier(), c.qualifier ? String(c.qualifier) : String());
  }
}

// Each name is looked up in every table of the statement: the tables that
// lack it log no miss, with warnings on or off, and the mode stays as it was.
TEST_F(FieldDescriptors, NamesMissingFromSomeTablesLogNoWarningInEitherMode) {
  for (bool const on : {false, true}) {
    SCOPED_TRACE(on ? "warnings on" : "warnings off");
    std::optional<test::WarningsCollector> warnings;
    if (on) warnings.emplace();
    uint16_t const mode = gWarningsMode.Get();
    ASSERT_EQ(mode != 0, on);
    for (char16_t const* column : {u"a", u"b", u"zz"}) {
      SCOPED_TRACE(Utf8(String(column)));
      Environment& environment = StatementOver({t1, t2});
      smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(column)));
      uint32_t const error = ErrorOf([&] { Resolve(*descriptor, environment); });
      EXPECT_EQ(error, column[0] == u'z' ? uint32_t{ERR_DB_IDENTIFIER_NOT_FOUND} : 0u);
      EXPECT_EQ(gWarningsMode.Get(), mode);
    }
    if (warnings) {
      std::vector<std::string> const logged = warnings->Entries();
      EXPECT_TRUE(logged.empty()) << logged.front();
    }
  }
}

TEST_F(FieldDescriptors, AStatementWithoutTablesReachesNoTableOfTheDatabase) {
  for (char16_t const* qualifier : {u"other", u"t1"}) {
    SCOPED_TRACE(Utf8(String(qualifier)));
    Environment& environment = StatementOver({});
    smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(qualifier), String(u"o")));
    EXPECT_EQ(ErrorOf([&] { Resolve(*descriptor, environment); }), uint32_t{ERR_DB_IDENTIFIER_NOT_FOUND});
  }
}

TEST_F(FieldDescriptors, TheNodeMadeKeepsTheTypeAndTheRollupIndexAndResolvesAgain) {
  Environment& environment = StatementOver({t1, t2});
  smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(u"b")));
  descriptor->put_RollupIndex(3);
  smart_ptr<ENode_Field> node = AsFieldNode(Resolve(*descriptor, environment).get());
  ASSERT_TRUE(node);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_DOUBLE);
  EXPECT_EQ(node->get_RollupIndex(), 3u);
  EXPECT_EQ(node->get_JoinIndex().mPosition, 2u);
  // A field node preprocessed again resolves through its descriptor.
  smart_ptr<ENode_Field> again = AsFieldNode(node->Preprocess(&environment).get());
  ASSERT_TRUE(again);
  EXPECT_NE(again.get(), node.get());
  EXPECT_TRUE(again->UsesField(b));
}

TEST_F(FieldDescriptors, UnknownNamesTryVariablesAndQualifiedOnesParameters) {
  HooksScope hooks(RecordingHooks());
  Environment& environment = StatementOver({t1});
  smart_ptr<Environment::ParameterDefs> definitions(new Environment::ParameterDefs());
  definitions->AddItem(smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(String(u"p.q"))));
  environment.put_ParameterDefs(definitions);

  smart_ptr<ENode_Field_Desc> known(new ENode_Field_Desc(String(u"known")));
  smart_ptr<I_ENode> variable = Resolve(*known, environment);
  ASSERT_TRUE(variable);
  EXPECT_EQ(variable->get_LLong(0), 1);
  smart_ptr<ENode_Field_Desc> unknown(new ENode_Field_Desc(String(u"unknown")));
  EXPECT_EQ(ErrorOf([&] { Resolve(*unknown, environment); }), uint32_t{ERR_DB_IDENTIFIER_NOT_FOUND});
  EXPECT_EQ(gLog.variable, "unknown");

  EXPECT_FALSE(environment.get_ParameterUsed());
  smart_ptr<ENode_Field_Desc> parameter(new ENode_Field_Desc(String(u"P"), String(u"Q")));
  smart_ptr<I_ENode> node = Resolve(*parameter, environment);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->get_LLong(0), 2);
  EXPECT_EQ(gLog.parameter, "p.q") << "parameters compare without regard to case here";
  EXPECT_TRUE(environment.get_ParameterUsed());
  smart_ptr<ENode_Field_Desc> missing(new ENode_Field_Desc(String(u"p"), String(u"r")));
  try {
    Resolve(*missing, environment);
    ADD_FAILURE() << "resolved";
  } catch (xDBError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_DB_IDENTIFIER_NOT_FOUND});
    EXPECT_EQ(error.get_Param(1), String(u"p.r")) << "the qualified text is named";
  }
}

TEST_F(FieldDescriptors, WithoutTheOtherLayersLinksFailClearlyWhileParametersAndPathsResolve) {
  HooksScope hooks{FieldDescriptorHooks{}};
  smart_ptr<TestLink> link(new TestLink(nullptr, 1, u"toB", t2.get(), t1.get()));
  Ex(*t1).AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(link.get())));
  Environment& environment = StatementOver({t1});
  smart_ptr<Environment::ParameterDefs> definitions(new Environment::ParameterDefs());
  definitions->AddItem(smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(String(u"p.q"))));
  environment.put_ParameterDefs(definitions);
  smart_ptr<ArrayOfPathNames> path(new ArrayOfPathNames());
  path->Append(String(u"b"));
  smart_ptr<ENode_Field_Desc> walk(new ENode_Field_Desc(String(u"toB")));
  walk->put_Path(path);

  EXPECT_EQ(ErrorOf([&] {
              Resolve(*smart_ptr<ENode_Field_Desc>(new ENode_Field_Desc(String(u"v"))), environment);
            }),
            uint32_t{ERR_DB_IDENTIFIER_NOT_FOUND});
  smart_ptr<I_ENode> parameter =
      Resolve(*smart_ptr<ENode_Field_Desc>(new ENode_Field_Desc(String(u"P"), String(u"Q"))), environment);
  EXPECT_EQ(parameter.get(), static_cast<I_ENode*>(definitions->get_ItemAt(1).get()))
      << "a parameter without a value reads through its definition";
  EXPECT_EQ(ErrorOf([&] {
              Resolve(*smart_ptr<ENode_Field_Desc>(new ENode_Field_Desc(String(u"toB"))), environment);
            }),
            uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  smart_ptr<I_ENode> end;
  EXPECT_EQ(ErrorOf([&] { end = Resolve(*walk, environment); }), 0u);
  EXPECT_TRUE(dynamic_cast<ENode_Pointed_Field*>(end.get())) << "a path reads through a pointed field node";
  Ex(*t1).RemoveLink(link.get());
}

TEST_F(FieldDescriptors, LinksResolveAndPathsWalkThem) {
  HooksScope hooks(RecordingHooks());
  // A step over "toB" leads from t1 to t2.
  smart_ptr<TestLink> link(new TestLink(nullptr, 1, u"toB", t2.get(), t1.get()));
  Ex(*t1).AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(link.get())));
  struct Case {
    char const* name;
    char16_t const* first;
    std::vector<char16_t const*> path;
    std::vector<smart_ptr<I_Table>> tables;
    uint32_t error;
    uint32_t operations;
  };
  Case const cases[] = {
      {"LinkAlone", u"toB", {}, {t1}, 0, 0},
      {"LinkThenField", u"toB", {u"b"}, {t1}, 0, 1},
      {"LinkThenMissingField", u"toB", {u"nope"}, {t1}, ERR_FIELD_NOT_FOUND, 0},
      {"FieldWithoutLink", u"a", {u"b"}, {t1}, ERR_LINK_NOT_FOUND, 0},
      {"StepNamedNowhere", u"toB", {u"nope", u"b"}, {t1}, ERR_DB_IDENTIFIER_NOT_FOUND, 0},
      // A field of one table named as a link of another.
      {"FieldAndLink", u"toB", {}, {t1, other}, ERR_METHOD_AMBIGUOUS_IDENTIFIER, 0},
      // A statement's one table with a field and a link of the name.
      {"FieldAndLinkOfOneTable", u"toB", {}, {other}, ERR_METHOD_AMBIGUOUS_IDENTIFIER, 0},
  };
  I_FieldEx* clash = AddField(*other, u"toB", kTypeLong);
  ASSERT_TRUE(clash);
  smart_ptr<TestLink> otherLink(new TestLink(nullptr, 2, u"toB", t2.get(), other.get()));
  Ex(*other).AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(otherLink.get())));
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    gLog = HookLog();
    Environment& environment = StatementOver(c.tables);
    smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(c.first)));
    if (!c.path.empty()) {
      smart_ptr<ArrayOfPathNames> path(new ArrayOfPathNames());
      for (char16_t const* step : c.path) path->Append(String(step));
      descriptor->put_Path(path);
    }
    smart_ptr<I_ENode> node;
    EXPECT_EQ(ErrorOf([&] { node = Resolve(*descriptor, environment); }), c.error);
    if (c.error != 0) continue;
    ASSERT_TRUE(node);
    if (c.path.empty()) {
      EXPECT_EQ(node->get_LLong(0), 3);
      EXPECT_EQ(gLog.link, static_cast<I_Link*>(link.get()));
    } else {
      EXPECT_EQ(node->get_LLong(0), 4);
      EXPECT_EQ(gLog.pointedField, "b");
      EXPECT_EQ(gLog.operations, c.operations);
      EXPECT_EQ(gLog.joinPosition, 1u) << "the position of the table the link was found in";
    }
  }
  Ex(*other).RemoveLink(otherLink.get());
  Ex(*t1).RemoveLink(link.get());
}

TEST_F(FieldDescriptors, APointerFieldIsNamedPlainlyAndWalkedToItsTarget) {
  HooksScope hooks(RecordingHooks());
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(t1.get()))));
  properties->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"owner"))));
  I_FieldEx* owner = AddField(*t2, u"owner", kTypeObjectPtr, properties);
  ASSERT_TRUE(owner);
  ASSERT_EQ(LinkForField(*owner).get(), static_cast<I_Link*>(owner->QueryInterface(kIID_Link)));
  smart_ptr<I_Link> pointer(static_cast<I_Link*>(owner->QueryInterface(kIID_Link)));
  Ex(*t2).AddLink(pointer);
  ASSERT_EQ(Ex(*t2).get_Link(String(u"owner")).get(), pointer.get())
      << "a link of its table under its own name";
  Environment& environment = StatementOver({t2});
  smart_ptr<ENode_Field_Desc> plain(new ENode_Field_Desc(String(u"owner")));
  smart_ptr<ENode_Field> node = AsFieldNode(Resolve(*plain, environment).get());
  ASSERT_TRUE(node) << "the field, not an ambiguity with its own link";
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT);

  smart_ptr<ENode_Field_Desc> walk(new ENode_Field_Desc(String(u"owner")));
  smart_ptr<ArrayOfPathNames> path(new ArrayOfPathNames());
  path->Append(String(u"a"));
  walk->put_Path(path);
  smart_ptr<I_ENode> end = Resolve(*walk, environment);
  ASSERT_TRUE(end);
  EXPECT_EQ(gLog.pointedField, "a");
  EXPECT_EQ(gLog.operations, 1u);
  EXPECT_EQ(gLog.joinPosition, 1u);
  node = nullptr;
  Ex(*t2).RemoveLink(pointer.get());
  pointer = nullptr;
  mDatabase->DropTable(t2);
  t2 = nullptr;
}

TEST_F(FieldDescriptors, ASelectListPathGivesItsLinksAndTheNodeAtItsEnd) {
  HooksScope hooks(RecordingHooks());
  smart_ptr<TestLink> link(new TestLink(nullptr, 1, u"toB", t2.get(), t1.get()));
  Ex(*t1).AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(link.get())));
  Environment& environment = StatementOver({t2, t1});
  smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(u"toB")));
  smart_ptr<ArrayOfPathNames> path(new ArrayOfPathNames());
  path->Append(String(u"b"));
  descriptor->put_Path(path);
  smart_ptr<ArrayOfPointedOperations> operations = descriptor->get_PathOperations(&environment);
  ASSERT_TRUE(operations);
  ASSERT_EQ(operations->get_Count(), 1u);
  EXPECT_EQ(operations->get_ItemAt(1).get(), static_cast<I_Link*>(link.get()));
  smart_ptr<I_ENode> node = descriptor->MakePointedFieldNode(b, operations);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->get_LLong(0), 4);
  EXPECT_EQ(gLog.pointedField, "b");
  EXPECT_EQ(gLog.operations, 1u);
  Ex(*t1).RemoveLink(link.get());
}

TEST_F(FieldDescriptors, NewAndOldResolveInRowTriggersWhereTheRecordExists) {
  struct Case {
    char const* name;
    bool trigger;
    bool forEachRow;
    uint16_t events;
    ETriggerReferencing mode;
    uint32_t error;
    bool oldOnDelete;
  };
  Case const cases[] = {
      {"OutsideTrigger", false, true, kTriggerEvent_Update, kTriggerReferencing_New,
       ERR_FEATURE_NOT_SUPPORTED, false},
      {"StatementTrigger", true, false, kTriggerEvent_Update, kTriggerReferencing_New,
       ERR_TRIGGER_ALIAS_ERROR, false},
      {"OldOnInsert", true, true, kTriggerEvent_Insert, kTriggerReferencing_Old, ERR_TRIGGER_ALIAS_ERROR,
       false},
      {"NewOnInsert", true, true, kTriggerEvent_Insert, kTriggerReferencing_New, 0, false},
      {"NewOnDelete", true, true, kTriggerEvent_Delete, kTriggerReferencing_New, ERR_TRIGGER_ALIAS_ERROR,
       false},
      {"OldOnDelete", true, true, kTriggerEvent_Delete, kTriggerReferencing_Old, 0, true},
      {"OldOnUpdate", true, true, kTriggerEvent_Update, kTriggerReferencing_Old, 0, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // The body's statement names another table: NEW and OLD still read the trigger's.
    Environment& environment = StatementOver({t2});
    smart_ptr<TestTrigger> trigger(new TestTrigger());
    trigger->mForEachRow = c.forEachRow;
    trigger->mEvents = c.events;
    trigger->mTable = t1;
    if (c.trigger) environment.put_RunningTrigger(trigger.get());
    smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(u"a"), c.mode));
    smart_ptr<I_ENode> node;
    EXPECT_EQ(ErrorOf([&] { node = Resolve(*descriptor, environment); }), c.error);
    EXPECT_EQ(descriptor->get_OldOnDelete(), c.oldOnDelete);
    ETriggerReferencing const otherKind =
        c.mode == kTriggerReferencing_New ? kTriggerReferencing_Old : kTriggerReferencing_New;
    if (c.error != 0) {
      EXPECT_TRUE(trigger->FieldsOf(c.mode).empty());
      continue;
    }
    smart_ptr<ENode_Field> field = AsFieldNode(node.get());
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->UsesField(a));
    EXPECT_EQ(field->get_Referencing(), c.mode);
    EXPECT_EQ(field->get_JoinPosition(), 0u);
    EXPECT_EQ(trigger->FieldsOf(c.mode), std::vector<uint16_t>{a->get_ID()})
        << "the trigger keeps the values of the field";
    EXPECT_TRUE(trigger->FieldsOf(otherKind).empty());
  }
}

TEST_F(FieldDescriptors, ATriggerKeepsEachFieldItsBodyReadsOncePerKind) {
  Environment& environment = StatementOver({t1});
  smart_ptr<TestTrigger> trigger(new TestTrigger());
  trigger->mEvents = kTriggerEvent_Update;
  trigger->mTable = t1;
  environment.put_RunningTrigger(trigger.get());
  struct Read {
    char16_t const* name;
    ETriggerReferencing mode;
  };
  // A body that reads NEW.x, OLD.a, NEW.a, NEW.x again and OLD.a again.
  Read const reads[] = {{u"x", kTriggerReferencing_New},
                        {u"a", kTriggerReferencing_Old},
                        {u"a", kTriggerReferencing_New},
                        {u"x", kTriggerReferencing_New},
                        {u"a", kTriggerReferencing_Old}};
  for (Read const& read : reads) {
    smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(read.name), read.mode));
    ASSERT_TRUE(Resolve(*descriptor, environment)) << Utf8(String(read.name));
  }
  EXPECT_EQ(trigger->FieldsOf(kTriggerReferencing_New), (std::vector<uint16_t>{x->get_ID(), a->get_ID()}));
  EXPECT_EQ(trigger->FieldsOf(kTriggerReferencing_Old), std::vector<uint16_t>{a->get_ID()});
  // A plain name in the same body is no NEW or OLD use.
  smart_ptr<ENode_Field_Desc> plain(new ENode_Field_Desc(String(u"x")));
  ASSERT_TRUE(Resolve(*plain, environment));
  EXPECT_EQ(trigger->FieldsOf(kTriggerReferencing_New).size(), 2u);
}

TEST_F(FieldDescriptors, NewAndOldOfALinkTriggerReadTheTableTheLinkLeadsTo) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(t1.get()))));
  properties->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"holder"))));
  ASSERT_TRUE(AddField(*t2, u"holder", kTypeObjectPtr, properties));
  struct Case {
    char const* name;
    TriggeringObjectType object;
    uint32_t error;
  };
  Case const cases[] = {
      {"Link", kTriggeringObject_Link, 0},
      // Only tables and links have records whose fields a body reads.
      {"View", kTriggeringObject_View, ERR_DB_IDENTIFIER_NOT_FOUND},
      {"Database", kTriggeringObject_Database, ERR_DB_IDENTIFIER_NOT_FOUND},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // The body's statement names a table without the field.
    Environment& environment = StatementOver({other});
    smart_ptr<TestTrigger> trigger(new TestTrigger());
    trigger->mObject = c.object;
    trigger->mEvents = kTriggerEvent_Update;
    trigger->mDatabase = smart_ptr<I_Database>(mDatabase.get());
    trigger->mLinkName = String(u"holder");
    environment.put_RunningTrigger(trigger.get());
    smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(u"a"), kTriggerReferencing_Old));
    smart_ptr<I_ENode> node;
    EXPECT_EQ(ErrorOf([&] { node = Resolve(*descriptor, environment); }), c.error);
    if (c.error != 0) {
      EXPECT_TRUE(trigger->FieldsOf(kTriggerReferencing_Old).empty());
      continue;
    }
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->UsesField(a)) << "the field of the table the pointer leads to";
    EXPECT_EQ(trigger->FieldsOf(kTriggerReferencing_Old), std::vector<uint16_t>{a->get_ID()});
  }
  mDatabase->DropTable(t2);
  t2 = nullptr;
}

// A trigger that keeps no NEW or OLD sets: its body cannot read them.
class TriggerWithoutFieldSets final : public UnknownImpl<I_Trigger> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Trigger::kInterfaceId, FaceOffset<I_Trigger>(this)}, {0, 0}};
    return kTable;
  }
  String const& get_Name() const override { return mName; }
  TriggeredTime get_TriggeredTime() const override { return kTriggeredTime_Before; }
  uint16_t get_TriggeredEvents() const override { return kTriggerEvent_Update; }
  TriggeringObjectType get_TriggeringObjectType() const override { return kTriggeringObject_Table; }
  smart_ptr<I_Table> get_Table() const override { return mTable; }
  smart_ptr<I_Database> get_Database() const override { return nullptr; }
  String get_ViewName() const override { return String(); }
  String get_LinkName() const override { return String(); }
  bool get_IsForEachRow() const override { return true; }

  String mName{u"bare"};
  smart_ptr<I_Table> mTable;
};

TEST_F(FieldDescriptors, NewOrOldInATriggerThatKeepsNoFieldsIsRefused) {
  Environment& environment = StatementOver({t1});
  smart_ptr<TriggerWithoutFieldSets> trigger(new TriggerWithoutFieldSets());
  trigger->mTable = t1;
  environment.put_RunningTrigger(trigger.get());
  for (ETriggerReferencing mode : {kTriggerReferencing_New, kTriggerReferencing_Old}) {
    SCOPED_TRACE(mode);
    smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(u"a"), mode));
    EXPECT_EQ(ErrorOf([&] { Resolve(*descriptor, environment); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED})
        << "a value nobody keeps would read wrong";
  }
  EXPECT_FALSE(trigger->get_FieldReferences(kTriggerReferencing_New));
}

TEST_F(FieldDescriptors, PrintingShowsTheNameAsWritten) {
  struct Case {
    char const* name;
    smart_ptr<ENode_Field_Desc> descriptor;
    std::string printed;
  };
  smart_ptr<ENode_Field_Desc> walk(new ENode_Field_Desc(String(u"t1"), String(u"a")));
  smart_ptr<ArrayOfPathNames> path(new ArrayOfPathNames());
  path->Append(String(u"b"));
  path->Append(String(u"c"));
  walk->put_Path(path);
  walk->put_RollupIndex(3);
  smart_ptr<ENode_Field_Desc> column(new ENode_Field_Desc(String()));
  column->put_ColumnNumber(7);
  Case const cases[] = {
      {"Plain", smart_ptr<ENode_Field_Desc>(new ENode_Field_Desc(String(u"a"))), "a\n"},
      {"PathAndRollup", walk, "t1.a->b->c mRollupIndex = 3\n"},
      {"New", smart_ptr<ENode_Field_Desc>(new ENode_Field_Desc(String(u"a"), kTriggerReferencing_New)),
       "a\nTriggerReferencing - NEW\n"},
      {"Old", smart_ptr<ENode_Field_Desc>(new ENode_Field_Desc(String(u"a"), kTriggerReferencing_Old)),
       "a\nTriggerReferencing - OLD\n"},
      {"ColumnNumber", column, "7\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Printed(*c.descriptor), c.printed);
  }
}

TEST_F(FieldDescriptors, AClonedDescriptorIsUnresolvedWithItsOwnPathAndElement) {
  smart_ptr<ENode_Field_Desc> original(new ENode_Field_Desc(String(u"q"), String(u"b")));
  smart_ptr<ArrayOfPathNames> path(new ArrayOfPathNames());
  path->Append(String(u"c"));
  original->put_Path(path);
  original->put_RollupIndex(2);
  original->put_ColumnNumber(4);
  original->put_DescriptorCount(1);
  original->put_Element(Marker(9));
  smart_ptr<I_Node> copy = original->Clone();
  auto* clone = dynamic_cast<ENode_Field_Desc*>(copy.get());
  ASSERT_TRUE(clone);
  EXPECT_EQ(Printed(*clone), Printed(*original));
  EXPECT_EQ(clone->get_NodeType(), kENode_Plain) << "made with a qualifier";
  EXPECT_EQ(clone->get_ColumnNumber(), 4u);
  EXPECT_EQ(clone->get_DescriptorCount(), 1u);
  ASSERT_TRUE(clone->get_Element());
  EXPECT_NE(clone->get_Element(), original->get_Element());
  EXPECT_EQ(clone->get_Element()->get_LLong(0), 9);
  path->Append(String(u"d"));
  EXPECT_EQ(clone->get_Path()->get_Count(), 1u) << "the path is the clone's own";
  EXPECT_FALSE(clone->get_BoundField());
}

// A field node that is copied as a descriptor's field part is.
class CopiedFieldNode final : public ENode_Field {
 public:
  using ENode_Field::ENode_Field;
  CopiedFieldNode(CopiedFieldNode const& other) : I_Unknown(other), ENode_Field(other) {}
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new CopiedFieldNode(*this)); }
};

TEST_F(FieldDescriptors, ClonesOfOnePassShareWhatTheSourcesShare) {
  smart_ptr<I_ENode> index = Marker(6);
  smart_ptr<ENode_Field_Desc> first(new ENode_Field_Desc(String(u"a")));
  smart_ptr<ENode_Field_Desc> second(new ENode_Field_Desc(String(u"x")));
  first->put_Element(index);
  second->put_Element(index);
  smart_ptr<CopiedFieldNode> field(new CopiedFieldNode(first.get(), a, kTriggerReferencing_None));
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  smart_ptr<ENode_Field_Desc> firstCopy, secondCopy;
  smart_ptr<I_Node> fieldCopy;
  {
    StClonePass pass(registries);
    registries.CloneENode(firstCopy, first.get());
    registries.CloneENode(secondCopy, second.get());
    fieldCopy = field->Clone();
  }
  ASSERT_TRUE(firstCopy && secondCopy && fieldCopy);
  ASSERT_TRUE(firstCopy->get_Element());
  EXPECT_NE(firstCopy->get_Element(), index.get());
  EXPECT_EQ(firstCopy->get_Element(), secondCopy->get_Element()) << "one element node, cloned once";
  EXPECT_EQ(firstCopy->get_Element()->get_LLong(0), 6);
  auto* copiedField = dynamic_cast<ENode_Field*>(fieldCopy.get());
  ASSERT_TRUE(copiedField);
  EXPECT_EQ(copiedField->get_Descriptor(), firstCopy.get()) << "the descriptor's clone of the same pass";
  EXPECT_FALSE(copiedField->get_BoundField());

  // Clones of separate passes share nothing.
  smart_ptr<I_Node> alone = first->Clone();
  smart_ptr<I_Node> fieldAlone = field->Clone();
  auto* aloneDescriptor = dynamic_cast<ENode_Field_Desc*>(alone.get());
  auto* aloneField = dynamic_cast<ENode_Field*>(fieldAlone.get());
  ASSERT_TRUE(aloneDescriptor && aloneField);
  EXPECT_NE(aloneDescriptor->get_Element(), firstCopy->get_Element());
  EXPECT_NE(aloneDescriptor->get_Element(), index.get());
  ASSERT_TRUE(aloneField->get_Descriptor());
  EXPECT_NE(aloneField->get_Descriptor(), first.get());
  EXPECT_NE(aloneField->get_Descriptor(), firstCopy.get());
  EXPECT_EQ(Printed(*aloneField->get_Descriptor()), Printed(*first));
}

TEST_F(FieldDescriptors, ColumnListsResolveInTheTargetAndRefuseAColumnTwice) {
  struct Case {
    char const* name;
    std::vector<char16_t const*> columns;
    uint32_t error;
  };
  Case const cases[] = {
      {"Distinct", {u"a", u"x"}, 0},
      {"Twice", {u"a", u"x", u"a"}, ERR_DUPLICATE_COLUMN},
      {"Missing", {u"a", u"b"}, ERR_DB_IDENTIFIER_NOT_FOUND},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Environment& environment = StatementOver({t1});
    for (int byPreprocess = 0; byPreprocess < 2; ++byPreprocess) {
      SCOPED_TRACE(byPreprocess ? "preprocessed" : "in the target table");
      smart_ptr<ArrayOfFieldNodes> nodes(new ArrayOfFieldNodes());
      for (char16_t const* column : c.columns)
        nodes->AddItem(smart_ptr<ENode_Field>(new ENode_Field_Desc(String(column))));
      uint32_t const error = ErrorOf([&] {
        if (byPreprocess)
          ResolveColumnNodes(*nodes, &environment);
        else
          ResolveColumnDescriptors(*nodes, t1, &environment);
      });
      EXPECT_EQ(error, c.error);
      if (error != 0) continue;
      for (uint32_t i = 1; i <= nodes->get_Count(); ++i) {
        ENode_Field* node = nodes->get_ItemAt(i).get();
        EXPECT_FALSE(dynamic_cast<ENode_Field_Desc*>(node)) << i;
        EXPECT_EQ(node->get_FieldName(), String(c.columns[i - 1])) << i;
      }
    }
  }
}

TEST_F(FieldDescriptors, AnElementReferenceNeedsAnArrayField) {
  Environment& environment = StatementOver({t1});
  smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(u"a")));
  descriptor->put_Element(Marker(1));
  try {
    descriptor->ResolveInTable(&environment, t1);
    ADD_FAILURE() << "resolved";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FIELD_WRONG_TYPE});
    EXPECT_EQ(error.get_Param(1), String(u"a"));
  }
  EXPECT_FALSE(descriptor->get_ElementPrepared());
}

// An element index that preprocesses into another node, and counts how often it is asked.
class ElementIndex final : public ENode {
 public:
  ElementIndex() : ENode(kENode_Function) {}
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ElementIndex()); }
  smart_ptr<I_ENode> Preprocess_alg(Environment*) override {
    ++mPrepared;
    return Marker(5);
  }
  int mPrepared = 0;
};

TEST_F(FieldDescriptors, AnArrayElementIsPreparedOnceWhenItsFieldIsResolved) {
  // Array fields hold their database: a table of its own keeps this test apart.
  smart_ptr<I_Table> arrays = test::StandaloneTable(u"arrays");
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)));
  properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(3)));
  AddField(*arrays, u"arr", kTypeArray, properties);
  Environment& environment = StatementOver({arrays});
  smart_ptr<ElementIndex> index(new ElementIndex());
  smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(u"arr")));
  descriptor->put_Element(smart_ptr<I_ENode>(index.get()));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    smart_ptr<ENode_Field> node = descriptor->ResolveInTable(&environment, arrays);
    ASSERT_TRUE(node);
    EXPECT_TRUE(descriptor->get_ElementPrepared());
    ASSERT_TRUE(descriptor->get_Element());
    EXPECT_EQ(descriptor->get_Element()->get_LLong(0), 5) << "the prepared node took the index's place";
    EXPECT_EQ(index->mPrepared, 1);
  }
}

TEST(UpsertDataProvider, ReadsFailUntilBoundThenForwardTheValueNode) {
  smart_ptr<I_ENode> provider = MakeUpsertDataProvider(String(u"qty"));
  auto* upsert = dynamic_cast<ENode_DataProvider_Field_ForUpsert*>(provider.get());
  ASSERT_TRUE(upsert);
  EXPECT_EQ(provider->get_NodeType(), kENode_UpsertData);
  EXPECT_EQ(provider->get_Stability(), kStability_PerEvaluation);
  EXPECT_EQ(Printed(*upsert), "qty\n");
  try {
    provider->get_LLong(1);
    ADD_FAILURE() << "read while unbound";
  } catch (xDBError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_DB_IDENTIFIER_NOT_FOUND});
    EXPECT_EQ(error.get_Param(1), String(u"qty"));
  }
  smart_ptr<test::ValueTestNode> value(new test::ValueTestNode(I_ENode::kResult_INT, kTypeLLong));
  value->mNumber = 12;
  upsert->Bind(nullptr, smart_ptr<I_ENode>(value.get()));
  EXPECT_EQ(provider->get_LLong(1), 12);
  EXPECT_FALSE(provider->get_IsNull());
  value->mNull = true;
  EXPECT_EQ(provider->get_Long(1), 0);
  EXPECT_TRUE(provider->get_IsNull());

  smart_ptr<I_Node> copy = upsert->Clone();
  auto* clone = dynamic_cast<ENode_DataProvider_Field_ForUpsert*>(copy.get());
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->get_Name(), String(u"qty"));
  EXPECT_EQ(ErrorOf([&] { clone->get_Double(1); }), uint32_t{ERR_DB_IDENTIFIER_NOT_FOUND})
      << "a copy is bound again";
}

}  // namespace
}  // namespace field_descriptor_test
}  // namespace tqr
