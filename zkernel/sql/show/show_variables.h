// SHOW VARIABLES: every user variable ("@x") of the process, in the order
// they were made, with the value the calling connection sees.
#pragma once

#include "zkernel/sql/show/node_show.h"

namespace tqr::zsql {

class Node_Show_Variables final : public Node_Show {
 public:
  Node_Show_Variables() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_Show_Variables(*this); }

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Show_Variables(Node_Show_Variables const& other) : I_Unknown(other), Node_Show(other) {}
};

}  // namespace tqr::zsql
