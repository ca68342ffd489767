// zcli's option catalogue.
#pragma once

#include "tools/options/option_spec.h"

namespace ZCLI {

ZCLI_ArgsSpec const& zcliArgsSpec();

}  // namespace ZCLI
