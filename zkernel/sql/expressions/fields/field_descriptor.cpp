#include "zkernel/sql/expressions/fields/field_descriptor.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/links/link_faces.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/catalog/value_links/i_link_on_values.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/fields/enode_pointed_field.h"
#include "zkernel/sql/expressions/variables/enode_parameter_def.h"
#include "zkernel/sql/expressions/variables/variable_lookup.h"
#include "zkernel/sql/joins/join_pair.h"
#include "zkernel/sql/walker/sql_node_builders.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/type_names.h"

namespace tqr {

namespace {

std::mutex gHooksMutex;
FieldDescriptorHooks gHooks;

FieldDescriptorHooks CurrentHooks() {
  std::lock_guard<std::mutex> lock(gHooksMutex);
  return gHooks;
}

// Every name of a statement is looked up in each of its tables, most of them
// stored tables: their kernel face is the object itself.
I_TableEx* TableExOf(I_Table* table) {
  if (Table* stored = ExactCast<Table>(table)) return stored;
  return table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
}

// What `find` answers without the warning a miss would log. Warnings are
// nearly always off: then the mode is left as it is, not set and restored.
template <class Find>
auto Quietly(Find const& find) {
  if (gWarningsMode.Get() == 0) return find();
  StWarningsModeSaver quiet(0);
  return find();
}

// The field of that name in the table, without the warning a miss would log.
I_FieldEx* FindFieldIn(I_Table* table, String const& name) {
  I_TableEx* tableEx = TableExOf(table);
  if (!tableEx) return nullptr;
  I_Field* field = Quietly([&] { return tableEx->FindField(name); });
  return field ? static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)) : nullptr;
}

smart_ptr<I_Link> FindLinkIn(I_Table* table, String const& name) {
  I_TableEx* tableEx = TableExOf(table);
  if (!tableEx) return nullptr;
  return Quietly([&] { return tableEx->get_Link(name); });
}

// The table a step over the link leads to: the target of a pointer field.
smart_ptr<I_Table> TableAfter(I_Link* link) {
  if (!link) return nullptr;
  if (I_LinkEx* linkEx = LinkExOf(link)) return linkEx->get_Table(1);
  auto* pointer = static_cast<I_FldObjectPtr*>(link->QueryInterface(kIID_FldObjectPtr));
  return pointer ? pointer->get_Target() : nullptr;
}

// A path walks each link from its pointing side (side 2) to the records it
// points at: a step from the other side would read records of one table by
// the ids of another, so it finds no link.
void CheckStepLeavesFrom(I_Link* link, I_Table* from) {
  if (!link || !from) return;
  smart_ptr<I_Table> pointing = LinkTableOf(*link, 2);
  if (pointing && pointing.get() != from) throw xLinkError(ERR_LINK_NOT_FOUND, "->");
}

// A pointer field is its own link: naming it is no ambiguity.
bool IsLinkOfField(I_FieldEx& field, I_Link* link) {
  return link && field.QueryInterface(kIID_Link) == static_cast<void*>(link);
}

String TableNameOf(I_FieldEx const& field) {
  I_Table* table = field.get_TablePtr();
  return table ? table->get_Name() : String();
}

// The node at the end of a path: the pointed field node unless a hook
// replaces it.
smart_ptr<I_ENode> MakePathNode(smart_ptr<ENode_Field> field, smart_ptr<ArrayOfPointedOperations> operations,
                                uint32_t joinPosition) {
  FieldDescriptorHooks const hooks = CurrentHooks();
  if (hooks.makePointedFieldNode)
    return hooks.makePointedFieldNode(std::move(field), std::move(operations), joinPosition);
  return MakePointedFieldNode(std::move(field), std::move(operations), joinPosition);
}

}  // namespace

FieldDescriptorHooks SetFieldDescriptorHooks(FieldDescriptorHooks const& hooks) {
  std::lock_guard<std::mutex> lock(gHooksMutex);
  FieldDescriptorHooks previous = gHooks;
  gHooks = hooks;
  return previous;
}

// ---- ENode_Field_Desc

ENode_Field_Desc::ENode_Field_Desc(String name, ETriggerReferencing mode)
    : ENode_Field(nullptr, nullptr, mode), mName(std::move(name)) {}

ENode_Field_Desc::ENode_Field_Desc(String qualifier, String name)
    : ENode_Field(nullptr, nullptr, qualifier, kTriggerReferencing_None),
      mDescQualifier(std::move(qualifier)),
      mName(std::move(name)) {}

