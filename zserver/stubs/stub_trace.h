// The lines that remote calls write to the reactor's log, for the connection
// that serves the stubs and proxies (its I_StubConnection):
//   a call, at the notice priority:
//     "%D (TID %t): (UID <serial>) <interface> '<object name>' <operation>.\n"
//   a request that no part of a proxy took, at the error priority:
//     "%D (TID %t): (UID <serial>) ERROR: Wrong request\n"
// Each is written only when the log's process priority mask enables its
// priority (the server's verbosity sets the mask: calls from level 3 on). The
// texts of the line travel as arguments of the log's format, never as a
// format of their own, so that a name or an SQL text cannot steer it.
#pragma once

#include <cstdint>

namespace tqr {

class String;

bool IsCallTraceEnabled();
// The object's name in the default 8-bit encoding; a single blank stands for
// an object without a name.
void WriteCallTrace(uint32_t serial, const char* interfaceName, const String& objectName,
                    const char* operation);
void WriteWrongRequest(uint32_t serial);

}  // namespace tqr
