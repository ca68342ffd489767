#include "zkernel/sql/expressions/query_pool_log.h"

#include <mutex>
#include <string>
#include <string_view>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/sql/parser/sql_redaction.h"
#include "zshared/foundation/locks/global_locks.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {

namespace {
constexpr char kRule[] = "===================================================\n";
constexpr char kFound[] = "FOUND in the QueryPool: ";
}  // namespace

void LogQueryPoolLookup(String const& statement, bool found) {
  uint16_t const mode = gTunesMode.Get();
  if (mode == 0) return;
  try {
    std::u16string const text = zsql::RedactSqlSecrets(
        std::u16string_view(statement.c_str(), static_cast<size_t>(statement.length())));
    char const* const answer = found ? "YES" : "NO";
    // Made before the tunes lock is taken: making the log takes the engine lock.
    smart_ptr<I_OStream> log = (mode & kLogToFile) ? GetTunesLog() : nullptr;
    std::lock_guard<Thread_Mutex_Win> guard(GetTunesLogLock());
    if (gTunes) {
      String entry(text.c_str(), static_cast<int>(text.size()));
      entry += String("\n\n");
      entry += String(kFound);
      entry += String(answer);
      gTunes->Append(std::move(entry));
    }
    if (log) {
      log->put('\n');
      log->put(kRule);
      log->put(text.c_str(), static_cast<int>(text.size()));
      log->put("\n\n");
      log->put(kFound);
      log->put(answer);
      log->put('\n');
      log->put(kRule);
    }
  } catch (...) {  // tunes never fail the query they describe (kernel_logs.h)
  }
}

}  // namespace tqr
