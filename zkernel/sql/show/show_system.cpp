#include "zkernel/sql/show/show_system.h"

#include <array>
#include <cctype>
#include <string>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/errors/error_table.h"
#include "zkernel/base/errors/message_language.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/catalog/objects/index_style.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/user_types/type_factory.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/parser/utf16_text.h"
#include "zkernel/sql/show/show_faces.h"
#include "zkernel/sql/show/show_resolvers.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr::zsql {
namespace {

using K = ShowKind;

constexpr std::array<ShowColumn, 1> kKeywordsLayout{{{u"fld_keyword", K::kVarChar}}};

enum ErrorsColumn : size_t { kErrCode, kErrCodeHex, kErrName, kErrText };

constexpr std::array<ShowColumn, 4> kErrorsLayout{{
    {u"fld_ErrorCode", K::kULong},
    {u"fld_ErrorCodeHex", K::kString, 10, false, u"HEX(fld_ErrorCode)"},
    {u"fld_ErrorName", K::kVarChar, 100},
    {u"fld_ErrorText", K::kVarChar, 500, true},
}};

enum IdentsColumn : size_t { kIdtIdent, kIdtKindText, kIdtKind };

constexpr std::array<ShowColumn, 3> kIdentsLayout{{
    {u"fld_ident", K::kVarChar},
    {u"fld_KindString", K::kString},
    {u"fld_Kind", K::kULong},
}};

struct IdentKind {
  char16_t const* mText;
  uint32_t mNumber;
};

constexpr IdentKind kIdentTable{u"TABLE", 1};
constexpr IdentKind kIdentField{u"FIELD", 3};
constexpr IdentKind kIdentKeyValue{u"KEYVALUE", 20};
constexpr IdentKind kIdentView{u"VIEW", 15};
constexpr IdentKind kIdentLink{u"LINK", 4};
constexpr IdentKind kIdentIndex{u"INDEX", 11};
constexpr IdentKind kIdentIndexStyle{u"INDEX STYLE", 16};
constexpr IdentKind kIdentProcedure{u"STORED PROCEDURE", 9};
constexpr IdentKind kIdentTrigger{u"TRIGGER", 14};
constexpr IdentKind kIdentSequence{u"SEQUENCE", 19};
constexpr IdentKind kIdentType{u"TYPE", 6};
constexpr uint32_t kIdentConstraintNumber = 12;

// By constraint kind, from 0.
constexpr std::array<char16_t const*, 5> kConstraintIdentTexts{
    u"CONSTRAINT_PK", u"CONSTRAINT_UNIQUE", u"CONSTRAINT_CHECK", u"CONSTRAINT_FK", u"CONSTRAINT_INDEX",
};

String FromUtf8(char const* text) {
  std::u16string const wide = Utf8ToUtf16(text);
  return String(wide.data(), static_cast<int>(wide.size()));
}

class IdentRows {
 public:
  explicit IdentRows(ShowRows& rows) : mRows(rows) {}

  void Add(String const& ident, IdentKind kind) { Add(ident, String(kind.mText), kind.mNumber); }
  void Add(String const& ident, String const& kindText, uint32_t number) {
    mRows.NewRow();
    mRows.PutText(kIdtIdent, ident);
    mRows.PutText(kIdtKindText, kindText);
    mRows.PutNumber(kIdtKind, number);
    mRows.AddRow();
  }
  void AddOwned(String const& owner, String const& name, IdentKind kind) {
    String ident(owner);
    ident += String(u".");
    ident += name;
    Add(ident, kind);
  }

 private:
  ShowRows& mRows;
};

void AddTableIdents(IdentRows& idents, I_TableEx& table) {
  String const& name = table.get_Name();
  idents.Add(name, kIdentTable);
  for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
    if (smart_ptr<I_Field> field = table.get_Field(i)) idents.AddOwned(name, field->get_Name(), kIdentField);
  for (uint32_t i = 1; i <= table.get_KeyValueCount(); ++i)
    if (auto* store = dynamic_cast<I_KeyValueEx*>(table.get_KeyValue(i).get()))
      idents.AddOwned(name, store->get_Name(), kIdentKeyValue);
  auto* constraints = dynamic_cast<I_Constrainable*>(&table);
  for (uint16_t i = 1; constraints && i <= constraints->get_ConstraintCount(); ++i) {
    I_Constraint* constraint = constraints->get_ConstraintAt(i);
    if (!constraint) continue;
    auto const kind = static_cast<size_t>(constraint->get_Kind());
    String const text = kind < kConstraintIdentTexts.size() ? String(kConstraintIdentTexts[kind]) : String();
    idents.Add(constraint->get_Name(), text, kIdentConstraintNumber);
  }
}

}  // namespace

void Node_Show_Keywords::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show keywords");
}

void Node_Show_Keywords::CreateResult(SqlEnvironment&, Node_Explain*) {
  ShowRows rows = MakeRows(kKeywordsLayout);
  for (uint32_t i = 0; mTokenNames && i < mCount; ++i) {
    char const* name = mTokenNames[i];
    // A keyword literal stands in double quotes; operators and token classes do not.
    if (!name || name[0] != '"') continue;
    std::string word(name + 1);
    if (!word.empty() && word.back() == '"') word.pop_back();
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    rows.NewRow();
    rows.PutText(kErrCode, String(word.c_str()));
    rows.AddRow();
  }
}

