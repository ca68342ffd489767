#include "zkernel/sql/functions/lists/record_text.h"

#include <set>

#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {

namespace {

constexpr char16_t const* kParams =
    u"[fld_delimiter = ',' ], [show_field_names_flag = true], [ field_value_delimiter = '=' ], [ "
    u"field_name_list ]";
constexpr char16_t const* kHelp =
    u"Returns the string that results from concatenating all fields of the tables which take part in the "
    u"query. "
    u"Returns NULL if no fields detected. May have one, two or three arguments.";

smart_ptr<I_FuncNode> MakeInclude() {
  return smart_ptr<I_FuncNode>(new ENode_Func_GetFieldsAsString(true));
}
smart_ptr<I_FuncNode> MakeExclude() {
  return smart_ptr<I_FuncNode>(new ENode_Func_GetFieldsAsString(false));
}

String TextOf(I_ENode& argument, uint32_t record) {
  String text = argument.get_String(record, -1);
  return argument.get_IsNull() ? String() : text;
}

String Lowered(String text) {
  text.toLower();
  return text;
}

}  // namespace

ENode_Func_GetFieldsAsString::ENode_Func_GetFieldsAsString(bool include) : mIsInclude(include) {
  Describe(include ? "get_fields_as_string_include" : "get_fields_as_string_exclude", kFuncCat_List,
           include ? 0 : 4, kUnlimitedArgs, kParams, kHelp);
}

ENode_Func_GetFieldsAsString::ENode_Func_GetFieldsAsString(ENode_Func_GetFieldsAsString const& other)
    : I_Unknown(other), StringFunctionNode(other), mIsInclude(other.mIsInclude) {}

smart_ptr<I_ENode> ENode_Func_GetFieldsAsString::Preprocess_alg(Environment* environment) {
  StringFunctionNode::Preprocess_alg(environment);
  mTables.clear();
  if (environment != nullptr) {
    ArrayOfTableOrAlias const& tables = environment->get_Tables();
    for (uint32_t i = 1; i <= tables.get_Count(); ++i) {
      TableOrAlias const* const entry = tables.get_ItemAt(i).get();
      mTables.push_back(entry ? entry->get_Table() : nullptr);
    }
  }
  return nullptr;
}

std::vector<smart_ptr<I_Field>> ENode_Func_GetFieldsAsString::SelectFields(uint32_t record) {
  std::set<String> names;
  for (uint32_t i = 4; i <= mArgCount; ++i) names.insert(Lowered(TextOf(Arg(i), record)));
  std::vector<smart_ptr<I_Field>> fields;
  for (smart_ptr<I_Table> const& table : mTables) {
    if (!table) return {};
    for (uint16_t position = 1; position <= table->get_FieldCount(); ++position) {
      smart_ptr<I_Field> field = table->get_Field(position);
      if (!field) continue;
      bool const named = names.count(Lowered(field->get_Name())) != 0;
      if (names.empty() || named == mIsInclude) fields.push_back(std::move(field));
    }
  }
  return fields;
}

int32_t ENode_Func_GetFieldsAsString::CalcStringLength(uint32_t record) {
  std::u16string_view text;
  return Compute(record, -1, text) ? static_cast<int32_t>(text.size()) : 0;
}

bool ENode_Func_GetFieldsAsString::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  String const fieldDelimiter = mArgCount >= 1 ? TextOf(Arg(1), record) : String(",");
  bool const showNames = mArgCount < 2 || Arg(2).get_Long(record) != 0;
  String const valueDelimiter = mArgCount >= 3 ? TextOf(Arg(3), record) : String("=");
  std::vector<smart_ptr<I_Field>> const fields = SelectFields(record);
  if (fields.empty()) return false;
  mResult = String();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) mResult += fieldDelimiter;
    if (showNames) {
      mResult += fields[i]->get_Name();
      mResult += valueDelimiter;
    }
    auto* const native = static_cast<I_FieldEx*>(fields[i]->QueryInterface(I_FieldEx::kInterfaceId));
    smart_ptr<I_Value> const current = fields[i]->get_Value();
    if (native != nullptr && current) {
      smart_ptr<I_Value> const value = current->Clone(false);
      native->ReadValueInto(record, *value);
      if (!value->get_IsNull()) mResult += value->get_String(-1);
    }
    // The text ends with the field that passes the caller's bound.
    if (bound >= 0 && mResult.length() > bound) break;
  }
  result = std::u16string_view(mResult.getBuffer(), static_cast<size_t>(mResult.length()));
  return true;
}

void RegisterRecordTextClasses() {
  SetFuncClassMaker("ENode_Func_GetFieldsAsString_Include", &MakeInclude);
  SetFuncClassMaker("ENode_Func_GetFieldsAsString_Exclude", &MakeExclude);
}

}  // namespace tqr
