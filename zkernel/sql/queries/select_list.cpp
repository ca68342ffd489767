#include "zkernel/sql/queries/select_list.h"

#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

// Identifiers of the result compare without regard to case, as the
// database's names do unless it says otherwise.
bool SameName(String const& a, String const& b) {
  return a.caseCompare(b) == 0;
}

void PrintLabel(I_OStream& stream, char const* label, String const& value) {
  String line(label);
  line += String(u" = ");
  line += value;
  PrintNodeText(stream, line);
}

[[noreturn]] void ThrowMixedGrouping() {
  throw xSyntaxOrAccessSQLError(ERR_MIX_AGREGATIVE_AND_NORMAL);
}

// The fields a table shows to a star: all columns for '**' (RecID and OID
// first), else the fields, method fields only when asked for.
std::vector<I_Field*> StarFields(I_Table& table, bool doubleStar, bool includeMethodFields,
                                 uint32_t& looked) {
  std::vector<I_Field*> fields;
  if (doubleStar)
    if (auto* kernel = static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kInterfaceId)))
      for (char16_t const* name : {u"RecID", u"OID"})
        if (smart_ptr<I_Field> field = kernel->get_FieldByName(String(name))) fields.push_back(field.get());
  for (uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
    ++looked;
    smart_ptr<I_Field> field = table.get_Field(i);
    if (!field) continue;
    if (!doubleStar && !includeMethodFields && field->get_IsMethod()) continue;
    fields.push_back(field.get());
  }
  return fields;
}

void AddStarColumns(Table_Indirect& result, I_Table& table, uint32_t mark, bool doubleStar,
                    bool includeMethodFields, ViewColumnNames* names, uint32_t& count) {
  for (I_Field* field : StarFields(table, doubleStar, includeMethodFields, count)) {
    String name = names && names->get_Count() > 0 ? names->NextName() : field->get_Name();
    result.AddField(field, name, static_cast<int32_t>(mark));
  }
}

uint32_t MatchInTable(I_Table& table, bool doubleStar, bool includeMethodFields, String const& name,
                      I_Collator*, uint32_t& before) {
  uint32_t looked = 0;
  std::vector<I_Field*> fields = StarFields(table, doubleStar, includeMethodFields, looked);
  for (size_t i = 0; i < fields.size(); ++i)
    if (SameName(fields[i]->get_Name(), name)) return static_cast<uint32_t>(i + 1);
  before += static_cast<uint32_t>(fields.size());
  return 0;
}

// The table a link step arrives at: the one its pointing side points to.
smart_ptr<I_Table> TableAfter(I_Link* link) {
  if (!link) return nullptr;
  if (I_LinkEx* kernel = LinkExOf(link)) return kernel->get_Table(1);
  auto* pointer = static_cast<I_FldObjectPtr*>(link->QueryInterface(kIID_FldObjectPtr));
  return pointer ? pointer->get_Target() : nullptr;
}

}  // namespace

// ---- the element base

SelectList_Elem::SelectList_Elem(SelectList_Elem const& other)
    : I_Unknown(other), SqlNode(other), mIncludeMethodFields(other.mIncludeMethodFields) {}

void SelectList_Elem::CheckGroupBy(ArrayOfENodes const&) {
  ThrowMixedGrouping();
}

// ---- expression elements

SelectList_Elem_Expr::SelectList_Elem_Expr(smart_ptr<I_ENode> expression, String alias)
    : mExpression(std::move(expression)), mHasAlias(!alias.isEmpty()), mAlias(std::move(alias)) {}

SelectList_Elem_Expr::SelectList_Elem_Expr(SelectList_Elem_Expr const& other)
    : I_Unknown(other), SelectList_Elem(other), mHasAlias(other.mHasAlias), mAlias(other.get_AliasName()) {
  GetNodeCloneRegistries().CloneNode(mExpression, other.mExpression.get());
}

smart_ptr<I_Node> SelectList_Elem_Expr::Clone() const {
  return new SelectList_Elem_Expr(*this);
}

void SelectList_Elem_Expr::Print(I_OStream& stream) {
  PrintNodeText(stream, "SelectList_Elem_Expr");
  stream.IndentRight();
  if (mExpression)
    PrintParsedNode(stream, mExpression.get());
  else
    PrintNodeText(stream, "NUL");
  if (!get_AliasName().isEmpty()) PrintLabel(stream, "Alias", get_AliasName());
  stream.IndentLeft();
}

