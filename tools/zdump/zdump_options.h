// zdump's option catalogue: the shared special, remote, database and
// encryption groups, the engine, and the dump group with its rule.
#pragma once

#include <string>

#include "tools/options/args.h"

namespace ZCLI {

ZCLI_ArgsSpec const& zdumpArgsSpec();

// The dump group's rule: the extended options and "sql-external" go together.
bool validateDumpOptions(ZCLI_Args& args, std::string& failure);

}  // namespace ZCLI
