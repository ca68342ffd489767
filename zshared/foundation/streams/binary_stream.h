// Values as their raw little-endian bytes, without lengths or terminators.
// The base of the system's byte streams: subclasses supply the transport
// (DoPut, DoGet) and the reference count. A short write sets the last error
// ERR_STREAM_WRITE_ERROR; a short read shows only in the last count. Bytes pushed back with
// AllocSpaceWBack are read again before the transport.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/streams/stream_imp.h"

namespace tqr {

class Binary_Stream : public Stream_Imp, public I_IStream, public I_OStream {
 public:
  bool get_Eof() const override { return false; }
  uint32_t PopZombiPacket() override { return 0; }
  void PushZombiPacket() override {}
  void Invalidate() override {}
  bool CanRead() const override { return true; }

  I_IStream& get(char16_t* buffer, int count) override;
  I_IStream& get(uint64_t& value) override { return get(&value, sizeof value); }
  I_IStream& get(int64_t& value) override { return get(&value, sizeof value); }
  I_IStream& get(double& value) override { return get(&value, sizeof value); }
  I_IStream& get(float& value) override { return get(&value, sizeof value); }
  I_IStream& get(uint32_t& value) override { return get(&value, sizeof value); }
  I_IStream& get(int32_t& value) override { return get(&value, sizeof value); }
  I_IStream& get(uint16_t& value) override { return get(&value, sizeof value); }
  I_IStream& get(int16_t& value) override { return get(&value, sizeof value); }
  I_IStream& get(char& value) override { return get(&value, sizeof value); }
  I_IStream& get(uint8_t& value) override { return get(&value, sizeof value); }
  I_IStream& get(bool& value) override;
  I_IStream& get(I_OStream& target) override;
  I_IStream& get(void* buffer, uint32_t bytes) override;

  I_OStream& put(const char* text, int length = -1) override;
  I_OStream& put(const char16_t* text, int length = -1) override;
  I_OStream& put(uint64_t value) override { return put(&value, sizeof value); }
  I_OStream& put(int64_t value) override { return put(&value, sizeof value); }
  I_OStream& put(double value) override { return put(&value, sizeof value); }
  I_OStream& put(float value) override { return put(&value, sizeof value); }
  I_OStream& put(uint32_t value) override { return put(&value, sizeof value); }
  I_OStream& put(int32_t value) override { return put(&value, sizeof value); }
  I_OStream& put(uint16_t value) override { return put(&value, sizeof value); }
  I_OStream& put(int16_t value) override { return put(&value, sizeof value); }
  I_OStream& put(char value) override { return put(&value, sizeof value); }
  I_OStream& put(uint8_t value) override { return put(&value, sizeof value); }
  I_OStream& put(bool value) override;
  I_OStream& put(I_IStream& source) override;
  I_OStream& put(const void* buffer, uint32_t bytes) override;
  I_OStream& IndentRight() override { return *this; }
  I_OStream& IndentLeft() override { return *this; }
  I_OStream& WriteIndent() override { return *this; }

 protected:
  // Room for n bytes in front of the unread pushed-back rest; the caller
  // fills them.
  uint8_t* AllocSpaceWBack(uint32_t n);
  // Copies up to `bytes` pushed-back bytes out; returns the count copied.
  uint32_t GetWBack(void* buffer, uint32_t bytes);

 private:
  std::vector<uint8_t> mBack;
  size_t mBackPos = 0;
};

}  // namespace tqr
