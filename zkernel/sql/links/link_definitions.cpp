#include "zkernel/sql/links/link_definitions.h"

#include <cstdlib>
#include <functional>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/definitions/definition_builders.h"
#include "zkernel/sql/links/link_lookups.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

String LinkTextOf(std::string const& utf8) {
  return String(utf8.data(), static_cast<int>(utf8.size()), "UTF-8");
}

void CheckNewLinkName(I_DatabaseEx& database, String const& name) {
  if (!IsValidSchemaName(name)) throw xLinkError(ERR_LINK_BAD_NAME, name.c_str());
  CheckLinkNameIsUnique(database, name);
}

// A link dropped throws its pairs (or its pointer field) out at once, which
// a failing statement around the drop could not give back: refused inside
// one, unless that statement made the link, which its failure takes away.
void RefuseDropInsideStatement(I_Link const& link, char const* statement) {
  if (StStatementUndo::RefusesLossOf(link)) throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, statement);
}

bool IsListed(I_DatabaseEx& database, I_Link const* link) {
  for (uint32_t i = 1; i <= database.get_LinkCount(); ++i)
    if (database.get_Link(i).get() == link) return true;
  return false;
}

// Made by a function or a trigger inside another statement: the link goes
// again when that one fails, after its pairs.
void NoteMadeLink(I_DatabaseEx& database, smart_ptr<I_Link> const& made) {
  if (!StStatementUndo::TakesBackSchemaChanges()) return;
  StStatementUndo::NoteSchemaChange(&database, [database = smart_ptr<I_DatabaseEx>(&database), made] {
    StGlobalEngineLock lock;
    if (IsListed(*database, made.get())) database->DropLink(made);
  });
  StStatementUndo::NoteMade(*made);
}

// Altered by a function or a trigger inside another statement: `undo` puts
// the link back as it was when that one fails, while the database still
// holds the link.
void NoteLinkChange(SqlEnvironment& environment, smart_ptr<I_Link> const& link,
                    std::function<void(I_DatabaseEx&, I_LinkEx&)> undo) {
  I_DatabaseEx& database = LinkDatabase(environment);
  StStatementUndo::NoteSchemaChange(
      &database, [database = smart_ptr<I_DatabaseEx>(&database), link, undo = std::move(undo)] {
        StGlobalEngineLock lock;
        if (I_LinkEx* kernel = LinkExOf(link.get()); kernel && IsListed(*database, link.get()))
          undo(*database, *kernel);
      });
}

}  // namespace

// ---- CREATE BINARY LINK

void Node_CreateBinaryLink::Print(I_OStream& stream) {
  Definition const& d = mDefinition;
  PrintNodeText(stream, "Create_Link");
  stream.IndentRight();
  PrintNodeText(stream, d.mName);
  PrintNodeText(stream, "on tables");
  PrintNodeValue(stream, d.mOrReplace, "OrReplace");
  PrintNodeValue(stream, d.mIfNotExists, "IfNotExists");
  PrintNodeText(stream, d.mFirstTable);
  PrintNodeText(stream, d.mSecondTable);
  PrintNodeValue(stream, d.mFirstPower, "LinkType for 1 link");
  PrintNodeValue(stream, d.mSecondPower, "LinkType for 2 link");
  PrintNodeValue(stream, d.mOnDelete, "Ref action");
  PrintNodeText(stream, d.mOwner);
  stream.IndentLeft();
}

