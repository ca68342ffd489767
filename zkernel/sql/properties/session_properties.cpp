#include "zkernel/sql/properties/session_properties.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "zkernel/base/context/client_context.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/expressions/constants/enode_datetime.h"
#include "zkernel/sql/expressions/variables/sql_variable_registry.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::zsql {
namespace {

I_ClientHandler* SessionHandler() {
  return GetClientContext()->ClientHandler;
}

// A time of the record as a local date and time to the second; NULL when
// the calendar refuses it.
smart_ptr<I_ENode> LocalTimeOf(int64_t milliseconds) {
  std::time_t const seconds = static_cast<std::time_t>(milliseconds / 1000);
  std::tm parts{};
  if (!localtime_r(&seconds, &parts)) return MakePropertyNull();
  smart_ptr<I_Value> value(internal::CreateValue(kTypeDateTime, internal::kValueNullable));
  auto* moment = dynamic_cast<I_ValueDateTime*>(value.get());
  if (!moment) return MakePropertyNull();
  moment->put_DateTime(parts.tm_year + 1900, static_cast<uint16_t>(parts.tm_mon + 1),
                       static_cast<uint16_t>(parts.tm_mday), static_cast<uint16_t>(parts.tm_hour),
                       static_cast<uint16_t>(parts.tm_min), static_cast<uint16_t>(parts.tm_sec), 0);
  return smart_ptr<I_ENode>(new ENode_DateTime(*value));
}

String SystemName() {
  utsname system{};
  if (uname(&system) != 0) return String();
  return String(system.sysname);
}

String SystemArchitecture() {
  utsname system{};
  if (uname(&system) != 0) return String();
  return String(std::strstr(system.machine, "64") ? "64" : "32");
}

}  // namespace

// ---- CONNECTION

void Node_SetProperty_Connection::DumpTarget(I_OStream& stream) {
  PrintNodeText(stream, "Connection");
}

void Node_GetProperty_Connection::DumpTarget(I_OStream& stream) {
  PrintNodeText(stream, "Connection");
}

void Node_SetProperty_Connection::PreprocessSql(SqlEnvironment& environment) {
  Node_SetProperty::PreprocessSql(environment);
  for (uint32_t i = 1; i <= mNameCount; ++i)
    if (Get_SysProperties_Connection().Find(NameAt(i))) CheckValueNotNull(i);
}

void Node_SetProperty_Connection::ApplyName(SqlEnvironment& environment, uint32_t index) {
  if (Get_SysProperties_Connection().Find(NameAt(index)))
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Assignment");
  smart_ptr<I_ENode> variable = FindOrCreateUserVariable(&environment, NameAt(index));
  if (variable) variable->Assign(smart_ptr<I_ENode>(ValueAt(index)));
}

void Node_GetProperty_Connection::TakeRecord() {
  mRecord = ClientInfoRecord();
  I_ClientHandler* handler = SessionHandler();
  mHasRecord = handler && handler->GetClientInfoRecord(mRecord);
}

void Node_GetProperty_Connection::Resolve(SqlEnvironment&) {
  TakeRecord();
}

void Node_GetProperty_Connection::DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) {
  TakeRecord();
  Node_GetProperty::DoExecuteSql(environment, explain);
}

