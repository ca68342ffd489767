// The option groups that zcli and zdump share: special actions, the remote
// connection, the database, the local kernel and the encryption keys.
#pragma once

#include "tools/options/option_spec.h"

namespace ZCLI {

ZCLI_OptionGroup const& specialGroup();
ZCLI_OptionGroup const& remoteGroup();
ZCLI_OptionGroup const& databaseGroup();
ZCLI_OptionGroup const& createGroup();
ZCLI_OptionGroup const& localGroup();
ZCLI_OptionGroup const& encryptionGroup();

}  // namespace ZCLI
