// Pointed field nodes over real tables: a path over a link on values, over a
// pointer field and over a binary link reads the value of the record at its
// end, NULL where none is linked, and refuses a step that reaches several
// records; record sets map through a path both ways; the node's own answers,
// printing and cloning.
#include "zkernel/sql/expressions/fields/enode_pointed_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../fields/field_tables.h"
#include "support/error_of.h"
#include "support/formula_hooks.h"
#include "support/linked_tables.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/value_links/link_on_values.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace enode_pointed_field_test {
namespace {

using test::ErrorOf;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

std::vector<uint32_t> Members(smart_ptr<I_Set> const& set) {
  std::vector<uint32_t> members;
  smart_ptr<I_SetIterator> it = set ? set->MakeNewIterator() : nullptr;
  for (ID_TYPE record = it ? it->FirstItem() : 0; record != 0; record = it->NextItem())
    members.push_back(record);
  return members;
}

smart_ptr<I_Set> SetOf(std::vector<uint32_t> const& members) {
  smart_ptr<I_Set> set(new ArraySet(static_cast<uint32_t>(members.size())));
  for (uint32_t member : members) set->Append(member);
  return set;
}

// Children point at parents by value (pid = id) and over a binary link;
// parents point at grandparents through a pointer field.
class PointedFields : public test::FieldTablesTest {
 protected:
  void SetUp() override {
    FieldTablesTest::SetUp();
    grands = NewTable(u"grands");
    parents = NewTable(u"parents");
    children = NewTable(u"children");
    g = AddField(*grands, u"g", kTypeLong);
    id = AddKeyField(*parents, u"id", kFieldFlagIndexed | kFieldFlagUnique | kFieldFlagNullable);
    name = AddField(*parents, u"name", kTypeText);
    smart_ptr<I_PropertyContainer> target(new PropertyContainer());
    target->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(grands.get()))));
    target->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"toGrand"))));
    grand = AddField(*parents, u"grand", kTypeObjectPtr, target);
    pid = AddKeyField(*children, u"pid", kFieldFlagIndexed | kFieldFlagNullable);

    for (int32_t value : {7, 8}) {
      grands->SetBlank(kValueAccess_ForAdd);
      g->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(value);
      grands->AddRecord();
    }
    struct Parent {
      int32_t id;
      char16_t const* name;  // null: NULL
      uint32_t grand;        // 0: NULL
    };
    for (Parent const& p : {Parent{1, u"ann", 1}, Parent{2, nullptr, 0}, Parent{3, u"cy", 2}}) {
      parents->SetBlank(kValueAccess_ForAdd);
      id->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(p.id);
      if (p.name)
        name->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(p.name));
      else
        name->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
      if (p.grand)
        grand->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(static_cast<int32_t>(p.grand));
      else
        grand->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
      parents->AddRecord();
    }
    // Children 1..5 point at parents 1, 2, 2, NULL and 3.
    for (int32_t value : {1, 2, 2, 0, 3}) {
      children->SetBlank(kValueAccess_ForAdd);
      if (value)
        pid->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(value);
      else
        pid->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
      children->AddRecord();
    }

    fk = test::CreateKeyLink(Ex(), id, pid);
    bl = test::CreateManyToManyLink(Ex(), *parents, *children);
    // Child 1 has parent 1, child 2 has parents 1 and 3, the others none.
    for (LinkPair const& pair : {LinkPair{1, 1}, LinkPair{1, 2}, LinkPair{3, 2}})
      LinkEx(bl).LinkRecords(pair);
  }

  void TearDown() override {
    fk = nullptr;
    bl = nullptr;
    FieldTablesTest::TearDown();
  }

  I_DatabaseEx& Ex() { return *dynamic_cast<I_DatabaseEx*>(mDatabase.get()); }
  static I_LinkEx& LinkEx(smart_ptr<I_Link> const& link) { return *LinkExOf(link.get()); }
  static smart_ptr<PropertyContainer> AsContainer(smart_ptr<I_PropertyContainer> const& properties) {
    return smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(properties.get()));
  }
  static I_FieldEx* AddKeyField(I_Table& table, char16_t const* fieldName, uint16_t flags) {
    smart_ptr<I_Field> field = table.CreateField(String(fieldName), kTypeLong, flags, nullptr);
    return static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  }

  // The node a statement over the children gets for "first->path...".
  smart_ptr<I_ENode> Path(char16_t const* first, std::vector<char16_t const*> const& path) {
    Environment& environment = StatementOver({children});
    smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(first)));
    smart_ptr<ArrayOfPathNames> names(new ArrayOfPathNames());
    for (char16_t const* step : path) names->Append(String(step));
    descriptor->put_Path(names);
    return descriptor->Preprocess(&environment);
  }
  static ENode_Pointed_Field& Pointed(smart_ptr<I_ENode> const& node) {
    auto* pointed = dynamic_cast<ENode_Pointed_Field*>(node.get());
    EXPECT_TRUE(pointed) << "a path resolves into a pointed field node";
    return *pointed;
  }

  smart_ptr<I_Table> grands, parents, children;
  I_FieldEx* g = nullptr;
  I_FieldEx* id = nullptr;
  I_FieldEx* name = nullptr;
  I_FieldEx* grand = nullptr;
  I_FieldEx* pid = nullptr;
  smart_ptr<I_Link> fk, bl;
};

