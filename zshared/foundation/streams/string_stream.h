// An output stream that appends text and numbers to a caller's String, which
// must outlive the stream. Reading gives nothing.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class String_Stream : public UnknownImpl<I_IStream, I_OStream> {
 public:
  explicit String_Stream(String& target) : mString(target) {}

  const INTERFACE_ITEM* GetInterfaceTable() const override;

  int get_LastError() const override { return 0; }
  uint32_t get_LastCount() const override { return 0; }
  // The string's length in UTF-16 units.
  uint64_t get_ByteSize() const override;
  int get_Handle() const override { return 0; }
  uint64_t Seek(uint64_t, ESeekMode) override { return 0; }
  uint64_t Tell() const override { return 0; }
  void Flush() override {}
  void Close() override {}
  void Reset() override {}

  bool get_Eof() const override { return false; }
  uint32_t PopZombiPacket() override { return 0; }
  void PushZombiPacket() override {}
  void Invalidate() override {}
  bool CanRead() const override { return false; }
  I_IStream& get(char16_t*, int) override { return *this; }
  I_IStream& get(uint64_t&) override { return *this; }
  I_IStream& get(int64_t&) override { return *this; }
  I_IStream& get(double&) override { return *this; }
  I_IStream& get(float&) override { return *this; }
  I_IStream& get(uint32_t&) override { return *this; }
  I_IStream& get(int32_t&) override { return *this; }
  I_IStream& get(uint16_t&) override { return *this; }
  I_IStream& get(int16_t&) override { return *this; }
  I_IStream& get(char&) override { return *this; }
  I_IStream& get(uint8_t&) override { return *this; }
  I_IStream& get(bool&) override { return *this; }
  I_IStream& get(I_OStream&) override { return *this; }
  I_IStream& get(void*, uint32_t) override { return *this; }

  I_OStream& put(const char* text, int length = -1) override;
  I_OStream& put(const char16_t* text, int length = -1) override;
  I_OStream& put(uint64_t value) override;
  I_OStream& put(int64_t value) override;
  I_OStream& put(double value) override;
  I_OStream& put(float value) override;
  I_OStream& put(uint32_t value) override;
  I_OStream& put(int32_t value) override;
  I_OStream& put(uint16_t value) override;
  I_OStream& put(int16_t value) override;
  I_OStream& put(char value) override;
  I_OStream& put(uint8_t value) override;
  I_OStream& put(bool value) override;
  I_OStream& put(I_IStream&) override { return *this; }
  I_OStream& put(const void*, uint32_t) override { return *this; }
  I_OStream& IndentRight() override;
  I_OStream& IndentLeft() override;
  I_OStream& WriteIndent() override;

 private:
  String& mString;
  int mIndent = 0;
};

}  // namespace tqr