ENode_Field_Desc::ENode_Field_Desc(ENode_Field_Desc const& other)
    : I_Unknown(other),
      ENode_Field(other),
      mDescQualifier(other.mDescQualifier),
      mName(other.mName),
      mColumnNumber(other.mColumnNumber),
      mOldOnDelete(other.mOldOnDelete),
      mFiringTrigger(other.mFiringTrigger),
      mDescriptorCount(other.mDescriptorCount),
      mElementPrepared(other.mElementPrepared) {
  if (other.mPath) {
    mPath = smart_ptr<ArrayOfPathNames>(new ArrayOfPathNames(other.mPath->get_Count()));
    for (uint32_t i = 1; i <= other.mPath->get_Count(); ++i) mPath->Append(other.mPath->get_ItemAt(i));
  }
  GetNodeCloneRegistries().CloneNode(mElement, other.mElement.get());
}

smart_ptr<I_Node> ENode_Field_Desc::Clone() const {
  return smart_ptr<I_Node>(new ENode_Field_Desc(*this));
}

void ENode_Field_Desc::Print(I_OStream& stream) {
  if (mName.isEmpty()) {
    stream.WriteIndent();
    stream.put(static_cast<int64_t>(mColumnNumber));
    stream.put('\n');
  } else {
    String line;
    if (!mDescQualifier.isEmpty()) {
      line += mDescQualifier;
      line += u".";
    }
    line += mName;
    if (mPath) {
      for (uint32_t i = 1; i <= mPath->get_Count(); ++i) {
        line += u"->";
        line += mPath->get_ItemAt(i);
      }
    }
    if (mRollupIndex != 0) {
      line += u" mRollupIndex = ";
      line += DecimalText(mRollupIndex);
    }
    PrintNodeText(stream, line);
  }
  if (mReferencing == kTriggerReferencing_New) PrintNodeText(stream, "TriggerReferencing - NEW");
  if (mReferencing == kTriggerReferencing_Old) PrintNodeText(stream, "TriggerReferencing - OLD");
}

smart_ptr<I_ENode> ENode_Field_Desc::Preprocess_alg(Environment* environment) {
  if (!environment) return nullptr;
  // A path ending in a star (c->* or c->x->**) names every field of the
  // table it reaches: a select list spreads it over its columns through
  // get_PathOperations. As one value it would read the first name alone.
  if (mDescriptorCount != 0)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "A path ending in * or ** used as one value");
  Resolved resolved = Resolve(*environment);
  if (resolved.node) return resolved.node;
  if (resolved.field) {
    if (get_HasPath())
      return MakePathFieldNode(BuildPathOperations(resolved.field, nullptr), resolved.joinPosition);
    smart_ptr<ENode_Field> node = MakeFieldNode(this, resolved.field, mReferencing);
    node->put_JoinPosition(resolved.joinPosition);
    // A new node has no qualifier: most names are written without one.
    if (!mDescQualifier.isEmpty()) node->put_Qualifier(mDescQualifier);
    node->put_RollupIndex(mRollupIndex);
    // The node's one count passes to the expression's handle, uncounted again.
    smart_ptr<I_ENode> made;
    made.attach(node.detach());
    return made;
  }
  if (get_HasPath()) {
    CheckStepLeavesFrom(resolved.link.get(), resolved.linkTable);
    return MakePathFieldNode(BuildPathOperations(nullptr, resolved.link), resolved.joinPosition);
  }
  FieldDescriptorHooks const hooks = CurrentHooks();
  if (!hooks.makeLinkNode) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Reading a link as a value");
  return hooks.makeLinkNode(resolved.link);
}

