// Until the guidance cards and the schema snapshot are written, no topic
// has a card and a snapshot cannot be made.
#include <stdexcept>

#include "tools/zcli/ai_documents.h"

namespace ZCLI {

std::optional<std::string> buildAIHelpJson(ZCLI_EEngine, std::string const&) {
  return std::nullopt;
}

std::string buildZarquineSchemaJson(tqr::zsql::I_SqlDatabase&) {
  throw std::runtime_error("the schema snapshot is not available in this build");
}

}  // namespace ZCLI
