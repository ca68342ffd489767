// The hooks of the SQL layer that the kernel start installs: the factory of
// local SQL databases and the SQL layer's shutdown.
#pragma once

#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/extensions/engine_extensions.h"
