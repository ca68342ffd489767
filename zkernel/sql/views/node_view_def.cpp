#include "zkernel/sql/views/node_view_def.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/catalog/schema/stored_property.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/procedures/definition_text.h"
#include "zkernel/sql/properties/global_switches.h"
#include "zkernel/sql/properties/kept_properties.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zkernel/sql/views/view_queries.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

I_DatabaseEx& ViewStatementDatabase(SqlEnvironment& environment) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) throw xInternalError(ERR_INTERNAL_ERROR, "A view statement without a database");
  return *database;
}

// The connection's setting, else the process's: a view is then kept with its
// text alone and compiled when a statement first reads it.
bool LazyViewCompilation() {
  I_ClientHandler* handler = GetClientContext()->ClientHandler;
  return handler ? handler->get_LazySQLCompilation() : gLazySQLCompilation;
}

smart_ptr<I_View> FindViewQuietly(I_DatabaseEx& database, String const& name) {
  StWarningsModeSaver quiet(0);
  return database.get_View(name);
}

// Such a database makes every view temporary, as its tables are.
bool KeepsEverythingInMemory(I_DatabaseEx& database) {
  auto* own = dynamic_cast<Database_imp*>(&database);
  return own && own->get_StorageType() == kStorage_RAM;
}

// A view kept in the schema outlives the session's temporary tables and
// views: read after a reopen, it would name what is gone.
void RefuseTemporaryUsed(std::vector<smart_ptr<I_Unknown>> const& used) {
  for (smart_ptr<I_Unknown> const& object : used) {
    String text;
    if (auto* table = dynamic_cast<Table*>(object.get()); table && table->get_TableKind() == kTblTemporary) {
      text = String(u"Permanent view over temporary table \"") + table->get_Name();
    } else if (auto* view = dynamic_cast<I_View*>(object.get()); view && view->get_IsTemporary()) {
      text = String(u"Permanent view over temporary view \"") + view->get_Name();
    } else {
      continue;
    }
    text += String(u"\"");
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, text.c_str());
  }
}

}  // namespace

KeptView KeepView(I_DatabaseEx& database, I_View& view) {
  KeptView kept{view.get_Name(), view.get_Text(), view.get_IsTemporary(), KeepUserProperties(&view), {}};
  for (uint16_t event : {kTriggerEvent_Insert, kTriggerEvent_Delete, kTriggerEvent_Update}) {
    smart_ptr<I_Trigger> trigger = view.get_Trigger(event);
    bool const listed =
        std::any_of(kept.triggers.begin(), kept.triggers.end(),
                    [&](TriggerDefinition const& d) { return trigger && d.name == trigger->get_Name(); });
    if (trigger && !listed) kept.triggers.push_back(DefinitionOf(database, *trigger));
  }
  return kept;
}

void NoteViewChange(I_DatabaseEx& database, smart_ptr<I_View> made, std::optional<KeptView> old) {
  StStatementUndo::NoteSchemaChange(&database, [database = smart_ptr<I_DatabaseEx>(&database),
                                                made = std::move(made), old = std::move(old)] {
    StGlobalEngineLock lock;
    StWarningsModeSaver quiet(0);
    // By name: a later statement taken back first made again what it had
    // replaced, as a new object.
    if (smart_ptr<I_View> current = made ? database->get_View(made->get_Name()) : nullptr)
      database->DropView(current.get());
    if (!old || database->get_View(old->name) || database->FindTable(old->name)) return;
    // Compiled from its text when a statement first reads it.
    smart_ptr<I_View> back = database->CreateView(old->name, old->text, old->temporary);
    GiveUserProperties(back.get(), old->properties);
    for (TriggerDefinition trigger : old->triggers) {
      if (database->get_Trigger(trigger.name)) continue;
      trigger.view = back;
      RemakeTrigger(*database, trigger);
    }
  });
}

Node_ViewDef::Node_ViewDef(String name, smart_ptr<ColumnName_List> columns, smart_ptr<Node_QueryExpr> query,
                           bool mustExist, bool replace, bool ifNotExists, bool temporary)
    : mName(std::move(name)),
      mColumnNames(std::move(columns)),
      mQuery(std::move(query)),
      mMustExist(mustExist),
      mReplace(replace),
      mIfNotExists(ifNotExists),
      mTemporary(temporary) {}

Node_ViewDef::Node_ViewDef(Node_ViewDef const& other)
    : I_Unknown(other),
      SqlNode(other),
      mName(other.mName),
      mMustExist(other.mMustExist),
      mReplace(other.mReplace),
      mIfNotExists(other.mIfNotExists),
      mTemporary(other.mTemporary),
      mSqlText(other.mSqlText),
      mCompiled(other.mCompiled) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  registries.CloneParsedNode(mColumnNames, other.mColumnNames.get());
  registries.CloneParsedNode(mQuery, other.mQuery.get());
}

