// RAISE throws a user error, or throws again the error caught last; RETURN
// ends a function with a value (left pending in the environment, which the
// blocks pass outward) or a procedure without one (the xReturnIssued jump).
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/statements/sql_node.h"

namespace tqr::zsql {

// The code a text names: five hexadecimal digits other than 0, or the name
// of an error of the kernel's tables in any case. Anything else:
// xValueError ERR_SQLSTATE_VALUE_INVALID with the text.
uint32_t ErrorCodeFromText(String const& text);

// The 4096 codes user code may raise.
inline bool IsUserErrorCode(uint32_t code) {
  return code >= 0x50000 && code < 0x51000;
}

class Node_RaiseError final : public SqlNode {
 public:
  // An empty code text is a bare RAISE.
  Node_RaiseError(String codeText, smart_ptr<I_ENode> message)
      : mCodeText(std::move(codeText)), mMessageExpression(std::move(message)) {}
  smart_ptr<I_Node> Clone() const override { return CloneRaise(); }
  void Print(I_OStream& stream) override;
  // A code known now (no variable of the name) is checked now.
  void PreprocessSql(SqlEnvironment& environment) override;
  // A code outside the user range: xStoredProcedureError ERR_SP_RAISE_ERROR.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  smart_ptr<I_Node> CloneRaise() const;
  void Resolve(SqlEnvironment& environment, bool preparing);
  [[noreturn]] void Raise(SqlEnvironment& environment);
  [[noreturn]] void RaiseAgain(SqlEnvironment& environment);

  String mCodeText;
  smart_ptr<I_ENode> mMessageExpression;
  smart_ptr<I_ENode> mCodeVariable;
  uint32_t mCode = 0;
  String mMessage;
  // Whether the message calls a user-defined function: found at preparation.
  bool mMessageCallsUdf = false;
};

class Node_Return final : public SqlNode {
 public:
  explicit Node_Return(smart_ptr<I_ENode> value) : mValue(std::move(value)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  // With a value: the value (not evaluated) becomes the environment's
  // pending return value. Without: xReturnIssued.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  void ResetCachedResults() override;

 private:
  smart_ptr<I_ENode> mValue;
};

}  // namespace tqr::zsql
