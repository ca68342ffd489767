// The error family. An error carries a code (class << 12 | detail, named in
// error_codes.h), up to four text parameters (absent and empty are different)
// and, for errors that came from a server, the connection. Its message is made
// on demand by get_ErrorString, normally through the formatter the kernel
// installs; what() gives the same message in UTF-8.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/interfaces/connection.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// Copies, moves, assignment and destruction are the members' own: the code,
// each present parameter (a String of its own), the connection with a
// reference added. A moved-from error may only be assigned to or destroyed.
class xException : public std::exception {
 public:
  xException() : xException(ERR_INTERNAL_ERROR) {}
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

  uint32_t get_ErrorCode() const { return mCode; }
  // Parameter i (1 to 4); the shared empty string when absent or out of range.
  String const& get_Param(int i) const;
  bool has_Param(int i) const { return i >= 1 && i <= 4 && mParams[i - 1].has_value(); }
  I_Connection* get_Connection() const { return mConnection.get(); }
  virtual String get_ErrorString() const;
  // Each present parameter that contains `search` is replaced whole by `replacement`.
  void FindAndReplaceParams(String const& search, String const& replacement);
  // get_ErrorString in UTF-8, made on the first call and kept while the error
  // is unchanged; when the message cannot be made, a text naming the code.
  char const* what() const noexcept override;

 protected:
  void Clear();
  void set_ErrorCode(uint32_t code) {
    mCode = code;
    mWhat.Reset();
  }

 private:
  // The kept UTF-8 message. It belongs to this object alone: a copy starts
  // without one, and a first call from two threads at once keeps one text.
  class MessageText {
   public:
    MessageText() = default;
    MessageText(MessageText const&) noexcept {}
    MessageText& operator=(MessageText const&) noexcept {
      Reset();
      return *this;
    }
    ~MessageText() { Reset(); }
    std::string const* Get() const noexcept { return mText.load(std::memory_order_acquire); }
    // Keeps `made` unless a text is kept already; returns the kept one.
    std::string const* Keep(std::string const* made) const noexcept;
    void Reset() noexcept { delete mText.exchange(nullptr, std::memory_order_acq_rel); }

   private:
    mutable std::atomic<std::string const*> mText{nullptr};
  };

  uint32_t mCode;
  std::array<std::optional<String>, 4> mParams;
  smart_ptr<I_Connection> mConnection;
  MessageText mWhat;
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

TQR_ERROR_CLASS(xSuccess, xException, ERR_OK)
TQR_ERROR_CLASS(xWarning, xException, ERR_WARNING)
TQR_ERROR_CLASS(xFeatureError, xException, ERR_FEATURE_NOT_SUPPORTED)
TQR_ERROR_CLASS(xConstraintError, xException, ERR_CONSTRAINT_VIOLATION)
TQR_ERROR_CLASS(xTransactionStateError, xException, ERR_TRANSACTION_STATE)
TQR_ERROR_CLASS(xInvalidCharSetError, xException, ERR_INVALID_CHARACTER_SET)
TQR_ERROR_CLASS(xRollbackError, xException, ERR_ROLLBACK)
TQR_ERROR_CLASS(xDBError, xException, ERR_DB_ERROR)
TQR_ERROR_CLASS(xSequenceError, xException, ERR_SEQUENCE_ERROR)
TQR_ERROR_CLASS(xInsufficientError, xException, ERR_INSUFFICIENT_RESOURCES)
TQR_ERROR_CLASS(xExternalError, xException, ERR_EXTERNAL)
TQR_ERROR_CLASS(xInterruptError, xException, ERR_INTERRUPT_OPERATION)
TQR_ERROR_CLASS(xShutdownError, xException, ERR_SHUTDOWN)
TQR_ERROR_CLASS(xOSFileError, xException, ERR_OS_FILE)
TQR_ERROR_CLASS(xStreamError, xException, ERR_STREAM_ERROR)
TQR_ERROR_CLASS(xEncryptionError, xException, ERR_ENCRYPTION_ERROR)
TQR_ERROR_CLASS(xValueError, xException, ERR_VALUE_INVALID)
TQR_ERROR_CLASS(xSSLError, xException, ERR_SSL_ERROR)
TQR_ERROR_CLASS(xBonjourError, xException, ERR_BONJOUR_ERROR)
TQR_ERROR_CLASS(xPictureError, xException, ERR_PICTURE_ERROR)
TQR_ERROR_CLASS(xKeyValueError, xException, ERR_KEYVALUE_ERROR)
TQR_ERROR_CLASS(xTableError, xException, ERR_TABLE_ERROR)
TQR_ERROR_CLASS(xUDF_AggrError, xException, ERR_AGGR_FUNCTION_ERROR)
TQR_ERROR_CLASS(xFieldError, xException, ERR_FIELD_ERROR)
TQR_ERROR_CLASS(xLinkError, xException, ERR_LINK_ERROR)
TQR_ERROR_CLASS(xConnectionError, xException, ERR_CONNECTION_ERROR)
TQR_ERROR_CLASS(xIndexError, xException, ERR_INDEX_ERROR)
TQR_ERROR_CLASS(xIndexStyleError, xException, ERR_INDEXPREFS_ERROR)
TQR_ERROR_CLASS(xCompressorError, xException, ERR_COMPRESSOR_ERROR)
TQR_ERROR_CLASS(xXMLParserError, xException, ERR_XML_PARSER_ERROR)
TQR_ERROR_CLASS(xViewError, xException, ERR_VIEW_ERROR)
TQR_ERROR_CLASS(xSetError, xException, ERR_SET_ERROR)
TQR_ERROR_CLASS(xMethodError, xException, ERR_METHOD_ERROR)
TQR_ERROR_CLASS(xTriggerError, xException, ERR_TRIGGER_ERROR)
TQR_ERROR_CLASS(xStoredProcedureError, xException, ERR_SP_ERROR)
TQR_ERROR_CLASS(xZarquineError, xException, ERR_ZARQUINE_ERROR)
TQR_ERROR_CLASS(xUDFError, xException, ERR_UDF_ERROR)
TQR_ERROR_CLASS(xReportError, xException, ERR_REPORT_CURSOR_IS_NULL)
TQR_ERROR_CLASS(xTypeError, xException, ERR_TYPE_ERROR)
TQR_ERROR_CLASS(xVolumeError, xException, ERR_VOLUME_ERROR)
TQR_ERROR_CLASS(xAspectError, xException, ERR_ASPECT_ERROR)
TQR_ERROR_CLASS(xInternalError, xException, ERR_INTERNAL_ERROR)
TQR_ERROR_CLASS(xConfigError, xException, ERR_CONFIG_FILE_ERROR)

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
