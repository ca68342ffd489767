#include "zkernel/maintenance/dump/dumper_sql.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zkernel/access/columns/default_index_name.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/binary_links/i_link2_with_order.h"
#include "zkernel/catalog/constraints/constraint_check.h"
#include "zkernel/catalog/constraints/constraint_imp.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_lists.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/fields/fld_approximate.h"
#include "zkernel/catalog/fields/fld_array.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/fields/fld_variant.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/schema/localizable_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/user_types/type_enum.h"
#include "zkernel/catalog/value_links/i_link_on_values.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/maintenance/dump/dump_encoding.h"
#include "zkernel/maintenance/dump/dumpable_xml_custom_property.h"
#include "zkernel/maintenance/exchange/sequential_writer.h"
#include "zkernel/maintenance/exchange/text_encoding.h"
#include "zkernel/sql/procedures/routine_statements.h"
#include "zkernel/sql/sessions/i_sql_database_ex.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/triggers/trigger.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/values/array/array_text.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/core/value_literal.h"
#include "zshared/values/date/calendar.h"
#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/rowsets/row_set.h"
#include "zshared/values/sets/i_set.h"
#include "zshared/values/variant/value_variant.h"

namespace tqr::zsql {
namespace {

constexpr char const* kSeparator = "----------------------------------------------------";

// The collation attributes 0 to 7 by their property names.
constexpr std::array<char const*, 8> kCollationNames = {
    "FrenchCollation", "AlternateHandling",      "CaseFirst",       "CaseLevel", "NormalizationMode",
    "Strength",        "HiraganaQuaternaryMode", "NumericCollation"};

template <class Face>
Face* FaceOf(I_Unknown const* object) {
  return object ? static_cast<Face*>(object->QueryInterface(Face::kInterfaceId)) : nullptr;
}

I_Localizable* LocalizableOf(I_Unknown const* object) {
  return object ? static_cast<I_Localizable*>(object->QueryInterface(kIID_Localizable)) : nullptr;
}

// Whether a stored property is the form the object's own locale setting is
// kept in: the locale statement writes that setting, and its stored number
// set again as a property's text is no value SET PROPERTY takes.
bool IsOwnLocaleSetting(I_Localizable const* locale, String const& name) {
  if (!locale) return false;
  if (locale->get_HasOwnLocale() && name.caseCompare(String(u"LocaleName")) == 0) return true;
  if (locale->get_HasOwnStorageConverter() && name.caseCompare(String(u"StorageEncoding")) == 0) return true;
  for (int32_t i = 0; i < int32_t(kCollationNames.size()); ++i)
    if (locale->get_HasOwnCollationAttribute(i) &&
        name.caseCompare(String(Localizable_Imp::CollationAttributeProperty(i))) == 0)
      return true;
  return false;
}

// Appends the units with a backslash before every apostrophe and backslash.
// A zero character stays as it is: the literals it goes into take it so,
// and cut there, a default, an identifier or a key lost the rest.
void AppendEscaped(std::u16string& out, std::u16string_view units) {
  for (char16_t const c : units) {
    if (c == u'\'' || c == u'\\') out += u'\\';
    out += c;
  }
}

String Escaped(String const& text) {
  std::u16string escaped;
  escaped.reserve(static_cast<size_t>(text.length()));
  AppendEscaped(escaped, text.view());
  return String(escaped.data(), static_cast<int>(escaped.size()));
}

// The native lexer reads no escape inside a double-quoted name, but it reads
// a name between backquotes: a name that holds a double quote is written so,
// or its dump would not load.
String QuotedName(String const& name) {
  std::u16string const quote(1, name.indexOf(String(u"\"")) >= 0 ? u'`' : u'"');
  String quoted(quote.c_str());
  quoted += name;
  quoted += String(quote.c_str());
  return quoted;
}

// An object-pointer field that no table's records stand behind: no link
// statement follows it and its values are record ids of no table.
bool PointsNowhere(I_Field& field) {
  auto* pointer = FaceOf<I_FldObjectPtr>(&field);
  return pointer && !pointer->get_Target();
}

// A name in a comment line with its line breaks as blanks: a break would end
// the comment, and what followed it in the name would load as a statement.
String CommentName(String const& name) {
  std::u16string text(name.c_str() ? name.c_str() : u"", static_cast<size_t>(name.length()));
  for (char16_t& unit : text)
    if (unit == u'\n' || unit == u'\r') unit = u' ';
  return String(text.c_str());
}

// A loaded view keeps the blank lines that led to its statement in the
// dump: without them each dump and load of a dump would add two more.
String WithoutLeadingBlanks(String const& text) {
  int start = 0;
  int const length = static_cast<int>(text.length());
  char16_t const* units = text.c_str();
  while (start < length &&
         (units[start] == u' ' || units[start] == u'\t' || units[start] == u'\r' || units[start] == u'\n'))
    ++start;
  return start == 0 ? text : text.mid(start);
}

// A definition given as a statement of its own keeps the whole text, a
// closing line comment included: the ";" written after it would be part of
// that comment, and the statement would run on into what follows it in the
// dump, which a load then keeps as part of the definition.
bool EndsInLineComment(String const& text) {
  std::u16string_view const units = text.view();
  size_t const lineStart = units.find_last_of(u"\r\n");
  return units.find(u"--", lineStart == std::u16string_view::npos ? 0 : lineStart) !=
         std::u16string_view::npos;
}

// The first word of a routine text equal to `word` (in any case) that stands
// outside quotes, comments and parentheses, at or after `from`; npos when
// there is none.
size_t TopLevelWord(std::u16string_view text, std::u16string_view word, size_t from = 0) {
  auto isWordUnit = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
  };
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  int depth = 0;
  for (size_t i = from; i < text.size();) {
    char16_t const c = text[i];
    if (c == u'\'' || c == u'"' || c == u'`') {
      // A string literal reads a backslash escape; a quoted name does not.
      size_t j = i + 1;
      while (j < text.size() && text[j] != c) j += c == u'\'' && text[j] == u'\\' ? 2 : 1;
      i = j + 1;
    } else if (text.substr(i, 2) == u"--") {
      size_t const end = text.find_first_of(u"\r\n", i);
      i = end == std::u16string_view::npos ? text.size() : end;
    } else if (text.substr(i, 2) == u"/*") {
      size_t const end = text.find(u"*/", i + 2);
      i = end == std::u16string_view::npos ? text.size() : end + 2;
    } else if (c == u'(' || c == u')') {
      depth += c == u'(' ? 1 : -1;
      ++i;
    } else if (isWordUnit(c)) {
      size_t j = i;
      while (j < text.size() && isWordUnit(text[j])) ++j;
      if (depth == 0 && j - i == word.size() &&
          std::equal(word.begin(), word.end(), text.begin() + static_cast<std::ptrdiff_t>(i),
                     [&](char16_t a, char16_t b) { return lower(a) == lower(b); }))
        return i;
      i = j;
    } else {
      ++i;
    }
  }
  return std::u16string_view::npos;
}

// A function text cut after its FUNCTION keyword and before its body: the
// name, the parameters, the result and what qualifies it. None for a text
// whose body does not begin with BEGIN (a script's).
struct FunctionHead {
  std::u16string_view afterKeyword;  // from the name to the text's end
  std::u16string_view head;          // from the name to the body
};

std::optional<FunctionHead> HeadOfFunction(std::u16string_view text) {
  size_t const keyword = TopLevelWord(text, u"function");
  if (keyword == std::u16string_view::npos) return std::nullopt;
  size_t const name = keyword + 8;
  size_t const body = TopLevelWord(text, u"begin", name);
  if (body == std::u16string_view::npos) return std::nullopt;
  return FunctionHead{text.substr(name), text.substr(name, body - name)};
}

String Decimal(int64_t value) {
  return String(std::to_string(value).c_str());
}

String Unsigned(uint64_t value) {
  return String(std::to_string(value).c_str());
}

// The table's primary key, when its first constraint is one.
I_Constraint const* PrimaryKeyOf(I_Table& table) {
  auto const* face = dynamic_cast<I_TableEx const*>(&table);
  auto const* constraints = dynamic_cast<Table const*>(&table);
  if (!face || !constraints || constraints->get_ConstraintCount() == 0) return nullptr;
  I_Constraint const* first = constraints->get_ConstraintAt(1);
  if (!first || first->get_Kind() != kConstraint_PrimaryKey || first->get_FieldCount() == 0) return nullptr;
  return first;
}

// The first field of the table's primary key (PrimaryKeyOf).
I_Field const* PrimaryKeyField(I_Table& table) {
  I_Constraint const* const key = PrimaryKeyOf(table);
  return key ? key->get_Field(1) : nullptr;
}

// Whether the load names the key as it is named when its CREATE TABLE
// gives it no name: a renamed table keeps its key's old name.
bool KeyNamedAsLoadNamesIt(I_Table& table, I_Constraint const& key) {
  return key.get_Name() ==
         GeneratedConstraintName(kConstraint_PrimaryKey, table.get_Name(), key.get_Field(1)->get_Name());
}

// Whether a foreign key's key field is its table's primary key, which the
// table's CREATE TABLE makes.
bool KeyMadeWithItsTable(I_Link const& link) {
  auto const* values = FaceOf<I_LinkOnValues>(&link);
  smart_ptr<I_Field> const key = values ? values->get_KeyField(1) : nullptr;
  smart_ptr<I_Table> const table = key ? key->get_Table() : nullptr;
  return table && PrimaryKeyField(*table) == key.get();
}

bool InForeignKey(I_Table& table, I_Field const& field) {
  auto const* constraints = dynamic_cast<Table const*>(&table);
  for (uint16_t i = 1; constraints && i <= constraints->get_ConstraintCount(); ++i) {
    I_Constraint const* constraint = constraints->get_ConstraintAt(i);
    if (constraint && constraint->get_Kind() == kConstraint_ForeignKey && constraint->UsesField(&field))
      return true;
  }
  return false;
}

bool IsIndexed(I_Field const& field) {
  return field.get_Indexed() && (field.get_FlagsAlwaysON() & kFieldFlagIndexed) == 0;
}

String IndexNameOf(I_Field const& field) {
  auto* ex = FaceOf<I_FieldEx>(&field);
  return ex ? ex->get_IndexName() : String();
}

// The table's constraint of the kind over the field alone, or null.
I_Constraint const* OneFieldConstraint(I_Table& table, I_Field const& field, EConstraintKind kind) {
  auto const* owner = dynamic_cast<Table const*>(&table);
  for (uint16_t i = 1; owner && i <= owner->get_ConstraintCount(); ++i) {
    I_Constraint const* constraint = owner->get_ConstraintAt(i);
    if (constraint && constraint->get_Kind() == kind && constraint->get_FieldCount() == 1 &&
        constraint->get_Field(1) == &field)
      return constraint;
  }
  return nullptr;
}

// The name of the one-column unique constraint on the field, or `fallback`.
String UniqueConstraintNameOf(I_Table& table, I_Field const& field, String const& fallback) {
  I_Constraint const* unique = OneFieldConstraint(table, field, kConstraint_Unique);
  return unique ? unique->get_Name() : fallback;
}

// Whether a foreign key's field has the index its key made: no index
// constraint of its own holds it (dropping the key hands the index to one).
// The key's statement makes that index again; a CREATE INDEX would give the
// copy an index constraint its source has not. The name is the one the key
// gives on the load, of the table's and the field's names then: a rename
// since the key was made leaves no other trace of which index is whose.
bool IndexMadeByForeignKey(I_Table& table, I_Field const& field) {
  return !OneFieldConstraint(table, field, kConstraint_Index);
}

uint32_t RecordCountOf(I_Table& table) {
  auto const* face = dynamic_cast<I_TableEx const*>(&table);
  return face ? face->get_RecordCount() : 0;
}

smart_ptr<I_SetIterator> IteratorOf(smart_ptr<I_RowSet> const& rows) {
  smart_ptr<I_Set> const set = rows ? rows->get_Set() : nullptr;
  return set ? set->MakeNewIterator() : nullptr;
}

SchemaListPtr<I_Table> DumpedTables(I_DatabaseEx& database) {
  SchemaListPtr<I_Table> list = GetPermanentAndSystemTables(database);
  if (list) SortByNameForDump(*list);
  return list;
}

// The field of a link that holds the reference: a foreign key's pointing
// field, an object pointer's own field; none for a key of several fields.
smart_ptr<I_Field> ReferringField(I_Link& link) {
  I_LinkEx const* face = LinkExOf(&link);
  if (face && face->get_Kind() == kLink_RdbLink) {
    auto const* values = FaceOf<I_LinkOnValues>(&link);
    return values && values->get_FieldCount() == 1 ? values->get_PtrField(1) : nullptr;
  }
  if (face && face->get_Kind() == kLink_ObjectPtr)
    return smart_ptr<I_Field>(dynamic_cast<I_Field*>(FaceOf<I_FieldEx>(&link)));
  return nullptr;
}

// The tables in the order given but each after the tables its foreign keys
// and object pointers refer to, so that a records-only dump loads into a
// database whose links already check every row. Tables whose references go
// round in a circle come first where their references take NULL, which
// their rows then go in with (LaterReferences), else in the order given.
std::vector<I_Table*> ParentsFirst(I_DatabaseEx& database, std::vector<I_Table*> const& tables) {
  struct Edge {
    I_Table* child;
    I_Table* parent;
    bool nullable;
  };
  std::vector<Edge> edges;
  for (uint32_t i = 1; i <= database.get_LinkCount(); ++i) {
    smart_ptr<I_Link> const link = database.get_Link(i);
    I_LinkEx const* face = LinkExOf(link.get());
    if (!face || (face->get_Kind() != kLink_RdbLink && face->get_Kind() != kLink_ObjectPtr)) continue;
    smart_ptr<I_Table> const parent = face->get_Table(1);
    smart_ptr<I_Table> const child = face->get_Table(2);
    smart_ptr<I_Field> const field = ReferringField(*link);
    if (parent && child && parent != child)
      edges.push_back({child.get(), parent.get(), !field || field->get_Nullable()});
  }
  std::vector<I_Table*> left = tables, ordered;
  auto waits = [&](I_Table* table, bool nullableToo) {
    for (Edge const& edge : edges)
      if (edge.child == table && (nullableToo || !edge.nullable) &&
          std::find(left.begin(), left.end(), edge.parent) != left.end())
        return true;
    return false;
  };
  while (!left.empty()) {
    auto next = std::find_if(left.begin(), left.end(), [&](I_Table* table) { return !waits(table, true); });
    if (next == left.end())
      next = std::find_if(left.begin(), left.end(), [&](I_Table* table) { return !waits(table, false); });
    if (next == left.end()) next = left.begin();
    ordered.push_back(*next);
    left.erase(next);
  }
  return ordered;
}

// A column an UPDATE finds its row again by: unique, and of a type whose
// literal compares equal to the stored value.
bool FindsRowAgain(I_Field const& field) {
  if (!field.get_Unique() || field.get_IsMethod()) return false;
  uint32_t const type = field.get_Type();
  return (type >= kTypeBoolean && type <= kTypeULLong) || (type >= kTypeDate && type <= kTypeVarChar) ||
         type == kTypeEnum8 || type == kTypeEnum16 || type == kTypeMoney;
}

// The column of the table's primary key, or else its first other unique
// column, that finds a row again; npos when there is none. A column of the
// references is none: its row holds NULL until the UPDATE that needs it.
template <class References>
size_t RowKeyColumn(I_Table& table, std::vector<smart_ptr<I_Field>> const& columns,
                    References const& references) {
  I_Field const* const primary = PrimaryKeyField(table);
  size_t found = std::string::npos;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!FindsRowAgain(*columns[i]) ||
        std::any_of(references.begin(), references.end(),
                    [&](auto const& reference) { return reference.column == i; }))
      continue;
    if (columns[i].get() == primary) return i;
    if (found == std::string::npos) found = i;
  }
  return found;
}