void Node_CreateBinaryLink::PreprocessSql(SqlEnvironment& environment) {
  Definition const& d = mDefinition;
  mExisting = nullptr;
  if (d.mSystem && (d.mTemporary != 0 || d.mRam))
    throw xLinkError(ERR_LINK_INCONSISTENT_FLAGS, d.mName.c_str(), u"SYSTEM TEMPORARY");
  I_DatabaseEx& database = LinkDatabase(environment);
  smart_ptr<I_Table> first = FindTableQuietly(database, d.mFirstTable);
  smart_ptr<I_Table> second = FindTableQuietly(database, d.mSecondTable);
  mLeftPower = d.mFirstPower;
  mRightPower = d.mSecondPower;
  if (d.mOwner.isEmpty()) {
    if (d.mFirstPower == d.mSecondPower || d.mFirstPower == kLinkSide_One) {
      mLeft = first;
      mRight = second;
    } else {
      // Kept from its ONE side: MANY TO ONE is ONE TO MANY the other way.
      mLeft = second;
      mRight = first;
      mLeftPower = kLinkSide_One;
      mRightPower = kLinkSide_Many;
    }
  } else {
    smart_ptr<I_Table> owner = FindTableQuietly(database, d.mOwner);
    if (owner && owner == first) {
      mLeft = first;
      mRight = second;
    } else if (owner && owner == second) {
      mLeft = second;
      mRight = first;
      std::swap(mLeftPower, mRightPower);
    } else if (first) {
      throw xTableError(ERR_TABLE_BAD_NAME, d.mOwner.c_str());
    }
  }
  if (!mLeft) throw xTableError(ERR_TABLE_NOT_FOUND, d.mFirstTable.c_str());
  if (!mRight) throw xTableError(ERR_TABLE_NOT_FOUND, d.mSecondTable.c_str());
  if (d.mOrReplace || d.mIfNotExists) {
    mExisting = FindLinkQuietly(database, d.mName);
    if (mExisting) return;
  }
  CheckNewLinkName(database, d.mName);
}

smart_ptr<I_Link> Node_CreateBinaryLink::MakeLink(SqlEnvironment& environment, String const& name) const {
  Definition const& d = mDefinition;
  smart_ptr<I_PropertyContainer> properties = Create_Binary_Link_Properties(
      smart_ptr<I_Unknown>(mLeft.get()), smart_ptr<I_Unknown>(mRight.get()), mLeftPower, mRightPower,
      d.mOnDelete, d.mRam ? kStorage_RAM : kStorage_Default,
      d.mSystem ? kLinkStorage_System : kLinkStorage_Permanent);
  return LinkDatabase(environment)
      .CreateLink(name, d.mOrdered ? kLink_BinaryWithOrderLink : kLink_BinaryLink,
                  smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(properties.get())),
                  d.mTemporary != 0, 1);
}

