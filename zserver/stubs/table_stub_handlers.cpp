// The table stub's hand-written handlers: the export, which ships the file
// it writes, and the sort by a sort order, whose order names fields through
// the connection's proxies.
#include "zserver/serialisers/file_serialisers.h"
#include "zserver/stubs/stub_temp_file.h"
#include "zserver/stubs/table_calls.h"
#include "zserver/stubs/table_stub.h"

namespace tqr {

void ZSRV_Gen_Table::Handle_Export(PacketRcv& request, PacketSnd& reply) {
  const uint32_t kind = request.get_ULongParam();
  const smart_ptr<PropertyContainer> properties = PropertiesArgument(request);
  if (mConnection->get_IsTracing()) mConnection->TraceCall("I_Table", TraceName(), "Export");
  const StubTempFile file;
  const uint32_t count = TableCalls(*mKernel).Export(kind, file.get_Location(), properties);
  BeginReply(request, reply);
  PutFileToPacket(&reply, file.get_Location().get());
  reply.put_ULongParam(count);
}

void ZSRV_Gen_Table::Handle_Sort_626AA47E(PacketRcv& request, PacketSnd& reply) {
  const smart_ptr<I_RowSet> rows = ReadSetArgument(request);
  const smart_ptr<SortOrder> order = SortOrderArgument(request);
  if (mConnection->get_IsTracing()) mConnection->TraceCall("I_Table", TraceName(), "Sort");
  const smart_ptr<I_RowSet> sorted = TableCalls(*mKernel).Sort(rows, order);
  BeginReply(request, reply);
  WriteSet(reply, sorted);
}

}  // namespace tqr
