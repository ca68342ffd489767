#include "zkernel/sql/triggers/trigger_statements.h"

#include <optional>
#include <utility>

#include "zkernel/base/context/restore_value.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/procedures/definition_text.h"
#include "zkernel/sql/procedures/routine_statements.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zkernel/sql/tables/table_resolution.h"
#include "zkernel/sql/triggers/trigger.h"
#include "zkernel/sql/views/view_queries.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

I_DatabaseEx& TriggerStatementDatabase(SqlEnvironment& environment) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) throw xInternalError(ERR_INTERNAL_ERROR, "A trigger statement without a database");
  return *database;
}

smart_ptr<I_Trigger> FindTriggerQuietly(I_DatabaseEx& database, String const& name) {
  StWarningsModeSaver quiet(0);
  return database.get_Trigger(name);
}

String TriggerNameText(std::string const& text) {
  return String(text.data(), static_cast<int>(text.size()), "UTF-8");
}

// The texts of every bit of `bits`, lowest first.
String EventBitsText(uint16_t bits) {
  String text;
  for (uint16_t bit = 1; bit != 0 && bit <= kAllTriggerEvents; bit = static_cast<uint16_t>(bit << 1))
    if (bits & bit) text += TriggerEventToString(bit);
  return text;
}

// Whether the trigger's owner is still the database's: a table, view or
// link that went since has no place for the trigger. A view is found by its
// name and put into `d`: taking its drop back made it again, as a new object.
bool FindOwner(I_DatabaseEx& database, TriggerDefinition& d) {
  StWarningsModeSaver quiet(0);
  if (d.table) return database.get_Table(d.table->get_Name()).get() == d.table.get();
  if (d.view) return (d.view = database.get_View(d.view->get_Name())) != nullptr;
  if (!d.link) return true;
  for (uint32_t i = 1; i <= database.get_LinkCount(); ++i)
    if (database.get_Link(i).get() == d.link.get()) return true;
  return false;
}

// A trigger statement that a function or a trigger ran inside another
// statement: when that one fails, `made` goes, then `old` comes back.
void NoteTriggerChange(I_DatabaseEx& database, smart_ptr<I_Trigger> made,
                       std::optional<TriggerDefinition> old) {
  StStatementUndo::NoteSchemaChange(&database, [database = smart_ptr<I_DatabaseEx>(&database),
                                                made = std::move(made), old = std::move(old)] {
    StGlobalEngineLock lock;
    // By name: a later statement taken back first made again what it had
    // replaced, as a new object.
    if (smart_ptr<I_Trigger> current = made ? FindTriggerQuietly(*database, made->get_Name()) : nullptr)
      database->DropTrigger(current);
    if (!old || FindTriggerQuietly(*database, old->name)) return;
    if (TriggerDefinition back = *old; FindOwner(*database, back)) RemakeTrigger(*database, back);
  });
}

}  // namespace

smart_ptr<I_Trigger> MakeTrigger(I_DatabaseEx& database, TriggerDefinition const& d) {
  smart_ptr<I_Trigger> made;
  if (d.table)
    made = database.CreateTrigger(d.name, d.table, d.forEachRow, d.text, d.enabled, d.time, d.events);
  else if (d.view)
    made = database.CreateTrigger(d.name, d.view, d.forEachRow, d.text, d.enabled, d.time, d.events);
  else if (d.link)
    made = database.CreateTrigger(d.name, d.link, d.text, d.enabled, d.time, d.events);
  else
    made = database.CreateTrigger(d.name, d.forEachRow, d.text, d.enabled, d.time, d.events);
  GiveUserProperties(made.get(), d.properties);
  return made;
}

smart_ptr<I_Trigger> RemakeTrigger(I_DatabaseEx& database, TriggerDefinition const& d) {
  smart_ptr<I_Trigger> made = MakeTrigger(database, d);
  if (made) made->CompileLoaded();
  return made;
}

TriggerDefinition DefinitionOf(I_DatabaseEx& database, I_Trigger& trigger) {
  TriggerDefinition d;
  d.name = trigger.get_Name();
  d.forEachRow = trigger.get_IsForEachRow();
  d.time = trigger.get_TriggeredTime();
  d.events = trigger.get_TriggeredEvents();
  d.properties = KeepUserProperties(&trigger);
  if (auto* stored = dynamic_cast<Trigger*>(&trigger)) {
    d.text = stored->get_Text();
    d.enabled = stored->get_Enabled();
  }
  switch (trigger.get_TriggeringObjectType()) {
    case kTriggeringObject_Table:
      d.table = trigger.get_Table();
      break;
    case kTriggeringObject_View:
      d.view = database.get_View(trigger.get_ViewName());
      break;
    case kTriggeringObject_Link:
      d.link = database.get_Link(trigger.get_LinkName());
      break;
    default:
      break;
  }
  return d;
}

// ---- Node_Trigger_Event