void Node_CreateBinaryLink::Execute(SqlEnvironment& environment, Node_Explain*) {
  Definition const& d = mDefinition;
  I_DatabaseEx& database = LinkDatabase(environment);
  // Each run finds the link afresh: an earlier run may have made it.
  if (d.mOrReplace || d.mIfNotExists) mExisting = FindLinkQuietly(database, d.mName);
  if (mExisting && d.mIfNotExists) return;
  if (!mExisting) {
    NoteMadeLink(database, MakeLink(environment, d.mName));
    environment.mQueryFlags |= kSchemaWasModified;
    return;
  }
  RefuseDropInsideStatement(*mExisting, "CREATE OR REPLACE LINK");
  // OR REPLACE: the new link is made before the old one goes.
  String spare = MakeUniqueLinkName(database, database.GetNextLinkID(d.mTemporary != 0));
  smart_ptr<I_Link> made = MakeLink(environment, spare);
  try {
    database.DropLink(mExisting);
  } catch (...) {
    database.DropLink(made);
    throw;
  }
  mExisting = nullptr;
  if (I_LinkEx* link = LinkExOf(made.get())) link->put_LinkName(d.mName);
  NoteMadeLink(database, made);
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- DROP LINK

void Node_DropLink::Print(I_OStream& stream) {
  PrintNodeText(stream, "Drop_Link");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  if (mIfExists) PrintNodeValue(stream, 1, "IfExists");
  stream.IndentLeft();
}

void Node_DropLink::PreprocessSql(SqlEnvironment& environment) {
  mLink = FindLinkQuietly(LinkDatabase(environment), mName);
  if (!mLink && !mIfExists) throw xLinkError(ERR_LINK_NOT_FOUND, mName.c_str());
}

void Node_DropLink::Execute(SqlEnvironment& environment, Node_Explain*) {
  // Each run finds the link afresh: an earlier run may have dropped it.
  mLink = FindLinkQuietly(LinkDatabase(environment), mName);
  if (!mLink) {
    if (mIfExists) return;
    throw xLinkError(ERR_LINK_NOT_FOUND, mName.c_str());
  }
  RefuseDropInsideStatement(*mLink, "DROP LINK");
  LinkDatabase(environment).DropLink(mLink);
  mLink = nullptr;
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- ALTER LINK

void Node_AlterLinkAction::Print(I_OStream& stream) {
  PrintNodeText(stream, "Dummy Node (ops?)");
}

void Node_RenameLink::Print(I_OStream& stream) {
  PrintNodeText(stream, "Rename_Link");
  stream.IndentRight();
  PrintNodeText(stream, mNewName);
  stream.IndentLeft();
}

void Node_RenameLink::PreprocessSql(SqlEnvironment& environment) {
  CheckNewLinkName(LinkDatabase(environment), mNewName);
  // The foreign key that the link stands for takes the new name with it.
  for (uint16_t side = 1; mLink && side <= 2; ++side) {
    smart_ptr<I_Table> table = LinkExOf(mLink.get())->get_Table(side);
    auto* constraints =
        table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kInterfaceId)) : nullptr;
    for (uint16_t i = 1; constraints && i <= constraints->get_ConstraintCount(); ++i)
      if (I_Constraint* key = constraints->get_ConstraintAt(i);
          key->UsesLink(mLink.get()) && key->get_Name().caseCompare(mNewName) != 0 &&
          !constraints->get_IsConstraintNameFree(mNewName))
        throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, mNewName.c_str());
  }
}

void Node_RenameLink::Execute(SqlEnvironment& environment, Node_Explain*) {
  I_LinkEx* link = LinkExOf(mLink.get());
  String const old = link->get_LinkName();
  link->put_LinkName(mNewName);
  // The old name comes back unless another link took it since.
  NoteLinkChange(environment, mLink, [old](I_DatabaseEx& database, I_LinkEx& renamed) {
    if (!FindLinkQuietly(database, old)) renamed.put_LinkName(old);
  });
}

smart_ptr<I_Node> Node_Link_Ref_Action::Clone() const {
  smart_ptr<Node_Fld_References_Clause> rules;
  GetNodeCloneRegistries().CloneParsedNode(rules, mRules.get());
  return new Node_Link_Ref_Action(rules);
}

void Node_Link_Ref_Action::Print(I_OStream& stream) {
  PrintNodeText(stream, "Link_Reference_Action");
  stream.IndentRight();
  if (mRules->get_OnUpdateGiven()) PrintNodeValue(stream, mRules->get_OnUpdate(), "OnUpdate");
  if (mRules->get_OnDeleteGiven()) PrintNodeValue(stream, mRules->get_OnDelete(), "OnDelete");
  stream.IndentLeft();
}

void Node_Link_Ref_Action::Execute(SqlEnvironment& environment, Node_Explain*) {
  I_LinkEx* link = LinkExOf(mLink.get());
  bool const onUpdateGiven = mRules->get_OnUpdateGiven();
  bool const onDeleteGiven = mRules->get_OnDeleteGiven();
  EOnUpdate const before = link->get_OnUpdate();
  EOnDeletion const deletionBefore = link->get_OnDelete();
  if (onUpdateGiven) link->put_OnUpdate(mRules->get_OnUpdate());
  if (onDeleteGiven) try {
      link->put_OnDelete(mRules->get_OnDelete());
    } catch (...) {
      if (onUpdateGiven) link->put_OnUpdate(before);
      throw;
    }
  // The rules come back in the reverse order of their change.
  NoteLinkChange(environment, mLink,
                 [onUpdateGiven, onDeleteGiven, before, deletionBefore](I_DatabaseEx&, I_LinkEx& altered) {
                   if (onDeleteGiven) altered.put_OnDelete(deletionBefore);
                   if (onUpdateGiven) altered.put_OnUpdate(before);
                 });
}

