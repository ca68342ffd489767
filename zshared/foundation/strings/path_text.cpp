#include "zshared/foundation/strings/path_text.h"

#include <cstring>
#include <string_view>

#include "zshared/foundation/strings/number_text.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

template <typename Char>
const Char* NameAfterLast(const Char* path, Char delimiter) {
  if (path == nullptr) return nullptr;
  if (delimiter == 0) delimiter = Char('\\');
  const Char* name = path;
  for (const Char* p = path; *p != 0; ++p)
    if (*p == delimiter) name = p + 1;
  return name;
}

}  // namespace

const char16_t* ExtractNameFromFullPath(const char16_t* path, char16_t delimiter) {
  return NameAfterLast(path, delimiter);
}

const char* ExtractNameFromFullPath(const char* path, char delimiter) {
  return NameAfterLast(path, delimiter);
}

String ExtractExtFromFileName(const String& name) {
  const int dot = name.find(u'.');
  if (dot <= 0) return String();
  return name.mid(dot + 1);
}

String ExtractBaseFromFileName(const String& name) {
  const int dot = name.find(u'.');
  if (dot <= 0) return String(name);
  return name.left(dot);
}

const char* ExtractExtFromFileName(const char* name) {
  if (name == nullptr) return nullptr;
  const char* dot = std::strchr(name, '.');
  return dot ? dot + 1 : name;
}

char* ExtractBaseFromFileName(const char* name, char* out) {
  if (name == nullptr) return nullptr;
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return nullptr;
  const size_t length = static_cast<size_t>(dot - name);
  std::memcpy(out, name, length);
  out[length] = 0;
  return out;
}

void ExtractDirectoryFromPath(const char* path, char* out) {
  out[0] = 0;
  if (path == nullptr) return;
  const char* slash = std::strrchr(path, '\\');
  if (slash == nullptr) return;
  const size_t length = static_cast<size_t>(slash - path) + 1;
  std::memcpy(out, path, length);
  out[length] = 0;
}

void ExtractBaseNameFromFullPath(const char* path, char* out) {
  out[0] = 0;
  if (path == nullptr) return;
  std::string_view name = ExtractNameFromFullPath(path, '\\');
  name = name.substr(0, name.find('.'));
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = 0;
}

void SplitHostPort(char* text, MemPtr<char>* host, int& port) {
  if (host == nullptr || host->length() == 0) return;
  std::memset(host->get(), 0, host->length());
  if (text == nullptr) return;
  std::string_view whole(text);
  const size_t colon = whole.rfind(':');
  std::string_view hostPart = colon == std::string_view::npos ? whole : whole.substr(0, colon);
  const size_t room = host->length() - 1;
  std::memcpy(host->get(), hostPart.data(), hostPart.size() < room ? hostPart.size() : room);
  if (colon != std::string_view::npos) port = va_atol(text + colon + 1);
}

}  // namespace tqr