String SelectList_Elem_Expr::DefaultName(uint32_t position) {
  String name(u"No_name");
  name.addUInt(position);
  return name;
}

void SelectList_Elem_Expr::PreprocessSql(SqlEnvironment& environment) {
  if (!mExpression) throw xMethodError(ERR_METHOD_BAD_EXPRESSION, "<empty>");
  // The descriptor stays alive with the expression until it is replaced: its
  // name is read from it then, not copied before.
  auto* descriptor = ExactCast<ENode_Field_Desc>(mExpression.get());
  if (smart_ptr<I_ENode> replacement = mExpression->Preprocess(&environment)) {
    // The descriptor names the column: it is kept, its name not copied.
    if (descriptor && mAlias.isEmpty() &&
        (replacement->get_NodeType() == kENode_FieldRef || descriptor->get_ReadsJoinedColumn())) {
      // The expression's count of the descriptor passes to the name's handle.
      mExpression.detach();
      mNamedBy.attach(descriptor);
    }
    mExpression = std::move(replacement);
  }
}

bool SelectList_Elem_Expr::get_IsAggregate() const {
  return mExpression && mExpression->get_HasAggregate();
}

bool SelectList_Elem_Expr::get_HasWindowFunction() const {
  return mExpression && mExpression->get_HasWindowFunction();
}

int32_t SelectList_Elem_Expr::get_StarKind() const {
  // The walker keeps the star of a path as the description's count.
  auto* descriptor = ExactCast<ENode_Field_Desc>(mExpression.get());
  return descriptor ? static_cast<int32_t>(descriptor->get_DescriptorCount()) : 0;
}

I_Field* SelectList_Elem_Expr::get_PlainField() const {
  if (!mExpression || mExpression->get_NodeType() != kENode_FieldRef) return nullptr;
  // NEW and OLD read the row their trigger fires for: read at each row shown,
  // the field would give another record's value.
  // Only a field reference answers kENode_FieldRef: no search of the class
  // tree, which every column of every query paid.
  if (static_cast<ENode_Field const&>(*mExpression).get_Referencing() != kTriggerReferencing_None)
    return nullptr;
  return mExpression->get_Field();
}

String const& SelectList_Elem_Expr::NameColumn(uint32_t position) {
  if (mColumnNames && mColumnNames->get_Count() > 0) put_AliasName(mColumnNames->NextName());
  if (get_AliasName().isEmpty()) put_AliasName(DefaultName(position));
  return get_AliasName();
}

void SelectList_Elem_Expr::AddColumns(Table_Indirect& table) {
  NameColumn(table.get_FieldCount() + 1u);
  I_Field* field = get_PlainField();
  if (field)
    table.AddField(field, get_AliasName(), static_cast<int32_t>(mExpression->get_JoinIndex().mPosition));
  else
    table.AddExpressionColumn(mExpression, get_AliasName());
  ++mColumnCount;
}

uint32_t SelectList_Elem_Expr::MatchColumn(String const& qualifier, String const& name, I_Collator*,
                                           uint32_t& before, bool* explicitAlias) {
  if (!get_AliasName().isEmpty() && qualifier.isEmpty() && SameName(get_AliasName(), name)) {
    if (explicitAlias && mHasAlias) *explicitAlias = true;
    return 1;
  }
  if (auto* descriptor = dynamic_cast<ENode_Field_Desc*>(mExpression.get())) {
    if (SameName(descriptor->get_Name(), name) &&
        (qualifier.isEmpty() || SameName(descriptor->get_DescQualifier(), qualifier)))
      return 1;
  } else if (mExpression && mExpression->get_NodeType() == kENode_FieldRef) {
    I_Field* field = mExpression->get_Field();
    smart_ptr<I_Table> table = mExpression->get_Table();
    if (field && SameName(field->get_Name(), name) &&
        (qualifier.isEmpty() || (table && SameName(table->get_Name(), qualifier))))
      return 1;
  }
  before += 1;
  return 0;
}

