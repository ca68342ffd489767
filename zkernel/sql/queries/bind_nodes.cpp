#include "zkernel/sql/queries/bind_nodes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::zsql {
namespace {

[[noreturn]] void ThrowImproperBind(uint32_t position) {
  throw xDynamicSQLError(ERR_IMPROPER_BINDING_PARAM, std::to_string(position));
}

[[noreturn]] void ThrowInvalidParameter() {
  throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
}

template <class Node>
INTERFACE_ITEM const* SqlConstantTable(Node const* self) {
  static INTERFACE_ITEM const kTable[] = {{I_Node::kInterfaceId, FaceOffset<I_Node>(self)},
                                          {I_ENode::kInterfaceId, FaceOffset<I_ENode>(self)},
                                          {I_SqlNode::kInterfaceId, FaceOffset<I_SqlNode>(self)},
                                          {0, 0}};
  return kTable;
}

template <class Node>
smart_ptr<I_SqlNode> CloneAsSqlNode(Node const& self) {
  smart_ptr<I_Node> copy = self.Clone();
  return smart_ptr<I_SqlNode>(static_cast<I_SqlNode*>(copy->QueryInterface(I_SqlNode::kInterfaceId)));
}

}  // namespace

// ---- binds

ENode_Const_Bind::ENode_Const_Bind(uint32_t position) : ENode_Const(kENode_Plain), mPosition(position) {
  mStability = kStability_Constant;
}

ENode_Const_Bind::ENode_Const_Bind(ENode_Const_Bind const& other)
    : I_Unknown(other), ENode_Const(other), I_SqlNode(other), mPosition(other.mPosition) {
  mValue = nullptr;
  mResultType = kResult_NULL;
  mValueType = 0;
}

INTERFACE_ITEM const* ENode_Const_Bind::GetInterfaceTable() const {
  return SqlConstantTable(this);
}

smart_ptr<I_Node> ENode_Const_Bind::Clone() const {
  return new ENode_Const_Bind(*this);
}

smart_ptr<I_SqlNode> ENode_Const_Bind::CloneSqlNode() const {
  return CloneAsSqlNode(*this);
}

void ENode_Const_Bind::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "ENode_Const_Bind");
  String position;
  position.addUInt(mPosition);
  PrintNodeText(stream, position);
}

bool ENode_Const_Bind::Read() {
  mIsNull = !mValue || mValue->get_IsNull();
  return !mIsNull;
}

bool ENode_Const_Bind::ReadsAsConstant() const {
  return mValue && mResultType != kResult_STRING && mResultType != kResult_ARRAY;
}

String ENode_Const_Bind::ConstantText() const {
  smart_ptr<I_ENode> constant = ValueToENode(mValue);
  return constant ? constant->get_String(0, -1) : mValue->get_String(-1);
}

int32_t ENode_Const_Bind::BoundLength() {
  if (ReadsAsConstant()) return Read() ? ConstantText().length() : 0;
  if (mResultType != kResult_STRING || !mValue) return mStringLength;
  return static_cast<int32_t>(mValue->get_Length());
}

uint32_t ENode_Const_Bind::get_ValueType() const {
  if (mValueType != kTypeULLong || !mValue || mValue->get_IsNull()) return mValueType;
  return mValue->get_LLong() < 0 ? kTypeULLong : kTypeLLong;
}

int32_t ENode_Const_Bind::get_Long(uint32_t) {
  return Read() ? mValue->get_Long() : 0;
}

int64_t ENode_Const_Bind::get_LLong(uint32_t) {
  return Read() ? mValue->get_LLong() : 0;
}

double ENode_Const_Bind::get_Double(uint32_t) {
  return Read() ? mValue->get_Double() : 0.0;
}

char16_t* ENode_Const_Bind::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  if (!Read() || !buffer || capacity < 0) return nullptr;
  if (ReadsAsConstant()) {
    String const text = ConstantText();
    return CopyUnits(text.c_str(), text.length(), buffer, capacity);
  }
  return mValue->get_String(buffer, capacity);
}

