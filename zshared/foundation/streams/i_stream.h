// Streams of bytes, texts and numbers. I_Stream holds what both directions
// share; I_IStream reads, I_OStream writes; one object usually offers both.
// Every get and put returns the stream itself.
#pragma once

#include <cstdint>

#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

enum ESeekMode : int {
  kSeekFromBegin = 0,
  kSeekForward = 1,
  kSeekBackward = 2,
  kSeekFromEnd = 3,  // backward from the end
};

class I_IStream;
class I_OStream;

class I_Stream : public I_Unknown {
 public:
  // Returned by a refused Seek.
  static constexpr uint64_t kSeekRefused = 0xFFFFFFFF;

  virtual int get_LastError() const = 0;
  // Bytes moved by the last transfer.
  virtual uint32_t get_LastCount() const = 0;
  virtual uint64_t get_ByteSize() const = 0;
  virtual int get_Handle() const = 0;
  virtual uint64_t Seek(uint64_t offset, ESeekMode mode) = 0;
  virtual uint64_t Tell() const = 0;
  virtual void Flush() = 0;
  virtual void Close() = 0;
  virtual void Reset() = 0;
};

class I_IStream : public virtual I_Stream {
 public:
  static constexpr uint32_t kInterfaceId = 902;

  virtual bool get_Eof() const = 0;
  virtual uint32_t PopZombiPacket() = 0;
  virtual void PushZombiPacket() = 0;
  virtual void Invalidate() = 0;
  virtual bool CanRead() const = 0;
  // `count` UTF-16 units.
  virtual I_IStream& get(char16_t* buffer, int count) = 0;
  virtual I_IStream& get(uint64_t& value) = 0;
  virtual I_IStream& get(int64_t& value) = 0;
  virtual I_IStream& get(double& value) = 0;
  virtual I_IStream& get(float& value) = 0;
  virtual I_IStream& get(uint32_t& value) = 0;
  virtual I_IStream& get(int32_t& value) = 0;
  virtual I_IStream& get(uint16_t& value) = 0;
  virtual I_IStream& get(int16_t& value) = 0;
  virtual I_IStream& get(char& value) = 0;
  virtual I_IStream& get(uint8_t& value) = 0;
  virtual I_IStream& get(bool& value) = 0;
  // Copies the rest of this stream into `target`.
  virtual I_IStream& get(I_OStream& target) = 0;
  virtual I_IStream& get(void* buffer, uint32_t bytes) = 0;
};

class I_OStream : public virtual I_Stream {
 public:
  static constexpr uint32_t kInterfaceId = 1501;

  // Lengths of -1 mean "up to the terminating zero".
  virtual I_OStream& put(const char* text, int length = -1) = 0;
  virtual I_OStream& put(const char16_t* text, int length = -1) = 0;
  virtual I_OStream& put(uint64_t value) = 0;
  virtual I_OStream& put(int64_t value) = 0;
  virtual I_OStream& put(double value) = 0;
  virtual I_OStream& put(float value) = 0;
  virtual I_OStream& put(uint32_t value) = 0;
  virtual I_OStream& put(int32_t value) = 0;
  virtual I_OStream& put(uint16_t value) = 0;
  virtual I_OStream& put(int16_t value) = 0;
  virtual I_OStream& put(char value) = 0;
  virtual I_OStream& put(uint8_t value) = 0;
  virtual I_OStream& put(bool value) = 0;
  // Copies the rest of `source` into this stream.
  virtual I_OStream& put(I_IStream& source) = 0;
  virtual I_OStream& put(const void* buffer, uint32_t bytes) = 0;
  virtual I_OStream& IndentRight() = 0;
  virtual I_OStream& IndentLeft() = 0;
  virtual I_OStream& WriteIndent() = 0;
};

}  // namespace tqr
