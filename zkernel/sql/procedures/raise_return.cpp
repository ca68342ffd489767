#include "zkernel/sql/procedures/raise_return.h"

#include <string>

#include "zkernel/base/errors/error_table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zkernel/sql/expressions/variables/variable_lookup.h"
#include "zkernel/sql/functions/system/enode_func_udf.h"
#include "zkernel/sql/procedures/procedure_jumps.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

bool ReadFiveHexDigits(String const& text, uint32_t& code) {
  if (text.length() == 0) return false;
  uint32_t value = 0;
  for (int i = 0; i < text.length(); ++i) {
    const char16_t c = text.c_str()[i];
    uint32_t digit = 0;
    if (c >= u'0' && c <= u'9')
      digit = static_cast<uint32_t>(c - u'0');
    else if (c >= u'a' && c <= u'f')
      digit = static_cast<uint32_t>(c - u'a' + 10);
    else if (c >= u'A' && c <= u'F')
      digit = static_cast<uint32_t>(c - u'A' + 10);
    else
      return false;
    if (i < 8) value = value * 16 + digit;
  }
  code = value;
  return true;
}

String TextOfNode(I_ENode& node) {
  String text = node.get_String(0, -1);
  return node.get_IsNull() ? String() : text;
}

}  // namespace

uint32_t ErrorCodeFromText(String const& text) {
  uint32_t code = 0;
  if (ReadFiveHexDigits(text, code)) {
    if (text.length() == 5 && code != 0) return code;
    throw xValueError(ERR_SQLSTATE_VALUE_INVALID, text.c_str());
  }
  std::string name;
  for (int i = 0; i < text.length(); ++i) {
    const char16_t c = text.c_str()[i];
    if (c > 0x7F) throw xValueError(ERR_SQLSTATE_VALUE_INVALID, text.c_str());
    name.push_back(static_cast<char>(c));
  }
  if (ErrorTableRow const* row = FindErrorRowByName(name))
    if (row->code != 0) return row->code;
  throw xValueError(ERR_SQLSTATE_VALUE_INVALID, text.c_str());
}

// ---- RAISE

smart_ptr<I_Node> Node_RaiseError::CloneRaise() const {
  smart_ptr<I_ENode> message;
  GetNodeCloneRegistries().CloneNode(message, mMessageExpression.get());
  return new Node_RaiseError(mCodeText, message);
}

void Node_RaiseError::Print(I_OStream& stream) {
  PrintNodeText(stream, "RaiseError");
  stream.IndentRight();
  PrintNodeText(stream, mCodeText);
  PrintParsedNode(stream, mMessageExpression.get());
  stream.IndentLeft();
}

void Node_RaiseError::Resolve(SqlEnvironment& environment, bool preparing) {
  if (mCodeText.isEmpty()) return;
  if (preparing) {
    mMessageCallsUdf = PreparesUdfCall([&] {
      if (mMessageExpression)
        if (smart_ptr<I_ENode> replacement = mMessageExpression->Preprocess(&environment))
          mMessageExpression = std::move(replacement);
    });
    mCodeVariable = FindVariable(environment, mCodeText);
  }
  if (preparing == !mCodeVariable) {
    String const text = mCodeVariable ? TextOfNode(*mCodeVariable) : mCodeText;
    mCode = ErrorCodeFromText(text);
    if (!IsUserErrorCode(mCode)) throw xStoredProcedureError(ERR_SP_RAISE_ERROR, mCodeText.c_str());
  }
  if (mMessageExpression) {
    const bool constant = mMessageExpression->get_Stability() == kStability_Constant;
    if (preparing == constant) mMessage = TextOfNode(*mMessageExpression);
  }
}

void Node_RaiseError::PreprocessSql(SqlEnvironment& environment) {
  Resolve(environment, true);
}

void Node_RaiseError::RaiseAgain(SqlEnvironment& environment) {
  smart_ptr<I_ENode> number = FindOrCreateSystemVariable(&environment, String(u"@@LastErrorNumber"));
  const int64_t last = number ? number->get_LLong(0) : 0;
  if (!number || number->get_IsNull() || last == 0) throw xStoredProcedureError(ERR_SP_RAISE_ERROR, "0");
  const auto code = static_cast<uint32_t>(last);
  if (IsUserErrorCode(code)) {
    smart_ptr<I_ENode> message = FindOrCreateSystemVariable(&environment, String(u"@@LastErrorMessage"));
    String const text = message ? TextOfNode(*message) : String();
    throw xUserError(code, text);
  }
  smart_ptr<I_ENode> exception = FindOrCreateSystemVariable(&environment, String(u"@@LastException"));
  if (!exception || exception->get_ResultType() != I_ENode::kResult_POINTER)
    throw xStoredProcedureError(ERR_SP_RAISE_ERROR, "0");
  const int64_t address = exception->get_LLong(0);
  if (exception->get_IsNull() || address == 0) throw xStoredProcedureError(ERR_SP_RAISE_ERROR, "0");
  // The variable keeps the exception alive while it holds it.
  throw xException(*reinterpret_cast<xException const*>(static_cast<intptr_t>(address)));
}

void Node_RaiseError::Execute(SqlEnvironment& environment, Node_Explain*) {
  // The error takes back what the functions its message calls changed, as
  // any failed statement does.
  RunAsOneQueryIf(mMessageCallsUdf, [&] { Raise(environment); });
}

void Node_RaiseError::Raise(SqlEnvironment& environment) {
  Resolve(environment, false);
  if (mCode == 0 || mCodeText.isEmpty()) RaiseAgain(environment);
  throw xUserError(mCode, mMessage);
}

// ---- RETURN

smart_ptr<I_Node> Node_Return::Clone() const {
  smart_ptr<I_ENode> value;
  GetNodeCloneRegistries().CloneNode(value, mValue.get());
  return new Node_Return(value);
}

void Node_Return::Print(I_OStream& stream) {
  PrintNodeText(stream, "Function: Return");
  stream.IndentRight();
  PrintParsedNode(stream, mValue.get());
  stream.IndentLeft();
}

void Node_Return::PreprocessSql(SqlEnvironment& environment) {
  if (mValue)
    if (smart_ptr<I_ENode> replacement = mValue->Preprocess(&environment)) mValue = std::move(replacement);
}

void Node_Return::Execute(SqlEnvironment& environment, Node_Explain*) {
  if (!mValue) throw xReturnIssued();
  environment.mReturnValue = mValue;
}

void Node_Return::ResetCachedResults() {
  if (mValue) mValue->Reset();
}

}  // namespace tqr::zsql
