// The database stub's hand-written handlers: the operations that write a
// database to a location take none from the client; the stub makes a
// temporary file, hands it to the kernel and ships the file back.
#include "zserver/serialisers/file_serialisers.h"
#include "zserver/stubs/database_stub.h"
#include "zserver/stubs/stub_temp_file.h"
#include "zshared/foundation/locations/i_location.h"

namespace tqr {

void ZSRV_Gen_Database::Handle_CloneDB_9DEE4E51(PacketRcv& request, PacketSnd& reply) {
  const bool flag = request.get_BoolParam();
  if (mConnection->get_IsTracing()) mConnection->TraceCall("I_Database", TraceName(), "CloneDB");
  const StubTempFile file;
  mKernel->CloneDB(file.get_Location(), flag);
  BeginReply(request, reply);
  PutFileToPacket(&reply, file.get_Location().get());
}

void ZSRV_Gen_Database::Handle_put_Location(PacketRcv& request, PacketSnd& reply) {
  if (mConnection->get_IsTracing()) mConnection->TraceCall("I_Database", TraceName(), "put_Location");
  const StubTempFile file;
  mKernel->put_Location(file.get_Location());
  BeginReply(request, reply);
  PutFileToPacket(&reply, file.get_Location().get());
}

void ZSRV_Gen_Database::Handle_get_Location(PacketRcv& request, PacketSnd& reply) {
  if (mConnection->get_IsTracing()) mConnection->TraceCall("I_Database", TraceName(), "get_Location");
  const smart_ptr<I_Location> location = mKernel->get_Location();
  BeginReply(request, reply);
  // A database without a location (in memory) has no file: an empty one.
  if (location)
    PutFileToPacket(&reply, location.get());
  else
    reply.put_ULLongParam(0);
}

}  // namespace tqr