TEST_F(PointedFields, APathReadsTheLinkedRecordAndNullWhereThereIsNone) {
  smart_ptr<I_ENode> names = Path(u"pid", {u"name"});
  smart_ptr<I_ENode> grandValues = Path(u"pid", {u"grand", u"g"});
  ASSERT_TRUE(names && grandValues);
  EXPECT_EQ(names->get_ResultType(), I_ENode::kResult_STRING);
  EXPECT_EQ(grandValues->get_ResultType(), I_ENode::kResult_INT);
  EXPECT_EQ(Pointed(grandValues).get_Links()->get_Count(), 2u) << "two links: fk, then the pointer";
  struct Case {
    char const* name;
    uint32_t child;
    char const* parentName;  // null: NULL
    int64_t grandValue;      // 0: NULL
  };
  Case const cases[] = {
      {"ManyToOne", 1, "ann", 7},
      {"ParentWithNullNameAndNoGrand", 2, nullptr, 0},
      {"SecondChildOfThatParent", 3, nullptr, 0},
      {"NullPointer", 4, nullptr, 0},
      {"AnotherParent", 5, "cy", 8},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    String const text = names->get_String(c.child, -1);
    EXPECT_EQ(names->get_IsNull(), c.parentName == nullptr);
    EXPECT_EQ(Utf8(text), c.parentName ? c.parentName : "");
    char16_t buffer[32] = {u'#'};
    char16_t* end = names->CopyString(c.child, buffer, 31);
    EXPECT_EQ(names->get_IsNull(), c.parentName == nullptr);
    if (c.parentName) {
      ASSERT_TRUE(end);
      EXPECT_EQ(Utf8(String(buffer, end)), c.parentName);
    } else {
      EXPECT_FALSE(end);
    }
    // The length of the parent's value, not of the child's record of that id.
    EXPECT_EQ(names->CalcStringLength(c.child),
              c.parentName ? static_cast<int32_t>(std::strlen(c.parentName)) : 0);

    EXPECT_EQ(grandValues->get_LLong(c.child), c.grandValue);
    EXPECT_EQ(grandValues->get_IsNull(), c.grandValue == 0);
    EXPECT_EQ(grandValues->get_Long(c.child), static_cast<int32_t>(c.grandValue));
    EXPECT_EQ(grandValues->get_Double(c.child), static_cast<double>(c.grandValue));
    EXPECT_EQ(grandValues->get_IsNull(), c.grandValue == 0);
  }
}

TEST_F(PointedFields, RecordZeroReadsTheRecordLastBoundOrLoaded) {
  smart_ptr<I_ENode> node = Path(u"pid", {u"name"});
  ASSERT_TRUE(node);
  EXPECT_EQ(Pointed(node).get_JoinPosition(), 1u) << "the children are the statement's first table";
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "");
  EXPECT_TRUE(node->get_IsNull()) << "no record bound yet";
  node->LoadValue(5);
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "cy");
  smart_ptr<I_Value> value = node->get_Value();
  ASSERT_TRUE(value);
  EXPECT_EQ(Utf8(value->get_String(-1)), "cy");
  uint32_t const row[] = {1, 4};
  node->BindJoinRow(row);
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "ann");
  EXPECT_EQ(Utf8(node->get_String(5, -1)), "cy") << "a record named wins over the bound one";
  Pointed(node).put_JoinPosition(2);
  node->BindJoinRow(row);
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "");
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_FALSE(node->get_Value());
  EXPECT_TRUE(node->get_IsNull());
}

