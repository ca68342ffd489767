#include "zkernel/sql/functions/lists/enum_functions.h"

#include <vector>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/global_properties.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/values/enums/enum_functions.h"

namespace tqr {

namespace {

smart_ptr<I_FuncNode> MakeEnumList() {
  return smart_ptr<I_FuncNode>(new ENode_Func_GetEnumList());
}
smart_ptr<I_FuncNode> MakeConvertTo() {
  return smart_ptr<I_FuncNode>(new ENode_Func_ConvertEnumValue(true));
}
smart_ptr<I_FuncNode> MakeConvertFrom() {
  return smart_ptr<I_FuncNode>(new ENode_Func_ConvertEnumValue(false));
}

std::u16string_view ViewOf(String const& text) {
  return {text.getBuffer(), static_cast<size_t>(text.length())};
}

}  // namespace

String GetCurrentLanguage() {
  smart_ptr<I_GlobalPropertiesEx> const properties = GetGlobalProperties();
  ClientContext const* const context = GetClientContext();
  if (context->ClientHandler != nullptr) {
    std::vector<String> const languages = properties->get_AvailableLanguages();
    uint32_t const id = context->ClientHandler->get_LanguageID();
    if (id >= 1 && id <= languages.size()) return languages[id - 1];
  }
  return properties->get_Language();
}

smart_ptr<I_ENode> EnumFunction::Preprocess_alg(Environment* environment) {
  StringFunctionNode::Preprocess_alg(environment);
  mDatabase = environment ? environment->get_Database() : nullptr;
  if (mDatabase == nullptr) throw xDBError(ERR_DB_NO_ACTIVE_DB);
  mType = nullptr;
  mTypeHolder = nullptr;
  mTypeIsConstant = IsConstantArg(1);
  if (mTypeIsConstant) TypeFor(0);
  return nullptr;
}

I_Type_Enumerated& EnumFunction::TypeFor(uint32_t record) {
  if (mType != nullptr && mTypeIsConstant) return *mType;
  if (mDatabase == nullptr) throw xDBError(ERR_DB_NO_ACTIVE_DB);
  String const name = Arg(1).get_String(record, -1);
  if (Arg(1).get_IsNull()) throw xTypeError(ERR_TYPE_NOT_FOUND, "");
  auto* const database = static_cast<I_DatabaseEx*>(mDatabase->QueryInterface(I_DatabaseEx::kInterfaceId));
  smart_ptr<I_Type> const type = database ? database->get_Type(name) : nullptr;
  if (!type) throw xTypeError(ERR_TYPE_NOT_FOUND, name.getBufferUtf8());
  auto* const enumerated =
      static_cast<I_Type_Enumerated*>(type->QueryInterface(I_Type_Enumerated::kInterfaceId));
  if (enumerated == nullptr) throw xTypeError(ERR_TYPE_WRONG_CATEGORY, name.getBufferUtf8());
  mTypeHolder = smart_ptr<I_Unknown>(type.get());
  mType = enumerated;
  return *mType;
}

// ---- GetEnumList

ENode_Func_GetEnumList::ENode_Func_GetEnumList() {
  Describe("GetEnumList", kFuncCat_List, 1, 2, u"inEnumName, delimiter = ','",
           u"Returns list of all zEnum values.");
}

bool ENode_Func_GetEnumList::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  String delimiter(",");
  if (mArgCount >= 2) {
    delimiter = Arg(2).get_String(record, -1);
    if (Arg(2).get_IsNull()) delimiter = String();
  }
  I_Type_Enumerated& type = TypeFor(record);
  mResult = String();
  // Positions count from 1; the first without a name ends the values.
  for (uint32_t i = 1; i <= type.get_MaxIdentCount(); ++i) {
    String const& name = type.get_IdentAsString(static_cast<uint16_t>(i));
    if (name.length() == 0) break;
    if (i > 1) mResult += delimiter;
    mResult += name;
  }
  result = ViewOf(mResult);
  return true;
}

// ---- ConvertEnumValueTo and ConvertEnumValueFrom

ENode_Func_ConvertEnumValue::ENode_Func_ConvertEnumValue(bool toLocale) : mToLocale(toLocale) {
  if (toLocale) {
    Describe("ConvertEnumValueTo", kFuncCat_String, 2, 3, u"inEnumName, inValue, inLocaleName",
             u"Returns inValue defined for specified inLocale (or the current client locale) for inEnumName "
             u"type.");
  } else {
    Describe(
        "ConvertEnumValueFrom", kFuncCat_String, 2, 3, u"inEnumName, inValue, inLocaleName",
        u"Returns english value for inValue defined for inLocale (or client locale) for inEnumName type.");
  }
}

bool ENode_Func_ConvertEnumValue::Compute(uint32_t record, int32_t, std::u16string_view& result) {
  I_Type_Enumerated& type = TypeFor(record);
  String locale;
  if (mArgCount >= 3) {
    locale = Arg(3).get_String(record, -1);
    if (Arg(3).get_IsNull()) locale = String();
  } else {
    locale = GetCurrentLanguage();
  }
  String const value = Arg(2).get_String(record, -1);
  if (Arg(2).get_IsNull()) return false;
  smart_ptr<I_Type_Enumerated> const held(&type);
  mResult = mToLocale ? ConvertEnumValueTo(locale, value, held) : ConvertEnumValueFrom(locale, value, held);
  result = ViewOf(mResult);
  return true;
}

void RegisterEnumFunctionClasses() {
  SetFuncClassMaker("ENode_Func_GetEnumList", &MakeEnumList);
  SetFuncClassMaker("ENode_Func_ConvertEnumValueTo", &MakeConvertTo);
  SetFuncClassMaker("ENode_Func_ConvertEnumValueFrom", &MakeConvertFrom);
}

}  // namespace tqr
