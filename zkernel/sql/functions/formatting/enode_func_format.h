// FORMAT(value [, pattern [, format_type [, locale]]]): a number, date, time
// or date-time as text by the locale-aware value formatter. The format type
// names one of the formatter's kinds ("kNumberFormat", "kCurrencyFormat",
// ...; letter case ignored; kNumberFormat without one or for NULL); any
// other text raises xFeatureError "Unknown format type". Without a locale
// argument the statement's database's locale is used (with two or three
// arguments). A text value comes back unchanged; arrays, enumerations and
// variants give the empty text; NULL gives NULL.
//
// The formatter is made once when the format arguments are constant, and
// again whenever varying ones give other texts, so every record is
// formatted by its own arguments.
#pragma once

#include <cstdint>
#include <string_view>

#include "zkernel/sql/functions/strings/string_function_node.h"
#include "zshared/foundation/hooks/value_formatter.h"

namespace tqr {

class ENode_Func_Format final : public StringFunctionNode {
 public:
  ENode_Func_Format();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Format(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int32_t CalcStringLength(uint32_t record) override;

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  // A copy makes its own formatter.
  ENode_Func_Format(ENode_Func_Format const& other);
  // The formatter for the record's format arguments.
  I_ValueFormater& FormatterFor(uint32_t record);

  String mDatabaseLocale;
  bool mFormatIsConstant = false;
  smart_ptr<I_ValueFormater> mFormatter;
  // The format arguments the formatter was made for.
  String mPattern;
  EFormat mKind = kNumberFormat;
  String mLocale;
  String mResult;
};

// The formatter kind a format type names (letter case ignored); xFeatureError
// "Unknown format type" for any other text.
EFormat FormatKindOf(String const& name);

// Installs the catalogue's maker of FORMAT.
void RegisterFormatClass();

}  // namespace tqr