String ENode_Const_Bind::get_String(uint32_t, int32_t maxLength) {
  if (!Read()) return String();
  return ReadsAsConstant() ? FirstUnits(ConstantText(), maxLength) : mValue->get_String(maxLength);
}

uint8_t const* ENode_Const_Bind::get_Bytes(uint32_t) {
  if (!Read() || mValue->get_Category() != VALUE_CATEGORY::Binary) return nullptr;
  return reinterpret_cast<uint8_t const*>(mValue->begin());
}

smart_ptr<I_Value> ENode_Const_Bind::get_Array(uint32_t) {
  if (!Read() || mValue->get_Category() != VALUE_CATEGORY::Array) return nullptr;
  return mValue;
}

smart_ptr<I_Value> ENode_Const_Bind::get_Value() {
  Read();
  return mValue;
}

smart_ptr<I_ENode> ENode_Const_Bind::Preprocess_alg(Environment* environment) {
  auto* sql = dynamic_cast<SqlEnvironment*>(environment);
  if (!sql) throw xDynamicSQLError(ERR_TOO_FEW_BINDING_PARAM);
  Environment::BindValues* binds = sql->get_BindValues();
  if (gWarningsMode.Get() != 0 && binds && !sql->mUsedBindPositions)
    sql->mUsedBindPositions = new BitSet(binds->get_Count());
  BindValue(*sql);
  return nullptr;
}

void ENode_Const_Bind::PreprocessSql(SqlEnvironment& environment) {
  Preprocess(&environment);
}

void ENode_Const_Bind::BindValue(SqlEnvironment& environment) {
  if (mPosition == 0) throw xDynamicSQLError(ERR_IMPROPER_BINDING_PARAM_POSITION, "0");
  Environment::BindValues* binds = environment.get_BindValues();
  if (!binds || binds->get_Count() < mPosition) throw xDynamicSQLError(ERR_TOO_FEW_BINDING_PARAM);
  if (environment.mUsedBindPositions) environment.mUsedBindPositions->Append(mPosition);
  I_Value* value = binds->get_ItemAt(mPosition).get();
  if (!value) ThrowImproperBind(mPosition);
  mIsNull = value->get_IsNull();
  if (value == mValue.get()) return;
  ResultType result = kResult_NULL;
  switch (value->get_Category()) {
    case VALUE_CATEGORY::Integer:
    case VALUE_CATEGORY::UInteger:
      result = kResult_INT;
      break;
    case VALUE_CATEGORY::Real:
    case VALUE_CATEGORY::Money:
      result = kResult_DOUBLE;
      break;
    case VALUE_CATEGORY::String:
    case VALUE_CATEGORY::Binary:
      result = kResult_STRING;
      break;
    case VALUE_CATEGORY::Date:
      result = kResult_DATE;
      break;
    case VALUE_CATEGORY::Time:
      result = kResult_TIME;
      break;
    case VALUE_CATEGORY::DateTime:
      result = kResult_DATETIME;
      break;
    case VALUE_CATEGORY::Array:
      result = kResult_ARRAY;
      break;
    default:
      // An enumeration, a compound or a variant has no expression type.
      ThrowImproperBind(mPosition);
  }
  mValue = value;
  mResultType = result;
  mValueType = value->get_Type();
  if (result == kResult_STRING) {
    mStringLength = static_cast<int32_t>(value->get_Length());
    // Not fixed: what reads the value must not keep the length of one run.
    mStringKind = kStringKind_Variable;
  }
}

// ---- file binds

ENode_Const_FileBind::ENode_Const_FileBind(uint64_t offset, int32_t length)
    : ENode_Const(kENode_Plain), mOffset(offset), mLength(length) {
  mStability = kStability_Constant;
  mResultType = kResult_STRING;
  mStringLength = length;
}

ENode_Const_FileBind::ENode_Const_FileBind(ENode_Const_FileBind const& other)
    : I_Unknown(other), ENode_Const(other), I_SqlNode(other), mOffset(other.mOffset), mLength(other.mLength) {
  mResultType = kResult_STRING;
  mStringLength = other.mLength;
}

