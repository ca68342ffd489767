// The error family. An error carries a code (class << 12 | detail), up to
// four text parameters (absent and empty are different) and, for errors that
// came from a server, the connection. Its message is made on demand by
// get_ErrorString, normally through the formatter the kernel installs.
#pragma once

#include <cstdint>
#include <string>

#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class String;
class I_Connection;

class xException {
 public:
  xException() : xException(0x99000u) {}
  // Each non-null text becomes a parameter.
  explicit xException(uint32_t code, char16_t const* p1 = nullptr, char16_t const* p2 = nullptr,
                      char16_t const* p3 = nullptr, char16_t const* p4 = nullptr);
  // 8-bit texts in the default encoding; an empty text is a present, empty parameter.
  xException(uint32_t code, char const* p1, char const* p2 = nullptr, char const* p3 = nullptr,
             char const* p4 = nullptr);
  // 8-bit texts with explicit byte lengths; an empty string leaves the parameter absent.
  xException(uint32_t code, std::string p1, std::string p2 = {}, std::string p3 = {}, std::string p4 = {});
  // Parameter 1 is a copy of a non-empty message; the connection is kept referenced.
  xException(uint32_t code, String const& message, I_Connection* connection = nullptr);
  xException(xException const& other);
  xException(xException&& other) noexcept;
  xException& operator=(xException const& other);
  xException& operator=(xException&& other) noexcept;
  virtual ~xException();

  uint32_t get_ErrorCode() const { return mCode; }
  // Parameter i (1 to 4); the shared empty string when absent or out of range.
  String const& get_Param(int i) const;
  bool has_Param(int i) const { return i >= 1 && i <= 4 && mParams[i - 1] != nullptr; }
  I_Connection* get_Connection() const { return mConnection.get(); }
  virtual String get_ErrorString() const;
  // Each present parameter that contains `search` is replaced whole by `replacement`.
  void FindAndReplaceParams(String const& search, String const& replacement);

 protected:
  void Clear();
  void set_ErrorCode(uint32_t code) { mCode = code; }

 private:
  void CopyFrom(xException const& other);

  uint32_t mCode;
  String* mParams[4] = {nullptr, nullptr, nullptr, nullptr};
  smart_ptr<I_Connection> mConnection;
};

// The class number of a code (CC of CCDDD).
inline uint32_t ErrorClassOf(uint32_t code) {
  return (code >> 12) & 0xFF;
}

// One subclass per error class: the same constructors, the class's default code.
#define TQR_ERROR_CLASS(Name, Base, DefaultCode)         \
  class Name : public Base {                             \
   public:                                               \
    using Base::Base;                                    \
    Name() : Base(static_cast<uint32_t>(DefaultCode)) {} \
                                                         \
   protected:                                            \
    virtual void DummyCall() const {}                    \
  };

TQR_ERROR_CLASS(xSuccess, xException, 0x00000)
TQR_ERROR_CLASS(xWarning, xException, 0x01000)
TQR_ERROR_CLASS(xFeatureError, xException, 0x0A000)
TQR_ERROR_CLASS(xConstraintError, xException, 0x23000)
TQR_ERROR_CLASS(xTransactionStateError, xException, 0x25000)
TQR_ERROR_CLASS(xInvalidCharSetError, xException, 0x2C000)
TQR_ERROR_CLASS(xRollbackError, xException, 0x40000)
TQR_ERROR_CLASS(xDBError, xException, 0x51000)
TQR_ERROR_CLASS(xSequenceError, xException, 0x52000)
TQR_ERROR_CLASS(xInsufficientError, xException, 0x53000)
TQR_ERROR_CLASS(xExternalError, xException, 0x54000)
TQR_ERROR_CLASS(xInterruptError, xException, 0x57000)
TQR_ERROR_CLASS(xShutdownError, xException, 0x58000)
TQR_ERROR_CLASS(xOSFileError, xException, 0x59000)
TQR_ERROR_CLASS(xStreamError, xException, 0x60000)
TQR_ERROR_CLASS(xEncryptionError, xException, 0x61000)
TQR_ERROR_CLASS(xValueError, xException, 0x62000)
TQR_ERROR_CLASS(xSSLError, xException, 0x63000)
TQR_ERROR_CLASS(xBonjourError, xException, 0x64000)
TQR_ERROR_CLASS(xPictureError, xException, 0x65000)
TQR_ERROR_CLASS(xKeyValueError, xException, 0x69000)
TQR_ERROR_CLASS(xTableError, xException, 0x70000)
TQR_ERROR_CLASS(xUDF_AggrError, xException, 0x73000)
TQR_ERROR_CLASS(xFieldError, xException, 0x80000)
TQR_ERROR_CLASS(xLinkError, xException, 0x81000)
TQR_ERROR_CLASS(xConnectionError, xException, 0x82000)
TQR_ERROR_CLASS(xIndexError, xException, 0x83000)
TQR_ERROR_CLASS(xIndexStyleError, xException, 0x84000)
TQR_ERROR_CLASS(xCompressorError, xException, 0x86000)
TQR_ERROR_CLASS(xXMLParserError, xException, 0x87000)
TQR_ERROR_CLASS(xViewError, xException, 0x88000)
TQR_ERROR_CLASS(xSetError, xException, 0x89000)
TQR_ERROR_CLASS(xMethodError, xException, 0x90000)
TQR_ERROR_CLASS(xTriggerError, xException, 0x91000)
TQR_ERROR_CLASS(xStoredProcedureError, xException, 0x92000)
TQR_ERROR_CLASS(xZarquineError, xException, 0x93000)
TQR_ERROR_CLASS(xUDFError, xException, 0x94000)
TQR_ERROR_CLASS(xReportError, xException, 0x95000)
TQR_ERROR_CLASS(xTypeError, xException, 0x96000)
TQR_ERROR_CLASS(xVolumeError, xException, 0x97000)
TQR_ERROR_CLASS(xAspectError, xException, 0x98000)
TQR_ERROR_CLASS(xInternalError, xException, 0x99000)
TQR_ERROR_CLASS(xConfigError, xException, 0xF0000)

// Throws an xInternalError whose parameter 1 is
// "FILE: <file> FUNCTION: <function> LINE: <line>", the further texts after it.
[[noreturn]] void ThrowInternalError(uint32_t code, char const* file, char const* function, unsigned line,
                                     char const* text = nullptr);
[[noreturn]] void ThrowInternalError(uint32_t code, char const* file, char const* function, unsigned line,
                                     char16_t const* text);
[[noreturn]] void ThrowInternalError(uint32_t code, char const* file, char const* function, unsigned line,
                                     char16_t const* text2, char16_t const* text3, char16_t const* text4);

}  // namespace tqr

#define TQR_THROW_INTERNAL(code, ...) \
  ::tqr::ThrowInternalError((code), __FILE__, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
