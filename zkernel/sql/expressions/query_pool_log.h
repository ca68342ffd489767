// The trace of the statement runner's look-ups in its pool of prepared
// statements, for the tunes list of the query and the tunes log. Statement
// texts pass through the front end's redaction first: a password never
// reaches either.
#pragma once

#include "zshared/foundation/strings/string.h"

namespace tqr {

// Nothing while the tunes mode is 0. The tunes list, when one is installed,
// takes "<statement>\n\nFOUND in the QueryPool: YES|NO"; with bit 0 of the
// mode the tunes log takes a line feed, a rule of 51 '=', the statement,
// "\n\nFOUND in the QueryPool: YES|NO", a line feed and the rule again.
// Like every tune, it never fails the statement it describes.
void LogQueryPoolLookup(String const& statement, bool found);

}  // namespace tqr