smart_ptr<I_Node> Node_AlterLink::Clone() const {
  smart_ptr<Actions> actions(new Actions());
  for (uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i) {
    smart_ptr<Node_AlterLinkAction> action;
    GetNodeCloneRegistries().CloneParsedNode(action, mActions->get_ItemAt(i).get());
    actions->AddItem(action);
  }
  return new Node_AlterLink(mName, actions);
}

void Node_AlterLink::Print(I_OStream& stream) {
  PrintNodeText(stream, "Alter_Link");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  for (uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i) {
    if (mActions->get_ItemAt(i))
      mActions->get_ItemAt(i)->Print(stream);
    else
      PrintNodeText(stream, "ERROR: Oops, NULL item in the ArrayOfSmartPtrs.");
  }
  stream.IndentLeft();
}

void Node_AlterLink::PreprocessSql(SqlEnvironment& environment) {
  smart_ptr<I_Link> link = FindLinkQuietly(LinkDatabase(environment), mName);
  if (!link || !LinkExOf(link.get())) throw xLinkError(ERR_LINK_NOT_FOUND, mName.c_str());
  for (uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i) {
    Node_AlterLinkAction& action = *mActions->get_ItemAt(i);
    action.put_Link(link);
    action.PreprocessSql(environment);
  }
}

void Node_AlterLink::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  for (uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i) {
    mActions->get_ItemAt(i)->Execute(environment, explain);
    FlushAfterDefinition(&LinkDatabase(environment));
  }
  environment.mQueryFlags |= kSchemaWasModified;
}

// ---- builders

smart_ptr<I_SqlNode> CreateNode_CreateBinaryLink(Node_CreateBinaryLink::Definition definition) {
  return smart_ptr<I_SqlNode>(new Node_CreateBinaryLink(std::move(definition)));
}

void SetLinkNames(Node_CreateBinaryLink::Definition& definition, std::string const& name,
                  std::string const& first, std::string const& second) {
  definition.mName = LinkTextOf(name);
  definition.mFirstTable = LinkTextOf(first);
  definition.mSecondTable = LinkTextOf(second);
}

void SetLinkOwner(Node_CreateBinaryLink::Definition& definition, std::string const& owner) {
  definition.mOwner = LinkTextOf(owner);
}

uint16_t LinkPower(std::string const& digits) {
  unsigned long const number = std::strtoul(digits.c_str(), nullptr, 10);
  return static_cast<uint16_t>(number > 0xFFFF ? 0xFFFF : number);
}

smart_ptr<I_SqlNode> CreateNode_DropLink(std::string const& name, bool ifExists) {
  return smart_ptr<I_SqlNode>(new Node_DropLink(LinkTextOf(name), ifExists));
}

smart_ptr<I_SqlNode> CreateNode_AlterLink(std::string const& name, smart_ptr<Node_AlterLinkAction> action) {
  smart_ptr<Node_AlterLink::Actions> actions(new Node_AlterLink::Actions());
  actions->AddItem(std::move(action));
  return smart_ptr<I_SqlNode>(new Node_AlterLink(LinkTextOf(name), actions));
}

smart_ptr<Node_AlterLinkAction> CreateNode_RenameLink(std::string const& name) {
  return smart_ptr<Node_AlterLinkAction>(new Node_RenameLink(LinkTextOf(name)));
}

smart_ptr<Node_AlterLinkAction> CreateNode_Link_Ref_Action(int32_t onUpdate, int32_t onDelete) {
  return smart_ptr<Node_AlterLinkAction>(
      new Node_Link_Ref_Action(CreateNode_Fld_References(String(), nullptr, 1, onUpdate, onDelete)));
}

}  // namespace tqr::zsql
