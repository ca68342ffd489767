// The text a definition stores is the text of the statement that runs it.
// Inside a block, a routine's body or a trigger's body that text is the one
// of what encloses the definition, which would not compile back into it: the
// object stored from it would be lost at its first use. Such a definition is
// refused before anything changes.
#pragma once

#include <functional>

#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

class I_SqlNode;
class SqlEnvironment;

// The environment's text, trimmed, when it parses into a node that `isOwn`
// takes for the definition being run; otherwise xFeatureError
// ERR_FEATURE_NOT_SUPPORTED with `statement` and " inside batch statements".
String OwnDefinitionText(SqlEnvironment& environment, char const* statement,
                         std::function<bool(I_SqlNode&)> const& isOwn);

}  // namespace tqr::zsql
