// SHOW ZKEYWORDS, ZERRORS and ZIDENTS: the keywords of the dialect, the error
// catalogue, and every identifier a database defines. The keywords and the
// identifiers come back sorted, through a SELECT of the result table.
#pragma once

#include "zkernel/sql/show/node_show.h"

namespace tqr::zsql {

// The keywords are the quoted names of the walker's token-name table,
// unquoted and lower-cased.
class Node_Show_Keywords final : public Node_Show {
 public:
  Node_Show_Keywords(uint32_t count, char const* const* tokenNames)
      : mCount(count), mTokenNames(tokenNames) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_Keywords(*this); }

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;
  void MakeResultCursor(SqlEnvironment& environment) override;

 private:
  Node_Show_Keywords(Node_Show_Keywords const& other)
      : I_Unknown(other), Node_Show(other), mCount(other.mCount), mTokenNames(other.mTokenNames) {}

  uint32_t mCount;
  // A table of the walker's, living as long as the process.
  char const* const* mTokenNames;
};

// Every code of the catalogue with its name and its text in the calling
// thread's language (the English text where the language has none).
class Node_Show_ZErrors final : public Node_Show {
 public:
  Node_Show_ZErrors() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_Show_ZErrors(*this); }

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Show_ZErrors(Node_Show_ZErrors const& other) : I_Unknown(other), Node_Show(other) {}
};

class Node_Show_Idents final : public Node_Show {
 public:
  explicit Node_Show_Idents(String database) : mDatabaseName(std::move(database)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_Idents(*this); }

  String mDatabaseName;

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;
  void MakeResultCursor(SqlEnvironment& environment) override;

 private:
  Node_Show_Idents(Node_Show_Idents const& other)
      : I_Unknown(other), Node_Show(other), mDatabaseName(other.mDatabaseName) {}
};

}  // namespace tqr::zsql
