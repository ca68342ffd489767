// One remote call as bytes: a request packet is written, read back as the
// server reads it, offered to a stub, and the reply the stub wrote comes out
// as the bytes it would put on the wire.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zserver/packets/packet_rcv.h"
#include "zserver/packets/packet_snd.h"
#include "zserver/stubs/stub_frame.h"
#include "zserver/support/memory_wire.h"
#include "zshared/foundation/packets/packet_frame.h"

namespace tqr::test {

struct StubCall {
  bool handled = false;
  bool replied = false;
  uint32_t leftInRequest = 0;
  std::vector<uint8_t> reply;  // the whole reply packet
  // The reply's body alone.
  std::vector<uint8_t> Body() const {
    if (reply.size() < wire::kPacketOverhead) return {};
    return std::vector<uint8_t>(reply.begin() + wire::kPacketHeaderBytes,
                                reply.end() - wire::kPacketTrailerBytes);
  }
};

inline StubCall CallStub(StubBase& stub, uint32_t methodId, const std::function<void(PacketSnd&)>& arguments,
                         uint16_t version = 0x380, uint32_t receiver = 7) {
  smart_ptr<MemoryWire> requestWire(new MemoryWire());
  {
    PacketSnd request(requestWire.get(), nullptr, nullptr);
    request.Begin(receiver, methodId, version);
    if (arguments) arguments(request);
    request.Send();
  }
  smart_ptr<MemoryWire> in(new MemoryWire(requestWire->get_Bytes()));
  PacketRcv request(in.get(), nullptr, nullptr);
  request.Read();
  smart_ptr<MemoryWire> out(new MemoryWire());
  PacketSnd reply(out.get(), nullptr, nullptr);
  StubCall call;
  call.handled = stub.Dispatch(request, reply);
  call.leftInRequest = request.get_RemainingBytes();
  call.replied = reply.get_IsBegun();
  if (call.replied) {
    reply.Send();
    call.reply = out->get_Bytes();
  }
  return call;
}

}  // namespace tqr::test
