#include "zkernel/sql/expressions/constants/enode_const.h"

#include <algorithm>

#include "zkernel/base/context/client_context.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

char16_t* ENode_Const::CopyUnits(char16_t const* text, int32_t length, char16_t* buffer, int32_t capacity) {
  return CopyUnitsTo(std::u16string_view(text, static_cast<size_t>(std::max(0, length))), buffer, capacity);
}

String ENode_Const::FirstUnits(String const& text, int32_t maxLength) {
  if (maxLength < 0 || maxLength >= text.length()) return text;
  return text.left(maxLength);
}

smart_ptr<I_Value> ENode_Const::get_Variant(uint32_t) {
  smart_ptr<I_Value> variant(internal::CreateValue(kTypeVariant, internal::kValueNullable));
  smart_ptr<I_Value> value = get_Value();
  if (!value) return variant;
  if (value->QueryInterface(kIID_ValueVariant)) return value;
  auto* face = static_cast<I_ValueVariant*>(variant->QueryInterface(kIID_ValueVariant));
  face->put_VariantValue(smart_ptr<const I_Value>(value.get()));
  return variant;
}

// ---- NULL

String ENode_Null::get_String(uint32_t, int32_t) {
  mIsNull = true;
  return String();
}

smart_ptr<I_Value> ENode_Null::get_Value() {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, internal::kValueNullable));
  value->put_IsNull(true);
  return value;
}

void ENode_Null::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "ENode_Null");
}

// ---- Placeholders

void ENode_Placeholder::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, mText);
}

namespace {

// The user name of the calling connection; a local call has none to give.
String CurrentUserName() {
  I_ClientHandler* handler = GetClientContext()->ClientHandler;
  if (handler == nullptr) throw xConnectionError(ERR_CONNECTION_OPERATION_NOT_ALLOWED, "CURRENT USER");
  return handler->get_UserName();
}

}  // namespace

char16_t* ENode_Current_User::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  String name = CurrentUserName();
  return CopyUnits(name.c_str(), name.length(), buffer, capacity);
}

String ENode_Current_User::get_String(uint32_t, int32_t maxLength) {
  return FirstUnits(CurrentUserName(), maxLength);
}

// ---- Time interval

void ENode_TimeInterval::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "TimeInterval");
  stream.IndentRight();
  stream.WriteIndent();
  stream.put(static_cast<int64_t>(mAmount));
  stream.put('\n');
  PrintNodeValue(stream, static_cast<int64_t>(mUnit), "EnumTimeType");
  stream.IndentLeft();
}

// ---- Exception

ENode_Exception::ENode_Exception(xException const& exception)
    : ENode_Const(kENode_Plain), mException(exception) {
  mResultType = kResult_POINTER;
  mStability = kStability_PerStatement;
}

int64_t ENode_Exception::get_LLong(uint32_t) {
  if (mIsNull) return 0;
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(&mException));
}

void ENode_Exception::Assign(smart_ptr<I_ENode> node) {
  if (!node) {
    mIsNull = true;
    return;
  }
  const int64_t address = node->get_LLong(0);
  mIsNull = node->get_IsNull();
  if (mIsNull) return;
  if (node->get_ResultType() != kResult_POINTER)
    ThrowInternalError(ERR_INTERNAL_ERROR, "TQR_ENode_Const", "tqr::ENode_Exception::Assign", __LINE__);
  // A POINTER node carries the address of an exception it keeps alive.
  mException = *reinterpret_cast<xException const*>(static_cast<intptr_t>(address));
}

}  // namespace tqr