TEST_F(PointedFields, AFixedLengthIsTheTargetFieldsWithoutARecord) {
  I_FieldEx* code = AddField(*parents, u"code", kTypeString, MaxLength(20));
  ASSERT_TRUE(code);
  smart_ptr<I_ENode> node = Path(u"pid", {u"code"});
  ASSERT_TRUE(node);
  EXPECT_EQ(node->get_StringKind(), I_ENode::kStringKind_Fixed);
  uint32_t length = 0;
  EXPECT_EQ(node->get_StorageValueType(&length, nullptr), uint32_t{kTypeString});
  EXPECT_EQ(length, 20u) << "no record bound: the field's length still";
  EXPECT_EQ(node->CalcStringLength(4), 20) << "a child without a parent";
}

TEST_F(PointedFields, TheJoinPositionIsThatOfThePathsFirstTable) {
  Environment& environment = StatementOver({parents, children});
  smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(u"pid")));
  smart_ptr<ArrayOfPathNames> names(new ArrayOfPathNames());
  names->Append(String(u"name"));
  descriptor->put_Path(names);
  smart_ptr<I_ENode> node = descriptor->Preprocess(&environment);
  ASSERT_TRUE(node);
  EXPECT_EQ(Pointed(node).get_JoinPosition(), 2u);
  uint32_t const row[] = {3, 5};
  node->BindJoinRow(row);
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "cy") << "child 5, not parent 3";
}

TEST_F(PointedFields, ALinkWithinOneTableLeadsFromEachRecordToItsParent) {
  smart_ptr<I_Table> staff = NewTable(u"staff");
  I_FieldEx* sid = AddKeyField(*staff, u"sid", kFieldFlagIndexed | kFieldFlagUnique | kFieldFlagNullable);
  I_FieldEx* boss = AddKeyField(*staff, u"boss", kFieldFlagIndexed | kFieldFlagNullable);
  I_FieldEx* who = AddField(*staff, u"who", kTypeText);
  smart_ptr<I_Link> reports = Ex().CreateLink(
      String(u"reports"), kLink_RdbLink,
      AsContainer(Create_Link_On_Value_Properties(smart_ptr<I_Unknown>(static_cast<I_Field*>(sid)),
                                                  smart_ptr<I_Unknown>(static_cast<I_Field*>(boss)),
                                                  kOnDelete_SetNull, kOnUpdate_Restrict)),
      false, 1);
  // ada (1) leads bo (2), who leads cat (3).
  struct Member {
    int32_t sid;
    int32_t boss;  // 0: NULL
    char16_t const* who;
  };
  for (Member const& m : {Member{1, 0, u"ada"}, Member{2, 1, u"bo"}, Member{3, 2, u"cat"}}) {
    staff->SetBlank(kValueAccess_ForAdd);
    sid->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(m.sid);
    if (m.boss)
      boss->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(m.boss);
    else
      boss->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
    who->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(m.who));
    staff->AddRecord();
  }
  struct Case {
    char const* name;
    std::vector<char16_t const*> path;
    uint32_t record;
    char const* expected;  // null: NULL
  };
  Case const cases[] = {
      {"ParentOfTheLast", {u"who"}, 3, "bo"},
      {"ParentOfTheSecond", {u"who"}, 2, "ada"},
      {"TheFirstHasNone", {u"who"}, 1, nullptr},
      {"GrandparentOfTheLast", {u"boss", u"who"}, 3, "ada"},
      {"TheSecondHasNoGrandparent", {u"boss", u"who"}, 2, nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Environment& environment = StatementOver({staff});
    smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(u"boss")));
    smart_ptr<ArrayOfPathNames> names(new ArrayOfPathNames());
    for (char16_t const* step : c.path) names->Append(String(step));
    descriptor->put_Path(names);
    smart_ptr<I_ENode> node = descriptor->Preprocess(&environment);
    ASSERT_TRUE(node);
    EXPECT_EQ(Utf8(node->get_String(c.record, -1)), c.expected ? c.expected : "");
    EXPECT_EQ(node->get_IsNull(), c.expected == nullptr);
  }
  smart_ptr<ArrayOfPointedOperations> once(new ArrayOfPointedOperations());
  once->AddItem(reports);
  EXPECT_EQ(Members(MapSetThroughLinks(kMapForward, SetOf({2, 3}), once.get())),
            (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Members(MapSetThroughLinks(kMapBackward, SetOf({1}), once.get())), (std::vector<uint32_t>{2}));
}

