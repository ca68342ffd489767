// A text file that several threads write to, with a verbosity level that its
// writers consult (the log file itself filters nothing). The text is UTF-16
// little-endian after the byte-order mark FF FE; each carriage return a
// writer puts becomes "\r\n". One put (with its optional flush) is atomic
// with respect to other threads; a line made of several puts may interleave.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_OStream;

enum EVerboseLevel : uint8_t {
  kVerbose_None = 0,
  kVerbose_Low = 1,
  kVerbose_Normal = 2,
  kVerbose_High = 3,
  kVerbose_VeryHigh = 4,
  // What writers pass to mean "everything".
  kVerbose_All = 255,
};

class I_LogFile : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 1005;

  virtual uint8_t get_VerboseLevel() const = 0;
  virtual void put_VerboseLevel(uint8_t level) = 0;
  // Zero-terminated texts; 8-bit text is in the default encoding.
  virtual I_LogFile& put(const char16_t* text) = 0;
  virtual I_LogFile& put(const char* text) = 0;
  virtual I_LogFile& put(double value) = 0;
  virtual I_LogFile& put(float value) = 0;
  virtual I_LogFile& put(uint64_t value) = 0;
  virtual I_LogFile& put(int64_t value) = 0;
  virtual I_LogFile& put(uint32_t value) = 0;
  virtual I_LogFile& put(int32_t value) = 0;
  virtual I_LogFile& put(uint16_t value) = 0;
  virtual I_LogFile& put(int16_t value) = 0;
  virtual I_LogFile& put(uint8_t value) = 0;
  virtual I_LogFile& put(char value) = 0;
  virtual void Flush() = 0;
  // Flushes and closes the file; the stream stays attached.
  virtual void Close() = 0;
  virtual smart_ptr<I_OStream> get_Stream() const = 0;
};

}  // namespace tqr