// Whether the key column (RowKeyColumn) finds the current record again: a
// NULL key finds none.
bool FoundByKey(std::vector<smart_ptr<I_Field>> const& columns, size_t keyColumn) {
  return keyColumn != std::string::npos && !columns[keyColumn]->get_IsNull();
}

// The session variable that holds the record id a loaded row got, for a row
// no key finds again: the mark tells the dump's tables with such rows apart,
// the record is the row's own in the dumped table.
String RowVariable(size_t mark, uint32_t record) {
  String name(u"@__RecID_");
  name.addUInt(static_cast<uint32_t>(mark));
  name += u"_";
  name.addUInt(record);
  return name;
}

// The columns of a table's INSERT statements: every field but the method
// fields, or all of them when every field is one (their rows then give
// NULL for each).
std::vector<smart_ptr<I_Field>> DataColumns(I_Table& table, bool& allMethods) {
  std::vector<smart_ptr<I_Field>> columns;
  allMethods = true;
  for (uint16_t i = 1, count = table.get_FieldCount(); i <= count; ++i)
    if (smart_ptr<I_Field> const field = table.get_Field(i); field && !field->get_IsMethod())
      allMethods = false;
  for (uint16_t i = 1, count = table.get_FieldCount(); i <= count; ++i)
    if (smart_ptr<I_Field> field = table.get_Field(i); field && (allMethods || !field->get_IsMethod()))
      columns.push_back(std::move(field));
  return columns;
}

}  // namespace

Dumper_SQL::Dumper_SQL(smart_ptr<I_Location> dump, SqlDumpDataFile dataFile,
                       smart_ptr<I_SqlDatabaseEx> database, EDumpData content, String encoding)
    : mLocation(std::move(dump)),
      mDataFileOptions(std::move(dataFile)),
      mSqlDatabase(std::move(database)),
      mContent(content),
      mEncoding(std::move(encoding)) {
  mDatabase = mSqlDatabase ? mSqlDatabase->get_DatabaseObject() : nullptr;
  if (!mDatabase) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Dumper_SQL: no database");
  mEncoder = std::make_unique<TextEncoder>(DumpConverterName(mEncoding));
  mBuffer.reserve(4096);
}

Dumper_SQL::Dumper_SQL(smart_ptr<I_Table> table, smart_ptr<I_Location> dump, EDumpData content,
                       String encoding)
    : mLocation(std::move(dump)),
      mTable(std::move(table)),
      mContent(content),
      mEncoding(std::move(encoding)) {
  auto* face = dynamic_cast<I_TableEx*>(mTable.get());
  mDatabase = face ? face->get_DatabaseEx() : nullptr;
  if (!mDatabase) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Dumper_SQL: no table");
  mEncoder = std::make_unique<TextEncoder>(DumpConverterName(mEncoding));
  mBuffer.reserve(4096);
}

Dumper_SQL::~Dumper_SQL() {
  if (mDataFileOpen) try {
      mDataFile->Close();
    } catch (...) {
      // Nothing is lost: every write to it was flushed with the dump text.
    }
}

INTERFACE_ITEM const* Dumper_SQL::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{kIID_Unknown, 0}, {0, 0}};
  return table;
}

// ---- output

void Dumper_SQL::Text(char const* ascii) {
  for (; *ascii; ++ascii) mBuffer += static_cast<char16_t>(static_cast<unsigned char>(*ascii));
}

void Dumper_SQL::Text(String const& text) {
  if (!text.isEmpty()) mBuffer.append(text.c_str(), static_cast<size_t>(text.length()));
}

void Dumper_SQL::DefinitionText(String const& text) {
  Text(text);
  if (EndsInLineComment(text)) Eol();
}

void Dumper_SQL::Eol(int count) {
  for (int i = 0; i < count; ++i) mBuffer += u"\r\n";
}

void Dumper_SQL::Flush() {
  std::string bytes;
  if (std::optional<uint32_t> const stop = mEncoder->Append(bytes, mBuffer)) ThrowUnwritable(*stop);
  mBuffer.clear();
  if (!bytes.empty()) mOut->Put(bytes);
  if (mDataFileOpen) mDataFile->Flush();
}

// The encoding is a known one, so "invalid character set" would send the
// user after the wrong cause: the message names the character and, in a
// record, the field and the record that hold it.
void Dumper_SQL::ThrowUnwritable(uint32_t character) const {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  String reason(u"the character ");
  reason += code;
  reason += u" has no form in the encoding ";
  reason += mEncoding;
  char16_t pair[U16_MAX_LENGTH];
  int32_t length = 0;
  U16_APPEND_UNSAFE(pair, length, static_cast<UChar32>(character));
  std::u16string_view const units(pair, static_cast<size_t>(length));
  // What came before the character converted, so its first occurrence is the one that stopped.
  size_t const at = mBuffer.find(units);
  if (mRow && at != std::u16string::npos && !mRow->starts.empty() && at >= mRow->starts.front()) {
    size_t column = 0;
    while (column + 1 < mRow->starts.size() && mRow->starts[column + 1] <= at) ++column;
    String field = mRow->table->get_Name();
    field += u".";
    field += (*mRow->columns)[column]->get_Name();
    auto* face = dynamic_cast<I_TableEx*>(mRow->table);
    String const record = Unsigned(face ? face->get_RecID() : 0);
    throw xFieldError(ERR_FIELD_VALUE_NOT_CONVERTED, field.c_str(), record.c_str(), reason.c_str());
  }
  if (at != std::u16string::npos) {
    // The line that holds it, as far as a reader needs to find it.
    size_t const begin = mBuffer.rfind(u'\n', at);
    size_t const start = begin == std::u16string::npos ? 0 : begin + 1;
    size_t end = mBuffer.find(u'\r', at);
    if (end == std::u16string::npos) end = mBuffer.size();
    std::u16string line = mBuffer.substr(start, std::min<size_t>(end - start, 120));
    // Cut between characters, not inside a pair.
    if (!line.empty() && line.back() >= 0xD800 && line.back() < 0xDC00) line.pop_back();
    reason += u" in the line: ";
    reason += String(line.c_str());
  }
  throw xInternalError(ERR_INTERNAL_ERROR, u"SQL dump", reason.c_str());
}

void Dumper_SQL::Heading(char const* title) {
  Text(title);
  Eol();
  Text(kSeparator);
  Eol(2);
  Text(";");
  Eol();
}

void Dumper_SQL::Header(String const& name, char const* kind) {
  Eol();
  Text("-- Dump for '");
  Text(CommentName(name));
  Text("' ");
  Text(kind);
  Eol();
  Text(kSeparator);
  Eol();
  Text(";");
  Eol();
}

// ---- the run

void Dumper_SQL::Run() {
  smart_ptr<I_File> file(CreateFile(mLocation));
  file->Create();
  mOut = std::make_unique<SequentialWriter>(file);
  if (mDataFileOptions.mLocation) mDataFile = smart_ptr<I_File>(CreateFile(mDataFileOptions.mLocation));
  try {
    mOut->Put(DumpSignatureBefore(mEncoding, '-'));
    mOut->Flush();
    Text("-- Zarquine 18 SQL dump --");
    Eol();
    Text(kSeparator);
    Eol();
    Text(";");
    Eol(2);
    Flush();
    switch (mContent) {
      case kDumpStructureOnly:
        WriteStructureA();
        WriteStructureB();
        break;
      case kDumpStructureAndRecords:
        WriteStructureA();
        WriteData();
        WriteStructureB();
        WriteLinkData(false);
        break;
      case kDumpRecordsOnly:
        WriteData();
        WriteLinkData(false);
        break;
      default:
        break;
    }
    if (!mTable && (mContent == kDumpStructureOnly || mContent == kDumpStructureAndRecords)) WriteTriggers();
    Flush();
    std::string tail;
    mEncoder->Finish(tail);
    mOut->Put(tail);
    mOut->Flush();
  } catch (...) {
    // What was written stays; the failure is the caller's to see.
    try {
      mOut->Flush();
    } catch (...) {
    }
    file->Close();
    mOut.reset();
    throw;
  }
  file->Close();
  mOut.reset();
}

void Dumper_SQL::WriteStructureA() {
  if (mTable) {
    WriteTableBlock(*mTable);
    return;
  }
  WriteDatabaseBlock();
  WriteStoreStatements(nullptr, "", String());
  WriteSequences();
  WriteTypes();
  WriteFunctionPlaceholders();
  SchemaListPtr<I_Table> const tables = DumpedTables(*mDatabase);
  for (uint32_t i = 1; tables && i <= tables->get_Count(); ++i) WriteTableBlock(*tables->get_ItemAt(i));
}