void SelectList_Elem_Expr::CheckGroupBy(ArrayOfENodes const& groupBy) {
  smart_ptr<ArrayOfENodeFields> fields(new ArrayOfENodeFields());
  for (uint32_t i = 1; i <= groupBy.get_Count(); ++i) {
    I_ENode* item = groupBy.get_ItemAt(i).get();
    if (item && item->get_NodeType() == kENode_FieldRef && item->get_Field())
      fields->AddItem(smart_ptr<I_Field>(item->get_Field()));
  }
  if (fields->get_Count() == 0) return;
  if (get_IsAggregate()) return;
  if (!mExpression || !mExpression->IsCoveredByFields(fields)) ThrowMixedGrouping();
}

// ---- * and **

smart_ptr<I_Node> SelectList_Elem_Star::Clone() const {
  return new SelectList_Elem_Star(*this);
}

void SelectList_Elem_Star::Print(I_OStream& stream) {
  PrintNodeText(stream, "SelectList_Elem_Star");
}

void SelectList_Elem_Star::PreprocessSql(SqlEnvironment& environment) {
  mTables = new ArrayOfSmartPtrs<smart_ptr<I_Table>>();
  ArrayOfTableOrAlias const& tables = environment.get_Tables();
  for (uint32_t i = 1; i <= tables.get_Count(); ++i)
    if (TableOrAlias* entry = tables.get_ItemAt(i).get()) mTables->AddItem(entry->get_Table());
}

void SelectList_Elem_Star::AddColumns(Table_Indirect& table) {
  if (!mTables) return;
  for (uint32_t i = 1; i <= mTables->get_Count(); ++i)
    if (I_Table* source = mTables->get_ItemAt(i).get())
      AddStarColumns(table, *source, i, get_Double(), mIncludeMethodFields, mColumnNames.get(), mColumnCount);
}

uint32_t SelectList_Elem_Star::MatchColumn(String const& qualifier, String const& name, I_Collator* collation,
                                           uint32_t& before, bool*) {
  if (!mTables) return 0;
  uint32_t within = 0;
  for (uint32_t i = 1; i <= mTables->get_Count(); ++i) {
    I_Table* source = mTables->get_ItemAt(i).get();
    if (!source) continue;
    if (!qualifier.isEmpty() && !SameName(source->get_Name(), qualifier)) {
      uint32_t ignored = 0;
      within +=
          static_cast<uint32_t>(StarFields(*source, get_Double(), mIncludeMethodFields, ignored).size());
      continue;
    }
    if (uint32_t found = MatchInTable(*source, get_Double(), mIncludeMethodFields, name, collation, within))
      return within + found;
  }
  before += within;
  return 0;
}

smart_ptr<I_Node> SelectList_Elem_DoubleStar::Clone() const {
  return new SelectList_Elem_DoubleStar(*this);
}

void SelectList_Elem_DoubleStar::Print(I_OStream& stream) {
  PrintNodeText(stream, "SelectList_Elem_DoubleStar");
}

// ---- t.* and t.**

smart_ptr<I_Node> SelectList_Elem_TableStar::Clone() const {
  return new SelectList_Elem_TableStar(*this);
}

void SelectList_Elem_TableStar::Print(I_OStream& stream) {
  PrintNodeText(stream, "SelectList_Elem_TableStar");
  stream.IndentRight();
  PrintNodeText(stream, mTableName);
  stream.IndentLeft();
}

void SelectList_Elem_TableStar::PreprocessSql(SqlEnvironment& environment) {
  ArrayOfTableOrAlias const& tables = environment.get_Tables();
  for (uint32_t i = 1; i <= tables.get_Count(); ++i) {
    TableOrAlias* entry = tables.get_ItemAt(i).get();
    if (entry && SameName(entry->get_Name(), mTableName)) {
      mTable = entry->get_Table();
      mTableMark = i;
      return;
    }
  }
  throw xTableError(ERR_TABLE_NOT_FOUND, mTableName.c_str());
}

void SelectList_Elem_TableStar::AddColumns(Table_Indirect& table) {
  if (mTable)
    AddStarColumns(table, *mTable, mTableMark, get_Double(), mIncludeMethodFields, mColumnNames.get(),
                   mColumnCount);
}

uint32_t SelectList_Elem_TableStar::MatchColumn(String const& qualifier, String const& name,
                                                I_Collator* collation, uint32_t& before, bool*) {
  if (!mTable) return 0;
  if (!qualifier.isEmpty() && !SameName(mTable->get_Name(), qualifier) && !SameName(mTableName, qualifier)) {
    uint32_t ignored = 0;
    before += static_cast<uint32_t>(StarFields(*mTable, get_Double(), mIncludeMethodFields, ignored).size());
    return 0;
  }
  return MatchInTable(*mTable, get_Double(), mIncludeMethodFields, name, collation, before);
}