ENode_Field_Desc::Resolved ENode_Field_Desc::Resolve(Environment& environment) {
  Resolved resolved;
  // A pointer field is its own link; any other field and link of the name
  // leave it ambiguous.
  auto refuseFieldAndLink = [&] {
    if (resolved.field && resolved.link && IsLinkOfField(*resolved.field, resolved.link.get()))
      resolved.link = nullptr;
    if (resolved.field && resolved.link)
      throw xMethodError(ERR_METHOD_AMBIGUOUS_IDENTIFIER, mName.c_str(),
                         TableNameOf(*resolved.field).c_str());
  };
  ArrayOfTableOrAlias const& tables = environment.get_Tables();
  if (mDescQualifier.isEmpty() && mReferencing == kTriggerReferencing_None && tables.get_Count() == 1) {
    // One table, the common case: no join merges a column of the name, and
    // the table's own field and link are all a second table could contest.
    TableOrAlias const* entry = tables.get_ItemAt(1).get();
    I_TableEx* table = entry ? TableExOf(entry->get_Table().get()) : nullptr;
    if (table) {
      Quietly([&] {
        if (I_Field* field = table->FindField(mName))
          resolved.field = static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
        resolved.link = table->get_Link(mName);
        return 0;
      });
    }
    refuseFieldAndLink();
    if (resolved.link) resolved.linkTable = entry->get_Table().get();
    if (resolved.field || resolved.link) {
      resolved.joinPosition = 1;
      return resolved;
    }
  } else if (mDescQualifier.isEmpty()) {
    std::vector<JoinedField> joined;
    resolved.field = LookUpField(environment, resolved.joinPosition, joined);
    // A column of a full join (or a chain of outer joins) made one by
    // USING: the first of its tables' values that is not NULL.
    if (!joined.empty()) {
      smart_ptr<ArrayOfENodes> values(new ArrayOfENodes());
      for (JoinedField const& item : joined) {
        // Bound already: no descriptor resolves the name again.
        smart_ptr<ENode_Field> node = MakeFieldNode(nullptr, item.mField, mReferencing);
        node->put_JoinPosition(item.mPosition);
        values->AddItem(smart_ptr<I_ENode>(node.get()));
      }
      smart_ptr<I_ENode> coalesce = zsql::MakeCoalesceNode(*values);
      if (smart_ptr<I_ENode> prepared = coalesce->Preprocess(&environment)) coalesce = std::move(prepared);
      resolved.node = std::move(coalesce);
      mReadsJoinedColumn = true;
      return resolved;
    }
    // Both tables of a link list it: the one the link points from is the
    // one a path over it leaves.
    bool fromPointingSide = false;
    uint32_t linkPosition = 0;
    for (uint32_t i = 1; i <= tables.get_Count() && !fromPointingSide; ++i) {
      TableOrAlias const* entry = tables.get_ItemAt(i).get();
      I_Table* table = entry ? entry->get_Table().get() : nullptr;
      smart_ptr<I_Link> link = FindLinkIn(table, mName);
      if (!link) continue;
      bool const pointing = LinkTableOf(*link, 2).get() == table;
      if (resolved.link && !pointing) continue;
      resolved.link = link;
      resolved.linkTable = table;
      linkPosition = i;
      fromPointingSide = pointing;
    }
    refuseFieldAndLink();
    // A path over the link starts at the records of the table it was found
    // in: in a join, the row's record of that table.
    if (!resolved.field && resolved.link) resolved.joinPosition = linkPosition;
  } else {
    // Only the tables the statement names: a qualifier never reaches another
    // table of the database.
    uint32_t position = 0;
    smart_ptr<I_Table> table = FindTableOrAlias(environment.get_Tables(), mDescQualifier, position);
    if (table) {
      resolved.field = FindFieldIn(table.get(), mName);
      resolved.joinPosition = position;
    }
  }
  if (resolved.field || resolved.link) return resolved;
  if (mDescQualifier.isEmpty()) {
    FieldDescriptorHooks const hooks = CurrentHooks();
    resolved.node =
        hooks.findVariable ? hooks.findVariable(environment, mName) : FindVariable(environment, mName);
    if (!resolved.node) {
      // A descriptor without a name is a number in ORDER BY or GROUP BY:
      // only the query's own sort and grouping read it as a result column's
      // position (a window's or an aggregate's ORDER BY names fields, and
      // 0 no column), so here it names no field.
      if (mName.isEmpty()) throw xFieldError(ERR_FIELD_NOT_FOUND, std::to_string(mColumnNumber));
      throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, mName.c_str());
    }
  } else {
    resolved.node = ResolveParameter(environment);
  }
  return resolved;
}

smart_ptr<I_ENode> ENode_Field_Desc::ResolveParameter(Environment& environment) {
  String text(mDescQualifier);
  text += u".";
  text += mName;
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  bool const exact = database && database->get_IdentsCaseSensitive();
  Environment::ParameterDefs const* definitions = environment.get_ParameterDefs();
  for (uint32_t i = 1; definitions && i <= definitions->get_Count(); ++i) {
    ENode_ParameterDef* definition = definitions->get_ItemAt(i).get();
    if (!definition || StringCompare(definition->get_Name(), text, exact) != 0) continue;
    FieldDescriptorHooks const hooks = CurrentHooks();
    environment.put_ParameterUsed(true);
    if (hooks.makeParameterNode) return hooks.makeParameterNode(environment, *definition);
    // A parameter with no value yet reads through its definition (NULL).
    smart_ptr<I_ENode> node = FindDeclaredVariable(definitions, exact, text);
    return node ? node : smart_ptr<I_ENode>(definition);
  }
  throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, text.c_str());
}