void Dumper_SQL::WriteStructureB() {
  if (mTable) return;
  SchemaListPtr<I_Table> const tables = DumpedTables(*mDatabase);
  for (uint32_t i = 1; tables && i <= tables->get_Count(); ++i)
    if (StorageKindOf(*tables->get_ItemAt(i)) == kTblSystem) WriteTableData(*tables->get_ItemAt(i));
  for (uint32_t i = 1; tables && i <= tables->get_Count(); ++i) {
    I_Table& table = *tables->get_ItemAt(i);
    bool wrote = false;
    for (smart_ptr<I_Field> const& field : FieldList(table)) {
      if (field->get_Unique() || !InForeignKey(table, *field) || IndexMadeByForeignKey(table, *field))
        continue;
      if (!wrote) {
        Heading("-- FK Field indexes --");
        wrote = true;
      }
      WriteIndexStatement(table, *field);
    }
    if (wrote) Eol();
  }
  // A foreign key needs its key to be unique: a primary key is so from its
  // CREATE TABLE on, a UNIQUE key only once the constraints are made, so a
  // foreign key over one comes after them.
  SchemaListPtr<I_Link> const links = GetLinksForDump(*mDatabase);
  auto writeLinkBlocks = [&](bool afterConstraints) {
    for (uint32_t i = 1; links && i <= links->get_Count(); ++i) {
      I_Link& link = *links->get_ItemAt(i);
      I_LinkEx const* face = LinkExOf(&link);
      if (!face || face->get_IsTemporary()) continue;
      bool const waits = face->get_Kind() == kLink_RdbLink && !KeyMadeWithItsTable(link);
      if (waits == afterConstraints) WriteLinkBlock(link);
    }
  };
  writeLinkBlocks(false);
  WriteLinkData(true);
  bool headed = false;
  for (uint32_t i = 1; tables && i <= tables->get_Count(); ++i) {
    if (!headed) {
      Heading("-- Constraints and Indexes --");
      headed = true;
    }
    WriteConstraints(*tables->get_ItemAt(i));
  }
  writeLinkBlocks(true);
  SchemaListPtr<I_View> const views = GetViewsForDump(*mDatabase);
  for (uint32_t i = 1; views && i <= views->get_Count(); ++i) {
    I_View& view = *views->get_ItemAt(i);
    if (view.get_IsTemporary()) continue;
    Header(view.get_Name(), "view");
    Eol();
    DefinitionText(WithoutLeadingBlanks(view.get_Text()));
    Text("; ");
    Flush();
    Eol(3);
  }
  SchemaListPtr<I_StoredProcedure> const procedures = GetStoredProceduresForDump(*mDatabase);
  for (uint32_t i = 1; procedures && i <= procedures->get_Count(); ++i)
    WriteProcedure(*procedures->get_ItemAt(i));
  SchemaListPtr<I_UDF_Aggr> const aggregates = GetUDFAggregatesForDump(*mDatabase);
  for (uint32_t i = 1; aggregates && i <= aggregates->get_Count(); ++i) {
    I_UDF_Aggr& aggregate = *aggregates->get_ItemAt(i);
    Header(aggregate.get_Name(), "UDF_Aggregation function");
    Eol();
    String const& text = aggregate.get_Text();
    DefinitionText(text);
    Text(!text.isEmpty() && text.charAt(text.length() - 1) == u';' ? " " : "; ");
    Flush();
    Eol(3);
  }
}

void Dumper_SQL::WriteData() {
  if (mTable) {
    Eol();
    for (char const* name : {"DateTimeFormat", "DateSeparator", "TimeSeparator", "KeyDelimiter"}) {
      Text("SET @__");
      Text(name);
      Text(" = GET PROPERTY ");
      Text(name);
      Text(" OF DATABASE;");
      Eol();
    }
    auto setting = [&](char const* name, String const& value) {
      Text("SET PROPERTY ");
      Text(name);
      Text(" OF DATABASE TO \t'");
      // A separator may be an apostrophe or a backslash.
      EscapedText(value);
      Text("';");
      Eol();
    };
    setting("DateTimeFormat", String(DateFormat2String(mDatabase->get_DateFormat())));
    setting("DateSeparator", String(std::u16string(1, mDatabase->get_DateSep()).c_str()));
    setting("TimeSeparator", String(std::u16string(1, mDatabase->get_TimeSep()).c_str()));
    setting("KeyDelimiter", String(std::u16string(1, mDatabase->get_KeyDelimiter()).c_str()));
    WriteTableData(*mTable);
    WriteAllLaterReferences();
    return;
  }
  for (uint32_t i = 1; i <= mDatabase->get_KeyValueCount(); ++i)
    if (smart_ptr<I_KeyValue> const store = mDatabase->get_KeyValue(i)) WriteStoreData(*store, String());
  SchemaListPtr<I_Table> const tables = DumpedTables(*mDatabase);
  std::vector<I_Table*> permanent;
  for (uint32_t i = 1; tables && i <= tables->get_Count(); ++i)
    if (StorageKindOf(*tables->get_ItemAt(i)) == kTblPermanent)
      permanent.push_back(tables->get_ItemAt(i).get());
  // Only records-only dumps load beside links made before their rows; the
  // other dumps make the links after the rows.
  if (mContent == kDumpRecordsOnly) permanent = ParentsFirst(*mDatabase, permanent);
  if (mContent == kDumpRecordsOnly) mUnwritten = permanent;
  for (I_Table* table : permanent) {
    WriteTableData(*table);
    if (!mUnwritten.empty()) mUnwritten.erase(mUnwritten.begin());
  }
  WriteAllLaterReferences();
}

void Dumper_SQL::WriteLinkData(bool systemLinks) {
  if (mTable) {
    for (char const* name : {"DateTimeFormat", "DateSeparator", "TimeSeparator", "KeyDelimiter"}) {
      Text("SET PROPERTY ");
      Text(name);
      Text(" OF DATABASE TO @__");
      Text(name);
      Text(";");
      Eol();
    }
    return;
  }
  for (uint32_t i = 1; i <= mDatabase->get_LinkCount(); ++i) {
    smart_ptr<I_Link> const link = mDatabase->get_Link(i);
    I_LinkEx const* face = LinkExOf(link.get());
    if (!face || face->get_IsSystem() != systemLinks) continue;
    if (face->get_Kind() == kLink_BinaryLink) {
      Eol(2);
      Text("-- Dump for '");
      Text(CommentName(face->get_LinkName()));
      Text("' link data");
      Eol();
      Text(kSeparator);
      Eol();
      Text(";");
      Eol();
      Flush();
      Eol();
      WriteLinkRecords(*link);
    }
    for (uint32_t k = 1; k <= face->get_KeyValueCount(); ++k)
      if (smart_ptr<I_KeyValue> const store = face->get_KeyValue(k))
        WriteStoreData(*store, face->get_LinkName(), {face->get_Table(1).get(), face->get_Table(2).get()});
    Eol();
  }
}

void Dumper_SQL::WriteTriggers() {
  SchemaListPtr<I_Trigger> const triggers = GetTriggers(*mDatabase);
  for (uint32_t i = 1; triggers && i <= triggers->get_Count(); ++i) {
    I_Trigger& trigger = *triggers->get_ItemAt(i);
    Header(trigger.get_Name(), "trigger");
    Flush();
    Eol();
    auto const* stored = dynamic_cast<Trigger const*>(&trigger);
    if (stored) DefinitionText(stored->get_Text());
    Text("; ");
    // The text makes an enabled trigger: one switched off stays off in the copy.
    if (stored && !stored->get_Enabled()) {
      Eol();
      Text("ALTER TRIGGER ");
      Text(QuotedName(trigger.get_Name()));
      Text(" DISABLE; ");
    }
    WritePropertyStatement(&trigger, "TRIGGER", QuotedName(trigger.get_Name()), true);
    Flush();
    Eol(3);
  }
}

// ---- schema blocks

void Dumper_SQL::WriteDatabaseBlock() {
  Text("-- Create database");
  Eol();
  Text("-- Note - the database creation will be skipped in case of database exists");
  Eol();
  Text("-- But SET PROPERTY will be applied anyway");
  Eol();
  Text(kSeparator);
  Eol();
  Text(";");
  Eol(2);
  String name = mDatabase->get_Name();
  if (int const dot = name.indexOf(String(u".")); dot >= 0) name = String(name.c_str(), dot);
  Text("CREATE DATABASE IF NOT EXISTS ");
  Text(QuotedName(name));
  Text(" WITH ");
  Eol();
  Text("SET PROPERTY ");
  Eol();
  static constexpr std::array<char const*, 18> kNames = {"Mode",
                                                         "IdentsCaseSensitive",
                                                         "SegmentSize",
                                                         "SchemaVersion",
                                                         "DateTimeFormat",
                                                         "DateSeparator",
                                                         "TimeSeparator",
                                                         "KeyDelimiter",
                                                         "LocaleName",
                                                         "StorageEncoding",
                                                         "FrenchCollation",
                                                         "AlternateHandling",
                                                         "CaseFirst",
                                                         "CaseLevel",
                                                         "NormalizationMode",
                                                         "Strength",
                                                         "HiraganaQuaternaryMode",
                                                         "NumericCollation"};
  for (size_t i = 0; i < kNames.size(); ++i) {
    Text("\t\"");
    Text(kNames[i]);
    Text("\"");
    Text(i + 1 < kNames.size() ? ", " : " ");
    if (i + 1 < kNames.size()) Eol();
  }
  Eol();
  Text("of DATABASE ");
  Text(" TO ");
  Eol();
  auto quoted = [&](String const& value) {
    String text(u"'");
    text += Escaped(value);
    text += u"'";
    return text;
  };
  auto one = [](char16_t c) { return String(std::u16string(1, c).c_str()); };
  std::vector<String> values;
  values.push_back(quoted(String(DatabaseMode2String(mDatabase->get_Mode()))));
  values.push_back(String(mDatabase->get_IdentsCaseSensitive() ? u"true" : u"false"));
  values.push_back(Unsigned(mDatabase->get_SegmentSize()));
  values.push_back(Unsigned(mDatabase->get_SchemaVersion()));
  values.push_back(quoted(String(DateFormat2String(mDatabase->get_DateFormat()))));
  values.push_back(quoted(one(mDatabase->get_DateSep())));
  values.push_back(quoted(one(mDatabase->get_TimeSep())));
  values.push_back(quoted(one(mDatabase->get_KeyDelimiter())));
  I_Localizable* const locale = LocalizableOf(mDatabase);
  char const* localeName = locale ? locale->get_LocaleName() : nullptr;
  values.push_back(quoted(String(localeName ? localeName : "")));
  values.push_back(quoted(locale ? locale->get_StorageEncoding() : String()));
  for (int32_t i = 0; i < 8; ++i) {
    char const* text =
        locale ? ColAttribValue2String(static_cast<UColAttributeValue>(locale->get_CollationAttribute(i)))
               : "";
    values.push_back(quoted(String(text ? text : "")));
  }
  for (size_t i = 0; i < values.size(); ++i) {
    Text("\t");
    Text(values[i]);
    if (i + 1 < values.size()) {
      Text(", ");
      Eol();
    }
  }
  Text(";");
  Eol(2);
  Flush();
  Eol();
  WritePropertyStatement(mDatabase, "DATABASE", String());
  Text(";");
  Eol(3);
  Text("USE ");
  Text(QuotedName(name));
  Text(";");
  Eol(2);
  Flush();
  Eol();
}

