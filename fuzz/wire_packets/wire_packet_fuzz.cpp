// libFuzzer target: the wire packet reader, its parameter readers and the
// readers of composite parameters, the stubs' property lists among them.
//
// Input: byte 0 chooses the mode, bytes 1 to 16 are the parameter reads to
// try after a packet is read (one operation per byte; bit 7 set picks a
// composite parameter's reader), the rest is the
// wire. Mode bit 0 gives the reader a compressor; bit 1 first frames the rest
// as the body of an honest packet (so that the parameter readers see the
// bytes), bit 2 then sends that packet in an envelope. Every failure must be
// an engine error: anything else (a crash, a sanitizer report, a foreign
// exception) is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/support/fuzz_inputs.h"
#include "fuzz/support/memory_wire.h"
#include "zserver/packets/packet_rcv.h"
#include "zserver/packets/packet_snd.h"
#include "zserver/serialisers/object_serialisers.h"
#include "zserver/serialisers/value_serialisers.h"
#include "zserver/stubs/stub_frame.h"
#include "zshared/foundation/attachments/result_records.h"
#include "zshared/foundation/compression/compressor.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr::fuzz {
namespace {

// The stubs' property lists, read by a stub frame whose connection knows no
// live object (an object property is refused as an unknown id).
class PropertiesReader final : public StubBase {
 public:
  PropertiesReader() : StubBase(&mNoObjects, nullptr) {}
  bool Dispatch(PacketRcv&, PacketSnd&) override { return false; }
  void Read(PacketRcv& packet) { (void)PropertiesArgument(packet); }

 private:
  class NoObjects final : public I_StubConnection {
   public:
    smart_ptr<I_Unknown> get_WrappedObject(uint32_t) override {
      throw xConnectionError(ERR_CONNECTION_INVALID_IDENTIFIER, "No such object.");
    }
    uint32_t FindProxy(const void*) override { return 0; }
    uint32_t MakeProxy(ProxyKind, I_Unknown*, I_Unknown*) override { return 0; }
    bool get_IsTracing() const override { return false; }
    void TraceCall(const char*, const String&, const char*) override {}
    // No proxy is made here.
    uint32_t RegisterProxy(ZSRV_Remote_Cmd_Target*) override {
      throw xConnectionError(ERR_CONNECTION_INTERNAL_SERVER_ERROR, "No proxies here.");
    }
    void UnregisterProxy(uint32_t) override {}
    void LogWrongRequest() override {}
  };
  NoObjects mNoObjects;
};

void ReadComposite(PacketRcv& packet, uint8_t which) {
  switch (which % 9) {
    case 0: {
      smart_ptr<I_Value> value;
      GetValueFromPacket(&packet, value);
      break;
    }
    case 1: {
      smart_ptr<ValueArray> values;
      GetValueArrayFromPacket(&packet, values);
      break;
    }
    case 2: {
      smart_ptr<ValueRows> rows;
      GetValueRowsFromPacket(&packet, rows);
      break;
    }
    case 3: {
      smart_ptr<I_RowSet> rows;
      GetRowSetFromPacket(&packet, rows);
      break;
    }
    case 4: {
      smart_ptr<RangeArray> ranges;
      GetRangeArrayFromPacket(&packet, ranges);
      break;
    }
    case 5: {
      smart_ptr<EncryptionKey> key;
      GetEncryptionKeyFromPacket(&packet, key);
      break;
    }
    case 6: {
      smart_ptr<StringArray> strings;
      GetStringArrayFromPacket(&packet, strings);
      break;
    }
    case 7: {
      smart_ptr<ULongArray> numbers;
      GetULongArrayFromPacket(&packet, numbers);
      break;
    }
    default: {
      smart_ptr<PropertiesReader> reader(new PropertiesReader());
      reader->Read(packet);
      break;
    }
  }
}

void ReadParameter(PacketRcv& packet, uint8_t op) {
  switch (op % 16) {
    case 0:
      packet.get_BoolParam();
      break;
    case 1:
      packet.get_ShortParam();
      break;
    case 2:
      packet.get_ULongParam();
      break;
    case 3:
      packet.get_DoubleParam();
      break;
    case 4:
      packet.get_LLongParam();
      break;
    case 5: {
      String text;
      packet.get_StringParam(text);
      break;
    }
    case 6: {
      String text;
      packet.get_StringParamA(text);
      break;
    }
    case 7: {
      char buffer[128];
      packet.get_CharStrParam(buffer, sizeof buffer);
      break;
    }
    case 8: {
      char16_t buffer[64];
      packet.get_UCharStrParam(buffer, 64);
      break;
    }
    case 9:
      delete[] packet.get_NewUCharStrParam();
      break;
    case 10:
      delete[] packet.get_NewCharStrParam();
      break;
    case 11:
      packet.get_BinaryParam(nullptr, op);
      break;
    case 12:
      packet.SavePosition();
      break;
    case 13:
      packet.RestorePosition();
      break;
    case 14:
      packet.get_UCharParam();
      break;
    default:
      packet.get_FloatParam();
      break;
  }
}

int FuzzWirePacket(const uint8_t* data, size_t size) {
  UseKernelStringsOnce();
  static const bool valuesRegistered = [] {
    internal::RegisterStandardValues();
    return true;
  }();
  (void)valuesRegistered;
  constexpr size_t kScript = 16;
  if (size < 1 + kScript) return 0;
  const uint8_t mode = data[0];
  const uint8_t* script = data + 1;
  const uint8_t* wireBytes = data + 1 + kScript;
  const size_t wireSize = size - 1 - kScript;

  smart_ptr<MemoryWire> wire(
      (mode & 2) ? new MemoryWire() : new MemoryWire(std::vector<uint8_t>(wireBytes, wireBytes + wireSize)));
  smart_ptr<I_Compressor> compressor(new ZipCompressor(6, 1024));
  if (mode & 2) {
    PacketSnd packet(wire.get(), nullptr, (mode & 4) ? compressor.get() : nullptr);
    packet.Begin(1, 2, 0x380);
    packet.put_BinaryParam(wireBytes, static_cast<uint32_t>(wireSize));
    packet.Send();
  }
  PacketRcv packet(wire.get(), nullptr, (mode & 1) ? compressor.get() : nullptr);
  packet.put_MaxPacketBytes(1u << 20);
  try {
    packet.Read();
    for (size_t i = 0; i < kScript; ++i) {
      if (script[i] & 0x80)
        ReadComposite(packet, script[i]);
      else
        ReadParameter(packet, script[i]);
    }
  } catch (const xException&) {
    // Refusals are the expected outcome of most inputs.
  }
  return 0;
}

}  // namespace
}  // namespace tqr::fuzz

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  return tqr::fuzz::FuzzWirePacket(data, size);
}
