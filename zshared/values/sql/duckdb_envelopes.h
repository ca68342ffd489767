// A DuckDB value of a type the value family has no class for travels as an
// envelope: a nullable JSON value holding an object of three members, in
// this order: a marker set to true ("duckdb_value" or "duckdb_variant"), the
// DuckDB type name ("value_type" or "variant_type") and the value's text
// ("value"). The texts are taken as they are; errors reach the caller.
#pragma once

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql {

smart_ptr<I_Value> CreateDuckDBValueEnvelope(const String& typeName, const String& valueText);
smart_ptr<I_Value> CreateDuckDBVariantEnvelope(const String& typeName, const String& valueText);

}  // namespace tqr::zsql
