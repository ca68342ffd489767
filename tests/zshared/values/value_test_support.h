// Shared helpers of the value tests: the kernel's strings, the standard
// factories, and the four round trips every value form must survive.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "zshared/foundation/packets/i_serializable.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/foundation/packets/memory_packet_snd.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::test {

inline smart_ptr<I_Value> MakeValue(uint32_t code, bool nullable = false) {
  static const bool registered = [] {
    UseKernelStrings();
    internal::RegisterStandardValues();
    return true;
  }();
  (void)registered;
  return smart_ptr<I_Value>(internal::CreateValue(code, nullable ? internal::kValueNullable : 0));
}

inline std::string Utf8(const String& s) {
  std::string out;
  const char16_t* u = s.c_str();
  for (int i = 0, n = u ? s.length() : 0; i < n; ++i) out.push_back(static_cast<char>(u[i]));
  return out;
}

inline std::string Text(const I_Value& v, int limit = -1) {
  return Utf8(v.get_String(limit));
}

inline I_Serializable& Wire(const I_Value& v) {
  return *static_cast<I_Serializable*>(v.QueryInterface(1901));
}

inline std::vector<uint8_t> PacketOf(const I_Value& v) {
  MemoryPacketSnd packet;
  Wire(v).To(&packet, false);
  return packet.get_Body();
}

// The value's packet form read into target; every byte must be consumed.
inline void FromPacket(const std::vector<uint8_t>& body, I_Value& target) {
  MemoryPacketRcv packet(body);
  Wire(target).From(&packet, false);
  EXPECT_EQ(packet.get_RemainingBytes(), 0u);
}

inline void ExpectSamePayload(const I_Value& a, const I_Value& b, const std::string& what) {
  ASSERT_EQ(a.get_ByteLength(), b.get_ByteLength()) << what;
  EXPECT_EQ(std::string(a.begin(), a.end()), std::string(b.begin(), b.end())) << what;
}

// Disk, index (both byte orders) and packet forms read back into fresh
// values of the same class give the same payload.
inline void ExpectStoredFormsRoundTrip(const I_Value& value, const std::string& what) {
  std::vector<char> disk(value.get_BinaryRepresentationByteLength());
  value.ToBinaryRepresentation(disk.data());
  smart_ptr<I_Value> back = value.Clone(false);
  back->FromBinaryRepresentation(disk.data());
  EXPECT_FALSE(back->get_IsNull()) << what;
  ExpectSamePayload(value, *back, what + " (disk)");

  for (bool swap : {false, true}) {
    std::vector<char> key(value.get_ByteLengthForIndex());
    EXPECT_EQ(value.CopyToIndex(key.data(), swap), key.size()) << what;
    smart_ptr<I_Value> fromKey = value.Clone(false);
    fromKey->CopyFromIndex(key.data(), swap);
    ExpectSamePayload(value, *fromKey, what + (swap ? " (swapped key)" : " (key)"));
    EXPECT_EQ(value.CompareToIndexValue(&value, key.data(), static_cast<uint32_t>(key.size()), swap), 0)
        << what;
  }

  smart_ptr<I_Value> fromWire = value.Clone(false);
  FromPacket(PacketOf(value), *fromWire);
  fromWire->put_IsNull(false);
  ExpectSamePayload(value, *fromWire, what + " (packet)");
}

}  // namespace tqr::test
