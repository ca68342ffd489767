#include "zserver/stubs/stub_trace.h"

#include <ace/Log_Msg.h>

#include <string>

#include "zshared/foundation/strings/string.h"

namespace tqr {

namespace {
bool IsEnabled(ACE_Log_Priority priority) {
  return (ACE_LOG_MSG->priority_mask(ACE_Log_Msg::PROCESS) & priority) != 0;
}
}  // namespace

bool IsCallTraceEnabled() {
  return IsEnabled(LM_NOTICE);
}

void WriteCallTrace(uint32_t serial, const char* interfaceName, const String& objectName,
                    const char* operation) {
  if (!IsEnabled(LM_NOTICE)) return;
  std::string line = interfaceName ? interfaceName : "";
  line += " '";
  line += objectName.getBufferA();
  line += "' ";
  line += operation ? operation : "";
  line += ".\n";
  ACE_LOG_MSG->log(LM_NOTICE, "%D (TID %t): (UID %d) %s", static_cast<int>(serial), line.c_str());
}

void WriteWrongRequest(uint32_t serial) {
  if (!IsEnabled(LM_ERROR)) return;
  ACE_LOG_MSG->log(LM_ERROR, "%D (TID %t): (UID %d) ERROR: Wrong request\n", static_cast<int>(serial));
}

}  // namespace tqr
