// SHOW COLUMNS, CHECKS, CONSTRAINTS and INDEXES: the fields, check
// constraints, constraints and indexes of one table, written
// SHOW <what> FROM table [FROM database]. SHOW COLUMNS also takes a view,
// which it lists through the table of its result.
#pragma once

#include "zkernel/sql/show/node_show.h"

namespace tqr::zsql {

class Node_Show_TablePart : public Node_Show {
 public:
  String mTableName;
  String mDatabaseName;

 protected:
  Node_Show_TablePart(String table, String database)
      : mTableName(std::move(table)), mDatabaseName(std::move(database)) {}
  Node_Show_TablePart(Node_Show_TablePart const& other)
      : I_Unknown(other),
        Node_Show(other),
        mTableName(other.mTableName),
        mDatabaseName(other.mDatabaseName) {}

  // The database first (a missing one fails before the table), then the table.
  smart_ptr<I_Table> ResolveTable(SqlEnvironment& environment);
};

#define TQR_SHOW_TABLE_PART(Class)                                                                       \
  class Class final : public Node_Show_TablePart {                                                       \
   public:                                                                                               \
    Class(String table, String database) : Node_Show_TablePart(std::move(table), std::move(database)) {} \
    smart_ptr<I_Node> Clone() const override { return new Class(*this); }                                \
                                                                                                         \
   protected:                                                                                            \
    void PrintTitle(I_OStream& stream) override;                                                         \
    void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;                      \
                                                                                                         \
   private:                                                                                              \
    Class(Class const& other) : I_Unknown(other), Node_Show_TablePart(other) {}                          \
  };

TQR_SHOW_TABLE_PART(Node_Show_Columns)
TQR_SHOW_TABLE_PART(Node_Show_Checks)
TQR_SHOW_TABLE_PART(Node_Show_Constraints)
TQR_SHOW_TABLE_PART(Node_Show_Indexes)

#undef TQR_SHOW_TABLE_PART

}  // namespace tqr::zsql
