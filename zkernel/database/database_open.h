// How a database diagnoses the objects it holds: the table and key-value
// diagnoses live with those objects and are installed here; without one a
// table has its record storage checked and a key-value store counts as sound.
#pragma once

#include "zshared/foundation/logs/i_log_file.h"

namespace tqr {

class I_KeyValue;
class I_Table;

struct DatabaseDiagnosers {
  bool (*mTable)(I_Table& table, I_OStream* stream, EVerboseLevel level) = nullptr;
  bool (*mKeyValue)(I_KeyValue& store, I_OStream* stream, EVerboseLevel level) = nullptr;
};

// Answers the diagnosers it replaces.
DatabaseDiagnosers SetDatabaseDiagnosers(DatabaseDiagnosers diagnosers);

}  // namespace tqr