I_FieldEx* ENode_Field_Desc::LookUpField(Environment& environment, uint32_t& joinPosition,
                                         std::vector<JoinedField>& joined) {
  joinPosition = 0;
  joined.clear();
  if (mReferencing != kTriggerReferencing_None) return LookUpTriggerField(environment);
  // Most names are found in one table: the list is made only for a second.
  JoinedField first;
  std::vector<JoinedField> found;
  ArrayOfTableOrAlias const& tables = environment.get_Tables();
  for (uint32_t i = 1; i <= tables.get_Count(); ++i) {
    TableOrAlias const* entry = tables.get_ItemAt(i).get();
    I_FieldEx* field = entry ? FindFieldIn(entry->get_Table().get(), mName) : nullptr;
    if (!field) continue;
    if (!first.mField) {
      first = {field, i};
      continue;
    }
    if (found.empty()) found.push_back(first);
    found.push_back({field, i});
  }
  if (!first.mField) return nullptr;
  if (found.empty()) {
    joinPosition = first.mPosition;
    return first.mField;
  }
  uint32_t const chosen = ChooseJoinedColumn(environment, found);
  if (chosen == 0) {
    joined = std::move(found);
    return nullptr;
  }
  for (JoinedField const& item : found)
    if (item.mPosition == chosen) found = {item};
  joinPosition = found.front().mPosition;
  return found.front().mField;
}

uint32_t ENode_Field_Desc::ChooseJoinedColumn(Environment& environment,
                                              std::vector<JoinedField> const& found) {
  // The joins that made one column of the name between two of the tables
  // it was found in.
  auto holds = [&](uint32_t position) {
    return std::any_of(found.begin(), found.end(),
                       [&](JoinedField const& item) { return item.mPosition == position; });
  };
  std::vector<Environment::JoinedColumn> merges;
  for (Environment::JoinedColumn const& column : environment.get_JoinedColumns())
    if (column.mName.caseCompare(mName) == 0 && holds(column.mLeft) && holds(column.mRight))
      merges.push_back(column);
  // Every table that has the name must take part, joined into one column.
  std::vector<uint32_t> group{found.front().mPosition};
  for (bool grown = true; grown;) {
    grown = false;
    for (Environment::JoinedColumn const& merge : merges) {
      bool const left = std::find(group.begin(), group.end(), merge.mLeft) != group.end();
      bool const right = std::find(group.begin(), group.end(), merge.mRight) != group.end();
      if (left == right) continue;
      group.push_back(left ? merge.mRight : merge.mLeft);
      grown = true;
    }
  }
  if (group.size() != found.size()) throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, mName.c_str());
  // Inner and left joins keep the value of the side no join NULL-extends:
  // the table that is no join's right side. A single right join keeps its
  // right side's. Any other mix reads the first value that is not NULL (0).
  bool const innerOrLeft = std::all_of(merges.begin(), merges.end(), [](Environment::JoinedColumn const& m) {
    return m.mType == kJoin_Inner || m.mType == kJoin_LeftOuter;
  });
  if (innerOrLeft)
    for (JoinedField const& item : found)
      if (std::none_of(merges.begin(), merges.end(),
                       [&](Environment::JoinedColumn const& m) { return m.mRight == item.mPosition; }))
        return item.mPosition;
  if (merges.size() == 1 && merges.front().mType == kJoin_RightOuter) return merges.front().mRight;
  return 0;
}

