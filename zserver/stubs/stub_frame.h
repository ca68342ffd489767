// The frame of every generated stub: one kernel object behind one interface,
// the connection it serves and the proxy that owns it. Dispatch takes a
// request whose method id the stub knows (it handles it, or accepts it
// without reply) and answers true; for any other id it reads and writes
// nothing and answers false, so that the next stub reads the same request.
//
// A handler reads every argument, writes the trace line, calls the kernel,
// begins the reply (receiver 0, method 79, the request's version) and writes
// the result. An exception after the reply was begun leaves it unsent: the
// client handler answers with an error reply instead.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zserver/packets/packet_rcv.h"
#include "zserver/packets/packet_snd.h"
#include "zserver/stubs/i_stub_connection.h"
#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/sorting/sort_order.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

inline constexpr uint32_t kMethodReplyOk = 79;

// The end of a proxy's chain when no part of it took the request:
// xFeatureError ERR_FEATURE_NOT_SUPPORTED with the method id in decimal.
[[noreturn]] void RaiseWrongRequest(uint32_t methodId);

// The handler of the ids a proxy accepts and ignores: reads and writes nothing.
inline void EmptyHandler(PacketRcv&, PacketSnd&) {}

// The `key` argument: u32 byte count n, then n bytes; 0 is no key.
smart_ptr<EncryptionKey> ReadKeyArgument(PacketRcv& request);
// The `string array` argument and result: u32 count, then the Strings.
std::vector<String> ReadStringsArgument(PacketRcv& request);
void WriteStrings(PacketSnd& reply, const std::vector<String>& strings);
void WriteStrings(PacketSnd& reply, const smart_ptr<ArrayOfClasses<String>>& strings);

class I_RowSet;
// The `set` argument: bool present, then the set; an absent set is none.
smart_ptr<I_RowSet> ReadSetArgument(PacketRcv& request);
// The `set` result: bool present, then the set.
void WriteSet(PacketSnd& reply, const smart_ptr<I_RowSet>& set);

class I_Set;
// A `set` argument or result whose kernel operation takes the bare set.
smart_ptr<const I_Set> ReadBareSetArgument(PacketRcv& request);
void WriteBareSet(PacketSnd& reply, const smart_ptr<I_Set>& set);

// A `value` argument, read without a type hint; the kernel operation takes
// the value itself, so an absent one is refused as a broken request.
struct ValueArg {
  smart_ptr<I_Value> value;
  operator const I_Value&() const { return *value; }
  operator smart_ptr<I_Value>() const { return value; }
};
ValueArg ReadValueArgument(PacketRcv& request);

class Range;
// A `range` argument; the kernel takes the range itself.
struct RangeArg {
  smart_ptr<Range> range;
  operator const Range&() const { return *range; }
};
RangeArg ReadRangeArgument(PacketRcv& request);
// A `range array` or `value array` argument: empty for a count of 0.
smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ReadRangeArrayArgument(PacketRcv& request);
smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> ReadValueArrayArgument(PacketRcv& request);
// The bind values of an SQL text (u32 count, then the values) and rows of
// them (u32 count, then each row so): none for a count of 0.
smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> ReadBindValuesArgument(PacketRcv& request);
smart_ptr<ArrayOfSmartPtrs<smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>>>> ReadBindRowsArgument(
    PacketRcv& request);
// The `value` result: bool present, then the value.
void WriteValue(PacketSnd& reply, const smart_ptr<I_Value>& value);
// The `properties` result: u32 count (0 for none), then each property's
// form; one parameter in the reply's count.
void WriteProperties(PacketSnd& reply, const smart_ptr<I_PropertyContainer>& properties);

// A `char string` argument, held for the call; the kernel gets "" for an
// absent text, never a null pointer.
struct CharArg {
  std::unique_ptr<char[]> text;
  operator const char*() const { return text ? text.get() : ""; }
};

// A resolved `object` argument, held for the call; it goes to the kernel as
// the counted or the plain pointer its operation takes.
template <class Face>
struct ObjectArg {
  smart_ptr<Face> object;
  operator smart_ptr<Face>() const { return object; }
  operator Face*() const { return object.get(); }
  Face* get() const { return object.get(); }
};

// The pointer of a kernel result, counted or plain.
template <class T>
I_Unknown* PointerOf(const smart_ptr<T>& result) {
  return result.get();
}
template <class T>
I_Unknown* PointerOf(T* result) {
  return result;
}