void Dumper_SQL::WriteStoreStatements(I_Unknown* owner, char const* form, String const& ownerName) {
  std::vector<smart_ptr<I_KeyValue>> stores;
  if (!owner) {
    for (uint32_t i = 1; i <= mDatabase->get_KeyValueCount(); ++i)
      stores.push_back(mDatabase->get_KeyValue(i));
  } else if (auto* table = dynamic_cast<I_TableEx*>(owner)) {
    for (uint32_t i = 1; i <= table->get_KeyValueCount(); ++i) stores.push_back(table->get_KeyValue(i));
  } else if (I_LinkEx const* link = LinkExOf(FaceOf<I_Link>(owner))) {
    for (uint32_t i = 1; i <= link->get_KeyValueCount(); ++i) stores.push_back(link->get_KeyValue(i));
  }
  bool wrote = false;
  for (smart_ptr<I_KeyValue> const& store : stores) {
    I_KeyValueEx* const face = store ? KeyValueExOf(store.get()) : nullptr;
    if (!face || face->get_IsTemporary()) continue;
    if (!wrote) {
      Text("-- Create KeyValues");
      Eol();
      wrote = true;
    }
    Text("CREATE ");
    if (face->get_Compressed()) Text("COMPRESSED ");
    Text("KEYVALUE ");
    Text(QuotedName(face->get_Name()));
    if (!owner && face->get_Kind() == kKeyValue_WithKey) {
      Text(" WITH KEY( ");
      smart_ptr<KeyStructure> const structure = face->get_KeyStructure();
      for (uint32_t k = 1; structure && k <= structure->get_Count(); ++k) {
        if (k > 1) Text(",");
        Text(GetInternalTypeCodeString(structure->get_ItemAt(k)));
      }
      Text(" )");
    }
    Text(form);
    if (!ownerName.isEmpty()) Text(QuotedName(ownerName));
    Text(";");
    Flush();
  }
  if (wrote) Eol();
}

void Dumper_SQL::WriteSequences() {
  bool wrote = false;
  for (uint32_t i = 1; i <= mDatabase->get_SequenceCount(); ++i) {
    smart_ptr<Sequence> const sequence = mDatabase->get_Sequence(i);
    if (!sequence || sequence->get_IsTemporary()) continue;
    if (!wrote) {
      Text("-- Create Sequences");
      Eol();
      wrote = true;
    }
    Text("CREATE SEQUENCE ");
    Text(QuotedName(sequence->get_Name()));
    Text(" INCREMENT ");
    Text(Decimal(sequence->get_IncrementValue()));
    Text(" MINVALUE ");
    Text(Decimal(sequence->get_MinValue()));
    Text(" MAXVALUE ");
    Text(Decimal(sequence->get_MaxValue()));
    Text(" START ");
    Text(Decimal(sequence->get_StartValue()));
    if (sequence->get_IsCycled()) Text(" CYCLE ");
    if (sequence->get_IsAutoDropped()) Text(" WITH AUTO DROP ");
    Text(";");
    Eol();
    WriteSequenceCounter(*sequence);
    Eol();
    WritePropertyStatement(sequence.get(), "SEQUENCE", QuotedName(sequence->get_Name()));
    Flush();
  }
  if (wrote) Eol();
}

void Dumper_SQL::WriteSequenceCounter(Sequence const& sequence) {
  int64_t const current = sequence.get_CurrentValue();
  bool const extreme =
      current == std::numeric_limits<int64_t>::max() || current == std::numeric_limits<int64_t>::min();
  // CREATE SEQUENCE leaves the counter at the start already.
  if (extreme && current == sequence.get_StartValue()) return;
  String const name = Escaped(sequence.get_Name());
  // Past its start, a counter is one step past the number it last had: a
  // draw from that number, which SETVAL takes, brings it to the extreme.
  Text("SELECT setval( '");
  Text(name);
  Text("', ");
  Text(Decimal(extreme ? current - sequence.get_IncrementValue() : current));
  Text(" ) ;");
  Eol();
  if (!extreme) return;
  Text("SELECT nextval( '");
  Text(name);
  Text("' ) ;");
  Eol();
}

void Dumper_SQL::WriteTypes() {
  uint32_t const count = mDatabase->get_TypeCount();
  if (count == mDatabase->get_BuiltInTypeCount()) return;
  bool headed = false;
  for (uint32_t i = 1; i <= count; ++i) {
    smart_ptr<I_Type> const type = mDatabase->get_Type(i);
    auto const* typed = dynamic_cast<Type_Imp const*>(type.get());
    if (!typed) continue;
    TYPE_CATEGORY const category = typed->get_Category();
    if (category != vcUnknownType && category != vcScalarType && category != vcCompositeType &&
        category != vcEnumeratedType && category != vcCollectionType)
      continue;
    if (!headed) {
      Text("-- Create Types");
      Eol();
      headed = true;
    }
    auto const* enumerated = dynamic_cast<Type_Enum const*>(typed);
    if (!enumerated) continue;
    auto identifiers = [&](std::vector<String> const& list) {
      Text("(");
      for (size_t k = 0; k < list.size(); ++k) {
        if (k > 0) Text(", ");
        Text("\t'");
        Text(Escaped(list[k]));
        Text("'");
      }
      Text(")");
    };
    Text("CREATE TYPE ");
    Text(QuotedName(enumerated->get_TypeName()));
    Text(" AS ENUM");
    if (enumerated->get_MaxIdentCount() == 255) Text("8");
    if (enumerated->get_MaxIdentCount() == 65535) Text("16");
    identifiers(enumerated->get_IdentList());
    for (String const& localeName : enumerated->get_LocaleList()) {
      Text(", '");
      Text(localeName);
      Text("':");
      identifiers(enumerated->get_LocaleIdentList(localeName));
    }
    Text(";");
    Eol(2);
    WritePropertyStatement(type.get(), "TYPE", QuotedName(enumerated->get_TypeName()));
    Flush();
  }
  if (headed) Eol();
}

void Dumper_SQL::WriteFunctionPlaceholders() {
  SchemaListPtr<I_StoredProcedure> const procedures = GetStoredProceduresForDump(*mDatabase);
  for (uint32_t i = 1; procedures && i <= procedures->get_Count(); ++i) {
    I_StoredProcedure& procedure = *procedures->get_ItemAt(i);
    if (!procedure.get_IsUDF()) continue;
    Eol();
    Text("-- Dump with empty body for '");
    Text(CommentName(procedure.get_Name()));
    Text("' UDF");
    Eol();
    Text(kSeparator);
    Eol();
    Text(";");
    Eol(2);
    // With the function's own head the placeholder is replaced in place
    // later: checks and computed columns made meanwhile call it, and the
    // load may not drop a function they call.
    if (std::optional<FunctionHead> const head = HeadOfFunction(procedure.get_Text().view())) {
      Text("CREATE FUNCTION");
      Text(String(head->head.data(), head->head.data() + head->head.size()));
      Text("BEGIN END; ");
    } else {
      Text("CREATE FUNCTION ");
      Text(QuotedName(procedure.get_Name()));
      Text("() RETURNS LONG BEGIN END; ");
    }
    Eol();
    Flush();
    Eol(3);
  }
}

void Dumper_SQL::WriteProcedure(I_Unknown& object) {
  auto& procedure = dynamic_cast<I_StoredProcedure&>(object);
  Header(procedure.get_Name(), "stored procedure");
  Eol();
  String text = procedure.get_Text();
  std::optional<FunctionHead> const head =
      procedure.get_IsUDF() ? HeadOfFunction(text.view()) : std::optional<FunctionHead>();
  // The placeholder is dropped and the function's own text makes it again,
  // unless a table's check or field calls it: the load may not drop that
  // one, which the text with OR REPLACE replaces in place.
  if (head && CalledByTables(procedure)) {
    Eol();
    String replacing(u"CREATE OR REPLACE FUNCTION");
    replacing += String(head->afterKeyword.data(), head->afterKeyword.data() + head->afterKeyword.size());
    text = replacing;
  } else if (procedure.get_IsUDF()) {
    Eol();
    Text("DROP FUNCTION ");
    Text(QuotedName(procedure.get_Name()));
    Text("; ");
    Eol();
  }
  DefinitionText(text);
  Text(!text.isEmpty() && text.charAt(text.length() - 1) == u';' ? " " : "; ");
  WritePropertyStatement(&object, "PROCEDURE", QuotedName(procedure.get_Name()), true);
  Flush();
  Eol(3);
}

bool Dumper_SQL::CalledByTables(I_StoredProcedure& procedure) const {
  StGlobalEngineLock lock;
  SqlEnvironment scratch(mSqlDatabase.get(), String(), nullptr, nullptr);
  return TablesCallRoutine(scratch, *mDatabase, procedure.get_Name());
}

std::vector<smart_ptr<I_Field>> Dumper_SQL::FieldList(I_Table& table) const {
  std::vector<smart_ptr<I_Field>> fields;
  for (uint16_t i = 1, count = table.get_FieldCount(); i <= count; ++i) {
    smart_ptr<I_Field> field = table.get_Field(i);
    auto const* ex = FaceOf<I_FieldEx>(field.get());
    if (field && !(ex && ex->get_IsTemporary())) fields.push_back(std::move(field));
  }
  if (GetCurrentDumpSortOrder() == kSorted)
    std::sort(fields.begin(), fields.end(), [](smart_ptr<I_Field> const& a, smart_ptr<I_Field> const& b) {
      return a->get_Name() < b->get_Name();
    });
  return fields;
}

void Dumper_SQL::WriteTableBlock(I_Table& table) {
  Header(table.get_Name(), "table");
  Eol();
  Text(StorageKindOf(table) == kTblSystem ? "CREATE SYSTEM TABLE " : "CREATE TABLE ");
  Text(QuotedName(table.get_Name()));
  Text(" (");
  Eol();
  std::vector<smart_ptr<I_Field>> const fields = FieldList(table);
  I_Constraint const* const primary = PrimaryKeyOf(table);
  I_Field const* const key = primary ? primary->get_Field(1) : nullptr;
  bool const named = key && !KeyNamedAsLoadNamesIt(table, *primary);
  bool keyWritten = false;
  for (size_t i = 0; i < fields.size(); ++i) {
    WriteField(fields[i].get());
    if (fields[i].get() == key) {
      keyWritten = true;
      if (!named) Text(" PRIMARY KEY ");
    }
    if (i + 1 < fields.size()) {
      Text(",");
      Eol();
    }
  }
  if (named && keyWritten) {
    Text(",");
    Eol();
    Text("\tCONSTRAINT ");
    Text(QuotedName(primary->get_Name()));
    Text(" PRIMARY KEY (");
    Text(QuotedName(key->get_Name()));
    Text(")");
  }
  if (fields.empty()) Text(" \"dumb\" boolean NOT NULL");
  Text("); ");
  Flush();
  Eol(3);
  if (fields.empty()) {
    Eol();
    Text("ALTER TABLE ");
    Text(QuotedName(table.get_Name()));
    Text(" DROP \"dumb\"; ");
    Flush();
    Eol();
  }
  WriteTableProperties(table);
  if (mTable) {
    Heading("-- Constraints and Indexes --");
    WriteConstraints(table);
  }
  WriteStoreStatements(&table, " FOR TABLE ", table.get_Name());
}

void Dumper_SQL::WriteField(I_Field* field) {
  if (!field) {
    if (gWarningsMode.Get() != 0) LogWarning("Dumper_SQL::WriteField()", "got NULL pointer inField.");
    return;
  }
  uint32_t const type = OwnTypeOf(*field);
  Text("\t");
  Text(QuotedName(field->get_Name()));
  Text(" ");
  if (type == kTypeObjectPtr) {
    // A pointer with a target becomes one through its link's ALTER TABLE,
    // once the target exists; one without a target has no link to do it.
    Text(PointsNowhere(*field) ? "OBJECTPTR" : "ULONG");
  } else if (type == kTypeEnum8 || type == kTypeEnum16) {
    if (smart_ptr<I_PropertyContainer> const properties = field->get_Properties())
      if (smart_ptr<I_Property> const enumType = properties->get_Property(u"EnumType"))
        if (smart_ptr<I_Unknown> const object = enumType->get_I_Unknown())
          if (auto* userType = FaceOf<I_Type>(object.get())) Text(QuotedName(userType->get_TypeName()));
  } else if (auto* array = FaceOf<I_FldArray>(field); type == kTypeArray && array) {
    Text(GetInternalTypeCodeString(array->get_ItemsType()));
    Text("[");
    Text(Unsigned(array->get_DimSize()));
    Text("]");
  } else {
    Text(GetInternalTypeCodeString(type));
  }
  switch (type) {
    case kTypeFloat:
    case kTypeDouble:
    case kTypeLDouble:
    case kTypeDecimal:
      if (auto* approximate = FaceOf<I_FldApproximate>(field)) {
        Text(" (");
        Text(Unsigned(approximate->get_Precision()));
        Text(",");
        Text(Unsigned(approximate->get_Scale()));
        Text(")");
      }
      break;
    case kTypeString:
    case kTypeVarChar:
    case kTypeFixedBinary:
    case kTypeVarBinary:
      Text(" (");
      Text(Unsigned(field->get_MaxLength()));
      Text(")");
      break;
    case kTypeBLOB:
    case kTypeText:
    case kTypePicture:
      if (auto* blob = FaceOf<I_FldBlobEx>(field)) {
        Text(" (");
        Text(Unsigned(blob->get_BlobSegmentSize()));
        Text(")");
        if (blob->get_Compressed()) Text(" COMPRESSED");
      }
      break;
    case kTypeVariant:
      if (auto* variant = FaceOf<I_FldVariant>(field); variant && variant->get_Compressed())
        Text(" COMPRESSED");
      break;
    case kTypeArray:
      if (auto* items = FaceOf<I_FldArray>(field); items && items->get_Compressed()) Text(" COMPRESSED");
      break;
    default:
      break;
  }
  if (field->get_IsMethod() && !field->get_Identity()) {
    Text(" METHOD ('");
    Text(Escaped(field->get_MethodText()));
    Text("')");
  }
  Text(" ");
  WriteFieldAttributes(*field);
}