smart_ptr<I_ENode> Node_GetProperty_Connection::ValueOf(SqlEnvironment&, uint32_t index) {
  auto const* entry = Get_SysProperties_Connection().Find(NameAt(index));
  if (!entry) {
    smart_ptr<I_ENode> value = GetUserVariableText(mNames->get_Names(), index);
    return value ? value : MakePropertyText(String());
  }
  using E = ConnectionPropertyName;
  E const id = entry->mDesc.mId;
  if (id == E::SSL) return MakePropertyInteger(mHasRecord && mRecord.mUsesTls ? 1 : 0);
  if (!mHasRecord) return MakePropertyNull();
  bool const tls = mRecord.mUsesTls;
  switch (id) {
    case E::SSL_cipherBits:
      return tls ? MakePropertyInteger(mRecord.mCipherBits) : MakePropertyNull();
    case E::SSL_compression:
      return tls ? MakePropertyInteger(mRecord.mCompression ? 1 : 0) : MakePropertyNull();
    case E::SSL_cipher:
      return tls ? MakePropertyText(mRecord.mCipherName) : MakePropertyNull();
    case E::SSL_version:
      return tls ? MakePropertyText(mRecord.mTlsVersion) : MakePropertyNull();
    case E::SSL_cipher_version:
      return tls ? MakePropertyText(mRecord.mCipherVersion) : MakePropertyNull();
    case E::SSL_client_X509_info:
      return tls ? MakePropertyText(mRecord.mClientCertificate) : MakePropertyNull();
    case E::SSL_server_X509_info:
      return tls ? MakePropertyText(mRecord.mServerCertificate) : MakePropertyNull();
    case E::ClientID:
      return MakePropertyInteger(mRecord.mClientId);
    case E::RemoteID:
      return MakePropertyInteger(mRecord.mRemoteId);
    case E::Login:
      return MakePropertyText(mRecord.mLogin);
    case E::AppName:
      return MakePropertyText(mRecord.mAppName);
    case E::Address:
      return MakePropertyText(mRecord.mAddress);
    case E::Port:
      return MakePropertyInteger(mRecord.mPort);
    case E::LoginTime:
      return LocalTimeOf(mRecord.mLoginTime);
    case E::LastActivityTime:
      return LocalTimeOf(mRecord.mLastActivityTime);
    case E::ActiveDatabase:
      return MakePropertyText(mRecord.mActiveDatabase);
    case E::CursorCount:
      return MakePropertyInteger(mRecord.mCursorCount);
    case E::Kind:
      return MakePropertyText(GetClientInfoKindAsString(static_cast<EZClientHandlerKind>(mRecord.mKind)));
    default:
      return MakePropertyNull();
  }
}

// ---- SERVER

void Node_SetProperty_Server::DumpTarget(I_OStream& stream) {
  PrintNodeText(stream, "Server");
}

void Node_GetProperty_Server::DumpTarget(I_OStream& stream) {
  PrintNodeText(stream, "Server");
}

void Node_SetProperty_Server::PreprocessSql(SqlEnvironment& environment) {
  Node_SetProperty::PreprocessSql(environment);
  for (uint32_t i = 1; i <= mNameCount; ++i)
    if (Get_SysProperties_Server().Find(GetRealVarName_Server(NameAt(i)))) CheckValueNotNull(i);
}

void Node_SetProperty_Server::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  I_ClientHandler* handler = SessionHandler();
  if (!handler || !handler->get_SqlServer())
    throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, "Admin (SET PROPERTY)", "Server");
  Node_SetProperty::Execute(environment, explain);
}

void Node_SetProperty_Server::ApplyName(SqlEnvironment&, uint32_t index) {
  auto const* entry = Get_SysProperties_Server().Find(GetRealVarName_Server(NameAt(index)));
  if (!entry) throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  if (entry->get_IsReadOnly()) throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "Assignment");
  String const value = ValueText(index);
  if (ServerSetActionOf(entry->mDesc.mId) == EServerSetAction::kForward)
    SessionHandler()->get_SqlServer()->put_Variable(NameAt(index), value);
}

smart_ptr<I_ENode> Node_GetProperty_Server::ValueOf(SqlEnvironment&, uint32_t index) {
  auto const* entry = Get_SysProperties_Server().Find(GetRealVarName_Server(NameAt(index)));
  if (!entry) throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
  switch (entry->mDesc.mId) {
    case ServerPropertyName::OS:
      return MakePropertyText(SystemName());
    case ServerPropertyName::OS_ARCH:
      return MakePropertyText(SystemArchitecture());
    case ServerPropertyName::zKernel_TYPE:
      return MakePropertyText("internally-synched type (MT)");
    default:
      break;
  }
  I_ClientHandler* handler = SessionHandler();
  I_ServerSettings* server = handler ? handler->get_SqlServer() : nullptr;
  if (!server) return MakePropertyNull();
  return MakePropertyText(server->get_Variable(entry->mName));
}

}  // namespace tqr::zsql
