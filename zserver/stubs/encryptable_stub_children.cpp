// The child registrations of the encryptable stub: the kernel keeps a
// child's encryption bound to its parent through the parent's own face.
#include "zserver/stubs/encryptable_stub.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {

namespace {

I_EncryptableEx* EncryptableExOf(I_Unknown* object) {
  return object ? static_cast<I_EncryptableEx*>(object->QueryInterface(kIID_EncryptableEx)) : nullptr;
}

// A child that is no encryptable object of the kernel cannot be bound.
[[noreturn]] void ThrowNotEncryptable() {
  throw xConnectionError(ERR_CONNECTION_INVALID_IDENTIFIER, "The object is not encryptable.");
}

}  // namespace

void ZSRV_Gen_Encryptable::Handle_RegisterChildObject(PacketRcv& request, PacketSnd& reply) {
  const auto child = ObjectArgument<I_Encryptable>(request, kIID_Encryptable).object;
  I_EncryptableEx* childEx = EncryptableExOf(child.get());
  I_EncryptableEx* parentEx = EncryptableExOf(mKernel.get());
  if (!childEx || !parentEx) ThrowNotEncryptable();
  if (mConnection->get_IsTracing())
    mConnection->TraceCall("I_Encryptable", TraceName(), "RegisterChildObject");
  parentEx->AddEncryptionChild(childEx);
  BeginReply(request, reply);
  reply.put_ULongParam(0);
}

void ZSRV_Gen_Encryptable::Handle_UnRegisterChildObject(PacketRcv& request, PacketSnd& reply) {
  const auto child = ObjectArgument<I_Encryptable>(request, kIID_Encryptable).object;
  I_EncryptableEx* childEx = EncryptableExOf(child.get());
  I_EncryptableEx* parentEx = EncryptableExOf(mKernel.get());
  if (!childEx || !parentEx) ThrowNotEncryptable();
  if (mConnection->get_IsTracing())
    mConnection->TraceCall("I_Encryptable", TraceName(), "UnRegisterChildObject");
  parentEx->RemoveEncryptionChild(childEx);
  BeginReply(request, reply);
  reply.put_ULongParam(0);
}

}  // namespace tqr