INTERFACE_ITEM const* ENode_Const_FileBind::GetInterfaceTable() const {
  return SqlConstantTable(this);
}

smart_ptr<I_Node> ENode_Const_FileBind::Clone() const {
  return new ENode_Const_FileBind(*this);
}

smart_ptr<I_SqlNode> ENode_Const_FileBind::CloneSqlNode() const {
  return CloneAsSqlNode(*this);
}

void ENode_Const_FileBind::PrintSelf(I_OStream& stream) {
  PrintNodeText(stream, "ENode_Const_FileBind");
  PrintNodeText(stream, String(std::to_string(mOffset).c_str()));
  PrintNodeText(stream, String(std::to_string(mLength).c_str()));
}

int32_t ENode_Const_FileBind::get_Long(uint32_t) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Getting data from bind-file as long value");
}

int64_t ENode_Const_FileBind::get_LLong(uint32_t) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Getting data from bind-file as llong value");
}

double ENode_Const_FileBind::get_Double(uint32_t) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Getting data from bind-file as double value");
}

smart_ptr<I_Value> ENode_Const_FileBind::get_Array(uint32_t) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Getting data from bind-file as array value");
}

std::vector<uint8_t> ENode_Const_FileBind::ReadBytes(uint32_t bytes) {
  std::vector<uint8_t> data(bytes);
  if (!mFile || bytes == 0) return {};
  data.resize(mFile->Read(data.data(), mOffset, bytes));
  return data;
}

char16_t* ENode_Const_FileBind::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  mIsNull = false;
  if (!buffer || capacity < 0) return nullptr;
  const uint64_t room = uint64_t{static_cast<uint32_t>(capacity)} * 2;
  std::vector<uint8_t> data = ReadBytes(static_cast<uint32_t>(std::min<uint64_t>(uint64_t(mLength), room)));
  const size_t units = (data.size() + 1) / 2;
  // The terminator goes into the unit after the text, which the buffer
  // holds (capacity + 1 units); an odd byte count leaves a zero high byte.
  std::memset(buffer, 0, (units + 1) * sizeof(char16_t));
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  return buffer + units;
}

String ENode_Const_FileBind::get_String(uint32_t, int32_t maxLength) {
  mIsNull = false;
  uint32_t bytes = static_cast<uint32_t>(mLength);
  if (maxLength >= 0 && uint64_t{static_cast<uint32_t>(maxLength)} * 2 < uint64_t(bytes))
    bytes = static_cast<uint32_t>(maxLength) * 2;
  std::vector<uint8_t> data = ReadBytes(bytes);
  std::u16string text(data.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(char16_t));
  return String(text.data(), static_cast<int>(text.size()));
}

smart_ptr<I_Value> ENode_Const_FileBind::get_Value() {
  mIsNull = false;
  smart_ptr<I_Value> value(internal::CreateValue(kTypeFixedBinary, 0));
  std::vector<uint8_t> data = ReadBytes(static_cast<uint32_t>(mLength));
  value->put_Allocated(static_cast<uint32_t>(mLength));
  if (!data.empty()) std::memcpy(const_cast<char*>(value->begin()), data.data(), data.size());
  value->put_ByteLength(static_cast<uint32_t>(data.size()));
  value->put_IsNull(false);
  return value;
}

smart_ptr<I_ENode> ENode_Const_FileBind::Preprocess_alg(Environment* environment) {
  if (mLength < 1) ThrowInvalidParameter();
  smart_ptr<I_Location> location = environment ? smart_ptr<I_Location>(environment->get_Location()) : nullptr;
  if (!location) ThrowInvalidParameter();
  if (!mFile) {
    smart_ptr<I_File> file(CreateFile(location));
    file->put_IsReadOnly(true);
    file->Open();
    mFile = std::move(file);
  }
  uint64_t const fileLength = mFile->get_Length();
  if (mOffset > fileLength || fileLength - mOffset < uint64_t(mLength)) ThrowInvalidParameter();
  return nullptr;
}

void ENode_Const_FileBind::PreprocessSql(SqlEnvironment& environment) {
  Preprocess(&environment);
}

}  // namespace tqr::zsql
