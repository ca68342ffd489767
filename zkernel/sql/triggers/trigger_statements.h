// CREATE, DROP and ALTER TRIGGER. The statements keep only a trigger's
// definition: the database makes the trigger object (Trigger) that stores the
// whole CREATE TRIGGER text and compiles and fires the body from it.
//
// CREATE TRIGGER prepares by finding the object after ON (a table or view of
// the database, else a link: ERR_DB_IDENTIFIER_NOT_FOUND) and ORing its
// events into one mask (an event written twice: ERR_TRIGGER_EXISTS). It runs
// by creating the trigger and compiling it at once; a body that does not
// compile drops the new trigger again. OR REPLACE drops an old trigger of
// the name first and, when anything after fails, makes it again as it was.
// The body is any statement node; it is never prepared here, the trigger
// compiles its own copy from the stored text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/faces/nodes/node.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zkernel/sql/expressions/environment/name_lists.h"
#include "zkernel/sql/properties/kept_properties.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {
class I_DatabaseEx;
class I_View;
}  // namespace tqr

namespace tqr::zsql {

class Trigger;

// What the database needs to make a trigger; also what is kept of one that
// a statement drops, to make it again when that statement, or one around
// it, fails.
struct TriggerDefinition {
  String name;
  smart_ptr<I_Table> table;
  smart_ptr<I_View> view;
  smart_ptr<I_Link> link;
  bool forEachRow = false;
  String text;
  bool enabled = true;
  TriggeredTime time = kTriggeredTime_Unknown;
  uint16_t events = 0;
  // The user's properties, which a trigger made again from the definition
  // takes back.
  KeptProperties properties;
};
TriggerDefinition DefinitionOf(I_DatabaseEx& database, I_Trigger& trigger);
smart_ptr<I_Trigger> MakeTrigger(I_DatabaseEx& database, TriggerDefinition const& d);
// A kept trigger made again, compiled as a loaded one is, so that it holds
// what its body uses as the one it stands for did.
smart_ptr<I_Trigger> RemakeTrigger(I_DatabaseEx& database, TriggerDefinition const& d);

// One event of the event list: its bits and, for UPDATE OF, the columns
// (printed, never used: an UPDATE trigger fires for any column).
class Node_Trigger_Event final : public Node {
 public:
  Node_Trigger_Event(uint16_t bits, smart_ptr<ColumnName_List> columns)
      : mBits(bits), mColumns(std::move(columns)) {}
  smart_ptr<I_Node> Clone() const override;
  // "TriggerEvent" with the bits and the column list.
  void Print(I_OStream& stream) override;

  uint16_t mBits;
  smart_ptr<ColumnName_List> mColumns;
};

class Node_Trigger_Def final : public SqlNode {
 public:
  smart_ptr<I_Node> Clone() const override;
  // "TriggerCreate", then every field that is set.
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  String mName;
  bool mReplace = false;
  bool mIfNotExists = false;
  int32_t mTime = 0;
  std::vector<smart_ptr<Node_Trigger_Event>> mEvents;
  // Empty for the database's own triggers.
  String mObjectName;
  bool mForEachRow = false;
  smart_ptr<I_ENode> mCondition;
  smart_ptr<I_SqlNode> mBody;

  // ---- filled by PreprocessSql
  uint16_t mEventMask = 0;
  smart_ptr<I_Table> mTable;
  smart_ptr<I_View> mView;
  smart_ptr<I_Link> mLink;

  Node_Trigger_Def() = default;

 private:
  Node_Trigger_Def(Node_Trigger_Def const& other);
  // A view's trigger compiles against the columns of the view's table.
  void CompileTrigger(SqlEnvironment& environment, Trigger& trigger);
};

// DROP TRIGGER [IF EXISTS] name: a missing trigger is ERR_TRIGGER_NOT_FOUND
// unless IF EXISTS is written.
class Node_TriggerDropDef final : public SqlNode {
 public:
  Node_TriggerDropDef(String name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists) {}
  smart_ptr<I_Node> Clone() const override { return new Node_TriggerDropDef(mName, mIfExists); }
  void Print(I_OStream& stream) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  String mName;
  bool mIfExists;
};

// ALTER TRIGGER name ENABLE | DISABLE: stored; a missing trigger is
// ERR_TRIGGER_NOT_FOUND.
class Node_TriggerAlterDef final : public SqlNode {
 public:
  Node_TriggerAlterDef(String name, bool enable) : mName(std::move(name)), mEnable(enable) {}
  smart_ptr<I_Node> Clone() const override { return new Node_TriggerAlterDef(mName, mEnable); }
  void Print(I_OStream& stream) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  String mName;
  bool mEnable;
};

// ---- the builders of the walker's rules

// Appends the event of `bits` (with its UPDATE OF columns, or null).
void AddTriggerEvent(std::vector<smart_ptr<Node_Trigger_Event>>& events, uint16_t bits,
                     smart_ptr<ColumnName_List> columns);
// `time` 1 BEFORE, 2 AFTER, 3 INSTEAD OF.
smart_ptr<I_SqlNode> CreateNode_Trigger_Def(std::string const& name, bool replace, bool ifNotExists,
                                            int32_t time, std::vector<smart_ptr<Node_Trigger_Event>> events,
                                            std::string const& objectName, bool forEachRow,
                                            smart_ptr<I_ENode> condition, smart_ptr<I_SqlNode> body);
smart_ptr<I_SqlNode> CreateNode_TriggerDropDef(std::string const& name, bool ifExists);
smart_ptr<I_SqlNode> CreateNode_TriggerAlterDef(std::string const& name, bool enable);

}  // namespace tqr::zsql