I_FieldEx* ENode_Field_Desc::LookUpTriggerField(Environment& environment) {
  I_Trigger* trigger = environment.get_RunningTrigger();
  if (!trigger) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "NEW or OLD referencing outside trigger body");
  String const& name = trigger->get_Name();
  bool const old = mReferencing == kTriggerReferencing_Old;
  if (!trigger->get_IsForEachRow())
    throw xTriggerError(ERR_TRIGGER_ALIAS_ERROR, name.c_str(), u"NEW or OLD", u"for each statement");
  uint16_t const events = trigger->get_TriggeredEvents();
  if ((events & kTriggerEvent_Insert) && old)
    throw xTriggerError(ERR_TRIGGER_ALIAS_ERROR, name.c_str(), u"OLD", u"on insert");
  if (events & kTriggerEvent_Delete) {
    if (!old) throw xTriggerError(ERR_TRIGGER_ALIAS_ERROR, name.c_str(), u"NEW", u"on delete");
    mOldOnDelete = true;
  }
  I_FieldEx* field = nullptr;
  switch (trigger->get_FiringObjectType()) {
    case kTriggeringObject_Table:
      if (smart_ptr<I_Table> table = trigger->get_FiringTable()) field = FindFieldIn(table.get(), mName);
      break;
    case kTriggeringObject_Link: {
      // A link trigger reads the pair being linked: a field of either table
      // is read from that table's record, the first table's when both have
      // the name.
      smart_ptr<I_Database> database = trigger->get_Database();
      smart_ptr<I_Link> link = database ? database->get_Link(trigger->get_FiringLinkName()) : nullptr;
      I_LinkEx* sides = link ? LinkExOf(link.get()) : nullptr;
      for (uint32_t side = 1; sides && side <= 2 && !field; ++side)
        if (smart_ptr<I_Table> table = sides->get_Table(side)) field = FindFieldIn(table.get(), mName);
      break;
    }
    default:
      break;
  }
  // The trigger keeps the NEW or OLD values of the fields its body reads.
  if (field) trigger->AddFieldReference(field->get_ID(), mReferencing);
  mFiringTrigger = trigger;
  return field;
}

smart_ptr<ArrayOfPointedOperations> ENode_Field_Desc::BuildPathOperations(I_FieldEx* field,
                                                                          smart_ptr<I_Link> link) {
  smart_ptr<ArrayOfPointedOperations> operations(new ArrayOfPointedOperations());
  smart_ptr<I_Link> step = field ? LinkForField(*field) : std::move(link);
  CheckStepLeavesFrom(step.get(), field ? field->get_TablePtr() : nullptr);
  operations->AddItem(step);
  smart_ptr<I_Table> current = TableAfter(step.get());
  uint32_t const count = mPath ? mPath->get_Count() : 0;
  uint32_t const steps = mDescriptorCount == 0 && count > 0 ? count - 1 : count;
  for (uint32_t i = 1; i <= steps; ++i) {
    String const& name = mPath->get_ItemAt(i);
    if (!current) throw xFieldError(ERR_FIELD_NOT_FOUND, name.c_str());
    I_FieldEx* stepField = FindFieldIn(current.get(), name);
    smart_ptr<I_Link> stepLink = FindLinkIn(current.get(), name);
    if (stepField && IsLinkOfField(*stepField, stepLink.get())) stepLink = nullptr;
    if (stepField && stepLink)
      throw xMethodError(ERR_METHOD_AMBIGUOUS_IDENTIFIER, name.c_str(), current->get_Name().c_str());
    if (!stepField && !stepLink) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, name.c_str());
    step = stepField ? LinkForField(*stepField) : stepLink;
    CheckStepLeavesFrom(step.get(), current.get());
    operations->AddItem(step);
    current = TableAfter(step.get());
  }
  return operations;
}

smart_ptr<I_ENode> ENode_Field_Desc::MakePathFieldNode(smart_ptr<ArrayOfPointedOperations> operations,
                                                       uint32_t joinPosition) {
  String const& name = mPath->get_ItemAt(mPath->get_Count());
  uint32_t const count = operations->get_Count();
  smart_ptr<I_Table> table = count ? TableAfter(operations->get_ItemAt(count).get()) : nullptr;
  I_FieldEx* field = table ? FindFieldIn(table.get(), name) : nullptr;
  if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND, name.c_str());
  return MakePathNode(MakeFieldNode(this, field, mReferencing), std::move(operations), joinPosition);
}

smart_ptr<ArrayOfPointedOperations> ENode_Field_Desc::get_PathOperations(Environment* environment) {
  mJoinPosition = 0;
  Resolved resolved = Resolve(*environment);
  mJoinPosition = resolved.joinPosition;
  if (!resolved.field && !resolved.link) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, mName.c_str());
  if (!resolved.field) CheckStepLeavesFrom(resolved.link.get(), resolved.linkTable);
  return BuildPathOperations(resolved.field, resolved.link);
}

smart_ptr<I_ENode> ENode_Field_Desc::MakePointedFieldNode(I_FieldEx* field,
                                                          smart_ptr<ArrayOfPointedOperations> operations) {
  return MakePathNode(MakeFieldNode(this, field, mReferencing), std::move(operations), mJoinPosition);
}

