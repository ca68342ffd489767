#include "zshared/foundation/strings/file_signature.h"

namespace tqr {
namespace {

template <unsigned N>
const unsigned char* Signature(const unsigned char (&bytes)[N], unsigned& length) {
  length = N;
  return bytes;
}

constexpr unsigned char kUtf8[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf16[] = {0xFF, 0xFE};
constexpr unsigned char kUtf32[] = {0xFF, 0xFE, 0x00, 0x00};
constexpr unsigned char kUtf7[] = {0x2B, 0x2F, 0x76, 0x38};
constexpr unsigned char kScsu[] = {0x0E, 0xFE, 0xFF};
constexpr unsigned char kBocu1[] = {0xFB, 0xEE, 0x28};
constexpr unsigned char kUtfEbcdic[] = {0xDD, 0x73, 0x66, 0x73};

}  // namespace

const unsigned char* Get_FileSignature_UTF_8(unsigned& length) {
  return Signature(kUtf8, length);
}
const unsigned char* Get_FileSignature_UTF_16(unsigned& length) {
  return Signature(kUtf16, length);
}
const unsigned char* Get_FileSignature_UTF_32(unsigned& length) {
  return Signature(kUtf32, length);
}
const unsigned char* Get_FileSignature_UTF_7(unsigned& length) {
  return Signature(kUtf7, length);
}
const unsigned char* Get_FileSignature_UTF_SCCU(unsigned& length) {
  return Signature(kScsu, length);
}
const unsigned char* Get_FileSignature_UTF_BOCU_1(unsigned& length) {
  return Signature(kBocu1, length);
}
const unsigned char* Get_FileSignature_UTF_EBCDIC(unsigned& length) {
  return Signature(kUtfEbcdic, length);
}

}  // namespace tqr
