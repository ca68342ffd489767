// SHOW SEQUENCES, KEYVALUES, LINKS and STATUS: the sequences, key-value
// stores and links of a database, and the usage counters of the kernel, the
// server or one database, table, field, link or index.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/show/node_show.h"

namespace tqr {
class Statistics;
}

namespace tqr::zsql {

class Node_Show_Sequences final : public Node_Show {
 public:
  explicit Node_Show_Sequences(String database) : mDatabaseName(std::move(database)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_Sequences(*this); }

  String mDatabaseName;

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Show_Sequences(Node_Show_Sequences const& other)
      : I_Unknown(other), Node_Show(other), mDatabaseName(other.mDatabaseName) {}
};

// The stores of the database, then of its tables, then of its links. A
// table name written before the database is kept for the dump alone.
class Node_Show_KeyValues final : public Node_Show {
 public:
  Node_Show_KeyValues(String first, String database)
      : mFirstName(std::move(first)), mDatabaseName(std::move(database)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_KeyValues(*this); }

  String mFirstName;
  String mDatabaseName;

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Show_KeyValues(Node_Show_KeyValues const& other)
      : I_Unknown(other), Node_Show(other), mDatabaseName(other.mDatabaseName) {}
};

// The links of the database, or of one of its tables when one is named.
class Node_Show_Links final : public Node_Show {
 public:
  Node_Show_Links(String database, String table)
      : mDatabaseName(std::move(database)), mTableName(std::move(table)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_Links(*this); }

  String mDatabaseName;
  String mTableName;

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Show_Links(Node_Show_Links const& other)
      : I_Unknown(other),
        Node_Show(other),
        mDatabaseName(other.mDatabaseName),
        mTableName(other.mTableName) {}
};

// The counters of one source.
class Node_Show_Statistics final : public Node_Show {
 public:
  enum EKind : int32_t {
    kDatabase = 0,
    kKernel = 1,
    kField = 2,
    kLink = 3,
    kIndex = 4,
    kServer = 5,
    kTable = 6,
  };

  // The field kind names the field's table and the field.
  Node_Show_Statistics(EKind kind, String name, String fieldName = String())
      : mKind(kind), mName(std::move(name)), mFieldName(std::move(fieldName)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_Statistics(*this); }

  EKind mKind;
  String mName;
  String mFieldName;

 protected:
  void PrintTitle(I_OStream& stream) override;
  void PrepareQuery(SqlEnvironment& environment) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Show_Statistics(Node_Show_Statistics const& other)
      : I_Unknown(other),
        Node_Show(other),
        mKind(other.mKind),
        mName(other.mName),
        mFieldName(other.mFieldName) {}

  // Found when the statement is prepared (to fail early) and again when it
  // runs; it lives as long as its object. A full-text index has two rows of
  // its own instead.
  Statistics* mSource = nullptr;
  struct ExtraRow {
    char16_t const* mName;
    int64_t mValue;
  };
  std::vector<ExtraRow> mExtraRows;
  void FindSource(SqlEnvironment& environment);
};

}  // namespace tqr::zsql
