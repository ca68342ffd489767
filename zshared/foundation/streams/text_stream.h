// Values as UTF-16 little-endian text. Each carriage return that a writer
// puts becomes the line end "\r\n"; line feeds pass unchanged. Numbers are
// written in printf forms and read back up to a per-type number of units
// (further units of an over-long number are dropped). Transport, Seek and
// Tell are the concrete stream's.
#pragma once

#include <cstdint>

#include "zshared/foundation/streams/stream_imp.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class Text_Stream : public Stream_Imp, public I_IStream, public I_OStream {
 public:
  static constexpr int kMaxIndent = 63;

  Text_Stream();
  Text_Stream(const Text_Stream& other);
  Text_Stream& operator=(const Text_Stream& other);

  bool get_Eof() const override { return false; }
  uint32_t PopZombiPacket() override { return 0; }
  void PushZombiPacket() override {}
  void Invalidate() override {}
  bool CanRead() const override { return true; }

  I_IStream& get(char16_t* buffer, int count) override;
  I_IStream& get(uint64_t& value) override;
  I_IStream& get(int64_t& value) override;
  I_IStream& get(double& value) override;
  I_IStream& get(float& value) override;
  I_IStream& get(uint32_t& value) override;
  I_IStream& get(int32_t& value) override;
  I_IStream& get(uint16_t& value) override;
  I_IStream& get(int16_t& value) override;
  I_IStream& get(char& value) override;
  I_IStream& get(uint8_t& value) override;
  I_IStream& get(bool& value) override;
  I_IStream& get(I_OStream&) override { return *this; }
  I_IStream& get(void* buffer, uint32_t bytes) override;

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

 protected:
  // Called after a write that moved fewer bytes than asked.
  virtual void Overflow() {}
  // Called when a write reported failure (-1).
  virtual void PutFailed() {}
  // Called after a read that delivered fewer bytes than asked.
  virtual void Underflow() {}
  virtual void GetFailed() {}

  // The next unit, skipping carriage returns; false at the end of the data.
  bool GetChar(char16_t& unit);
  void SkipSpaces();
  void UnGet();
  // Writes units without replacing carriage returns.
  void PutIt(const char16_t* text, int length);

 private:
  // Writes a number in the printf form `format`.
  template <class T>
  I_OStream& PutNumber(const char* format, T value);
  // Reads the units of a number (at most `limit`) as 8-bit text.
  std::string ReadNumber(int limit);
  // Reads a number of at most `limit` units and converts its text by `parse`.
  template <class T, class Parse>
  I_IStream& GetNumber(T& value, int limit, Parse parse);

  int mIndent = 0;
  String mLineEnd;
};

}  // namespace tqr