smart_ptr<I_Node> SelectList_Elem_TableDoubleStar::Clone() const {
  return new SelectList_Elem_TableDoubleStar(*this);
}

void SelectList_Elem_TableDoubleStar::Print(I_OStream& stream) {
  PrintNodeText(stream, "SelectList_Elem_TableDoubleStar");
  stream.IndentRight();
  PrintNodeText(stream, mTableName);
  stream.IndentLeft();
}

// ---- the list

Node_SelectList::Node_SelectList(smart_ptr<SelectElements> elements) : mElements(std::move(elements)) {
  if (!mElements) mElements = new SelectElements();
  for (uint32_t i = 1; i <= mElements->get_Count(); ++i) {
    SelectList_Elem* element = mElements->get_ItemAt(i).get();
    if (!element) continue;
    if (element->get_IsAggregate()) {
      mHasAggregate = true;
      if (element->get_HasWindowFunction()) mHasWindow = true;
    } else if (element->get_HasWindowFunction()) {
      mHasWindow = true;
    } else {
      mHasPlain = true;
    }
  }
}

Node_SelectList::Node_SelectList(Node_SelectList const& other)
    : I_Unknown(other),
      SqlNode(other),
      mHasPlain(other.mHasPlain),
      mHasAggregate(other.mHasAggregate),
      mHasWindow(other.mHasWindow),
      mIncludeMethodFields(other.mIncludeMethodFields) {
  mElements = new SelectElements(other.get_Count());
  for (uint32_t i = 1; i <= other.get_Count(); ++i) {
    smart_ptr<SelectList_Elem> element;
    GetNodeCloneRegistries().CloneParsedNode(element, other.get_Element(i));
    mElements->AddItem(std::move(element));
  }
}

smart_ptr<I_Node> Node_SelectList::Clone() const {
  return new Node_SelectList(*this);
}

void Node_SelectList::Print(I_OStream& stream) {
  PrintNodeText(stream, "SelectList");
  stream.IndentRight();
  for (uint32_t i = 1; i <= get_Count(); ++i) {
    if (SelectList_Elem* element = get_Element(i))
      element->Print(stream);
    else
      PrintNodeText(stream, "ERROR: Oops, NULL item in the ArrayOfSmartPtrs.");
  }
  stream.IndentLeft();
}

void Node_SelectList::PreprocessSql(SqlEnvironment& environment) {
  for (uint32_t i = 1; i <= get_Count(); ++i) {
    SelectList_Elem* element = get_Element(i);
    if (!element) continue;
    element->mIncludeMethodFields = mIncludeMethodFields;
    environment.mSelectElementNumber = static_cast<int32_t>(i);
    if (element->get_StarKind() != 0) {
      const uint32_t inserted = ExpandStar(i, environment);
      i = i + inserted - 1;
      continue;
    }
    element->PreprocessSql(environment);
  }
}

uint32_t Node_SelectList::ExpandStar(uint32_t position, SqlEnvironment& environment) {
  auto* element = dynamic_cast<SelectList_Elem_Expr*>(get_Element(position));
  auto* path = element ? dynamic_cast<ENode_Field_Desc*>(element->mExpression.get()) : nullptr;
  if (!path) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "A path ending in * or ** in a select list");
  const bool doubleStar = element->get_StarKind() == 2;
  smart_ptr<ArrayOfPointedOperations> steps = path->get_PathOperations(&environment);
  smart_ptr<I_Table> target =
      steps->get_Count() > 0 ? TableAfter(steps->get_ItemAt(steps->get_Count()).get()) : nullptr;
  if (!target) throw xFieldError(ERR_FIELD_NOT_FOUND, path->get_Name().c_str());
  // Each field the path reaches becomes a column of its own, read through
  // the same links.
  std::vector<smart_ptr<SelectList_Elem>> columns;
  uint32_t looked = 0;
  for (I_Field* field : StarFields(*target, doubleStar, mIncludeMethodFields, looked)) {
    auto* kernel = dynamic_cast<I_FieldEx*>(field);
    if (!kernel) continue;
    smart_ptr<I_ENode> node = path->MakePointedFieldNode(kernel, steps);
    smart_ptr<SelectList_Elem> column(new SelectList_Elem_Expr(std::move(node), String()));
    column->mIncludeMethodFields = mIncludeMethodFields;
    column->mColumnNames = mColumnNames;
    columns.push_back(std::move(column));
  }
  smart_ptr<SelectElements> expanded(new SelectElements(get_Count() + static_cast<uint32_t>(columns.size())));
  for (uint32_t i = 1; i <= get_Count(); ++i) {
    if (i != position) {
      expanded->AddItem(mElements->get_ItemAt(i));
      continue;
    }
    for (smart_ptr<SelectList_Elem>& column : columns) expanded->AddItem(std::move(column));
  }
  const uint32_t inserted = static_cast<uint32_t>(columns.size());
  mElements = std::move(expanded);
  return inserted;
}

