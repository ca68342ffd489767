// The byte forms of a socket stream's values; the transport (DoPut, DoGet)
// is the socket's, joined in by Socket_Stream_T. Every value is one write or
// one read of exactly its bytes:
//   u8 / i8 / char / bool   1 byte (bool: 1 or 0; read: not 0 is true)
//   u16 / i16               2 bytes big-endian
//   u32 / i32               4 bytes big-endian
//   u64 / i64               8 bytes big-endian
//   float / double          the IEEE 754 bit pattern, 4 / 8 bytes big-endian
//   char16_t[n] (get)       2n bytes, UTF-16 code units little-endian
//   8-bit text (put)        u32 n; when n > 0: u8 kind 1, n bytes
//   UTF-16 text (put)       u32 n; when n > 0: u8 kind 0, 2n bytes little-endian
//   bytes                   as they stand
// UTF-16 travels little-endian, as peers send it, whatever the host's order.
// Failures raise xStreamError: ERR_STREAM_EOF when the peer has closed,
// ERR_STREAM_PARTIAL_DATA when fewer bytes came than asked for (a time-out),
// ERR_STREAM_READ_ERROR / ERR_STREAM_WRITE_ERROR when a transfer fails or the
// stream was invalidated.
#pragma once

#include <cstdint>

#include "zshared/foundation/streams/stream_imp.h"

namespace tqr {

class Binary_Socket_Stream : public Stream_Imp, public I_IStream, public I_OStream {
 public:
  // Beyond this many pending zombie packets the stream gives up.
  static constexpr uint32_t kMaxZombiPackets = 1000;

  uint64_t Seek(uint64_t, ESeekMode) override { return kSeekRefused; }
  uint64_t Tell() const override { return 0; }
  // Writes go straight to the socket: nothing is buffered to flush or drop.
  void Flush() override {}
  void Reset() override { mLastError = 0; }

  bool get_Eof() const override { return mLastError == static_cast<int>(ERR_STREAM_EOF); }
  uint32_t PopZombiPacket() override;
  void PushZombiPacket() override;
  void Invalidate() override { mInvalid = true; }
  bool CanRead() const override { return !get_Eof(); }
  bool get_IsInvalid() const { return mInvalid; }

  I_IStream& get(char16_t* buffer, int count) override;
  I_IStream& get(uint64_t& value) override { return GetNumber(value); }
  I_IStream& get(int64_t& value) override { return GetNumber(value); }
  I_IStream& get(double& value) override;
  I_IStream& get(float& value) override;
  I_IStream& get(uint32_t& value) override { return GetNumber(value); }
  I_IStream& get(int32_t& value) override { return GetNumber(value); }
  I_IStream& get(uint16_t& value) override { return GetNumber(value); }
  I_IStream& get(int16_t& value) override { return GetNumber(value); }
  I_IStream& get(char& value) override { return GetNumber(value); }
  I_IStream& get(uint8_t& value) override { return GetNumber(value); }
  I_IStream& get(bool& value) override;
  I_IStream& get(I_OStream& target) override;
  I_IStream& get(void* buffer, uint32_t bytes) override;

  I_OStream& put(const char* text, int length = -1) override;
  I_OStream& put(const char16_t* text, int length = -1) override;
  I_OStream& put(uint64_t value) override { return PutNumber(value); }
  I_OStream& put(int64_t value) override { return PutNumber(value); }
  I_OStream& put(double value) override;
  I_OStream& put(float value) override;
  I_OStream& put(uint32_t value) override { return PutNumber(value); }
  I_OStream& put(int32_t value) override { return PutNumber(value); }
  I_OStream& put(uint16_t value) override { return PutNumber(value); }
  I_OStream& put(int16_t value) override { return PutNumber(value); }
  I_OStream& put(char value) override { return PutNumber(value); }
  I_OStream& put(uint8_t value) override { return PutNumber(value); }
  I_OStream& put(bool value) override { return PutNumber<uint8_t>(value ? 1 : 0); }
  I_OStream& put(I_IStream& source) override;
  I_OStream& put(const void* buffer, uint32_t bytes) override;
  I_OStream& IndentRight() override { return *this; }
  I_OStream& IndentLeft() override { return *this; }
  I_OStream& WriteIndent() override { return *this; }

 private:
  template <typename T>
  I_IStream& GetNumber(T& value);
  template <typename T>
  I_OStream& PutNumber(T value);

  uint32_t mZombiPackets = 0;
  bool mInvalid = false;
};

}  // namespace tqr