TEST_F(PointedFields, APathLeavesALinkOnlyFromItsPointingSide) {
  struct Case {
    char const* name;
    smart_ptr<I_Table> table;
    char16_t const* first;
    std::vector<char16_t const*> path;
    uint32_t error;
  };
  Case const cases[] = {
      {"FromThePointerField", children, u"pid", {u"name"}, 0},
      // The parents' key would walk the link backwards and read a child's id as a parent's.
      {"FromTheKeyField", parents, u"id", {u"name"}, ERR_LINK_NOT_FOUND},
      {"BackThroughALinkNamedOnTheWay", children, u"pid", {u"fk", u"pid"}, ERR_LINK_NOT_FOUND},
      {"ALinkNamedFromItsPointingTable", children, u"fk", {u"name"}, 0},
      {"ALinkNamedFromTheTableItPointsAt", parents, u"fk", {u"name"}, ERR_LINK_NOT_FOUND},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Environment& environment = StatementOver({c.table});
    smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(c.first)));
    smart_ptr<ArrayOfPathNames> names(new ArrayOfPathNames());
    for (char16_t const* step : c.path) names->Append(String(step));
    descriptor->put_Path(names);
    EXPECT_EQ(ErrorOf([&] { descriptor->Preprocess(&environment); }), c.error);
  }
}

TEST_F(PointedFields, ALinkNamedInAJoinIsWalkedFromItsPointingTable) {
  Environment& environment = StatementOver({parents, children});
  smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(u"fk")));
  smart_ptr<ArrayOfPathNames> names(new ArrayOfPathNames());
  names->Append(String(u"name"));
  descriptor->put_Path(names);
  smart_ptr<I_ENode> node = descriptor->Preprocess(&environment);
  ASSERT_TRUE(node);
  EXPECT_EQ(Utf8(node->get_String(5, -1)), "cy") << "child 5's parent, not parent 5's";
}

TEST_F(PointedFields, APathFromALinkNameReadsTheRowsRecordOfTheTableItWasFoundIn) {
  struct Case {
    char const* name;
    std::vector<smart_ptr<I_Table>> tables;
    uint32_t position;
  };
  Case const cases[] = {
      {"Alone", {children}, 1},
      {"PointingTableFirst", {children, parents}, 1},
      // The parents list the link too, but a path leaves it from the children.
      {"PointingTableSecond", {parents, children}, 2},
      {"ThirdOfThree", {grands, parents, children}, 3},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Environment& environment = StatementOver(c.tables);
    smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(u"fk")));
    smart_ptr<ArrayOfPathNames> names(new ArrayOfPathNames());
    names->Append(String(u"name"));
    descriptor->put_Path(names);
    smart_ptr<I_ENode> node = descriptor->Preprocess(&environment);
    ASSERT_TRUE(node);
    EXPECT_EQ(Pointed(node).get_JoinPosition(), c.position);
    JoinIndex const joined = node->get_JoinIndex();
    EXPECT_EQ(joined.mKind, JoinIndex::kOneTable);
    EXPECT_EQ(joined.mPosition, c.position);
    // A row whose children entry is child 5 (parent 3, "cy"), the others 1.
    std::vector<uint32_t> row(c.tables.size(), 1);
    row[c.position - 1] = 5;
    node->BindJoinRow(row);
    EXPECT_EQ(Utf8(node->get_String(0, -1)), "cy");
    // The statement layer's own path node takes the same position.
    smart_ptr<ArrayOfPointedOperations> operations = descriptor->get_PathOperations(&environment);
    smart_ptr<I_ENode> listed = descriptor->MakePointedFieldNode(name, operations);
    ASSERT_TRUE(listed);
    EXPECT_EQ(Pointed(listed).get_JoinPosition(), c.position);
  }
}

