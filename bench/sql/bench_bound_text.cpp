#include "bench/sql/bench_bound_text.h"

#include <cstdint>
#include <utility>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sql/i_sql_database.h"
#include "zshared/values/string/value_string.h"

namespace tqr::bench {

void BindOnlyText(zsql::I_SqlStatement& statement, std::string_view utf8) {
  smart_ptr<I_Value> text(internal::CreateValue(kTypeString, internal::kValueNullable));
  auto& units = dynamic_cast<Value_string&>(*text);
  // A UTF-8 byte makes at most one unit.
  units.put_Allocated(2 * static_cast<uint32_t>(utf8.size()) + 2);
  units.put_String(utf8.data(), utf8.data() + utf8.size(), GetConverter_UTF8());
  smart_ptr<zsql::BindValues> row(new zsql::BindValues());
  row->AddItem(std::move(text));
  statement.Bind(std::move(row));
}

}  // namespace tqr::bench
