#include "zkernel/sql/triggers/trigger_run.h"

#include <cxxabi.h>

#include <exception>
#include <string>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {
namespace {

thread_local uint32_t tTriggerNesting = 0;

}  // namespace

StTriggerNesting::StTriggerNesting(String const& triggerName) {
  if (tTriggerNesting >= kMaxTriggerNesting) {
    std::string text = "Firing trigger \"" + std::string(triggerName.getBufferUtf8()) + "\" deeper than " +
                       std::to_string(kMaxTriggerNesting) + " nested firings";
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, text);
  }
  ++tTriggerNesting;
}

StTriggerNesting::~StTriggerNesting() {
  --tTriggerNesting;
}

uint32_t StTriggerNesting::get_Depth() {
  return tTriggerNesting;
}

void RunTriggerBody(I_SqlNode& body, SqlEnvironment& environment) {
  try {
    body.Execute(environment, nullptr);
  } catch (xException const&) {
    throw;
  } catch (std::exception const&) {
    throw;
  } catch (abi::__forced_unwind const&) {
    throw;
  } catch (...) {
    // Only the jumps of the procedure statements travel outside the
    // families above.
    throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, "LEAVE or ITERATE");
  }
}

}  // namespace tqr::zsql
