#include "zkernel/maintenance/dump/dump_encoding.h"

#include <string>

#include "zshared/foundation/strings/file_signature.h"

namespace tqr {
namespace {

std::string UpperAscii(String const& name) {
  std::string text = name.isEmpty() ? std::string() : std::string(name.getBufferUtf8());
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

String DumpConverterName(String const& name) {
  std::string const upper = UpperAscii(name);
  if (upper.empty() || upper == "UTF16" || upper == "UTF-16" || upper == "UTF-16LE" || upper == "UTF16LE")
    return String(u"UTF-16LE");
  if (upper == "UTF-32" || upper == "UTF32") return String(u"UTF-32LE");
  return name;
}

std::string_view DumpSignature(String const& name) {
  std::string const upper = UpperAscii(name);
  unsigned length = 0;
  unsigned char const* bytes = nullptr;
  if (upper.empty() || upper == "UTF-16" || upper == "UTF16")
    bytes = Get_FileSignature_UTF_16(length);
  else if (upper == "UTF-32" || upper == "UTF32")
    bytes = Get_FileSignature_UTF_32(length);
  else if (upper == "UTF-8" || upper == "UTF8")
    bytes = Get_FileSignature_UTF_8(length);
  else if (upper == "UTF-7" || upper == "UTF7")
    bytes = Get_FileSignature_UTF_7(length);
  else if (upper == "SCSU")
    bytes = Get_FileSignature_UTF_SCCU(length);
  else if (upper == "BOCU-1")
    bytes = Get_FileSignature_UTF_BOCU_1(length);
  else if (upper == "UTF-EBCDIC")
    bytes = Get_FileSignature_UTF_EBCDIC(length);
  if (!bytes) return {};
  return std::string_view(reinterpret_cast<char const*>(bytes), length);
}

std::string DumpSignatureBefore(String const& name, char first) {
  std::string signature(DumpSignature(name));
  std::string const upper = UpperAscii(name);
  bool const base64 = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') ||
                      (first >= '0' && first <= '9') || first == '+' || first == '/';
  if ((upper == "UTF-7" || upper == "UTF7") && (base64 || first == '-')) signature += '-';
  return signature;
}

}  // namespace tqr
