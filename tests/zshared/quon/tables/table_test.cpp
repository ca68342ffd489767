// Columns, the table interface and the default table with its header: the
// column model that addRow fills, the defaults that a script class of the
// table interface gets, and the refusals of both.
#include "zshared/quon/tables/table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/quon_init.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/support/collection_fixture.h"
#include "zshared/quon/tables/table_header.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {
namespace table_test {
namespace {

using namespace quon::testing::collection_names;

// A column as "name:type", anything else as the fixture shows it.
std::string column_text(Any const& value) {
  Union<Column, None> column = Column::cast(unwrap(value));
  if (column.empty()) return shown(value);
  Column c(static_cast<Any const&>(column));
  return std::string(c.name().u8()) + ":" + std::string(c.type().name().u8());
}

std::string columns_text(I_Sequence_Generic const& columns) {
  std::string text = "[";
  for (unsigned i = 0; i < columns.length(); ++i)
    text += (i ? "," : "") + column_text(Any(columns.at(static_cast<int>(i))));
  return text + "]";
}

Any call_member(Any const& self, char const* name, std::initializer_list<Any> args) {
  Union<I_Callable_Generic, None> found = method_of(self, meta_method_untyped(name));
  if (found.empty()) return Error(String("no member"));
  small_vector<Any, 6> items;
  items.push_back(self);
  for (Any const& a : args) items.push_back(a);
  return I_Callable_Generic(static_cast<Any const&>(found)).callWithSpan(items);
}

Any class_member(Class_Generic const& cls, char const* name, std::initializer_list<Any> args) {
  Union<I_Callable_Generic, None> found = cls.definedMethod(meta_method_untyped(name));
  if (found.empty()) return Error(String("no member"));
  small_vector<Any, 6> items;
  for (Any const& a : args) items.push_back(a);
  return I_Callable_Generic(static_cast<Any const&>(found)).callWithSpan(items);
}

Any read_member_property(Any const& self, char const* name) {
  return unwrap(property_value_impl(self, meta_property_untyped(name)));
}

Any property(char const* name, Any value) {
  return class_builder_base::property_entry(
      String(name), Property::create(make_callable(1, [value](std::span<Any const>) { return value; })));
}

// A script class of the table interface over fixed rows, giving
// columnCount, iteration and whichever of columnName and columnNames
// `members` asks for.
struct script_table {
  bool column_name = true;
  bool column_names = false;
  Type column_name_result;
};

Any rows_of(std::initializer_list<Any> rows) {
  return list_of(rows);
}

Any new_script_table(char const* name, script_table const& members, Any names, Any rows) {
  Class_Generic const& iface = I_Table::getClass();
  small_vector<Any, 6> methods;
  methods.push_back(Any(23));
  methods.push_back(iface);
  methods.push_back(named_callable(
      "iter", 1, [rows](std::span<Any const>) { return Any(I_Iterable_Generic(rows).iter()); }));
  if (members.column_name) {
    I_Callable_Generic fn = make_callable(2, [names](std::span<Any const> a) {
      return Any(I_Sequence_Generic(names).at(static_cast<int>(Integer(unwrap(a[1])).value())));
    });
    fn.object()->rename(String("columnName"));
    if (!members.column_name_result.empty())
      static_cast<testing::lambda_callable*>(fn.object())->set_result_type(members.column_name_result);
    methods.push_back(fn);
  }
  small_vector<Any, 6> properties;
  properties.push_back(Any(31));
  properties.push_back(iface);
  properties.push_back(property("columnCount", Any(static_cast<int>(I_Sequence_Generic(names).length()))));
  if (members.column_names) properties.push_back(property("columnNames", names));
  Class_Generic cls = define({Any(name), list_of({Any(9), iface}), List_Generic::create(std::move(methods)),
                              List_Generic::create(std::move(properties))});
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

I_Table table_face(Any const& value) {
  return face_of<I_Table>(value);
}

std::string values_text(Union<I_Iterable_Generic, Computed<I_Iterable_Generic>, Error> const& values) {
  Any v = unwrap(Any(values));
  if (is_error_result(v)) return shown(v);
  std::string text = "[";
  bool first = true;
  for (Any const& item : I_Iterable_Generic(v)) {
    text += (first ? "" : ",") + shown(item);
    first = false;
  }
  return text + "]";
}

Any map_of(std::initializer_list<std::pair<char const*, int>> entries) {
  Any map(instance_ptr{
      object_value_hash_map::create(Any(String::getType()), Any(Any::getType()), immutable_map())});
  for (auto const& [key, value] : entries) HashMap_Generic(map).set(Any(key), Any(value));
  return map;
}

I_Map_Generic map_face(Any const& map) {
  return face_of<I_Map_Generic>(map);
}

std::string rows_text(Table const& table) {
  std::string text = "[";
  for (unsigned i = 0; i < table.length(); ++i)
    text += (i ? "," : "") + shown(Any(table.at(static_cast<int>(i))));
  return text + "]";
}

}  // namespace

TEST(Columns, AColumnHasANameAndATypeThatIsAnyUnlessGiven) {
  EXPECT_EQ(column_text(Column(String("a"))), "a:Any");
  EXPECT_EQ(column_text(Column(String("n"), Integer::getType())), "n:Integer");
  EXPECT_EQ(column_text(Column(String())), ":Any") << "an empty name is accepted";
  Column c(String("x"));
  c.setType(String::getType());
  EXPECT_EQ(column_text(c), "x:String");
  EXPECT_TRUE(I_HasName::cast(c).same_object(c));
  Class_Generic const& cls = Column::getClass();
  EXPECT_EQ(std::string(cls.doc().u8()), "Column in a table.");
  Union<Module, None> quon = find_module(String("quon"));
  ASSERT_FALSE(quon.isNone());
  EXPECT_TRUE(Module(quon).findClass(String("Column")).same_object(cls));
}

TEST(Columns, MadeFromOtherValuesOrNone) {
  Class_Generic const& cls = Column::getClass();
  struct row {
    char const* name;
    Any value;
    char const* column;
  };
  row const rows[] = {
      {"a text", Any("price"), "price:Any"},
      {"a type", Integer::getType(), ":Integer"},
      {"a name and a type", list_of({Any("n"), Integer::getType()}), "n:Integer"},
      {"a name and no type", list_of({Any("n"), Any(5)}), "n:Any"},
      {"a name alone", list_of({Any("n")}), "n:Any"},
      {"a tuple", testing::pair_of(Any("t"), String::getType()), "t:String"},
      {"an empty list", list_of({}), "none"},
      {"a list without a name first", list_of({Any(5), Any("n")}), "none"},
      {"none", None::value(), "none"},
      {"an integer", Any(7), "none"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(column_text(class_member(cls, "__tryFrom__", {r.value, None::value()})), r.column);
  }
  Column c(String("n"), Integer::getType());
  EXPECT_EQ(shown(call_member(c, "__tryConvertTo__", {String::getClass()})), "'n'");
  EXPECT_TRUE(Any(call_member(c, "__tryConvertTo__", {Type::getClass()})).same_object(Integer::getType()));
  EXPECT_EQ(shown(call_member(c, "__tryConvertTo__", {Integer::getClass()})),
            "error: Unsupported conversion");
}

TEST(Columns, TheInitializerTakesANameAndAType) {
  Class_Generic const& cls = Column::getClass();
  EXPECT_EQ(column_text(cls.callWith(List_Generic(list_of({Any("a")})))), "a:Any");
  EXPECT_EQ(column_text(cls.callWith(List_Generic(list_of({Any("b"), Float::getType()})))), "b:Float");
  Column c(String("x"), Integer::getType());
  EXPECT_EQ(shown(call_member(c, "__init__", {})).rfind("error: Unable to call function", 0), 0u);
  EXPECT_EQ(
      shown(call_member(c, "__init__", {List_Generic::create({})})).rfind("error: Expected argument", 0), 0u);
  EXPECT_EQ(shown(call_member(c, "__init__", {Any("y")})), "none");
  EXPECT_EQ(column_text(c), "y:Any");
}

TEST(Columns, TheTypeComesThroughThePropertyAndFallsBackToAny) {
  Class_Generic const& base = Column::getClass();
  struct row {
    char const* name;
    Any getter_answer;
    char const* type;
  };
  row const rows[] = {
      {"an error", Error(String("broken")), "Any"},
      {"not a type", Any(3), "Any"},
      {"a type", Float::getType(), "Float"},
  };
  int n = 0;
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::string name = "ReadColumn" + std::to_string(n++);
    Class_Generic cls = define({Any(name.c_str()), list_of({Any(9), base}),
                                list_of({Any(31), base, property("type", r.getter_answer)})});
    Any made = cls.callWith(List_Generic(list_of({Any("c"), Integer::getType()})));
    EXPECT_EQ(std::string(Column(made).type().name().u8()), r.type);
    Column(made).setType(String::getType());
    EXPECT_EQ(std::string(Column(made).type().name().u8()), r.type) << "the read-only property refuses it";
  }
}

TEST(Tables, AddRowMakesAColumnForEveryNewKeyAndFillsTheRest) {
  Table table = Table::make();
  EXPECT_EQ(table.columnCount(), 0);
  table.addRow(map_face(map_of({{"a", 1}, {"b", 2}})));
  ASSERT_EQ(table.columnCount(), 2);
  std::set<std::string> names;
  for (int i = 0; i < 2; ++i) names.insert(std::string(String(table.columnName(i).unwrap()).u8()));
  EXPECT_EQ(names, (std::set<std::string>{"a", "b"}));
  int a = static_cast<int>(Integer(Any(table.columnIndex(String("a")))).value());
  int b = 1 - a;
  EXPECT_EQ(shown(Any(table.at(0))), a == 0 ? "[1,2]" : "[2,1]") << "values follow the new columns";
  table.addRow(map_face(map_of({{"b", 3}})));
  EXPECT_EQ(shown(I_Sequence_Generic(Any(table.at(1))).atOr(b, Any())), "3");
  EXPECT_EQ(shown(I_Sequence_Generic(Any(table.at(1))).atOr(a, Any())), "none");
  table.addRow(map_face(map_of({{"c", 4}})));
  EXPECT_EQ(table.columnCount(), 3);
  EXPECT_EQ(shown(Any(table.at(2))), "[none,none,4]");
  EXPECT_EQ(I_Sequence_Generic(Any(table.at(0))).length(), 2u) << "earlier rows keep their length";
  table.addRow(map_face(map_of({})));
  EXPECT_EQ(shown(Any(table.at(3))), "[none,none,none]");
  EXPECT_EQ(columns_text(table.columns()).size(), std::string("[a:Any,b:Any,c:Any]").size());
  EXPECT_EQ(std::string(Type(table.columnType(2).unwrap()).name().u8()), "Any");

  Table empty = Table::make();
  empty.addRow(map_face(map_of({})));
  EXPECT_EQ(rows_text(empty), "[[]]") << "an empty row on a table without columns";
}

TEST(Tables, TheColumnModelAnswersByPositionAndName) {
  Table table = Table::make();
  table.addColumn(Column(String("id"), Integer::getType()));
  table.addColumn(Column(String("name"), String::getType()));
  table.addColumn(Column(String("id"), Float::getType()));
  EXPECT_EQ(table.columnCount(), 3) << "a name given twice makes two columns";
  EXPECT_EQ(shown(Any(table.columnIndex(String("id")))), "0") << "the first of two";
  EXPECT_EQ(shown(Any(table.columnIndex(String("missing"))), "empty"), "empty") << "none, not -1";
  EXPECT_EQ(std::string(Type(table.columnType(-1).unwrap()).name().u8()), "Float");
  EXPECT_EQ(shown(Any(table.columnType(3))), "error: Index out of range: 3.");
  EXPECT_EQ(shown(Any(table.columnName(1))), "'name'");
  EXPECT_EQ(shown(Any(table.columnName(-4))), "error: Index out of range: -1.");
  EXPECT_EQ(shown(Any(table.columnType(String("name")))).rfind("error: Expected argument of type 'Int32'", 0),
            0u)
      << "the table's own columnType takes a position only";
  EXPECT_EQ(columns_text(table.columns()), "[id:Integer,name:String,id:Float]");
  EXPECT_EQ(shown(table.columnNames()), "['id','name','id']");

  List_Generic copy(static_cast<Any const&>(table.columnNames()));
  copy.append(Any("extra"));
  List_Generic(static_cast<Any const&>(table.columns())).append(Column(String("more")));
  EXPECT_EQ(table.columnCount(), 3);
  EXPECT_EQ(shown(table.columnNames()), "['id','name','id']") << "the lists handed out are copies";

  EXPECT_EQ(shown(Any(table.filtered(
                I_Callable<Boolean>(make_callable(1, [](std::span<Any const>) { return Any(true); }))))),
            "error: Not implemented.");
  EXPECT_EQ(shown(Any(table.selectColumns(I_Iterable_Generic(list_of({Any(0)}))))),
            "error: Not implemented.");
  for (char const* gone : {"clone", "deepClone", "swap"}) {
    SCOPED_TRACE(gone);
    EXPECT_TRUE(Table::getClass().definedMethod(meta_method_untyped(gone)).empty());
  }
  Any added = call_member(table, "addColumn", {});
  EXPECT_EQ(shown(added), "none") << "the recorded default, the type Any, converts to a nameless column";
  EXPECT_EQ(column_text(Any(table.columns().at(3))), ":Any");
  EXPECT_EQ(shown(call_member(table, "addColumn", {Any("price")})), "none") << "a text converts to a column";
  EXPECT_EQ(column_text(Any(table.columns().at(4))), "price:Any");
  EXPECT_EQ(
      shown(call_member(table, "addColumn", {Any(5)})).rfind("error: Expected argument of type 'Column'", 0),
      0u);
  EXPECT_EQ(table.columnCount(), 5);
}

TEST(Tables, ATableIsAListOfRows) {
  Table table = Table::make();
  EXPECT_FALSE(I_Table::cast(table).empty());
  EXPECT_TRUE(I_Table::cast(list_of({})).empty());
  EXPECT_TRUE(Table::cast(Any(3)).empty());
  EXPECT_EQ(shown(Any(table.append(list_of({Any(1), Any("x")})))), "none");
  EXPECT_EQ(shown(Any(table.append(Any(5)))), "error: [Table::append] An invalid item.");
  EXPECT_EQ(shown(Any(table.at(0))), "[1,'x']");
  EXPECT_EQ(shown(Any(table.at(1))), "error: Index out of range: 1.");
  I_Sequence_Generic rows = face_of<I_Sequence_Generic>(table);
  EXPECT_EQ(rows.length(), 1u);
  std::vector<std::string> seen;
  for (Any const& row : I_Iterable_Generic(table)) seen.push_back(shown(row));
  EXPECT_EQ(seen, std::vector<std::string>{"[1,'x']"});
  EXPECT_EQ(shown(call_member(table, "__freeze__", {})), "none");
  EXPECT_EQ(shown(Any(table.append(list_of({})))), "error: Cannot modify frozen value");
  EXPECT_EQ(shown(call_member(table, "addColumn", {Column(String("late"))})),
            "error: Cannot modify frozen value");
  table.addRow(map_face(map_of({{"late", 1}})));
  EXPECT_EQ(table.columnCount(), 0) << "a frozen table keeps its columns";
  EXPECT_EQ(table.length(), 1u) << "and its rows";
  Table held = Table::make();
  held.get()->freeze();
  EXPECT_EQ(shown(call_member(held, "addColumn", {Column(String("late"))})),
            "error: Cannot modify frozen value")
      << "a table frozen itself keeps its columns too";
}

TEST(Tables, ColumnValuesAreReadFromTheRowsWhenIterated) {
  Table table = Table::make();
  table.addColumn(Column(String("a"), Integer::getType()));
  auto values = table.columnValues(0);
  EXPECT_EQ(values_text(values), "[]") << "no rows yet";
  table.append(list_of({Any(1)}));
  table.append(list_of({Any(2)}));
  EXPECT_EQ(values_text(values), "[1,2]") << "an iteration started later sees the new rows";
  EXPECT_EQ(values_text(table.columnValues(String("a"))), "[1,2]");
  EXPECT_TRUE(I_Iterable_Generic(unwrap(Any(values))).elementsType() == Integer::getType());
  table.addColumn(Column(String("b")));
  table.append(list_of({Any(3), Any(4)}));
  EXPECT_EQ(values_text(table.columnValues(1)), "[error: Index out of range: 1.]")
      << "a row made before the column is too short";
  EXPECT_EQ(shown(Any(table.columnValues(String("z")))), "error: [Table::columnValues] No column named 'z'.");
  EXPECT_EQ(shown(Any(table.columnValues(7))), "error: Index out of range: 7.") << "columnType's Error";
  Any first = unwrap(Any(table.columnValues(0)));
  Any second = unwrap(Any(table.columnValues(1)));
  EXPECT_TRUE(class_of(first).same_object(class_of(second))) << "one class for every call";
}

TEST(Tables, AScriptTableGetsTheDefaults) {
  Any rows = rows_of({list_of({Any(1), Any("x")}), list_of({Any(2), Any("y")})});
  Any names = list_of({Any("id"), Any("label"), Any("id")});
  I_Table table = table_face(new_script_table("ThreeColumns", script_table{}, names, rows));
  EXPECT_EQ(table.columnCount(), 3);
  EXPECT_EQ(columns_text(table.columns()), "[id:Any,label:Any,id:Any]");
  EXPECT_EQ(shown(table.columnNames()), "['id','label','id']");
  EXPECT_EQ(std::string(Type(table.columnType(1).unwrap()).name().u8()), "Any");
  EXPECT_EQ(shown(Any(table.columnIndex(String("id")))), "0");
  EXPECT_EQ(shown(Any(table.columnIndex(String("missing")))), "-1") << "the default answers -1";
  EXPECT_EQ(shown(Any(table.columnType(String("missing")))),
            "error: [ThreeColumns::columnType] No column named 'missing'.");
  EXPECT_EQ(values_text(table.columnValues(String("label"))), "['x','y']");

  I_Table by_names = table_face(new_script_table(
      "NamesOnly", {.column_name = false, .column_names = true, .column_name_result = Type()}, names, rows));
  EXPECT_EQ(shown(Any(by_names.columnName(1))), "'label'");
  EXPECT_EQ(shown(Any(by_names.columnName(5))), "error: Index out of range: 5.");

  I_Table neither = table_face(new_script_table(
      "NoNames", {.column_name = false, .column_names = false, .column_name_result = Type()}, names, rows));
  EXPECT_EQ(shown(Any(neither.columnName(0))), "error: NoNames: Method not found: columnNames");
  EXPECT_EQ(shown(neither.columnNames()), "[]") << "the native read never fails";
  EXPECT_EQ(shown(read_member_property(neither, "columnNames")),
            "error: NoNames: Method not found: columnName");
  EXPECT_EQ(shown(neither.columns()), "[]");

  Type integers = Integer::getType();
  I_Table misdeclared = table_face(new_script_table(
      "IntegerNames", {.column_name = true, .column_names = false, .column_name_result = integers}, names,
      rows));
  EXPECT_EQ(shown(Any(misdeclared.columnName(0))), "error: IntegerNames: Method not found: columnName");
}

TEST(Tables, TheNativeReadsFallBackWhenTheMembersFail) {
  Class_Generic const& iface = I_Table::getClass();
  Class_Generic cls = define(
      {Any("FailingTable"), list_of({Any(9), iface}),
       list_of(
           {Any(23), iface,
            named_callable("iter", 1, [](std::span<Any const>) { return Any(Error(String("no rows"))); }),
            named_callable("columnIndex", 2, [](std::span<Any const>) { return Any(Error(String("x"))); })}),
       list_of({Any(31), iface, property("columnCount", Error(String("no count"))),
                property("columns", Error(String("no columns")))})});
  I_Table table = table_face(Any(instance_ptr{object_value_instance::create(cls.object())}));
  EXPECT_EQ(table.columnCount(), 0);
  EXPECT_EQ(shown(table.columns()), "[]");
  EXPECT_TRUE(table.columnIndex(String("a")).empty());
  EXPECT_EQ(shown(Any(table.filtered(
                I_Callable<Boolean>(make_callable(1, [](std::span<Any const>) { return Any(true); }))))),
            "error: Not implemented.");
}

TEST(TableHeaders, AHeaderIsAListOfColumns) {
  Class_Generic const& cls = TableHeader::getClass();
  EXPECT_TRUE(TableHeader::getClass().same_object(cls));
  EXPECT_EQ(std::string(cls.doc().u8()), "Table header to return from generators.");
  EXPECT_TRUE(cls.isAncestor(List_Generic::getClass()));
  Union<Module, None> quon = find_module(String("quon"));
  ASSERT_FALSE(quon.isNone());
  EXPECT_TRUE(Module(quon).findClass(String("TableHeader")).same_object(cls));
  EXPECT_EQ(TableHeader::make().length(), 0u);
  EXPECT_EQ(TableHeader(Any(cls.callWith(List_Generic(list_of({None::value()}))))).length(), 0u);
  EXPECT_EQ(TableHeader::make(I_Iterable_Generic(list_of({Column(String("a")), Any(5)}))).length(), 0u)
      << "one item that is no column and none is taken";
  TableHeader two = TableHeader::make(
      I_Iterable_Generic(list_of({Column(String("a")), Column(String("b"), Integer::getType())})));
  EXPECT_EQ(two.length(), 2u);
  EXPECT_EQ(column_text(two.at(1)), "b:Integer");
  EXPECT_EQ(columns_text(I_Sequence_Generic(static_cast<Any const&>(two.columns()))), "[a:Any,b:Integer]");
  I_Sequence_Generic face = face_of<I_Sequence_Generic>(two);
  EXPECT_EQ(face.length(), 2u);
  EXPECT_EQ(shown(Any(call_member(two, "append", {Any("text")}))),
            "error: [TableHeader::append] An invalid item.");
  EXPECT_TRUE(TableHeader::cast(String("header")).isNone());
  EXPECT_TRUE(TableHeader::cast(Any(3)).isNone());
  EXPECT_FALSE(TableHeader::cast(two).isNone());
  for (char const* gone : {"clone", "deepClone", "swap"})
    EXPECT_TRUE(cls.definedMethod(meta_method_untyped(gone)).empty());

  Table table = Table::make();
  for (unsigned i = 0; i < two.length(); ++i) table.addColumn(two.at(static_cast<int>(i)));
  EXPECT_EQ(columns_text(table.columns()), "[a:Any,b:Integer]") << "the kernel's road from a header";
}

}  // namespace table_test
}  // namespace quon

namespace quon {
namespace table_test {

// Run alone, nothing else has asked for the classes: the start-up handlers
// built them (a test that set the handlers aside may have left them
// pending, so the class level runs once more).
TEST(Tables, TheClassesAreBuiltWhenTheObjectSystemStarts) {
  ASSERT_TRUE(quon_init());
  internal::invoke_init_handlers_unsafe(internal::InitLevel::Classes);
  Union<Module, None> quon = find_module(String("quon"));
  ASSERT_FALSE(quon.isNone());
  for (char const* name : {"Column", "I_Table", "Table", "TableHeader"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Module(quon).findClass(String(name)).isNone());
  }
}

}  // namespace table_test
}  // namespace quon
