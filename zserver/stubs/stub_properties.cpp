// The `properties` argument of the stubs: the property kinds read their own
// values, an object property names a live proxy of the connection.
#include "zserver/stubs/stub_frame.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {

smart_ptr<PropertyContainer> StubBase::PropertiesArgument(PacketRcv& request) {
  const uint32_t count = request.get_ULongParam();
  // An entry takes at least its name's header and its kind.
  if (uint64_t{count} * 5 > request.get_RemainingBytes())
    throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "Received packet is broken.");
  smart_ptr<PropertyContainer> container(new PropertyContainer());
  for (uint32_t i = 0; i < count; ++i) {
    String name;
    request.get_StringParamA(name);
    const auto kind = static_cast<PROPERTY_TYPE>(request.get_ULongParam());
    smart_ptr<I_Property> property(CreateProperty(kind, name));
    if (!property) continue;
    if (kind == kPropIUnknown) {
      // Id 0 names no object: the property stands without a value.
      if (const uint32_t id = request.get_ObjectParam())
        property->put_I_Unknown(mConnection->get_WrappedObject(id));
    } else if (auto* face = static_cast<I_Serializable*>(property->QueryInterface(kIID_Serializable))) {
      face->From(&request, true);
    }
    container->Add(property);
  }
  return container;
}

}  // namespace tqr
