// The EXCEPTION section of a BEGIN ... END block: WHEN clauses that name
// error codes (five hexadecimal digits or an error's name) with the
// statements to run for them, and WHEN OTHERS. The block runs it for an
// error that ended one of its statements; every clause that names the code
// runs, in order, and OTHERS only when none did.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/procedures/node_block.h"
#include "zkernel/sql/statements/sql_node.h"

namespace tqr::zsql {

class Node_ExceptionWhen final : public SqlNode {
 public:
  struct When {
    std::vector<String> names;
    // Computed from the names by the preparation.
    std::vector<uint32_t> codes;
    smart_ptr<Node_Block> block;
  };

  Node_ExceptionWhen() = default;
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  // A name that is no code: xValueError ERR_SQLSTATE_VALUE_INVALID.
  void PreprocessSql(SqlEnvironment& environment) override;

  void AddWhen(std::vector<String> names, smart_ptr<Node_Block> block);
  void put_Others(smart_ptr<Node_Block> block) { mOthers = std::move(block); }

  // Runs the clauses for the code; whether one of them took the error.
  bool Handle(SqlEnvironment& environment, Node_Explain* explain, uint32_t code);

 private:
  Node_ExceptionWhen(Node_ExceptionWhen const& other);

  std::vector<When> mWhens;
  smart_ptr<Node_Block> mOthers;
};

}  // namespace tqr::zsql
