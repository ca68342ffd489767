// The working name under which a create makes a database file before the
// file takes its own ("y.zdb.creating"): a live create holds its file there,
// and what a killed create or load left is a file nobody holds, which the
// next create throws out. Anything else standing there is no create's and
// is left alone, named.
#pragma once

#include <string>

namespace ZCLI {

// Why what stands at the working name is no file a create makes or leaves
// there ("it is a folder", "it is a link to nothing", "it is not a plain
// file", or why it cannot be opened to be thrown out), or empty when nothing
// stands there or it is such a file, or a link to one.
std::string foreignWorkingEntry(std::string const& working);

// The message for a database file that cannot be made because of the
// foreign entry at its working name.
std::string inTheWayMessage(std::string const& file, std::string const& working, std::string const& reason);

}  // namespace ZCLI