void Dumper_SQL::WriteFieldAttributes(I_Field& field) {
  if (!field.get_Nullable()) Text(" NOT NULL");
  if (auto* text = FaceOf<I_FldString>(&field); text && text->get_IndexByWords()) Text(" WORDS");
  if (smart_ptr<I_Value> const value = field.get_DefaultValue()) {
    // Empty bytes read as NULL, yet DEFAULT NULL leaves a column no default.
    bool const binary = value->get_Type() == kTypeVarBinary || value->get_Type() == kTypeFixedBinary;
    if (value->get_IsNull() && !binary) {
      Text(" DEFAULT NULL");
    } else if (value->get_Type() == kTypeVariant) {
      // The text is already a literal of the held value's own type: quoted
      // again, the default loaded as that text, ULLONG'5' for 5. An array's
      // items read as one only after ARRAY.
      Text(" DEFAULT ");
      auto const* variant = static_cast<I_ValueVariant const*>(value->QueryInterface(kIID_I_ValueVariant));
      if (variant && variant->get_VariantValueType() == kTypeArray) Text("ARRAY ");
      Text(Variant2String(*value));
    } else if (value->get_Type() == kTypeArray) {
      Text(" DEFAULT ARRAY ");
      Text(Array2String(value.get()));
    } else if (value->get_Type() == kTypeFloat || value->get_Type() == kTypeDouble) {
      // Cut to the field's scale and 39 characters, 1e-300 read 0 and
      // -1.7976931348623157e308 a number 10^270 times smaller.
      Text(" DEFAULT '");
      Text(ShortestReal(*value));
      Text("'");
    } else if (binary) {
      // The bytes as a text are no literal: a zero or an FF byte did not
      // come back.
      Text(" DEFAULT ");
      WriteLiteral(*value, nullptr);
    } else {
      Text(" DEFAULT '");
      Text(Escaped(value->get_String()));
      Text("'");
    }
  } else if (String const expression = field.get_DefaultExpression(); !expression.isEmpty()) {
    Text(" DEFAULT METHOD ('");
    Text(Escaped(expression));
    Text("') ");
  }
  if (field.get_Identity()) Text("  IDENTITY");
}

void Dumper_SQL::WriteTableProperties(I_Table& table) {
  WriteLocalSettings(table, "TABLE", table.get_Name(), false);
  WritePropertyStatement(&table, "TABLE", QuotedName(table.get_Name()));
  std::vector<smart_ptr<I_Field>> const fields = FieldList(table);
  for (size_t i = 0; i < fields.size(); ++i) {
    String fieldName = QuotedName(table.get_Name());
    fieldName += u".";
    fieldName += QuotedName(fields[i]->get_Name());
    WriteLocalSettings(*fields[i], "FIELD", fieldName, true);
    WritePropertyStatement(fields[i].get(), "FIELD", fieldName);
    if (i + 1 < fields.size()) Eol();
  }
}

void Dumper_SQL::WriteLocalSettings(I_Unknown& object, char const* kind, String const& name, bool fieldForm) {
  I_Localizable* const locale = LocalizableOf(&object);
  if (!locale || !locale->get_HasOwnSettings()) return;
  std::vector<std::pair<String, String>> items;
  if (locale->get_HasOwnLocale()) {
    char const* localeName = locale->get_LocaleName();
    items.emplace_back(String(u"LocaleName"), String(localeName ? localeName : ""));
  }
  if (locale->get_HasOwnStorageConverter())
    items.emplace_back(String(u"StorageEncoding"), locale->get_StorageEncoding());
  for (int32_t i = 0; i < 8; ++i)
    if (locale->get_HasOwnCollationAttribute(i)) {
      // The names SET PROPERTY sets an attribute by: under any other the
      // load keeps a property of no meaning and the parent's collation.
      char const* text =
          ColAttribValue2String(static_cast<UColAttributeValue>(locale->get_CollationAttribute(i)));
      items.emplace_back(String(kCollationNames[static_cast<size_t>(i)]), String(text ? text : ""));
    }
  Heading(fieldForm ? "-- Field properties" : "-- Table properties --");
  if (fieldForm) Eol();
  Text("SET PROPERTY ");
  Eol();
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      Text(",");
      Eol();
    }
    Text("\t\"");
    Text(items[i].first);
    Text("\"");
  }
  if (fieldForm) Eol();
  Text(" of ");
  Text(kind);
  Text(" ");
  Text(fieldForm ? name : QuotedName(name));
  Text(" TO ");
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      Text(",");
      Eol();
    }
    Text("\t'");
    // A locale's name may hold an apostrophe or a backslash.
    Text(Escaped(items[i].second));
    Text("'");
  }
  Text("; ");
  Eol(2);
  Flush();
  if (!fieldForm) Eol();
}

void Dumper_SQL::WritePropertyStatement(I_Unknown const* object, char const* kind, String const& name,
                                        bool onNewLine) {
  I_SchemaStorable_Impl const* storable = SchemaStorableOf(object);
  smart_ptr<I_PropertyContainer> const properties = storable ? storable->get_SchemaProperties() : nullptr;
  std::vector<std::pair<String, String>> items;
  I_Localizable const* const locale = LocalizableOf(object);
  for (uint32_t i = 1; properties && i <= properties->get_Count(); ++i) {
    smart_ptr<I_Property> const property = properties->get_Property(i);
    String value;
    if (property && !IsOwnLocaleSetting(locale, property->get_Name()) && CustomPropertyText(*property, value))
      items.emplace_back(property->get_Name(), value);
  }
  if (items.empty()) return;
  if (onNewLine) Eol();
  Text("SET PROPERTY ");
  Eol();
  for (size_t i = 0; i < items.size(); ++i) {
    Text("\t");
    Text(QuotedName(items[i].first));
    if (i + 1 != items.size()) Text(", ");
    Eol();
  }
  Text("of ");
  Text(kind);
  Text(" ");
  Text(name);
  Text(" TO ");
  Eol();
  for (size_t i = 0; i < items.size(); ++i) {
    Text("\t'");
    Text(Escaped(items[i].second));
    Text(i + 1 == items.size() ? "'" : "', ");
    Eol();
  }
  Text("; ");
  Eol(2);
  Flush();
}

void Dumper_SQL::WriteIndexStatement(I_Table& table, I_Field& field) {
  if (!IsIndexed(field)) return;
  Text("CREATE INDEX ");
  Text(QuotedName(IndexNameOf(field)));
  Text(" ON ");
  Text(QuotedName(table.get_Name()));
  Text(field.get_IndexHashed() ? " USING HASH " : " USING DEFAULT ");
  Text("(");
  Text(QuotedName(field.get_Name()));
  Text(");");
  Flush();
  Eol();
}

void Dumper_SQL::WriteDropOfKeysIndex(I_Table& table, I_Field& field) {
  if (field.get_Indexed()) return;
  // A foreign key's field whose index was dropped keeps its key: the key's
  // statement made the index again, under the name an index without one
  // gets. A source index of that name would take it first, and the copy's
  // would be numbered, so the copy keeps its index then.
  String const name = DefaultIndexName(table.get_Name(), field.get_Name());
  {
    StWarningsModeSaver quiet;
    if (mDatabase->get_Index(name)) return;
  }
  Text("DROP INDEX ");
  Text(QuotedName(name));
  Text(" ON ");
  Text(QuotedName(table.get_Name()));
  Text(";");
  Flush();
  Eol(2);
}

void Dumper_SQL::WriteConstraints(I_Table& table) {
  // The table block made the primary key's field unique already: a second
  // UNIQUE of it fails on every load ("already unique").
  I_Field const* const key = PrimaryKeyField(table);
  for (smart_ptr<I_Field> const& field : FieldList(table)) {
    if (field.get() == key && field->get_Unique()) continue;
    if (field->get_Unique()) {
      String const index = IndexNameOf(*field);
      Text("ALTER TABLE ");
      Text(QuotedName(table.get_Name()));
      Text(" ADD CONSTRAINT ");
      if ((field->get_FlagsAlwaysON() & kFieldFlagIndexed) != 0) {
        // The column's type made its index at CREATE TABLE: naming an index
        // here would make it again, and the load would end "already exists".
        Text(QuotedName(UniqueConstraintNameOf(table, *field, index)));
        Text(" UNIQUE ");
      } else {
        Text(QuotedName(index));
        Text(" UNIQUE ");
        Text(QuotedName(index));
        Text(field->get_IndexHashed() ? " USING HASH " : " USING DEFAULT ");
      }
      Text("( ");
      Text(QuotedName(field->get_Name()));
      Text(" );");
      Flush();
      Eol();
    } else if (!InForeignKey(table, *field)) {
      WriteIndexStatement(table, *field);
    }
  }
  auto const* owner = dynamic_cast<Table const*>(&table);
  for (uint16_t i = 1; owner && i <= owner->get_ConstraintCount(); ++i) {
    I_Constraint const* constraint = owner->get_ConstraintAt(i);
    if (!constraint || constraint->get_Kind() != kConstraint_Check || constraint->get_IsTemporary()) continue;
    auto const* check = dynamic_cast<Constraint_Check_Imp const*>(constraint);
    Text("ALTER TABLE ");
    Text(QuotedName(table.get_Name()));
    Text(" ADD CONSTRAINT ");
    Text(QuotedName(constraint->get_Name()));
    // The expression is SQL standing outside any literal, where the lexer
    // reads no escape: escaped, its string literals would not load. It may
    // end in a line comment, as a definition may.
    Text(" CHECK( ");
    DefinitionText(check ? check->get_CheckText() : String());
    Text(" );");
    Flush();
    Eol();
    WriteConstraintProperties(table, constraint);
  }
  for (uint32_t i = 1; owner && i <= owner->get_CompoundIndexCount(); ++i) {
    smart_ptr<I_Index> const index = owner->get_CompoundIndex(i);
    auto const* compound = dynamic_cast<Index_Imp const*>(index.get());
    if (!compound) continue;
    Text("ALTER TABLE ");
    Text(QuotedName(table.get_Name()));
    Text(" ADD CONSTRAINT ");
    Text(QuotedName(compound->get_Name()));
    Text(compound->get_IsUniqueIndex() ? " UNIQUE( " : " INDEX( ");
    for (uint32_t k = 1; k <= compound->get_FieldCount(); ++k) {
      if (k > 1) Text(",");
      if (I_Field const* part = compound->get_Field(k)) Text(QuotedName(part->get_Name()));
    }
    Text(" );");
    Flush();
    Eol();
    WriteConstraintProperties(table, owner->get_ConstraintByName(compound->get_Name()));
  }
  WriteFullTextIndexes(table);
}

void Dumper_SQL::WriteConstraintProperties(I_Table& table, I_Constraint const* constraint) {
  if (!constraint) return;
  String name = QuotedName(table.get_Name());
  name += u".";
  name += QuotedName(constraint->get_Name());
  WritePropertyStatement(constraint, "CONSTRAINT", name);
}