TEST_F(PointedFields, APathUsesItsTargetAndThePointerFieldsItStepsOver) {
  struct Case {
    char const* name;
    smart_ptr<I_ENode> node;
    std::vector<I_FieldEx*> used;
    std::vector<I_FieldEx*> unused;
  };
  Case const cases[] = {
      {"OverAPointerKey", Path(u"pid", {u"name"}), {name, pid}, {id, grand, g}},
      {"OverALinkOnValues", Path(u"fk", {u"name"}), {name, pid}, {id, g}},
      {"OverTwoSteps", Path(u"pid", {u"grand", u"g"}), {pid, grand, g}, {name, id}},
      {"OverABinaryLink", Path(u"bl", {u"name"}), {name}, {pid, id}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.node);
    for (I_FieldEx* field : c.used) EXPECT_TRUE(c.node->UsesField(field)) << Utf8(field->get_Name());
    for (I_FieldEx* field : c.unused) EXPECT_FALSE(c.node->UsesField(field)) << Utf8(field->get_Name());
    EXPECT_FALSE(c.node->UsesField(nullptr));
  }
}

// A formula text is a column name, or a path "a->b->c".
smart_ptr<I_ENode> ParsePath(I_Database*, String const& text) {
  std::u16string const whole(text.c_str());
  std::vector<std::u16string> parts;
  for (size_t start = 0;;) {
    size_t const arrow = whole.find(u"->", start);
    parts.push_back(whole.substr(start, arrow - start));
    if (arrow == std::u16string::npos) break;
    start = arrow + 2;
  }
  smart_ptr<ENode_Field_Desc> descriptor(new ENode_Field_Desc(String(parts.front().c_str())));
  if (parts.size() > 1) {
    smart_ptr<ArrayOfPathNames> names(new ArrayOfPathNames());
    for (size_t i = 1; i < parts.size(); ++i) names->Append(String(parts[i].c_str()));
    descriptor->put_Path(names);
  }
  return smart_ptr<I_ENode>(descriptor.get());
}

TEST_F(PointedFields, AFormulaOverAPathReadsTheLinkedValueAndARingIsRefused) {
  test::FormulaHooks const hooks(&ParsePath, &MakeSqlMethod);
  smart_ptr<I_PropertyContainer> formula(new PropertyContainer());
  formula->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"pid->name")));
  I_FieldEx* parentName = AddField(*children, u"parentName", kTypeText, formula);
  // Two records that point at each other, and a formula that reads its own
  // value at the other one.
  smart_ptr<I_Table> ring = NewTable(u"ring");
  smart_ptr<I_PropertyContainer> self(new PropertyContainer());
  self->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(ring.get()))));
  self->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"toOther"))));
  I_FieldEx* other = AddField(*ring, u"other", kTypeObjectPtr, self);
  I_FieldEx* n = AddField(*ring, u"n", kTypeLong);
  smart_ptr<I_PropertyContainer> plain(new PropertyContainer());
  plain->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"n")));
  I_FieldEx* loop = AddField(*ring, u"loop", kTypeLong, plain);
  for (int32_t value : {1, 2}) {
    ring->SetBlank(kValueAccess_ForAdd);
    n->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(value);
    other->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
    ring->AddRecord();
  }
  for (uint32_t record : {1u, 2u}) {
    ASSERT_TRUE(test::FieldTablesTest::Ex(*ring).put_RecID(record));
    other->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(static_cast<int32_t>(3 - record));
    test::FieldTablesTest::Ex(*ring).UpdateRecord();
  }
  smart_ptr<I_Value> text = parentName->get_Value()->Clone(false);
  uint32_t const readName = ErrorOf([&] { parentName->ReadValueInto(5, *text); });
  uint32_t const closed = ErrorOf([&] { loop->get_Method()->put_Text(String(u"other->loop")); });
  uint32_t readLoop = 0;
  if (closed == 0) {
    smart_ptr<I_Value> number = loop->get_Value()->Clone(false);
    readLoop = ErrorOf([&] { loop->ReadValueInto(1, *number); });
  }
  EXPECT_EQ(readName, 0u);
  EXPECT_EQ(Utf8(text->get_String(-1)), "cy") << "child 5's parent's name";
  EXPECT_TRUE(closed == ERR_METHOD_BAD_EXPRESSION || readLoop == ERR_METHOD_BAD_EXPRESSION)
      << "closing the ring: " << closed << ", reading it: " << readLoop;
}