class StubBase : public UnknownImpl<I_Unknown> {
 public:
  const INTERFACE_ITEM* GetInterfaceTable() const override;

  virtual bool Dispatch(PacketRcv& request, PacketSnd& reply) = 0;

 protected:
  StubBase(I_StubConnection* connection, I_Unknown* owner) : mConnection(connection), mOwner(owner) {}

  static void BeginReply(const PacketRcv& request, PacketSnd& reply) {
    reply.Begin(0, kMethodReplyOk, request.get_ProtocolVersion());
  }
  // The kernel object of an `object` argument as the interface with the id.
  // An id that names no live proxy, and a proxy whose kernel object lacks
  // the interface, are refused before the kernel is called: the kernel
  // never gets "no object" where the peer named one.
  template <class Face>
  ObjectArg<Face> ObjectArgument(PacketRcv& request, uint32_t interfaceId) {
    return ObjectOfProxy<Face>(request.get_ObjectParam(), interfaceId);
  }
  // The same for the operations that take "no object" as a value of their
  // own (a cursor shown over no table): id 0 gives the kernel none.
  template <class Face>
  ObjectArg<Face> ObjectOrNoneArgument(PacketRcv& request, uint32_t interfaceId) {
    const uint32_t proxyId = request.get_ObjectParam();
    if (proxyId == 0) return ObjectArg<Face>{};
    return ObjectOfProxy<Face>(proxyId, interfaceId);
  }
  template <class Face>
  ObjectArg<Face> ObjectOfProxy(uint32_t proxyId, uint32_t interfaceId) {
    const smart_ptr<I_Unknown> object = mConnection->get_WrappedObject(proxyId);
    auto* face = object ? static_cast<Face*>(object->QueryInterface(interfaceId)) : nullptr;
    if (!face) throw xConnectionError(ERR_CONNECTION_INVALID_IDENTIFIER, "The object has no such interface.");
    return ObjectArg<Face>{smart_ptr<Face>(face)};
  }

  // The `properties` argument: u32 count n, then n entries of an 8-bit
  // String name, a u32 property kind and the value (kind 5: an `object` id,
  // resolved as an object argument, 0 for a property without a value; the
  // other kinds the property's own form). A kind no property is made for
  // carries no value. The count is checked against the bytes left before
  // anything is made.
  smart_ptr<PropertyContainer> PropertiesArgument(PacketRcv& request);

  // The `sort order` argument: u32 count n (0: no sort order), then n items
  // of an `object` id naming a field's proxy (0 refused with
  // ERR_INTERNAL_INVALID_PARAMETER, others resolved as object arguments) and
  // a u32 direction word (0 descending). The count is checked against the
  // bytes left before anything is made.
  smart_ptr<SortOrder> SortOrderArgument(PacketRcv& request);

  // A reference result: the id of the proxy that serves the kernel object,
  // from the registry when lookUp allows, else from a new proxy; 0 for none.
  uint32_t ReferenceId(ProxyKind kind, I_Unknown* object, bool lookUp);
  void WriteReference(PacketSnd& reply, ProxyKind kind, I_Unknown* object, bool lookUp) {
    reply.put_ObjectParam(ReferenceId(kind, object, lookUp));
  }
  // The id, then the link's kind as i16 (1 when there is no link).
  void WriteLinkReference(PacketSnd& reply, I_Unknown* link, bool lookUp);
  // The id, then the store's kind as i16 (0 when there is no store).
  void WriteKeyValueReference(PacketSnd& reply, I_Unknown* store, bool lookUp);
  // The id, then, only when the id is not 0, the field's type code as u32.
  void WriteFieldReference(PacketSnd& reply, I_Unknown* field, bool lookUp);
  // The id, then the type's category as u32 (0 when there is no type).
  void WriteTypeReference(PacketSnd& reply, I_Unknown* type, bool lookUp);

  I_StubConnection* mConnection;
  I_Unknown* mOwner;
};

template <class Face>
class Stub : public StubBase {
 public:
  void put_KernelObject(smart_ptr<Face> kernel) { mKernel = std::move(kernel); }
  const smart_ptr<Face>& get_KernelObject() const { return mKernel; }

 protected:
  Stub(I_StubConnection* connection, I_Unknown* owner, smart_ptr<Face> kernel)
      : StubBase(connection, owner), mKernel(std::move(kernel)) {}

  void RequireKernel() const {
    if (!mKernel)
      ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, __func__, __LINE__, "a stub without its object");
  }

  smart_ptr<Face> mKernel;
};

}  // namespace tqr