void Dumper_SQL::WriteFullTextIndexes(I_Table& table) {
  auto* face = dynamic_cast<I_TableEx*>(&table);
  smart_ptr<I_Storage> const storage = face ? face->get_TableStorage() : nullptr;
  if (!storage) return;
  for (FtsCatalog::Definition const& definition : FtsCatalog(storage).LoadEntries()) {
    std::vector<String> names;
    for (uint16_t id : definition.fieldIds)
      if (smart_ptr<I_Field> const field = face->GetFieldByID(id)) names.push_back(field->get_Name());
    if (names.empty()) continue;
    Text("CREATE FTS INDEX ");
    Text(QuotedName(FtsTextOfUtf8(definition.name)));
    Text(" ON ");
    Text(QuotedName(table.get_Name()));
    Text("(");
    for (size_t i = 0; i < names.size(); ++i) {
      if (i > 0) Text(", ");
      Text(QuotedName(names[i]));
    }
    Text(") WITH ANALYZER '");
    Text(Escaped(FtsTextOfUtf8(definition.analyzer)));
    Text("' LANGUAGE '");
    Text(Escaped(FtsTextOfUtf8(definition.language)));
    Text("';");
    Flush();
    Eol();
  }
}

void Dumper_SQL::WriteLinkBlock(I_Link& link) {
  I_LinkEx const* face = LinkExOf(&link);
  if (!face) return;
  Eol(2);
  Text("-- Dump for '");
  Text(CommentName(face->get_LinkName()));
  Text("' link");
  Eol();
  Text(kSeparator);
  Eol();
  Text(";");
  Eol(2);
  auto onDelete = [&](bool binary) {
    Text(" ON DELETE ");
    switch (face->get_OnDelete()) {
      case kOnDelete_SetNull:
        Text(binary ? "NO CASCADE" : "SET NULL");
        break;
      case kOnDelete_Cascade:
        Text("CASCADE");
        break;
      case kOnDelete_Restrict:
        Text("RESTRICT");
        break;
      case kOnDelete_Default:
        Text(binary ? "NO CASCADE" : "SET DEFAULT");
        break;
      default:
        break;
    }
  };
  auto quotedName = [&](smart_ptr<I_Table> const& table) {
    Text(QuotedName(table ? table->get_Name() : String()));
  };
  smart_ptr<I_Table> const first = face->get_Table(1);
  smart_ptr<I_Table> const second = face->get_Table(2);
  switch (face->get_Kind()) {
    case kLink_ObjectPtr:
      if (auto* pointer = FaceOf<I_FieldEx>(&link); first && pointer) {
        auto* asField = dynamic_cast<I_Field*>(pointer);
        Text("ALTER TABLE ");
        quotedName(second);
        Text(" MODIFY ");
        if (asField) Text(QuotedName(asField->get_Name()));
        Text(" OBJECTPTR CONSTRAINT ");
        Text(QuotedName(face->get_LinkName()));
        Text(" REFERENCES ");
        quotedName(first);
        onDelete(false);
        // MODIFY gives the field the attributes it names, and no others: a
        // NOT NULL or a default of its ULONG form would be lost.
        if (asField) WriteFieldAttributes(*asField);
        Text("; ");
        Flush();
        Eol(2);
      }
      break;
    case kLink_BinaryLink: {
      auto const* sides = FaceOf<I_Link2>(&link);
      Text(face->get_IsSystem() ? "CREATE SYSTEM BINARY LINK " : "CREATE BINARY LINK ");
      // An ordered link reports the plain kind; its pairs, written below in
      // their order, keep that order only in an ordered link.
      if (FaceOf<I_Link2_WithOrder>(&link)) Text("WITH ORDER ");
      Text(QuotedName(face->get_LinkName()));
      Text(" ON TABLES (");
      quotedName(first);
      Text(", ");
      quotedName(second);
      Text(") AS ");
      Text(Unsigned(sides ? sides->get_LeftType() : 0));
      Text(" TO ");
      Text(Unsigned(sides ? sides->get_RightType() : 0));
      onDelete(true);
      if (smart_ptr<I_Table> const owner = face->get_Owner()) {
        Text(" OWNER ");
        quotedName(owner);
      }
      Text("; ");
      Flush();
      Eol(3);
      break;
    }
    case kLink_RdbLink: {
      auto const* values = FaceOf<I_LinkOnValues>(&link);
      smart_ptr<I_Field> const key = values ? values->get_KeyField(1) : nullptr;
      smart_ptr<I_Field> const pointer = values ? values->get_PtrField(1) : nullptr;
      Text("ALTER TABLE ");
      quotedName(second);
      Text(" ADD CONSTRAINT ");
      Text(QuotedName(face->get_LinkName()));
      Text(" FOREIGN KEY (");
      Text(QuotedName(pointer ? pointer->get_Name() : String()));
      Text(") REFERENCES ");
      quotedName(first);
      Text("(");
      Text(QuotedName(key ? key->get_Name() : String()));
      Text(") ");
      onDelete(false);
      Text(" ON UPDATE ");
      switch (face->get_OnUpdate()) {
        case kOnUpdate_SetNull:
          Text("SET NULL");
          break;
        case kOnUpdate_Cascade:
          Text("CASCADE");
          break;
        case kOnUpdate_Restrict:
          Text("RESTRICT");
          break;
        case kOnUpdate_Default:
          Text("SET DEFAULT");
          break;
        default:
          break;
      }
      Text("; ");
      Flush();
      Eol(2);
      if (second && pointer) WriteDropOfKeysIndex(*second, *pointer);
      break;
    }
    default:
      break;
  }
  Eol(3);
  WritePropertyStatement(&link, "LINK", QuotedName(face->get_LinkName()));
  WriteStoreStatements(&link, " FOR LINK ", face->get_LinkName());
}

// ---- data

Dumper_SQL::Ordinals Dumper_SQL::OrdinalsOf(I_Table& table) {
  auto* face = dynamic_cast<I_TableEx*>(&table);
  Ordinals ordinals(face ? size_t{face->get_PhysicalRecordCount()} + 1 : 1, 0);
  if (!face) return ordinals;
  uint32_t ordinal = 0;
  bool const force = table.get_ForceRead();
  table.put_ForceRead(true);
  try {
    for (bool more = table.FirstRecord(); more; more = table.NextRecord()) {
      uint32_t const id = face->get_RecID();
      if (id >= ordinals.size()) ordinals.resize(size_t{id} + 1, 0);
      ordinals[id] = ++ordinal;
    }
  } catch (...) {
    table.put_ForceRead(force);
    throw;
  }
  table.put_ForceRead(force);
  return ordinals;
}

void Dumper_SQL::WriteTableData(I_Table& table) {
  Eol(2);
  Header(table.get_Name(), "table data");
  Eol();
  bool allMethods = true;
  std::vector<smart_ptr<I_Field>> const columns = DataColumns(table, allMethods);
  std::vector<LaterReference> const references =
      allMethods ? std::vector<LaterReference>() : LaterReferences(table, columns);
  size_t const keyColumn = references.empty() ? std::string::npos : RowKeyColumn(table, columns, references);
  std::vector<size_t> referenceAt(columns.size(), std::string::npos);
  for (size_t i = 0; i < references.size(); ++i) referenceAt[references[i].column] = i;
  bool deferred = false;
  // A value that cannot be read ends the dump with its error: read past, it
  // would be written as NULL into a dump that reports success.
  bool const force = table.get_ForceRead();
  table.put_ForceRead(false);
  try {
    if (!columns.empty() && table.FirstRecord()) {
      // The ordinal maps move the current record: built before the walk.
      std::vector<std::unique_ptr<Ordinals>> maps(columns.size());
      for (size_t i = 0; i < columns.size(); ++i)
        if (auto* pointer = FaceOf<I_FldObjectPtr>(columns[i].get()))
          if (smart_ptr<I_Table> const target = pointer->get_Target(); target && RecordCountOf(*target) > 0)
            maps[i] = std::make_unique<Ordinals>(OrdinalsOf(*target));
      Flush();
      auto appendName = [](std::u16string& text, String const& name) {
        String const quoted = QuotedName(name);
        text.append(quoted.c_str() ? quoted.c_str() : u"", static_cast<size_t>(quoted.length()));
      };
      std::u16string prefix = u"\r\nINSERT INTO ";
      appendName(prefix, table.get_Name());
      prefix += u" (";
      for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) prefix += u", ";
        appendName(prefix, columns[i]->get_Name());
      }
      prefix += u") VALUES";
      RowPlace place{&table, &columns, std::vector<size_t>(columns.size(), 0)};
      mRow = &place;
      auto const* rows = dynamic_cast<I_TableEx const*>(&table);
      std::vector<Stand> stands;
      for (bool more = table.FirstRecord(); more; more = table.NextRecord()) {
        uint32_t const record = rows ? rows->get_RecID() : 0;
        if (!references.empty()) {
          stands = StandsOf(table, record, columns, references);
          WarnOfRefusedRows(table, columns, references, stands);
        }
        mBuffer += prefix;
        Text(" (");
        for (size_t i = 0; i < columns.size(); ++i) {
          if (i > 0) Text(", ");
          place.starts[i] = mBuffer.size();
          Stand const stand = referenceAt[i] == std::string::npos ? Stand::kValue : stands[referenceAt[i]];
          deferred = deferred || stand != Stand::kValue;
          if (allMethods || stand == Stand::kNull)
            Text("NULL");
          else if (stand == Stand::kOwnKey)
            WriteColumnValue(*references[referenceAt[i]].key, nullptr);
          else if (stand == Stand::kNowhere)
            Text("0");
          else
            WriteColumnValue(*columns[i], maps[i].get());
        }
        Text("); ");
        if (Waits(stands) && !FoundByKey(columns, keyColumn)) {
          // No key finds the row again: the load keeps the record id it gets
          // for the UPDATE, which names the row by it.
          Eol();
          Text("SET ");
          Text(RowVariable(mWithLaterReferences.size() + 1, record));
          Text(" = Last_RecID_Of_Table('");
          Text(Escaped(table.get_Name()));
          Text("'); ");
        }
        Flush();
      }
      mRow = nullptr;
    }
  } catch (...) {
    mRow = nullptr;
    table.put_ForceRead(force);
    throw;
  }
  table.put_ForceRead(force);
  if (deferred) mWithLaterReferences.emplace_back(&table, references);
  if (auto* face = dynamic_cast<I_TableEx*>(&table))
    for (uint32_t i = 1; i <= face->get_KeyValueCount(); ++i)
      if (smart_ptr<I_KeyValue> const store = face->get_KeyValue(i))
        WriteStoreData(*store, table.get_Name(), {&table});
  Eol(3);
}

std::vector<Dumper_SQL::LaterReference> Dumper_SQL::LaterReferences(
    I_Table& table, std::vector<smart_ptr<I_Field>> const& columns) const {
  std::vector<LaterReference> references;
  if (mContent != kDumpRecordsOnly) return references;
  for (uint32_t i = 1; i <= mDatabase->get_LinkCount(); ++i) {
    smart_ptr<I_Link> const link = mDatabase->get_Link(i);
    I_LinkEx* face = LinkExOf(link.get());
    smart_ptr<I_Table> const parent = face ? face->get_Table(1) : nullptr;
    if (!parent || face->get_Table(2).get() != &table) continue;
    bool const own = parent.get() == &table;
    if (!own && std::find(mUnwritten.begin(), mUnwritten.end(), parent.get()) == mUnwritten.end()) continue;
    smart_ptr<I_Field> const field = ReferringField(*link);
    auto const column = std::find(columns.begin(), columns.end(), field);
    if (!field || column == columns.end()) continue;
    smart_ptr<I_Field> key;
    if (face->get_Kind() == kLink_RdbLink) key = FaceOf<I_LinkOnValues>(link.get())->get_KeyField(1);
    references.push_back({static_cast<size_t>(column - columns.begin()), face, key, own});
  }
  return references;
}

