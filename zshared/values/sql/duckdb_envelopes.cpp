#include "zshared/values/sql/duckdb_envelopes.h"

#include "zshared/values/factories/quick_values.h"
#include "zshared/values/json/value_json.h"

namespace tqr::zsql {

namespace {

smart_ptr<I_Value> Envelope(const char16_t* marker, const char16_t* typeKey, const String& typeName,
                            const String& valueText) {
  smart_ptr<Value_JSON_null> json(new Value_JSON_null());
  json->put_String(String(u"{}"));
  const smart_ptr<I_Value> yes(toValue_bool(1));
  const smart_ptr<I_Value> type(toValue_text(typeName));
  const smart_ptr<I_Value> text(toValue_text(valueText));
  json->set_Value(String(marker), yes.get(), true);
  json->set_Value(String(typeKey), type.get(), true);
  json->set_Value(String(u"value"), text.get(), true);
  return smart_ptr<I_Value>(json.get());
}

}  // namespace

smart_ptr<I_Value> CreateDuckDBValueEnvelope(const String& typeName, const String& valueText) {
  return Envelope(u"duckdb_value", u"value_type", typeName, valueText);
}

smart_ptr<I_Value> CreateDuckDBVariantEnvelope(const String& typeName, const String& valueText) {
  return Envelope(u"duckdb_variant", u"variant_type", typeName, valueText);
}

}  // namespace tqr::zsql
