// zcli's entry pieces: the error printer, the version text and the mode
// dispatch.
#pragma once

#include <string>
#include <string_view>

#include "tools/options/args.h"

namespace ZCLI {

// "zcli: " + message on standard error; answers 1.
int printToolError(std::string_view message);
std::string versionText();
int dispatchMode(ZCLI_Args& args);
int runMain(int argc, char** argv);
int convertArguments(int argc, char** argv);

}  // namespace ZCLI
