// The functions over the value names of a user enumeration type of the
// statement's database (named by the first argument):
//
//   class                           display name          result
//   ENode_Func_GetEnumList          GetEnumList           the default names, joined by a delimiter
//   ENode_Func_ConvertEnumValueTo   ConvertEnumValueTo    the value's name in a locale
//   ENode_Func_ConvertEnumValueFrom ConvertEnumValueFrom  the default name of a locale's name
//
// The conversions take the locale from their third argument, else the
// current client's language. Without a database xDBError ERR_DB_NO_ACTIVE_DB;
// a NULL or unknown type name xTypeError ERR_TYPE_NOT_FOUND; a type that is
// no enumeration ERR_TYPE_WRONG_CATEGORY: at preprocessing for a constant
// name, else at evaluation. A NULL value converts to NULL.
#pragma once

#include <cstdint>
#include <string_view>

#include "zkernel/sql/functions/strings/string_function_node.h"

namespace tqr {

class I_Database;
class I_Type_Enumerated;

// The language the current client reads: its connection's, else the process's.
String GetCurrentLanguage();

// The base of the three: the database and the type.
class EnumFunction : public StringFunctionNode {
 public:
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int32_t CalcStringLength(uint32_t) override { return 2044; }

 protected:
  EnumFunction() = default;
  EnumFunction(EnumFunction const&) = default;
  // The type for the record (resolved once for a constant name).
  I_Type_Enumerated& TypeFor(uint32_t record);

 private:
  I_Database* mDatabase = nullptr;  // borrowed: the database outlives its statements
  bool mTypeIsConstant = false;
  smart_ptr<I_Unknown> mTypeHolder;
  I_Type_Enumerated* mType = nullptr;
};

class ENode_Func_GetEnumList final : public EnumFunction {
 public:
  ENode_Func_GetEnumList();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_GetEnumList(*this); }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_GetEnumList(ENode_Func_GetEnumList const&) = default;
  String mResult;
};

// One class for both directions, told apart by the display name.
class ENode_Func_ConvertEnumValue final : public EnumFunction {
 public:
  explicit ENode_Func_ConvertEnumValue(bool toLocale);
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_ConvertEnumValue(*this); }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_ConvertEnumValue(ENode_Func_ConvertEnumValue const&) = default;
  bool mToLocale;
  String mResult;
};

// Installs the catalogue's makers of the enumeration functions.
void RegisterEnumFunctionClasses();

}  // namespace tqr
