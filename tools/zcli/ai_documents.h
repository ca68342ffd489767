// The two JSON documents zcli writes for automated SQL writers: the
// guidance cards about an engine's SQL and the snapshot of an open
// database's schema.
#pragma once

#include <optional>
#include <string>

#include "tools/options/args.h"
#include "zshared/values/sql/i_sql_database.h"

namespace ZCLI {

// None for a topic that names no card.
std::optional<std::string> buildAIHelpJson(ZCLI_EEngine engine, std::string const& topic);
std::string buildZarquineSchemaJson(tqr::zsql::I_SqlDatabase& database);

}  // namespace ZCLI