std::vector<Dumper_SQL::Stand> Dumper_SQL::StandsOf(I_Table& table, uint32_t record,
                                                    std::vector<smart_ptr<I_Field>> const& columns,
                                                    std::vector<LaterReference> const& references) {
  std::vector<Stand> stands(references.size(), Stand::kValue);
  for (size_t i = 0; i < references.size(); ++i) {
    LaterReference const& reference = references[i];
    I_Field& field = *columns[reference.column];
    if (field.get_IsNull()) continue;
    if (reference.ownTable) {
      // Rows go in by their record order: a row named by an earlier one is
      // there when the row naming it goes in; a foreign key takes a row
      // naming itself too, an object pointer does not.
      if (reference.key) {
        smart_ptr<I_SetIterator> const walk =
            IteratorOf(reference.link->FindLinked(record, &table, &table, kFromChildToParent));
        if ((walk ? walk->FirstItem() : 0) <= record) continue;
      } else if (smart_ptr<I_Value> const value = field.get_Value(); !value || value->get_ULong() < record) {
        continue;
      }
    }
    if (field.get_Nullable())
      stands[i] = Stand::kNull;
    else if (reference.link->get_Kind() == kLink_ObjectPtr)
      stands[i] = Stand::kNowhere;
    else if (reference.ownTable && reference.key && !reference.key->get_IsNull())
      stands[i] = Stand::kOwnKey;
  }
  return stands;
}

bool Dumper_SQL::Waits(std::vector<Stand> const& stands) {
  return std::any_of(stands.begin(), stands.end(), [](Stand stand) { return stand != Stand::kValue; });
}

void Dumper_SQL::WarnOfRefusedRows(I_Table& table, std::vector<smart_ptr<I_Field>> const& columns,
                                   std::vector<LaterReference> const& references,
                                   std::vector<Stand> const& stands) {
  for (size_t i = 0; i < references.size(); ++i) {
    LaterReference const& reference = references[i];
    // A NOT NULL foreign key naming a row of a table dumped later: no NULL
    // or UPDATE can stand in, and a load beside the key refuses the row.
    if (stands[i] != Stand::kValue || reference.ownTable || columns[reference.column]->get_IsNull() ||
        std::find(mWarnedLinks.begin(), mWarnedLinks.end(), reference.link) != mWarnedLinks.end())
      continue;
    mWarnedLinks.push_back(reference.link);
    if (gWarningsMode.Get() == 0) continue;
    smart_ptr<I_Table> const parent = reference.link->get_Table(1);
    String text(u"rows of table \"");
    text += table.get_Name();
    text += u"\" name rows of table \"";
    text += parent ? parent->get_Name() : String();
    text += u"\", dumped after them, through the NOT NULL foreign key \"";
    text += reference.link->get_LinkName();
    text += u"\": a load beside that key refuses them.";
    LogWarning("SQL Dump", text.c_str());
  }
}

void Dumper_SQL::WriteAllLaterReferences() {
  for (size_t i = 0; i < mWithLaterReferences.size(); ++i)
    WriteLaterReferences(*mWithLaterReferences[i].first, mWithLaterReferences[i].second, i + 1);
}

void Dumper_SQL::WriteLaterReferences(I_Table& table, std::vector<LaterReference> const& references,
                                      size_t mark) {
  Eol(2);
  Header(table.get_Name(), "table references");
  Eol();
  bool allMethods = true;
  std::vector<smart_ptr<I_Field>> const columns = DataColumns(table, allMethods);
  size_t const keyColumn = RowKeyColumn(table, columns, references);
  std::vector<std::unique_ptr<Ordinals>> maps(references.size());
  for (size_t i = 0; i < references.size(); ++i)
    if (auto* pointer = FaceOf<I_FldObjectPtr>(columns[references[i].column].get()))
      if (smart_ptr<I_Table> const target = pointer->get_Target(); target && RecordCountOf(*target) > 0)
        maps[i] = std::make_unique<Ordinals>(OrdinalsOf(*target));
  // The statements' names, quoted once for every row.
  auto quoted = [](String const& name, char const* after) {
    String text = QuotedName(name);
    text += String(after);
    return text;
  };
  String const head = quoted(table.get_Name(), " SET ");
  std::vector<String> sets;
  for (LaterReference const& reference : references)
    sets.push_back(quoted(columns[reference.column]->get_Name(), " = "));
  String const where =
      keyColumn == std::string::npos ? String() : quoted(columns[keyColumn]->get_Name(), " = ");
  auto const* rows = dynamic_cast<I_TableEx const*>(&table);
  bool const force = table.get_ForceRead();
  table.put_ForceRead(false);
  try {
    for (bool more = table.FirstRecord(); more; more = table.NextRecord()) {
      uint32_t const record = rows ? rows->get_RecID() : 0;
      std::vector<Stand> const stands = StandsOf(table, record, columns, references);
      if (!Waits(stands)) continue;
      Eol();
      Text("UPDATE ");
      Text(head);
      bool first = true;
      for (size_t i = 0; i < references.size(); ++i) {
        if (stands[i] == Stand::kValue) continue;
        if (!first) Text(", ");
        first = false;
        Text(sets[i]);
        WriteColumnValue(*columns[references[i].column], maps[i].get());
      }
      Text(" WHERE ");
      if (FoundByKey(columns, keyColumn)) {
        Text(where);
        WriteColumnValue(*columns[keyColumn], nullptr);
      } else {
        Text("RecID = ");
        Text(RowVariable(mark, record));
      }
      Text("; ");
      Flush();
    }
  } catch (...) {
    table.put_ForceRead(force);
    throw;
  }
  table.put_ForceRead(force);
  Eol(3);
}

void Dumper_SQL::WriteColumnValue(I_Field& field, Ordinals const* ordinals) {
  uint32_t const type = field.get_Type();
  if (field.get_IsNull()) {
    // A TEXT keeps the empty text as no data, which reads as NULL also in
    // a NOT NULL column; the load would refuse a NULL there and lose the row.
    Text(type == kTypeText && !field.get_Nullable() ? "''" : "NULL");
    return;
  }
  bool const external = mDataFile && mDataFileOptions.mInlineMaximum >= 0;
  auto const limit = static_cast<uint64_t>(mDataFileOptions.mInlineMaximum);
  if (type == kTypeBLOB || type == kTypePicture) {
    auto* blob = FaceOf<I_FldBlob>(&field);
    uint32_t const size = blob ? blob->get_DataSize() : 0;
    std::unique_ptr<char[]> data(new char[size == 0 ? 1 : size]);
    uint32_t const read = size == 0 ? 0 : blob->ReadData(data.get(), size);
    if (external && read > limit) {
      WriteReference(data.get(), read);
      return;
    }
    Text("x'");
    HexText(data.get(), read);
    Text("'");
    return;
  }
  smart_ptr<I_Value> const value = field.get_Value();
  if (!value) return;
  // A NOT NULL variant a row gave no value holds none and is no NULL: it has
  // no literal, and the row's load would fail to parse and end the load.
  // DEFAULT gives it again, as the row's own INSERT did.
  if (auto const* variant = dynamic_cast<Value_Variant const*>(value.get());
      variant && !variant->get_VariantValue()) {
    Text("DEFAULT");
    return;
  }
  if (type == kTypeString || type == kTypeVarChar || type == kTypeText) {
    String const text = value->get_String();
    uint64_t const bytes = uint64_t{static_cast<uint32_t>(text.length())} * sizeof(char16_t);
    if (external && mDataFileOptions.mExternalizeStrings && bytes > limit) {
      WriteReference(text.c_str(), bytes);
      return;
    }
  } else if (type == kTypeFixedBinary || type == kTypeVarBinary) {
    if (external && value->get_Length() > limit) {
      WriteReference(value->begin(), value->get_Length());
      return;
    }
  } else if (type == kTypeArray) {
    WriteArray(*value);
    return;
  } else if (type == kTypeObjectPtr && PointsNowhere(field)) {
    // No target table gives no ordinals: the record id is all there is.
    Text(Unsigned(value->get_ULong()));
    return;
  } else if (type != kTypeVariant && !(type >= kTypeBoolean && type <= kTypeDateTime) &&
             type != kTypeObjectPtr && type != kTypeEnum8 && type != kTypeEnum16 && type != kTypeMoney &&
             type != kTypeJSON && type != kTypeJSONB) {
    return;
  }
  WriteLiteral(*value, ordinals);
}

void Dumper_SQL::WriteArray(I_Value const& value) {
  Text("ARRAY[");
  if (auto const* array = static_cast<I_ValueArray const*>(value.QueryInterface(kIID_I_ValueArray)))
    for (uint32_t i = 1; i <= array->get_DimSize(); ++i) {
      if (i > 1) Text(", ");
      // A NULL item's typed literal would load back as 0 or as an empty text.
      smart_ptr<I_Value> const item = array->get_ValueAt(i);
      if (!item || item->get_IsNull())
        Text("NULL");
      else
        WriteLiteral(*item, nullptr);
    }
  Text("]");
}

void Dumper_SQL::WriteLiteral(I_Value const& value, Ordinals const* ordinals, bool literalOnly) {
  // A date's or a time's text holds the database's separators, which may
  // be an apostrophe or a backslash: unescaped, one ended the literal.
  auto prefixed = [&](char const* prefix) {
    Text(prefix);
    Text("'");
    EscapedText(value.get_String());
    Text("'");
  };
  // The load refuses a date no calendar has (02/30, month 0) or a time past
  // the clock (30:00) as text, yet a packed word may hold one: such a value
  // goes as its word, which a CAST stores back unchanged. The empty date's
  // text loads as it is.
  auto calendar = [](DateEncoded date) {
    return date.encoded == 0 ||
           IsCalendarDay(date.year(), static_cast<uint16_t>(date.month()), static_cast<uint16_t>(date.day()));
  };
  auto dated = [&](char const* type, bool readable) {
    if (readable) {
      prefixed(type);
      return;
    }
    Text("CAST(");
    Text(Decimal(value.get_LLong()));
    Text(" AS ");
    Text(type);
    Text(")");
  };
  auto hex = [&](char const* prefix) {
    Text(prefix);
    Text("'");
    HexText(value.begin(), value.get_Length());
    Text("'");
  };
  switch (value.get_Type()) {
    case kTypeBoolean:
      Text(value.get_Boolean() ? "BOOLEAN'true'" : "BOOLEAN'false'");
      break;
    case kTypeByte:
      prefixed("BYTE");
      break;
    case kTypeShort:
      prefixed("SHORT");
      break;
    case kTypeUShort:
      prefixed("USHORT");
      break;
    case kTypeMedium:
      prefixed("MEDIUM");
      break;
    case kTypeUMedium:
      prefixed("UMEDIUM");
      break;
    case kTypeLong:
      prefixed("LONG");
      break;
    case kTypeULong:
      prefixed("ULONG");
      break;
    case kTypeLLong:
      prefixed("LLONG");
      break;
    case kTypeULLong:
      prefixed("ULLONG");
      break;
    case kTypeFloat:
    case kTypeDouble:
      WriteReal(value, false);
      break;
    case kTypeLDouble:
    case kTypeDecimal:
      Text(value.get_String());
      break;
    case kTypeDate:
      dated("DATE", calendar(DateEncoded{value.get_Long()}));
      break;
    case kTypeTime:
      dated("TIME", CheckTimeValueLimits(TimeEncoded{value.get_ULong()}));
      break;
    case kTypeDateTime:
      dated("DATETIME", calendar(DateTimeEncoded{value.get_LLong()}.date()) &&
                            CheckTimeValueLimits(DateTimeEncoded{value.get_LLong()}.time()));
      break;
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
    case kTypeEnum8:
    case kTypeEnum16:
    // A JSON document has no literal of its own: its text reads back into
    // the column, where an empty place would end the load at a statement
    // that does not parse.
    case kTypeJSON:
    case kTypeJSONB:
      TextLiteral(value.get_String(), literalOnly);
      break;
    case kTypeFixedBinary:
      hex("FIXEDBINARY");
      break;
    case kTypeVarBinary:
      hex("VARBINARY");
      break;
    case kTypePicture:
      hex("PICTURE");
      break;
    case kTypeObjectPtr: {
      uint32_t const target = value.get_ULong();
      Text(Unsigned(ordinals && target != 0 && target < ordinals->size() ? (*ordinals)[target] : 0));
      break;
    }
    case kTypeMoney:
      prefixed("MONEY");
      break;
    case kTypeVariant:
      if (auto const* variant = dynamic_cast<Value_Variant const*>(&value))
        if (smart_ptr<I_Value> const held = variant->get_VariantValue()) {
          // A variant takes the type its literal reads as: a bare 2 would
          // come back an integer.
          if (held->get_Type() == kTypeFloat || held->get_Type() == kTypeDouble)
            WriteReal(*held, true);
          else if (held->get_Type() == kTypeArray)
            WriteArray(*held);  // no literal of its own: the cell was left empty
          else
            WriteLiteral(*held, ordinals, literalOnly);
        }
      break;
    case kTypeCompound:
      Text("'");
      Text(Escaped(CompoundText(value, {}, mDatabase ? mDatabase->get_KeyDelimiter() : u'.')));
      Text("'");
      break;
    default:
      break;
  }
}