void Node_Show_Keywords::MakeResultCursor(SqlEnvironment& environment) {
  MakeSortedResultCursor(environment, u"fld_keyword");
}

void Node_Show_ZErrors::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show zErrors");
}

void Node_Show_ZErrors::CreateResult(SqlEnvironment&, Node_Explain*) {
  ShowRows rows = MakeRows(kErrorsLayout);
  bool const russian = GetCurrentLanguageID() == kLanguageRussian;
  auto write = [&](ErrorTableRow const& row) {
    rows.NewRow();
    rows.PutNumber(kErrCode, row.code);
    rows.PutText(kErrName, FromUtf8(row.name));
    char const* text = russian && row.textRussian ? row.textRussian : row.textEnglish;
    if (text) rows.PutText(kErrText, FromUtf8(text));
    rows.AddRow();
  };
  for (ErrorTableRow const& row : gKernelErrorTable) write(row);
  for (ErrorTableRow const& row : gSqlErrorTable) write(row);
}

void Node_Show_Idents::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show idents");
}

void Node_Show_Idents::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  if (ShowsColumnsOnly(environment, kIdentsLayout, {mDatabaseName})) return;
  I_DatabaseEx& database = ResolveShowDatabase(environment, mDatabaseName);
  ShowRows rows = MakeRows(kIdentsLayout);
  IdentRows idents(rows);
  for (uint32_t i = 1; i <= database.get_TableCount(); ++i) {
    smart_ptr<I_Table> table = database.get_Table(i);
    auto* kernel = dynamic_cast<I_TableEx*>(table.get());
    auto* own = dynamic_cast<Table*>(table.get());
    // Result tables (this statement's own among them) are nobody's names.
    if (!kernel || (own && own->get_TableKind() == kTblResultTable)) continue;
    AddTableIdents(idents, *kernel);
  }
  if (database.get_TableCount() > 1) {
    idents.Add(String(u"RecID"), kIdentField);
    idents.Add(String(u"OID"), kIdentField);
  }
  for (uint32_t i = 1; i <= database.get_ViewCount(); ++i)
    if (smart_ptr<I_View> view = database.get_View(i)) idents.Add(view->get_Name(), kIdentView);
  if (ArrayOfLinks const* links = database.get_Links())
    for (uint32_t i = 1; i <= links->get_Count(); ++i) {
      I_LinkEx* link = LinkExOf(links->get_ItemAt(i).get());
      if (!link || IsSchemaLink(*link)) continue;
      idents.Add(link->get_LinkName(), kIdentLink);
      for (uint32_t j = 1; j <= link->get_KeyValueCount(); ++j)
        if (auto* store = dynamic_cast<I_KeyValueEx*>(link->get_KeyValue(j).get()))
          idents.AddOwned(link->get_LinkName(), store->get_Name(), kIdentKeyValue);
    }
  if (ArrayOfIndexes const* indexes = database.get_Indexes())
    for (uint32_t i = 1; i <= indexes->get_Count(); ++i)
      if (auto* index = dynamic_cast<Index_Imp*>(indexes->get_ItemAt(i).get());
          index && !IsSchemaIndex(*index))
        idents.Add(index->get_Name(), kIdentIndex);
  for (uint32_t i = 1; i <= database.get_TableCount(); ++i) {
    auto* table = dynamic_cast<I_TableEx*>(database.get_Table(i).get());
    smart_ptr<I_Storage> storage = table ? table->get_TableStorage() : nullptr;
    if (!storage) continue;
    for (FtsCatalog::Definition const& definition :
         FtsCatalog(storage, table->Fts_GetManifestState()).LoadEntries())
      idents.Add(FromUtf8(definition.name.c_str()), kIdentIndex);
  }
  for (uint32_t i = 1; i <= database.get_IndexStyleCount(); ++i)
    if (auto* style = dynamic_cast<IndexStyle*>(database.get_IndexStyle_ByIndex(i).get()))
      idents.Add(style->get_Name(), kIdentIndexStyle);
  for (uint32_t i = 1; i <= database.get_ProcedureCount(); ++i)
    if (smart_ptr<I_StoredProcedure> procedure = database.get_Procedure(i))
      idents.Add(procedure->get_Name(), kIdentProcedure);
  for (uint32_t i = 1; i <= database.get_TriggerCount(); ++i)
    if (smart_ptr<I_Trigger> trigger = database.get_Trigger(i))
      idents.Add(trigger->get_Name(), kIdentTrigger);
  for (uint32_t i = 1; i <= database.get_SequenceCount(); ++i)
    if (smart_ptr<Sequence> sequence = database.get_Sequence(i))
      idents.Add(sequence->get_Name(), kIdentSequence);
  for (uint32_t i = 1; i <= database.get_KeyValueCount(); ++i)
    if (auto* store = dynamic_cast<I_KeyValueEx*>(database.get_KeyValue(i).get()))
      idents.Add(store->get_Name(), kIdentKeyValue);
  for (uint32_t i = 1; i <= database.get_TypeCount(); ++i) {
    auto* type = dynamic_cast<Type_Imp*>(database.get_Type(i).get());
    if (type && type->get_Category() == vcEnumeratedType) idents.Add(type->get_TypeName(), kIdentType);
  }
}

void Node_Show_Idents::MakeResultCursor(SqlEnvironment& environment) {
  MakeSortedResultCursor(environment, u"fld_ident");
}

}  // namespace tqr::zsql