smart_ptr<I_Node> Node_Trigger_Event::Clone() const {
  smart_ptr<ColumnName_List> columns;
  GetNodeCloneRegistries().CloneParsedNode(columns, mColumns.get());
  return new Node_Trigger_Event(mBits, std::move(columns));
}

void Node_Trigger_Event::Print(I_OStream& stream) {
  PrintNodeText(stream, "TriggerEvent");
  stream.IndentRight();
  PrintNodeValue(stream, mBits, "Event");
  if (mColumns) mColumns->Print(stream);
  stream.IndentLeft();
}

// ---- Node_Trigger_Def

Node_Trigger_Def::Node_Trigger_Def(Node_Trigger_Def const& other)
    : I_Unknown(other),
      SqlNode(other),
      mName(other.mName),
      mReplace(other.mReplace),
      mIfNotExists(other.mIfNotExists),
      mTime(other.mTime),
      mObjectName(other.mObjectName),
      mForEachRow(other.mForEachRow) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  for (smart_ptr<Node_Trigger_Event> const& event : other.mEvents) {
    smart_ptr<Node_Trigger_Event> copy;
    registries.CloneParsedNode(copy, event.get());
    mEvents.push_back(std::move(copy));
  }
  registries.CloneNode(mCondition, other.mCondition.get());
  if (auto const* body = dynamic_cast<SqlNode const*>(other.mBody.get())) {
    smart_ptr<SqlNode> copy;
    registries.CloneParsedNode(copy, body);
    mBody = copy;
  } else if (other.mBody) {
    mBody = other.mBody->CloneSqlNode();
  }
}

smart_ptr<I_Node> Node_Trigger_Def::Clone() const {
  return new Node_Trigger_Def(*this);
}

void Node_Trigger_Def::Print(I_OStream& stream) {
  PrintNodeText(stream, "TriggerCreate");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValueIfSet(stream, mReplace ? 1 : 0, "OrReplace");
  PrintNodeValueIfSet(stream, mIfNotExists ? 1 : 0, "IfNotExists");
  PrintNodeValue(stream, mTime, "ActionTime");
  for (smart_ptr<Node_Trigger_Event> const& event : mEvents)
    if (event) event->Print(stream);
  if (!mObjectName.isEmpty()) PrintNodeText(stream, mObjectName);
  PrintNodeValueIfSet(stream, mForEachRow ? 1 : 0, "ForEachRow");
  PrintParsedNode(stream, mCondition.get());
  PrintParsedNode(stream, mBody.get());
  stream.IndentLeft();
}

void Node_Trigger_Def::PreprocessSql(SqlEnvironment& environment) {
  I_DatabaseEx& database = TriggerStatementDatabase(environment);
  mTable = nullptr;
  mView = nullptr;
  mLink = nullptr;
  if (!mObjectName.isEmpty()) {
    {
      StWarningsModeSaver quiet(0);
      ResolveTableOrView(String(), environment, mObjectName, mTable, mView);
      if (!mTable && !mView) mLink = database.get_Link(mObjectName);
    }
    if (!mTable && !mView && !mLink) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, mObjectName.c_str());
  }
  mEventMask = 0;
  for (smart_ptr<Node_Trigger_Event> const& event : mEvents) {
    if (!event) continue;
    if (mEventMask & event->mBits)
      throw xTriggerError(ERR_TRIGGER_EXISTS, mName.c_str(), EventBitsText(event->mBits).c_str(),
                          mObjectName.c_str());
    mEventMask = static_cast<uint16_t>(mEventMask | event->mBits);
  }
}

void Node_Trigger_Def::CompileTrigger(SqlEnvironment& environment, Trigger& trigger) {
  if (!mView) {
    trigger.Compile();
    return;
  }
  // The body reads NEW and OLD from the columns of the view's table, as
  // when a change through the view fires it; no row of the view is made.
  smart_ptr<Table> table;
  std::shared_ptr<DerivedTable> rows = MakeViewTable(environment, *mView);
  {
    StRestoreValue<bool> const noSelection(environment.mNoSelection, true);
    table = rows->Open(environment);
  }
  if (!table) return;
  trigger.LendTo(*table);
  try {
    trigger.Compile();
  } catch (...) {
    trigger.GiveBack();
    throw;
  }
  trigger.GiveBack();
}