String Dumper_SQL::ShortestReal(I_Value const& value) {
  // A real's text form keeps only its field's scale and 39 characters:
  // the dump writes the shortest text that reads back as the same number.
  String literal;
  Value2StringAlg(value.get_Type(), &value, 0, literal);
  return literal;
}

void Dumper_SQL::WriteReal(I_Value const& value, bool typed) {
  String const literal = ShortestReal(value);
  // An infinity or a NaN has no number to write bare: its text (inf, nan)
  // would read as a name, and a bare -0 reads as the integer 0. The one
  // typed real literal, DOUBLE'', is also what a key-value pair takes,
  // where a CAST does not parse; a FLOAT's shortest text reads back as the
  // same FLOAT through it.
  double const number = value.get_Double();
  // A whole number's text of digits alone reads as an integer, which from
  // 2^64 up, or below -2^63, no integer holds.
  bool const integral = literal.view().find_first_of(u".eE") == std::u16string_view::npos;
  bool const beyondIntegers = number >= 18446744073709551616.0 || number < -9223372036854775808.0;
  if (!typed && std::isfinite(number) && !(number == 0 && std::signbit(number)) &&
      !(integral && beyondIntegers)) {
    Text(literal);
    return;
  }
  Text("DOUBLE'");
  Text(literal);
  Text("'");
}

void Dumper_SQL::WriteReference(void const* bytes, uint64_t length) {
  if (!mDataFileOpen) {
    mDataFile->Create();
    mDataFileOpen = true;
  }
  int64_t const offset = static_cast<int64_t>(mDataFile->get_Length());
  mDataFile->Write(bytes, static_cast<uint64_t>(offset), static_cast<uint32_t>(length));
  Text("$(");
  Text(Decimal(offset));
  Text(",");
  Text(Unsigned(length));
  Text(")");
}

void Dumper_SQL::HexText(void const* bytes, uint32_t length) {
  // Pieces of whole 16-byte lines join into the whole's text, which, made
  // at once, took some twenty times the value's size.
  constexpr uint32_t kPieceBytes = 16 * 4096;
  auto const* at = static_cast<uint8_t const*>(bytes);
  for (uint32_t done = 0; done < length;) {
    uint32_t const count = std::min(length - done, kPieceBytes);
    std::string const piece = DataToHexText(at + done, count, false, 0);
    mBuffer.append(piece.begin(), piece.end());
    done += count;
    if (done < length) FlushWithinRow();
  }
}

void Dumper_SQL::EscapedText(String const& text) {
  EscapedUnits(text.view());
}

void Dumper_SQL::TextLiteral(String const& text, bool literalOnly) {
  // A literal has no escape for a zero character: the pieces around each
  // one are joined by CHR(0), which the load reads back as that character
  // and which keeps the dump a text; where no expression may stand the
  // character itself goes into the literal, which the load takes too.
  std::u16string_view units = text.view();
  Text("'");
  for (size_t zero = literalOnly ? std::u16string_view::npos : units.find(u'\0');
       zero != std::u16string_view::npos; zero = units.find(u'\0')) {
    EscapedUnits(units.substr(0, zero));
    Text("' || CHR(0) || '");
    units.remove_prefix(zero + 1);
  }
  EscapedUnits(units);
  Text("'");
}

void Dumper_SQL::EscapedUnits(std::u16string_view units) {
  constexpr size_t kPieceUnits = size_t{1} << 16;
  for (size_t done = 0; done < units.size();) {
    size_t count = std::min(units.size() - done, kPieceUnits);
    // The two units of a pair reach the encoder together.
    if (done + count < units.size() && U16_IS_LEAD(units[done + count - 1])) --count;
    AppendEscaped(mBuffer, units.substr(done, count));
    done += count;
    if (done < units.size()) FlushWithinRow();
  }
}

void Dumper_SQL::FlushWithinRow() {
  constexpr size_t kFlushUnits = size_t{1} << 20;
  if (mBuffer.size() < kFlushUnits) return;
  // What the buffer holds is checked as the row's end would check it.
  size_t const written = mBuffer.size();
  Flush();
  if (mRow)
    for (size_t& start : mRow->starts) start = start > written ? start - written : 0;
}

std::vector<String> Dumper_SQL::KeyParts(I_Value const& value, std::vector<Ordinals> const& leading) const {
  auto const* compound = static_cast<I_ValueCompound const*>(value.QueryInterface(kIID_I_ValueCompound));
  if (!compound) return {value.get_String()};
  std::vector<String> parts(compound->get_SubValueCount());
  for (uint16_t i = 1; i <= compound->get_SubValueCount(); ++i) {
    smart_ptr<I_Value const> const part = compound->get_SubValue(i);
    if (!part || part->get_IsNull()) continue;
    if (i <= leading.size()) {
      Ordinals const& ordinals = leading[i - 1];
      uint32_t const id = part->get_ULong();
      parts[i - 1].addUInt(id < ordinals.size() ? ordinals[id] : 0);
    } else {
      parts[i - 1] = part->get_String();
    }
  }
  return parts;
}

String Dumper_SQL::CompoundText(I_Value const& value, std::vector<Ordinals> const& leading,
                                char16_t delimiter) const {
  String text;
  std::vector<String> const parts = KeyParts(value, leading);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += String(std::u16string(1, delimiter).c_str());
    text += parts[i];
  }
  return text;
}

char16_t Dumper_SQL::PairsKeyDelimiter(I_KeyValueEx& store, std::vector<Ordinals> const& leading,
                                       char16_t delimiter) const {
  std::bitset<128> held;
  String clash;
  smart_ptr<I_KeyValueIterator> const pairs = store.MakeNewIterator();
  I_Value* key = nullptr;
  I_Value* value = nullptr;
  for (bool more = pairs && pairs->GetFirst(key, value); more; more = pairs->GetNext(key, value)) {
    if (!key || key->get_Type() != kTypeCompound) return delimiter;
    for (String const& part : KeyParts(*key, leading))
      for (char16_t const unit : part.view()) {
        if (unit < held.size()) held.set(unit);
        if (unit == delimiter && clash.isEmpty()) clash = CompoundText(*key, leading, delimiter);
      }
  }
  if (clash.isEmpty()) return delimiter;
  for (char16_t candidate = u'!'; candidate <= u'~'; ++candidate)
    if (!held.test(candidate)) return candidate;
  throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, store.get_Name().c_str(), clash.c_str(),
                       u"Its parts hold the key delimiter, and the store's keys hold every other "
                       u"printable character: no dump of it could load.");
}

void Dumper_SQL::WriteStoreData(I_KeyValue& store, String const& ownerName,
                                std::vector<I_Table*> const& keyTables) {
  I_KeyValueEx* const face = KeyValueExOf(&store);
  if (!face) return;
  // The loaded records are numbered from 1 in the dump's order, so keys
  // that name records name them by that number.
  std::vector<Ordinals> leading;
  for (I_Table* table : keyTables) {
    if (!table) break;
    leading.push_back(OrdinalsOf(*table));
  }
  Eol(2);
  Header(face->get_Name(), "KeyValue data");
  Eol();
  // A part that holds the delimiter would load as parts of its own: the
  // pairs go under a delimiter no part holds, and the load's own comes back.
  char16_t const databaseDelimiter = mDatabase ? mDatabase->get_KeyDelimiter() : u'.';
  char16_t const delimiter = PairsKeyDelimiter(*face, leading, databaseDelimiter);
  if (delimiter != databaseDelimiter) {
    // Saved through a scalar subquery, which every SET of a variable takes.
    Text("SET @__PairsKeyDelimiter = (GET PROPERTY KeyDelimiter OF DATABASE);");
    Eol();
    Text("SET PROPERTY KeyDelimiter OF DATABASE TO '");
    EscapedText(String(std::u16string(1, delimiter).c_str()));
    Text("';");
    Eol();
  }
  smart_ptr<I_KeyValueIterator> const pairs = face->MakeNewIterator();
  I_Value* key = nullptr;
  I_Value* value = nullptr;
  for (bool more = pairs && pairs->GetFirst(key, value); more; more = pairs->GetNext(key, value)) {
    Text("KEYVALUE ");
    Text(QuotedName(face->get_Name()));
    if (face->get_Kind() == kKeyValue_ForTable) {
      Text(" OF TABLE ");
      Text(QuotedName(ownerName));
    } else if (face->get_Kind() == kKeyValue_ForLink) {
      Text(" OF LINK ");
      Text(QuotedName(ownerName));
    }
    Text(" INSERT ( ");
    if (key && key->get_Type() == kTypeCompound) {
      Text("'");
      Text(Escaped(CompoundText(*key, leading, delimiter)));
      Text("'");
    } else if (key) {
      WriteLiteral(*key, nullptr, true);
    }
    Text(": ");
    if (value) WriteLiteral(*value, nullptr, true);
    Text(" );");
    Eol();
  }
  if (delimiter != databaseDelimiter) {
    Text("SET PROPERTY KeyDelimiter OF DATABASE TO @__PairsKeyDelimiter;");
    Eol();
  }
  Flush();
}

void Dumper_SQL::WriteLinkRecords(I_Link& link) {
  I_LinkEx* const face = LinkExOf(&link);
  smart_ptr<I_Table> const first = face ? face->get_Table(1) : nullptr;
  smart_ptr<I_Table> const second = face ? face->get_Table(2) : nullptr;
  if (!first || !second) return;
  Ordinals const left = OrdinalsOf(*first);
  Ordinals const right = OrdinalsOf(*second);
  std::vector<std::pair<uint32_t, uint32_t>> batch;
  auto flushBatch = [&] {
    if (batch.empty()) return;
    Text("LINK RECORDS(");
    for (size_t i = 0; i < batch.size(); ++i) {
      if (i > 0) Text(",");
      Text(Unsigned(batch[i].first));
    }
    Text(") OF ");
    Text(QuotedName(first->get_Name()));
    Text(" WITH RECORDS(");
    for (size_t i = 0; i < batch.size(); ++i) {
      if (i > 0) Text(",");
      Text(Unsigned(batch[i].second));
    }
    Text(") OF ");
    Text(QuotedName(second->get_Name()));
    Text(" USING ");
    Text(QuotedName(face->get_LinkName()));
    Text("; ");
    Flush();
    Eol();
    batch.clear();
  };
  auto ordinal = [](Ordinals const& map, uint32_t id) { return id < map.size() ? map[id] : 0u; };
  // The first table's records that have partners; over a link from a table
  // to itself, the parents (from parent to child there it gives the children).
  smart_ptr<I_RowSet> const linkedLeft = face->FindAllLinked(second.get(), first.get(), kFromChildToParent);
  smart_ptr<I_SetIterator> const lefts = IteratorOf(linkedLeft);
  for (bool more = lefts && lefts->First(); more; more = lefts->Next()) {
    uint32_t const id = **lefts;
    smart_ptr<I_RowSet> const rights = face->FindLinked(id, first.get(), second.get(), kFromParentToChild);
    smart_ptr<I_SetIterator> const each = IteratorOf(rights);
    for (bool others = each && each->First(); others; others = each->Next()) {
      uint32_t const other = **each;
      batch.emplace_back(ordinal(left, id), ordinal(right, other));
      if (batch.size() == 100) flushBatch();
    }
  }
  flushBatch();
}

}  // namespace tqr::zsql
