#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/catalog/user_types/type_factory.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zserver/stubs/stub_frame.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr {

uint32_t StubBase::ReferenceId(ProxyKind kind, I_Unknown* object, bool lookUp) {
  if (!object) return 0;
  if (lookUp)
    if (const uint32_t id = mConnection->FindProxy(object)) return id;
  return mConnection->MakeProxy(kind, mOwner, object);
}

void StubBase::WriteLinkReference(PacketSnd& reply, I_Unknown* link, bool lookUp) {
  reply.put_ObjectParam(ReferenceId(ProxyKind::kLink, link, lookUp));
  auto* face = link ? static_cast<I_Link*>(link->QueryInterface(kIID_Link)) : nullptr;
  const I_LinkEx* ex = face ? LinkExOf(face) : nullptr;
  reply.put_ShortParam(static_cast<int16_t>(ex ? ex->get_Kind() : 1));
}

void StubBase::WriteKeyValueReference(PacketSnd& reply, I_Unknown* store, bool lookUp) {
  reply.put_ObjectParam(ReferenceId(ProxyKind::kKeyValue, store, lookUp));
  auto* ex = store ? static_cast<I_KeyValueEx*>(store->QueryInterface(kIID_KeyValueEx)) : nullptr;
  reply.put_ShortParam(static_cast<int16_t>(ex ? ex->get_Kind() : 0));
}

void StubBase::WriteFieldReference(PacketSnd& reply, I_Unknown* field, bool lookUp) {
  const uint32_t id = ReferenceId(ProxyKind::kField, field, lookUp);
  reply.put_ObjectParam(id);
  if (id == 0) return;
  const auto* face = static_cast<const I_Field*>(field->QueryInterface(kIID_Field));
  reply.put_ULongParam(face ? face->get_Type() : 0);
}

void StubBase::WriteTypeReference(PacketSnd& reply, I_Unknown* type, bool lookUp) {
  reply.put_ObjectParam(ReferenceId(ProxyKind::kType, type, lookUp));
  const auto* kernelType = dynamic_cast<const Type_Imp*>(type);
  reply.put_ULongParam(kernelType ? static_cast<uint32_t>(kernelType->get_Category()) : 0);
}

}  // namespace tqr
