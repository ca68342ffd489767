// CREATE BINARY LINK, DROP LINK and ALTER LINK (RENAME, and ALTER of the ON
// UPDATE and ON DELETE rules). The nodes resolve the tables and links when
// prepared and change the links through the database when executed.
//
// A binary link is kept from its ONE side: AS MANY TO ONE (or any two
// numbers of which the first is not 1) becomes ONE TO MANY from the second
// table to the first; OWNER names the left table, which exchanges the two
// sides when it is the second one. WITH ORDER makes a link that keeps the
// order of its pairs.
//
// CREATE OR REPLACE makes the new link under a free name first and drops the
// old one only then; the new one then takes the name. A link that cannot be
// made, or an old one that cannot go, leaves the database as it was.
#pragma once

#include <cstdint>
#include <string>

#include "zkernel/sql/definitions/reference_constraint.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr::zsql {

class Node_CreateBinaryLink final : public SqlNode {
 public:
  struct Definition {
    String mName;
    String mFirstTable;
    String mSecondTable;
    // 1 ONE, 0 MANY, or the number written.
    uint16_t mFirstPower = 1;
    uint16_t mSecondPower = 0;
    EOnDeletion mOnDelete = kOnDelete_Restrict;
    String mOwner;
    bool mOrReplace = false;
    bool mOrdered = false;
    bool mIfNotExists = false;
    // 0 permanent, 1 (LOCAL) TEMPORARY, 2 GLOBAL TEMPORARY.
    int32_t mTemporary = 0;
    bool mRam = false;
    bool mSystem = false;
  };

  explicit Node_CreateBinaryLink(Definition definition) : mDefinition(std::move(definition)) {}

  smart_ptr<I_Node> Clone() const override { return new Node_CreateBinaryLink(mDefinition); }
  // "Create_Link", the name, "on tables", the flags, the tables, the two
  // powers, the rule and the owner.
  void Print(I_OStream& stream) override;
  // SYSTEM with TEMPORARY or RAM: ERR_LINK_INCONSISTENT_FLAGS; the tables
  // (ERR_TABLE_NOT_FOUND, an OWNER that is neither: ERR_TABLE_BAD_NAME);
  // the existing link (OR REPLACE, IF NOT EXISTS), else a valid free name.
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  smart_ptr<I_Link> MakeLink(SqlEnvironment& environment, String const& name) const;

  Definition mDefinition;
  smart_ptr<I_Table> mLeft;
  smart_ptr<I_Table> mRight;
  uint16_t mLeftPower = 1;
  uint16_t mRightPower = 0;
  smart_ptr<I_Link> mExisting;
};

class Node_DropLink final : public SqlNode {
 public:
  Node_DropLink(String name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists) {}
  smart_ptr<I_Node> Clone() const override { return new Node_DropLink(mName, mIfExists); }
  void Print(I_OStream& stream) override;
  // ERR_LINK_NOT_FOUND unless IF EXISTS.
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
  bool mIfExists;
  smart_ptr<I_Link> mLink;
};

// One action of ALTER LINK; ALTER LINK hands it the link before preparing it.
class Node_AlterLinkAction : public SqlNode {
 public:
  smart_ptr<I_Node> Clone() const override { return new Node_AlterLinkAction(); }
  void Print(I_OStream& stream) override;
  void put_Link(smart_ptr<I_Link> link) { mLink = std::move(link); }

 protected:
  smart_ptr<I_Link> mLink;
};

class Node_RenameLink final : public Node_AlterLinkAction {
 public:
  explicit Node_RenameLink(String newName) : mNewName(std::move(newName)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_RenameLink(mNewName); }
  void Print(I_OStream& stream) override;
  // A valid name (ERR_LINK_BAD_NAME) that no table or link has.
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mNewName;
};

// The rules given with ALTER: ON UPDATE, ON DELETE or both, read from the
// same REFERENCES clause that column and table constraints hold (its table
// and columns stay empty). When the delete rule is refused, an update rule
// set before it is put back.
class Node_Link_Ref_Action final : public Node_AlterLinkAction {
 public:
  explicit Node_Link_Ref_Action(smart_ptr<Node_Fld_References_Clause> rules) : mRules(std::move(rules)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  smart_ptr<Node_Fld_References_Clause> mRules;
};

class Node_AlterLink final : public SqlNode {
 public:
  using Actions = ArrayOfSmartPtrs<smart_ptr<Node_AlterLinkAction>>;
  Node_AlterLink(String name, smart_ptr<Actions> actions)
      : mName(std::move(name)), mActions(std::move(actions)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // ERR_LINK_NOT_FOUND; then each action prepares with the link.
  void PreprocessSql(SqlEnvironment& environment) override;
  // Each action, with a flush of the database after it.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  String mName;
  smart_ptr<Actions> mActions;
};

// The walker's builders and helpers; names in UTF-8.
smart_ptr<I_SqlNode> CreateNode_CreateBinaryLink(Node_CreateBinaryLink::Definition definition);
void SetLinkNames(Node_CreateBinaryLink::Definition& definition, std::string const& name,
                  std::string const& first, std::string const& second);
void SetLinkOwner(Node_CreateBinaryLink::Definition& definition, std::string const& owner);
// A power written as a number; above 65535 it stays 65535.
uint16_t LinkPower(std::string const& text);
smart_ptr<I_SqlNode> CreateNode_DropLink(std::string const& name, bool ifExists);
smart_ptr<I_SqlNode> CreateNode_AlterLink(std::string const& name, smart_ptr<Node_AlterLinkAction> action);
smart_ptr<Node_AlterLinkAction> CreateNode_RenameLink(std::string const& name);
// The EOnUpdate and EOnDeletion codes; 0 is not given.
smart_ptr<Node_AlterLinkAction> CreateNode_Link_Ref_Action(int32_t onUpdate, int32_t onDelete);

}  // namespace tqr::zsql