void Node_SelectList::AttachColumnNames(smart_ptr<ViewColumnNames> names) {
  mColumnNames = std::move(names);
  if (mColumnNames) mColumnNames->Restart();
  for (uint32_t i = 1; i <= get_Count(); ++i)
    if (SelectList_Elem* element = get_Element(i)) element->mColumnNames = mColumnNames;
}

void Node_SelectList::AddColumnsToTable(Table_Indirect& table) {
  for (uint32_t i = 1; i <= get_Count(); ++i)
    if (SelectList_Elem* element = get_Element(i)) element->AddColumns(table);
}

bool Node_SelectList::NamePlainColumns(std::pmr::vector<ShownColumn>& columns) {
  columns.clear();
  for (uint32_t i = 1; i <= get_Count(); ++i) {
    auto* element = ExactCast<SelectList_Elem_Expr>(get_Element(i));
    if (!element || !element->get_PlainField()) return false;
  }
  columns.reserve(get_Count());
  for (uint32_t i = 1; i <= get_Count(); ++i) {
    auto* element = static_cast<SelectList_Elem_Expr*>(get_Element(i));
    String const& name = element->NameColumn(i);
    columns.push_back({element->get_PlainField(), name});
    ++element->mColumnCount;
  }
  return true;
}

uint32_t Node_SelectList::FindColumn(String const& qualifier, String const& name,
                                     I_Collator* collation) const {
  uint32_t before = 0;
  for (uint32_t i = 1; i <= get_Count(); ++i) {
    SelectList_Elem* element = get_Element(i);
    if (!element) continue;
    if (uint32_t found = element->MatchColumn(qualifier, name, collation, before, nullptr))
      return found + before;
  }
  return 0;
}

uint32_t Node_SelectList::FindExpressionColumn(String const& qualifier, String const& name,
                                               I_Collator* collation) const {
  uint32_t before = 0;
  for (uint32_t i = 1; i <= get_Count(); ++i) {
    SelectList_Elem* element = get_Element(i);
    if (!element) continue;
    if (dynamic_cast<SelectList_Elem_Star*>(element)) {
      // No column has an empty name: the star only counts its columns.
      element->MatchColumn(String(), String(), collation, before, nullptr);
      continue;
    }
    if (uint32_t found = element->MatchColumn(qualifier, name, collation, before, nullptr))
      return found + before;
  }
  return 0;
}

uint32_t Node_SelectList::CountShownColumns() const {
  uint32_t count = 0;
  uint32_t looked = 0;
  for (uint32_t i = 1; i <= get_Count(); ++i) {
    SelectList_Elem* element = get_Element(i);
    if (auto* star = dynamic_cast<SelectList_Elem_Star*>(element)) {
      for (uint32_t t = 1; star->mTables && t <= star->mTables->get_Count(); ++t)
        if (I_Table* source = star->mTables->get_ItemAt(t).get())
          count +=
              static_cast<uint32_t>(StarFields(*source, star->get_Kind() == SelectList_Elem::kKindDoubleStar,
                                               star->mIncludeMethodFields, looked)
                                        .size());
    } else if (auto* one = dynamic_cast<SelectList_Elem_TableStar*>(element)) {
      if (one->mTable)
        count += static_cast<uint32_t>(StarFields(*one->mTable,
                                                  one->get_Kind() == SelectList_Elem::kKindDoubleStar,
                                                  one->mIncludeMethodFields, looked)
                                           .size());
    } else if (element) {
      ++count;
    }
  }
  return count;
}

}  // namespace tqr::zsql
