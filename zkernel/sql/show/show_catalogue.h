// SHOW TABLES, TRIGGERS and TYPES: the tables and views of a database with
// their sizes, kinds and encryption, its triggers (of one table or view when
// one is named) and its user-defined types.
#pragma once

#include "zkernel/sql/show/node_show.h"

namespace tqr::zsql {

class Node_Show_Tables final : public Node_Show {
 public:
  explicit Node_Show_Tables(String database) : mDatabaseName(std::move(database)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_Tables(*this); }

  String mDatabaseName;

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Show_Tables(Node_Show_Tables const& other)
      : I_Unknown(other), Node_Show(other), mDatabaseName(other.mDatabaseName) {}
};

class Node_Show_Types final : public Node_Show {
 public:
  explicit Node_Show_Types(String database) : mDatabaseName(std::move(database)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_Types(*this); }

  String mDatabaseName;

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Show_Types(Node_Show_Types const& other)
      : I_Unknown(other), Node_Show(other), mDatabaseName(other.mDatabaseName) {}
};

// With one name written, the name is the database; with two, the first is a
// table or view and the second its database.
class Node_Show_Triggers final : public Node_Show {
 public:
  Node_Show_Triggers(String database, String tableOrView)
      : mDatabaseName(std::move(database)), mObjectName(std::move(tableOrView)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_Triggers(*this); }

  String mDatabaseName;
  String mObjectName;

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Show_Triggers(Node_Show_Triggers const& other)
      : I_Unknown(other),
        Node_Show(other),
        mDatabaseName(other.mDatabaseName),
        mObjectName(other.mObjectName) {}
};

}  // namespace tqr::zsql