smart_ptr<I_Node> Node_ViewDef::Clone() const {
  return new Node_ViewDef(*this);
}

void Node_ViewDef::Print(I_OStream& stream) {
  PrintNodeText(stream, "View");
  stream.IndentRight();
  if (!mSqlText.isEmpty()) PrintNodeText(stream, mSqlText);
  PrintNodeValueIfSet(stream, mIfNotExists ? 1 : 0, "IfNotExists");
  PrintNodeValueIfSet(stream, mReplace ? 1 : 0, "on replace");
  PrintNodeValueIfSet(stream, mTemporary ? 1 : 0, "temporary");
  PrintNodeText(stream, mName);
  if (mColumnNames) mColumnNames->Print(stream);
  stream.IndentRight();
  if (mQuery) mQuery->Print(stream);
  stream.IndentLeft();
  stream.IndentLeft();
}

std::vector<String> Node_ViewDef::get_ColumnNames() const {
  return mColumnNames ? mColumnNames->get_Names() : std::vector<String>();
}

void Node_ViewDef::PreprocessSql(SqlEnvironment& environment) {
  Compile(environment);
}

void Node_ViewDef::Compile(SqlEnvironment& environment) {
  {
    StWarningsModeSaver quiet(0);
    if (ViewStatementDatabase(environment).FindTable(mName))
      throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, mName.c_str());
  }
  mUsed.clear();
  mCompiled = false;
  if (!mQuery || LazyViewCompilation()) return;
  // A copy runs: the definition the view keeps has never run.
  DerivedTable probe(CloneQueryTree(*mQuery), get_ColumnNames(), mName);
  probe.put_RefuseRepeatedNames(true);
  probe.put_ForColumnsOnly(true);
  probe.Open(environment);
  mUsed = probe.get_Used();
  if (!mTemporary && !KeepsEverythingInMemory(ViewStatementDatabase(environment))) RefuseTemporaryUsed(mUsed);
  mCompiled = true;
}

void Node_ViewDef::Execute(SqlEnvironment& environment, Node_Explain*) {
  I_DatabaseEx& database = ViewStatementDatabase(environment);
  // The statement's own text without the blanks before it, which a dump's
  // statement carries from the lines that led to it.
  mSqlText =
      OwnDefinitionText(environment, mMustExist ? "ALTER VIEW" : "CREATE VIEW", [this](I_SqlNode& parsed) {
        auto const* own = dynamic_cast<Node_ViewDef const*>(&parsed);
        return own && own->mName == mName;
      });
  std::vector<smart_ptr<I_Trigger>> kept;
  KeptProperties properties;
  std::optional<KeptView> replaced;
  if (mReplace || mIfNotExists || mMustExist) {
    smart_ptr<I_View> existing = FindViewQuietly(database, mName);
    if (!existing && mMustExist) throw xViewError(ERR_VIEW_NOT_FOUND, mName.c_str());
    if (existing && mIfNotExists && !mReplace) return;
    if (existing) replaced = KeepView(database, *existing);
    // ALTER VIEW keeps the view's instead-of triggers; OR REPLACE drops them.
    if (existing && mMustExist)
      for (uint16_t event : {kTriggerEvent_Insert, kTriggerEvent_Delete, kTriggerEvent_Update})
        if (smart_ptr<I_Trigger> trigger = existing->get_Trigger(event);
            trigger && std::find(kept.begin(), kept.end(), trigger) == kept.end())
          kept.push_back(trigger);
    if (existing && mMustExist) properties = KeepUserProperties(existing.get());
    // Taken off the old view, so that dropping it leaves them.
    for (smart_ptr<I_Trigger> const& trigger : kept) trigger->put_View(nullptr);
    if (existing) database.DropView(existing.get());
  }
  smart_ptr<I_View> view = database.CreateView(mName, mSqlText, mTemporary);
  GiveUserProperties(view.get(), properties);
  for (smart_ptr<I_Trigger> const& trigger : kept) trigger->put_View(view);
  // The view keeps a copy that never runs; each use copies its query again.
  // One not compiled is parsed from its text when first read.
  if (mCompiled) {
    view->put_SqlNode(KeepViewDefinition(*this));
    RecordViewDependencies(*view, mUsed);
  }
  NoteViewChange(database, view, std::move(replaced));
  environment.mQueryFlags |= kSchemaWasModified;
}

}  // namespace tqr::zsql
