// What an open and a diagnose of a database reach through installed hooks:
// the table and key-value diagnoses live with those objects (without one a
// table has its record storage checked and a key-value store counts as
// sound), and a database trigger runs its action through the layer that
// compiles it (without one nothing runs, as for the triggers of links).
#pragma once

#include "zshared/foundation/logs/i_log_file.h"

namespace tqr {

class I_Database;
class I_KeyValue;
class I_Table;
class I_Trigger;

struct DatabaseDiagnosers {
  bool (*mTable)(I_Table& table, I_OStream* stream, EVerboseLevel level) = nullptr;
  bool (*mKeyValue)(I_KeyValue& store, I_OStream* stream, EVerboseLevel level) = nullptr;
};

// Answers the diagnosers it replaces.
DatabaseDiagnosers SetDatabaseDiagnosers(DatabaseDiagnosers diagnosers);

// Fired at the end of every open: the start-up trigger, then the log-on
// trigger of a caller inside the process (no server connection); and at the
// start of the close of an open database: the shutdown trigger, then the
// log-off trigger of such a caller.
using DatabaseTriggerFirer = void (*)(I_Trigger& trigger, I_Database& database);
// Answers the firer it replaces.
DatabaseTriggerFirer SetDatabaseTriggerFirer(DatabaseTriggerFirer firer);
// The firer in place (null without one); the close fires the shutdown and
// log-off triggers through it.
DatabaseTriggerFirer GetDatabaseTriggerFirer();

}  // namespace tqr
