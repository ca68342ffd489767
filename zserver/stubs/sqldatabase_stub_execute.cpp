// The SQL database stub's SqlExecute over rows of bind values: its trace
// line carries the text too, cut to its first 3000 UTF-16 units; the kernel
// gets the whole text.
#include <string>

#include "zserver/stubs/sqldatabase_stub.h"

namespace tqr::zsql {

namespace {

constexpr int kTracedTextUnits = 3000;

}  // namespace

void ZSRV_Gen_SqlDatabase::Handle_SqlExecute(PacketRcv& request, PacketSnd& reply) {
  String text;
  request.get_StringParam(text);
  const smart_ptr<zsql::BindRows> rows = ReadBindRowsArgument(request);
  if (mConnection->get_IsTracing()) {
    const String cut(text.getBuffer(), std::min(text.length(), kTracedTextUnits));
    const std::string operation = std::string("SqlExecute '") + cut.getBufferA() + "' ";
    mConnection->TraceCall("I_SqlDatabase", TraceName(), operation.c_str());
  }
  const uint32_t count = mKernel->SqlExecute(text, rows);
  BeginReply(request, reply);
  reply.put_ULongParam(count);
}

}  // namespace tqr::zsql