void Node_Trigger_Def::Execute(SqlEnvironment& environment, Node_Explain*) {
  I_DatabaseEx& database = TriggerStatementDatabase(environment);
  // Known before the old trigger goes: also one that compiles lazily.
  String const text = OwnDefinitionText(environment, "CREATE TRIGGER", [this](I_SqlNode& parsed) {
    auto const* own = dynamic_cast<Node_Trigger_Def const*>(&parsed);
    return own && own->mName == mName;
  });
  smart_ptr<I_Trigger> old;
  std::optional<TriggerDefinition> kept;
  if (mReplace || mIfNotExists) {
    old = FindTriggerQuietly(database, mName);
    if (old && !mReplace) return;
  }
  if (old) {
    kept = DefinitionOf(database, *old);
    database.DropTrigger(old);
  }
  smart_ptr<I_Trigger> made;
  try {
    TriggerDefinition next;
    next.name = mName;
    next.table = mTable;
    next.view = mView;
    next.link = mLink;
    next.forEachRow = mLink ? true : mForEachRow;
    next.text = text;
    next.time = static_cast<TriggeredTime>(mTime);
    next.events = mEventMask;
    made = MakeTrigger(database, next);
    try {
      // With lazy compilation the first firing compiles the body.
      if (auto* trigger = dynamic_cast<Trigger*>(made.get()); trigger && !LazySqlCompilation())
        CompileTrigger(environment, *trigger);
    } catch (...) {
      database.DropTrigger(made);
      throw;
    }
  } catch (...) {
    // The old definition comes back as it was; what failed is what the
    // caller hears of.
    if (kept) RemakeTrigger(database, *kept);
    throw;
  }
  NoteTriggerChange(database, made, std::move(kept));
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- Node_TriggerDropDef, Node_TriggerAlterDef

void Node_TriggerDropDef::Print(I_OStream& stream) {
  PrintNodeText(stream, "TriggerDrop");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValueIfSet(stream, mIfExists ? 1 : 0, "IfExists");
  stream.IndentLeft();
}

void Node_TriggerDropDef::Execute(SqlEnvironment& environment, Node_Explain*) {
  I_DatabaseEx& database = TriggerStatementDatabase(environment);
  smart_ptr<I_Trigger> trigger = FindTriggerQuietly(database, mName);
  if (trigger) {
    TriggerDefinition kept = DefinitionOf(database, *trigger);
    database.DropTrigger(trigger);
    NoteTriggerChange(database, nullptr, std::move(kept));
  } else if (!mIfExists) {
    throw xTriggerError(ERR_TRIGGER_NOT_FOUND, mName.c_str());
  }
  environment.mQueryFlags |= kSchemaWasModified;
}

void Node_TriggerAlterDef::Print(I_OStream& stream) {
  PrintNodeText(stream, "TriggerAlter");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  PrintNodeValueIfSet(stream, mEnable ? 1 : 0, "IfEnabled");
  stream.IndentLeft();
}

void Node_TriggerAlterDef::Execute(SqlEnvironment& environment, Node_Explain*) {
  I_DatabaseEx& database = TriggerStatementDatabase(environment);
  smart_ptr<I_Trigger> trigger = FindTriggerQuietly(database, mName);
  if (!trigger) throw xTriggerError(ERR_TRIGGER_NOT_FOUND, mName.c_str());
  auto* stored = dynamic_cast<Trigger*>(trigger.get());
  bool const was = stored ? stored->get_Enabled() : mEnable;
  trigger->put_Enabled(mEnable);
  if (was != mEnable)
    StStatementUndo::NoteSchemaChange(
        &database, [database = smart_ptr<I_DatabaseEx>(&database), trigger, was] {
          StGlobalEngineLock lock;
          if (smart_ptr<I_Trigger> current = FindTriggerQuietly(*database, trigger->get_Name()))
            current->put_Enabled(was);
        });
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- builders

void AddTriggerEvent(std::vector<smart_ptr<Node_Trigger_Event>>& events, uint16_t bits,
                     smart_ptr<ColumnName_List> columns) {
  events.push_back(smart_ptr<Node_Trigger_Event>(new Node_Trigger_Event(bits, std::move(columns))));
}

smart_ptr<I_SqlNode> CreateNode_Trigger_Def(std::string const& name, bool replace, bool ifNotExists,
                                            int32_t time, std::vector<smart_ptr<Node_Trigger_Event>> events,
                                            std::string const& objectName, bool forEachRow,
                                            smart_ptr<I_ENode> condition, smart_ptr<I_SqlNode> body) {
  smart_ptr<Node_Trigger_Def> node(new Node_Trigger_Def());
  node->mName = TriggerNameText(name);
  node->mReplace = replace;
  node->mIfNotExists = ifNotExists;
  node->mTime = time;
  node->mEvents = std::move(events);
  node->mObjectName = TriggerNameText(objectName);
  node->mForEachRow = forEachRow;
  node->mCondition = std::move(condition);
  node->mBody = std::move(body);
  return node;
}

smart_ptr<I_SqlNode> CreateNode_TriggerDropDef(std::string const& name, bool ifExists) {
  return smart_ptr<I_SqlNode>(new Node_TriggerDropDef(TriggerNameText(name), ifExists));
}

smart_ptr<I_SqlNode> CreateNode_TriggerAlterDef(std::string const& name, bool enable) {
  return smart_ptr<I_SqlNode>(new Node_TriggerAlterDef(TriggerNameText(name), enable));
}

}  // namespace tqr::zsql