smart_ptr<ENode_Field> ENode_Field_Desc::ResolveInTable(Environment* environment, smart_ptr<I_Table> table) {
  I_FieldEx* field = FindFieldIn(table.get(), mName);
  if (!field) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, mName.c_str());
  smart_ptr<ENode_Field> node = MakeFieldNode(this, field, mReferencing);
  node->put_Qualifier(mDescQualifier);
  if (mElement && !mElementPrepared) {
    if (!field->QueryInterface(kIID_FldArray))
      throw xFieldError(ERR_FIELD_WRONG_TYPE, field->get_Name().c_str(),
                        TypeCode2String(field->get_Type(), "en_US").c_str());
    if (smart_ptr<I_ENode> prepared = mElement->Preprocess_alg(environment)) mElement = std::move(prepared);
    mElementPrepared = true;
  }
  return node;
}

// ---- links and column lists

smart_ptr<I_Link> LinkForField(I_FieldEx& field) {
  if (field.get_Type() == kTypeObjectPtr)
    if (auto* link = static_cast<I_Link*>(field.QueryInterface(kIID_Link))) return smart_ptr<I_Link>(link);
  I_TableEx* table = TableExOf(field.get_TablePtr());
  for (uint32_t i = 1; table && i <= table->get_LinkCount(); ++i) {
    smart_ptr<I_Link> link = table->get_Link(i);
    auto* values = link ? static_cast<I_LinkOnValues*>(link->QueryInterface(kIID_LinkOnValues)) : nullptr;
    if (!values) continue;
    // The pointer field leads from its records to the key records, the way
    // a path walks; the key field is accepted as before.
    smart_ptr<I_Field> pointer = values->get_PtrField(1);
    smart_ptr<I_Field> key = values->get_KeyField(1);
    I_Field const* named = static_cast<I_Field*>(&field);
    if (pointer.get() == named || key.get() == named) return link;
  }
  throw xLinkError(ERR_LINK_NOT_FOUND, "->");
}

smart_ptr<ENode_Field> AsFieldNode(I_ENode* node) {
  return smart_ptr<ENode_Field>(dynamic_cast<ENode_Field*>(node));
}

void PutFieldNodeAt(smart_ptr<ENode_Field> node, ArrayOfFieldNodes& nodes, ArrayOfColumnFields& fields,
                    uint32_t position) {
  I_Field* field = node->get_BoundField();
  for (uint32_t i = 1; i <= fields.get_Count(); ++i)
    if (field && fields.get_ItemAt(i).get() == field)
      throw xInterruptError(ERR_DUPLICATE_COLUMN, field->get_Name().c_str());
  fields.AddItem(smart_ptr<I_Field>(field));
  nodes.get_ItemAt(position) = std::move(node);
}

void ResolveColumnDescriptors(ArrayOfFieldNodes& nodes, smart_ptr<I_Table> const& table,
                              Environment* environment) {
  smart_ptr<ArrayOfColumnFields> fields(new ArrayOfColumnFields());
  for (uint32_t i = 1; i <= nodes.get_Count(); ++i) {
    ENode_Field* element = nodes.get_ItemAt(i).get();
    if (!element) continue;
    if (smart_ptr<ENode_Field> node = element->ResolveInTable(environment, table))
      PutFieldNodeAt(std::move(node), nodes, *fields, i);
  }
}

void ResolveColumnNodes(ArrayOfFieldNodes& nodes, Environment* environment) {
  smart_ptr<ArrayOfColumnFields> fields(new ArrayOfColumnFields());
  for (uint32_t i = 1; i <= nodes.get_Count(); ++i) {
    ENode_Field* element = nodes.get_ItemAt(i).get();
    if (!element) continue;
    smart_ptr<I_ENode> resolved = element->Preprocess_alg(environment);
    if (!resolved) continue;
    smart_ptr<ENode_Field> node = AsFieldNode(resolved.get());
    // A column list names columns: a variable or a parameter has no place in it.
    if (!node) {
      auto* descriptor = dynamic_cast<ENode_Field_Desc*>(element);
      String const name = descriptor ? descriptor->get_Name() : element->get_FieldName();
      throw xFieldError(ERR_FIELD_NOT_FOUND, name.c_str());
    }
    PutFieldNodeAt(std::move(node), nodes, *fields, i);
  }
}

}  // namespace tqr