// Tables 0..n-1, each with one record whose pointer "next" leads to the
// record of the next table (the last to the first), a number n = 10 * (i + 1)
// and a formula v. Every table but the last reads the next table's v, and
// closing the ring in the last one is refused when the formula is set; the
// refused formula stays what it was. Through a formula w, v reads w and w
// reads the next table's v.
TEST_F(PointedFields, ARingOfFormulasThroughPathsIsRefusedWhenItIsSet) {
  test::FormulaHooks formulas{&ParsePath, &MakeSqlMethod};
  struct Case {
    char const* name;
    size_t tables;
    bool throughW;
  };
  Case const cases[] = {{"OneTable", 1, false},         {"TwoTables", 2, false},
                        {"ThreeTables", 3, false},      {"OneTableThroughW", 1, true},
                        {"TwoTablesThroughW", 2, true}, {"ThreeTablesThroughW", 3, true}};
  int round = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ++round;
    std::vector<smart_ptr<I_Table>> ring;
    for (size_t i = 0; i < c.tables; ++i) {
      std::u16string const tableName =
          u"ring" + std::u16string(1, u'0' + char16_t(round)) + u"_" + std::u16string(1, u'0' + char16_t(i));
      ring.push_back(NewTable(tableName.c_str()));
    }
    std::vector<I_FieldEx*> next, number, closing, read;
    for (size_t i = 0; i < c.tables; ++i) {
      smart_ptr<I_PropertyContainer> target(new PropertyContainer());
      target->Add(
          smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(ring[(i + 1) % c.tables].get()))));
      target->Add(smart_ptr<I_Property>(new Prop_LinkName(ring[i]->get_Name() + String(u"_next"))));
      next.push_back(AddField(*ring[i], u"next", kTypeObjectPtr, target));
      number.push_back(AddField(*ring[i], u"n", kTypeLong));
      smart_ptr<I_PropertyContainer> plain(new PropertyContainer());
      plain->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"n")));
      closing.push_back(AddField(*ring[i], c.throughW ? u"w" : u"v", kTypeLong, plain));
      if (c.throughW) {
        smart_ptr<I_PropertyContainer> overW(new PropertyContainer());
        overW->Add(smart_ptr<I_Property>(new Prop_MethodSql(u"w")));
        read.push_back(AddField(*ring[i], u"v", kTypeLong, overW));
      } else {
        read.push_back(closing.back());
      }
      ring[i]->SetBlank(kValueAccess_ForAdd);
      number[i]->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(10 * static_cast<int32_t>(i + 1));
      next[i]->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
      ring[i]->AddRecord();
    }
    for (size_t i = 0; i < c.tables; ++i) {
      ASSERT_TRUE(test::FieldTablesTest::Ex(*ring[i]).put_RecID(1));
      next[i]->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(1);
      test::FieldTablesTest::Ex(*ring[i]).UpdateRecord();
    }
    for (size_t i = 0; i + 1 < c.tables; ++i)
      EXPECT_EQ(ErrorOf([&] { closing[i]->get_Method()->put_Text(String(u"next->v")); }), 0u) << i;
    I_FieldEx* last = closing.back();
    EXPECT_EQ(ErrorOf([&] { last->get_Method()->put_Text(String(u"next->v")); }),
              uint32_t{ERR_METHOD_BAD_EXPRESSION});
    EXPECT_EQ(Utf8(last->get_Method()->get_Text()), "n");
    // The first table's v reads along the chain to the last table's own number.
    smart_ptr<I_Value> value = read.front()->get_Value()->Clone(false);
    EXPECT_EQ(ErrorOf([&] { read.front()->ReadValueInto(1, *value); }), 0u);
    EXPECT_EQ(value->get_Long(), 10 * static_cast<int32_t>(c.tables));
  }
}

TEST_F(PointedFields, AStepThatReachesSeveralRecordsIsRefused) {
  smart_ptr<I_ENode> node = Path(u"bl", {u"name"});
  ASSERT_TRUE(node);
  struct Case {
    char const* name;
    uint32_t child;
    uint32_t error;
    char const* parentName;  // null: NULL
  };
  Case const cases[] = {
      {"OneLinked", 1, 0, "ann"},
      {"TwoLinked", 2, ERR_METHOD_OUT_OF_RANGE, nullptr},
      {"NoneLinked", 3, 0, nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    String text;
    try {
      text = node->get_String(c.child, -1);
      EXPECT_EQ(c.error, 0u) << "no error";
    } catch (xFieldError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.error);
      EXPECT_EQ(error.get_Param(1), String(u"->"));
      continue;
    }
    EXPECT_EQ(node->get_IsNull(), c.parentName == nullptr);
    EXPECT_EQ(Utf8(text), c.parentName ? c.parentName : "");
  }
}

TEST_F(PointedFields, SetsMapThroughThePathBothWays) {
  smart_ptr<ArrayOfPointedOperations> path(new ArrayOfPointedOperations());
  path->AddItem(fk);
  path->AddItem(smart_ptr<I_Link>(static_cast<I_Link*>(grand->QueryInterface(kIID_Link))));
  smart_ptr<ArrayOfPointedOperations> none(new ArrayOfPointedOperations());
  smart_ptr<ArrayOfPointedOperations> fkOnly(new ArrayOfPointedOperations());
  fkOnly->AddItem(fk);
  struct Case {
    char const* name;
    EMapDirection direction;
    ArrayOfPointedOperations const* links;
    std::vector<uint32_t> from;
    std::vector<uint32_t> to;  // empty: no set
  };
  Case const cases[] = {
      {"ChildrenToGrands", kMapForward, path.get(), {1, 2, 3, 5}, {1, 2}},
      {"ChildWithoutGrand", kMapForward, path.get(), {2}, {}},
      {"GrandToChildren", kMapBackward, path.get(), {1}, {1}},
      {"ParentToItsChildren", kMapBackward, fkOnly.get(), {2}, {2, 3}},
      {"BothGrandsToChildren", kMapBackward, path.get(), {1, 2}, {1, 5}},
      {"EmptyPath", kMapForward, none.get(), {4, 5}, {4, 5}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Set> mapped = MapSetThroughLinks(c.direction, SetOf(c.from), c.links);
    EXPECT_EQ(Members(mapped), c.to);
    if (c.to.empty()) {
      EXPECT_FALSE(mapped && !mapped->get_IsEmpty());
    }
  }
}

// A pointer that names a record its target lacks (as damage leaves one) is
// the record's own bytes, not a way to a record: a path over it reads NULL,
// maps a set to nothing and locks nothing.
TEST_F(PointedFields, ADanglingPointerOnThePathReachesNothing) {
  smart_ptr<I_Value> dangling = grand->get_Value()->Clone(false);
  dangling->put_ULong(9);
  grand->WriteValueFrom(1, *dangling);
  smart_ptr<ArrayOfPointedOperations> toGrand(new ArrayOfPointedOperations());
  toGrand->AddItem(smart_ptr<I_Link>(static_cast<I_Link*>(grand->QueryInterface(kIID_Link))));

  smart_ptr<I_ENode> grandValues = Path(u"pid", {u"grand", u"g"});
  ASSERT_TRUE(grandValues);
  EXPECT_EQ(grandValues->get_LLong(1), 0);
  EXPECT_TRUE(grandValues->get_IsNull()) << "child 1's parent points at no record of grands";
  EXPECT_EQ(grandValues->get_LLong(5), 8) << "a sound pointer still leads on";
  smart_ptr<I_Set> none = MapSetThroughLinks(kMapForward, SetOf({1}), toGrand.get());
  EXPECT_FALSE(none && !none->get_IsEmpty());
  EXPECT_EQ(Members(MapSetThroughLinks(kMapForward, SetOf({1, 3}), toGrand.get())),
            (std::vector<uint32_t>{2}));
  EXPECT_FALSE(grandValues->LockRecords(SetOf({1}), kLockWrite, 5)) << "nothing reached: nothing to lock";
  EXPECT_EQ(test::FieldTablesTest::Ex(*grands).get_RecordLockKind(1), 0u);
}

// A link on values of several fields finds no set of partners at once: a
// set maps through it record by record, as through the one-field link.
TEST_F(PointedFields, SetsMapThroughALinkOnSeveralFieldsRecordByRecord) {
  smart_ptr<I_Link> compound(static_cast<I_Link*>(new Link_On_Values_N(
      mDatabase.get(), -50, String(u"byValues"), {smart_ptr<I_Field>(static_cast<I_Field*>(id))},
      {smart_ptr<I_Field>(static_cast<I_Field*>(pid))}, kOnDelete_Restrict, kOnUpdate_Restrict, false,
      true)));
  ASSERT_EQ(compound->QueryInterface(kIID_Link2), nullptr) << "the link the path must walk record by record";
  smart_ptr<ArrayOfPointedOperations> path(new ArrayOfPointedOperations());
  path->AddItem(compound);
  EXPECT_EQ(Members(MapSetThroughLinks(kMapForward, SetOf({1, 2, 3, 5}), path.get())),
            (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(Members(MapSetThroughLinks(kMapBackward, SetOf({2, 3}), path.get())),
            (std::vector<uint32_t>{2, 3, 5}));
  smart_ptr<I_Set> none = MapSetThroughLinks(kMapForward, SetOf({4}), path.get());
  EXPECT_FALSE(none && !none->get_IsEmpty()) << "a NULL pointer reaches nothing";
}

TEST_F(PointedFields, LocksGoToTheRecordsAtTheEnd) {
  smart_ptr<I_ENode> node = Path(u"pid", {u"name"});
  ASSERT_TRUE(node);
  I_TableEx& parentTable = test::FieldTablesTest::Ex(*parents);
  uint32_t const owner = 5;
  EXPECT_FALSE(node->LockRecords(SetOf({1, 5}), kLockWrite, owner));
  EXPECT_NE(parentTable.get_RecordLockKind(1), 0u);
  EXPECT_NE(parentTable.get_RecordLockKind(3), 0u);
  EXPECT_EQ(parentTable.get_RecordLockKind(2), 0u) << "no child of the set points there";
  EXPECT_TRUE(node->UnlockRecords(SetOf({1, 5}), owner));
  EXPECT_EQ(parentTable.get_RecordLockKind(1), 0u);
  EXPECT_EQ(parentTable.get_RecordLockKind(3), 0u);
  EXPECT_FALSE(node->LockRecords(SetOf({3, 4}), kLockWrite, owner)) << "nothing reached: nothing to lock";
  EXPECT_TRUE(node->UnlockRecords(SetOf({3, 4}), owner));
}

TEST_F(PointedFields, TheNodeAnswersAsAFunctionOverOneRecordAndIsNotCopied) {
  smart_ptr<I_ENode> node = Path(u"pid", {u"name"});
  ASSERT_TRUE(node);
  ENode_Pointed_Field& pointed = Pointed(node);
  EXPECT_EQ(node->get_NodeType(), kENode_Function);
  EXPECT_EQ(node->get_SpecialKind(), kSpecial_PointedField);
  EXPECT_EQ(node->get_Stability(), kStability_PerRecord);
  EXPECT_TRUE(node->get_HasFieldReference());
  EXPECT_EQ(node->FindField(), static_cast<I_Field*>(name));
  EXPECT_EQ(node->get_Field(), static_cast<I_Field*>(name));
  EXPECT_EQ(node->get_Table().get(), parents.get());
  EXPECT_EQ(node->get_StringKind(), pointed.get_TargetNode()->get_StringKind());
  EXPECT_EQ(node->get_Localizable(), pointed.get_TargetNode()->get_Localizable());
  JoinIndex joined = node->get_JoinIndex();
  EXPECT_EQ(joined.mKind, JoinIndex::kOneTable);
  EXPECT_EQ(joined.mPosition, 1u);
  pointed.put_JoinPosition(0);
  joined = node->get_JoinIndex();
  EXPECT_EQ(joined.mKind, JoinIndex::kNoTable);
  EXPECT_EQ(joined.mPosition, 0u);

  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  static_cast<I_Node&>(pointed).Print(*stream);
  EXPECT_EQ(Utf8(text), "Dummy Node (ops?)\n");

  EXPECT_FALSE(static_cast<I_Node&>(pointed).Clone());
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  registries.ClearAll();
  smart_ptr<I_ENode> clone;
  registries.CloneNode(clone, node.get());
  EXPECT_FALSE(clone) << "made while a tree is prepared, never copied with it";
  registries.ClearAll();
}

TEST_F(PointedFields, AHookStillReplacesTheNodeMaker) {
  FieldDescriptorHooks hooks;
  hooks.makePointedFieldNode = [](smart_ptr<ENode_Field>, smart_ptr<ArrayOfPointedOperations>, uint32_t) {
    return smart_ptr<I_ENode>();
  };
  FieldDescriptorHooks const previous = SetFieldDescriptorHooks(hooks);
  smart_ptr<I_ENode> hooked = Path(u"pid", {u"name"});
  SetFieldDescriptorHooks(previous);
  EXPECT_FALSE(hooked);
  EXPECT_TRUE(dynamic_cast<ENode_Pointed_Field*>(Path(u"pid", {u"name"}).get()));
}

}  // namespace
}  // namespace enode_pointed_field_test
}  // namespace tqr
